// The notice of live data that is not the patient's now, in the words the banner shows and
// assistive technology hears.

#include "controller_test_support.h"
#include "core/utils/formatters.h"
#include "viewmodels/live_data_notice.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Drives a dashboard controller, over fake channels and a manual clock, into the state a row
// names, then compares the notice computed from it with the row: whether there is one, its
// simulation flag and its French text. The live states build on each other: connect, then ready
// and a frame, then silence. Simulation takes its own branch and never connects.
enum class Step { connecting, reading, silent, simulating };

} // namespace

class LiveDataNoticeTest final : public QObject
{
    Q_OBJECT

private slots:
    void noticeFollowsTheData_data();
    void noticeFollowsTheData();
};

void LiveDataNoticeTest::noticeFollowsTheData_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("noticed");
    QTest::addColumn<bool>("simulation");
    // The catalog key of the text; for "no_data_since", with the newest reading's time.
    QTest::addColumn<QString>("key");

    QTest::newRow("nothing read yet") << Step::connecting << true << false << "no_data_yet";
    // The empty key is never looked up: without a notice the test returns before it compares any
    // text.
    QTest::newRow("current reading") << Step::reading << false << false << "";
    QTest::newRow("five seconds of silence") << Step::silent << true << false << "no_data_since";
    QTest::newRow("simulation") << Step::simulating << true << true << "simulation_banner";
}

void LiveDataNoticeTest::noticeFollowsTheData()
{
    QFETCH(Step, step);
    QFETCH(bool, noticed);
    QFETCH(bool, simulation);
    QFETCH(QString, key);

    auto clock = std::make_shared<ManualClock>();
    FakeChannels channels;
    DashboardController controller(
        QLocale(QLocale::French),
        {loopbackUrl(closedLoopbackPort()), clock, channels.factory(), nullptr, {}});
    const AppLocalizations l10n(QLocale(QLocale::French));
    if (step == Step::simulating) {
        controller.toggleSimulation();
    } else {
        controller.connect();
        if (step != Step::connecting) {
            emit channels.last()->ready();
            emit channels.last()->textMessageReceived(frameText(telemetryFrame(1200)));
        }
        // The silent step has already had its frame above. Advancing by exactly the limit checks
        // that the boundary itself counts as stale.
        if (step == Step::silent)
            clock->advance(DashboardController::staleDataAfter);
    }

    const std::optional<LiveDataNotice> notice = liveDataNotice(controller, l10n);
    QCOMPARE(notice.has_value(), noticed);
    if (!notice)
        return;
    QCOMPARE(notice->isSimulation, simulation);
    // The last reading time is dereferenced for the silent row alone, where a frame has arrived;
    // with nothing read yet there would be no time to format.
    const QString expected
        = key == QLatin1String("no_data_since") ? l10n.text(
              key, {{QStringLiteral("time"), formatTime(*controller.lastReadingTime())}})
                                                : l10n.text(key);
    QCOMPARE(notice->text, expected);
}

QTEST_GUILESS_MAIN(LiveDataNoticeTest)
#include "live_data_notice_test.moc"
