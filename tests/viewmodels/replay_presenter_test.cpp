// The replay mode without widgets: opening a session (or saying why not), and the words the screen
// shows of the replayed moment and of the live patient meanwhile.

#include "../services/recording/replay_fixtures.h"
#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "manual_clock.h"
#include "viewmodels/replay_presenter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const QLocale english(QLocale::English);
const QLocale spanish(QLocale::Spanish);

// Expected wordings are looked up in the English table by key, so the tests follow the
// translations and not one fixed spelling of them.
QString text(const char *key, const TextParams &params = {})
{
    return AppLocalizations(english).text(QString::fromLatin1(key), params);
}

} // namespace

// One fixture is recorded to disk once and opened afresh by each test that needs it. The refusals
// use Spanish and the other tests English, so the language handed to the presenter is tested along
// the way.
class ReplayPresenterTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesWithTheReason_data();
    void refusesWithTheReason();
    void wordsTheReplayedMoment();
    void liveAlertText_data();
    void liveAlertText();

private:
    // Opens the fixture's session on a new manual clock, so the replay moves only when a test
    // moves it. The result is null when opening is refused, and a caller has to check it before
    // use.
    std::unique_ptr<ReplayPresenter> open(QString *reason = nullptr) const
    {
        return ReplayPresenter::open(m_dir.path(), m_fixture.sessionId, {},
                                     std::make_shared<ManualClock>(), AppLocalizations(english),
                                     reason);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_emptyDir;
    ReplayFixture m_fixture;
};

// Qt Test runs this once, before the other slots, and skips them all if a check here fails. The
// fixture has to be on disk by then, since the opens below go by its session id.
void ReplayPresenterTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_emptyDir.isValid());
    m_fixture.write(m_dir.path());
}

void ReplayPresenterTest::refusesWithTheReason_data()
{
    QTest::addColumn<int>("folder"); // 0: none, 1: a folder without recordings, 2: the fixture's
    QTest::addColumn<qint64>("sessionOffset");
    QTest::addColumn<ReplayOpenError>("error");
    QTest::newRow("no folder") << 0 << qint64(0) << ReplayOpenError::noRecordings;
    // A folder that exists but holds nothing gives the same reason as no folder at all.
    QTest::newRow("nothing recorded") << 1 << qint64(0) << ReplayOpenError::noRecordings;
    // The folder does hold recordings here, but the fixture's id plus 1000 is asked for, so the
    // reason has to name the session and not the folder.
    QTest::newRow("unknown session") << 2 << qint64(1000) << ReplayOpenError::unknownSession;
}

void ReplayPresenterTest::refusesWithTheReason()
{
    QFETCH(int, folder);
    QFETCH(qint64, sessionOffset);
    QFETCH(ReplayOpenError, error);
    const QString path = folder == 0 ? QString() : folder == 1 ? m_emptyDir.path() : m_dir.path();
    QString reason;
    const auto replay = ReplayPresenter::open(path, m_fixture.sessionId + sessionOffset, {},
                                              std::make_shared<ManualClock>(),
                                              AppLocalizations(spanish), &reason);
    QVERIFY(!replay);
    // The expected words come from the same key and language as the refusal, so this pins down
    // which reason was given without repeating its wording.
    QCOMPARE(reason, AppLocalizations(spanish).text(replayOpenErrorKey(error)));
}

void ReplayPresenterTest::wordsTheReplayedMoment()
{
    const auto replay = open();
    QVERIFY(replay);
    // A replay opens paused at the start of the session. It waits for the user and does not run
    // off by itself.
    QVERIFY(!replay->controller().isPlaying());
    QCOMPARE(replay->controller().position(), ReplayFixture::start());

    // The moment is the session's own: its reading, its posture, its history.
    replay->controller().seek(ReplayFixture::start() + 10min);
    // The live reading handed in is the empty one, so whatever the moment shows as read can only
    // have come from the recording.
    const DashboardMoment moment = replay->moment(MatReading::empty(), HistoryWindow::fiveMinutes,
                                                  AppLocalizations(english));
    QVERIFY(moment.input.isReading);
    QCOMPARE(moment.input.reading.timestamp(), replay->session().reading()->timestamp());
    QCOMPARE(moment.input.postureMode, PatientPostureMode::seated);
    QVERIFY(moment.input.historySummary.pressureSampleCount() > 0);

    const QString banner = replay->bannerText(english);
    QVERIFY2(banner.contains(formatTime(replay->controller().position())), qPrintable(banner));
    // Showing the time is not enough: a banner could name the moment and still report that the
    // recording could not be read.
    QVERIFY(!banner.contains(text("replay_error_read")));

    // One mark per recorded mark, worded once per language.
    const auto marks = replay->timeLineMarksIfNew(english);
    QVERIFY(marks);
    QCOMPARE(marks->size(), replay->session().marks().size());
    QStringList texts;
    for (const ReplayTimeLineMark &mark : *marks)
        texts << mark.text;
    QVERIFY2(texts.contains(text("report_event_connection_lost")), qPrintable(texts.join(u'|')));
    QVERIFY(
        texts.contains(text("replay_mark_posture", {{QStringLiteral("posture"), text("supine")}})));
    // A second request in the same language gives nothing, which lets the view keep the marks it
    // has. Asking in Spanish gives them again, because their words have changed.
    QVERIFY(!replay->timeLineMarksIfNew(english));
    QVERIFY(replay->timeLineMarksIfNew(spanish));
}

void ReplayPresenterTest::liveAlertText_data()
{
    QTest::addColumn<CareState>("state");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("everRead");
    QTest::addColumn<QString>("expected");

    // The same instant that liveAlertText() passes as the last reading, so the time worded here
    // matches the one in the result.
    const Timestamp last = ReplayFixture::start();
    const QString overdue
        = text("replay_live_alert", {{QStringLiteral("alert"), text("care_notify_overdue")}});
    const QString severely = text(
        "replay_live_alert", {{QStringLiteral("alert"), text("care_notify_severely_overdue")}});
    const QString silentSince
        = text("replay_live_no_data", {{QStringLiteral("time"), formatTime(last)}});

    QTest::newRow("all well live") << CareState::onSchedule << true << true << QString();
    QTest::newRow("due soon is no alert") << CareState::dueSoon << true << true << QString();
    QTest::newRow("overdue") << CareState::overdue << true << true << overdue;
    // With both an alert and a silent mat the two texts are joined by a middle dot, the alert
    // first.
    QTest::newRow("severely overdue, mat silent") << CareState::severelyOverdue << false << true
                                                  << severely + QStringLiteral(" · ") + silentSince;
    // Without any reading there is no time to name, so this case has a wording of its own.
    QTest::newRow("nothing read yet")
        << CareState::onSchedule << false << false << text("replay_live_no_data_yet");
}

void ReplayPresenterTest::liveAlertText()
{
    QFETCH(CareState, state);
    QFETCH(bool, current);
    QFETCH(bool, everRead);
    QFETCH(QString, expected);
    // Only the state is set, and the other fields of the status keep their defaults. Whether data
    // is current and when it last came are passed beside it.
    CareStatus live;
    live.state = state;
    const std::optional<Timestamp> last
        = everRead ? std::optional<Timestamp>(ReplayFixture::start()) : std::nullopt;
    QCOMPARE(ReplayPresenter::liveAlertText(live, current, last, AppLocalizations(english)),
             expected);
}

// The tests need an event loop at most and no windows, so they run without a display.
QTEST_GUILESS_MAIN(ReplayPresenterTest)
#include "replay_presenter_test.moc"
