// The live view and the replay make what the dashboard shows through one builder: the same
// figures give the same moment, whichever side supplies them.

#include "core/localization/app_localizations.h"
#include "services/sensor_history_service.h"
#include "support/frame_fixtures.h"
#include "viewmodels/dashboard_moment.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const Timestamp t0{seconds(1'767'254'400)};

MatReading readingAt(int cellValue, Timestamp at)
{
    return MatReading::fromJson(telemetryFrame(cellValue, 34.0), at);
}

// Eight minutes apart: a five-minute window holds the newest only, a fifteen-minute one both.
SensorHistoryService twoReadingHistory()
{
    SensorHistoryService history;
    history.record(readingAt(900, t0));
    history.record(readingAt(400, t0 + 8min));
    return history;
}

enum class Shown { newest, oldest, none };

} // namespace

class DashboardMomentTest final : public QObject
{
    Q_OBJECT

private slots:
    void buildsOneMoment_data();
    void buildsOneMoment();
};

void DashboardMomentTest::buildsOneMoment_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<int>("streak");
    QTest::addColumn<bool>("current");
    QTest::addColumn<HistoryWindow>("window");
    QTest::addColumn<bool>("sustained");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("windowPeak");
    // -1: no advice at all.
    QTest::addColumn<int>("adviceLevel");

    // The newest live reading after three high readings in a row: prolonged pressure, high risk,
    // even though the reading alone is unremarkable.
    QTest::newRow("live reading, sustained")
        << Shown::newest << 3 << true << HistoryWindow::fiveMinutes << true << 1 << 400
        << int(RiskLevel::high);
    QTest::newRow("live reading, two high")
        << Shown::newest << 2 << true << HistoryWindow::fiveMinutes << false << 1 << 400
        << int(RiskLevel::low);
    // A replayed moment that is not the patient's now: figures kept, no advice given.
    QTest::newRow("replayed reading, stale")
        << Shown::oldest << 5 << false << HistoryWindow::fifteenMinutes << true << 2 << 900 << -1;
    QTest::newRow("no data yet") << Shown::none << 0 << false << HistoryWindow::tenMinutes << false
                                 << 0 << 0 << -1;
}

void DashboardMomentTest::buildsOneMoment()
{
    QFETCH(Shown, shown);
    QFETCH(int, streak);
    QFETCH(bool, current);
    QFETCH(HistoryWindow, window);
    QFETCH(bool, sustained);
    QFETCH(int, samples);
    QFETCH(int, windowPeak);
    QFETCH(int, adviceLevel);

    const SensorHistoryService history
        = shown == Shown::none ? SensorHistoryService() : twoReadingHistory();
    const MatReading empty = MatReading::empty();
    const MatReading reading = shown == Shown::newest   ? readingAt(400, t0 + 8min)
                               : shown == Shown::oldest ? readingAt(900, t0)
                                                        : empty;
    const AppLocalizations l10n(QLocale(QLocale::Spanish));

    const DashboardMoment moment = dashboardMoment({.reading = reading,
                                                    .isReading = shown != Shown::none,
                                                    .highPressureStreak = streak,
                                                    .postureMode = PatientPostureMode::seated,
                                                    .history = history,
                                                    .historyWindow = window,
                                                    .hasCurrentData = current},
                                                   l10n);

    const LiveDashboardInput &input = moment.input;
    QCOMPARE(input.reading.pressures(), reading.pressures());
    QCOMPARE(input.reading.timestamp(), reading.timestamp());
    QCOMPARE(input.isReading, shown != Shown::none);
    QCOMPARE(input.hasCurrentData, current);
    QCOMPARE(input.highPressureStreak, streak);
    QCOMPARE(input.sustainedHighPressure, sustained);
    QCOMPARE(input.postureMode, PatientPostureMode::seated);
    QCOMPARE(input.historyWindow, window);
    // The summary and the trend lines cover the window asked for, nothing more.
    QCOMPARE(input.historySummary.pressureSampleCount(), samples);
    QCOMPARE(input.historySummary.maxPressure(), windowPeak);
    const auto drawn
        = std::count_if(moment.trends.peakPressure.cbegin(), moment.trends.peakPressure.cend(),
                        [](const TrendPoint &point) { return !std::isnan(point.value); });
    QCOMPARE(int(drawn), samples);
    QCOMPARE(moment.trends.range.has_value(), samples > 0);

    QCOMPARE(moment.advice.has_value(), adviceLevel >= 0);
    if (moment.advice)
        QCOMPARE(int(moment.advice->level()), adviceLevel);
}

QTEST_GUILESS_MAIN(DashboardMomentTest)
#include "dashboard_moment_test.moc"
