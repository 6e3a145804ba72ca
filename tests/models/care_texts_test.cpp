// The care strip's words: countdown signs and padding, the last-turn line for every way a turn
// became known, and log lines naming the zone in the posture's own words.

#include "models/care_texts.h"

#include <QDateTime>
#include <QTest>

using namespace std::chrono;

namespace {

// Shared by the slots that check only English wording; the language table builds its own catalogue
// for each row.
const AppLocalizations english{QLocale(QLocale::English)};

// Builds an instant from a wall-clock time in the process's local zone, so the result depends on
// the TZ set in `initTestCase`. With that zone, 10:42 is 04:57 UTC.
Timestamp localTime(int hour, int minute)
{
    const QDateTime local(QDate(2026, 1, 15), QTime(hour, minute), Qt::LocalTime);
    return Timestamp(milliseconds(local.toMSecsSinceEpoch()));
}

} // namespace

class CareTextsTest final : public QObject
{
    Q_OBJECT

private slots:
    // POSIX TZ offsets have the opposite sign to the usual notation, so this zone is 5 h 45 min
    // ahead of UTC. Text formatted in UTC by mistake would differ in both hours and minutes. Qt
    // Test calls this slot before the other slots and their data functions, so the times built
    // there already use the zone.
    void initTestCase() { qputenv("TZ", "<+0545>-5:45"); }
    void countdown_data();
    void countdown();
    void lengthsAndIntervals();
    void lastTurn_data();
    void lastTurn();
    void eventsInEachLanguage_data();
    void eventsInEachLanguage();
};

void CareTextsTest::countdown_data()
{
    QTest::addColumn<int>("remaining");
    QTest::addColumn<CareState>("state");
    QTest::addColumn<QString>("text");
    // 5050 s is 3600 + 24 * 60 + 10. Hours are not padded, while minutes and seconds take two
    // digits.
    QTest::newRow("ahead") << 5050 << CareState::onSchedule << "1:24:10 until next turn";
    QTest::newRow("due now") << 0 << CareState::dueSoon << "0:00:00 until next turn";
    // The sign is turned into words: -750 s shows as 12 min 30 s overdue, with no minus.
    QTest::newRow("overdue") << -750 << CareState::overdue << "Overdue by 0:12:30";
    QTest::newRow("many hours over")
        << -40000 << CareState::severelyOverdue << "Overdue by 11:06:40";
    // The paused state replaces the time altogether, even with the same -750 s that reads as
    // overdue above.
    QTest::newRow("nobody on the mat") << -750 << CareState::paused << "Countdown paused";
}

void CareTextsTest::countdown()
{
    QFETCH(int, remaining);
    QFETCH(CareState, state);
    QFETCH(QString, text);
    CareStatus status;
    status.remaining = seconds(remaining);
    status.state = state;
    QCOMPARE(careCountdownText(status, english), text);
}

void CareTextsTest::lengthsAndIntervals()
{
    QCOMPARE(formatPressureTime(seconds(59)), QStringLiteral("00:59"));
    // The hour field appears only from 3600 s on; one second less still reads as minutes and
    // seconds.
    QCOMPARE(formatPressureTime(seconds(3599)), QStringLiteral("59:59"));
    QCOMPARE(formatPressureTime(seconds(3600)), QStringLiteral("1:00:00"));
    QCOMPARE(formatInterval(minutes(45)), QStringLiteral("45 min"));
    // A zero minutes part is dropped, so 120 min is "2 h" and not "2 h 0 min".
    QCOMPARE(formatInterval(minutes(120)), QStringLiteral("2 h"));
    QCOMPARE(formatInterval(minutes(75)), QStringLiteral("1 h 15 min"));
    // The local time zone decides the time of day, seconds cut.
    QCOMPARE(formatClockTime(localTime(10, 42) + seconds(59)), QStringLiteral("10:42"));
}

void CareTextsTest::lastTurn_data()
{
    using C = LastTurn::Confirmation;
    using S = LastTurn::Source;
    QTest::addColumn<std::optional<LastTurn>>("turn");
    QTest::addColumn<QString>("text");
    const Timestamp at = localTime(10, 42);
    QTest::newRow("none") << std::optional<LastTurn>() << "No turn recorded yet";
    QTest::newRow("detected") << std::optional(
        LastTurn{at, S::detected, CareZone::sacral, C::confirmed})
                              << "Detected at 10:42 · sacrum relieved";
    // A detected turn without a zone reads as an emptied mat, so the missing zone carries meaning
    // here.
    QTest::newRow("mat emptied") << std::optional(
        LastTurn{at, S::detected, std::nullopt, C::confirmed})
                                 << "Detected at 10:42 · mat empty";
    QTest::newRow("logged, waiting")
        << std::optional(LastTurn{at, S::logged, std::nullopt, C::pending})
        << "Logged at 10:42 · awaiting confirmation by the mat";
    // The zone is set but does not show up: for a logged turn the wording follows the
    // confirmation.
    QTest::newRow("logged, confirmed")
        << std::optional(LastTurn{at, S::logged, CareZone::leftMiddle, C::confirmed})
        << "Logged at 10:42 · confirmed by the mat";
    QTest::newRow("logged, not confirmed")
        << std::optional(LastTurn{at, S::logged, std::nullopt, C::notConfirmed})
        << "Logged at 10:42, not confirmed by the mat";
}

void CareTextsTest::lastTurn()
{
    QFETCH(std::optional<LastTurn>, turn);
    QFETCH(QString, text);
    // The posture mode is passed because zone names depend on it; supine turns the sacral zone
    // into "sacrum".
    QCOMPARE(lastTurnText(turn, PatientPostureMode::supine, english), text);
}

void CareTextsTest::eventsInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<CareEvent>("event");
    QTest::addColumn<QString>("text");
    CareEvent seatedTurn{CareEvent::Kind::repositioningDetected, localTime(9, 0)};
    seatedTurn.mode = PatientPostureMode::seated;
    seatedTurn.zone = CareZone::rightMiddle;
    CareEvent lost{CareEvent::Kind::dataLost, localTime(9, 5)};
    // The text must show this reference time, 09:04, and not the event's own 09:05.
    lost.reference = localTime(9, 4);
    CareEvent severe{CareEvent::Kind::stateChanged, localTime(9, 0)};
    severe.state = CareState::severelyOverdue;
    // The middle right zone is named as an ischium because the event's mode is seated.
    QTest::newRow("en, seated zone")
        << "en" << seatedTurn << "Repositioning detected · right ischium relieved";
    QTest::newRow("es, seated zone")
        << "es" << seatedTurn << "Cambio detectado · isquion derecho sin carga";
    QTest::newRow("fr, data lost") << "fr" << lost << "Données perdues (dernière lecture à 09:04)";
    QTest::newRow("es, state") << "es" << severe << "Estado: Muy atrasado";
}

void CareTextsTest::eventsInEachLanguage()
{
    QFETCH(QString, language);
    QFETCH(CareEvent, event);
    QFETCH(QString, text);
    QCOMPARE(careEventText(event, AppLocalizations(QLocale(language))), text);
}

QTEST_APPLESS_MAIN(CareTextsTest)
#include "care_texts_test.moc"
