/*
 * Checks what the history panel shows for hand-built summaries: the banner, four window figures,
 * six sensor trend tiles, the window selector and the column layout. Each test builds its own
 * panel, passes a summary, window, posture and language to refresh(), then finds child widgets by
 * object name and compares their text, icon or colours. Most tests never show the panel and so ask
 * about visibility relative to an ancestor; the mouse and layout tests must show it first. The
 * object names are therefore part of the contract between the panel and these tests.
 */
#include "core/localization/app_localizations.h"
#include "models/sensor_history.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/rounded_box.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const AppLocalizations english {QLocale(QStringLiteral("en"))};
const AppLocalizations spanish {QLocale(QStringLiteral("es"))};

// Gives one trend per sensor, with the sensor index equal to the list position and no temperature
// or change. Tests overwrite a single entry when they need one sensor to stand out.
QList<NtcTrend> insufficientTrends()
{
    QList<NtcTrend> trends;
    for (int i = 0; i < 6; ++i)
        trends.append(NtcTrend(i, TemperatureTrendStatus::insufficientData));
    return trends;
}

// Fixes the two pressure figures at 3000 and 1234.5, which metrics() expects back as "3000" and
// "1235". The sample count fills both of the first two arguments, and an empty zone stands for no
// persistent load.
SensorHistorySummary summaryWith(bool complete, double sustained, std::optional<int> zone,
                                 QList<NtcTrend> trends = insufficientTrends(), int samples = 10)
{
    return SensorHistorySummary(samples, samples, complete, 3000, 1234.5, sustained, zone,
                                std::move(trends));
}

// Holds copies of what one tile shows, so a view stays valid after the panel is refreshed or
// destroyed.
struct TrendView
{
    QString icon;
    QRgb color;
    QString sensor;
    QString temperature;
    QString status;
    QString change; // empty when the line is absent
    QString preventive;
    QRgb fill;
    QRgb border;
};

// Collects a tile's contents through its named labels and its only looked-up icon. The index must
// be 0 to 5, since the assertion on the box disappears in builds without debug checks.
TrendView trendTile(const QWidget &panel, int index)
{
    const auto *box = panel.findChild<RoundedBox *>(QStringLiteral("trendTile%1").arg(index));
    Q_ASSERT(box);
    const auto label = [box](const char *name) {
        return box->findChild<ElidedLabel *>(QLatin1String(name));
    };
    const auto shown = [&](const char *name) {
        // isVisibleTo() asks whether the label would appear if the tile were shown, so it works on
        // a panel that was never shown; isVisible() would be false for every label there.
        return label(name)->isVisibleTo(box) ? label(name)->text() : QString();
    };
    // An absent line has no text at all.
    const auto *icon = box->findChild<MaterialIcon *>();
    return {icon->name(),
            icon->color().rgba(),
            label("trendSensor")->text(),
            label("trendTemperature")->text(),
            label("trendStatus")->text(),
            shown("trendChange"),
            shown("trendPreventive"),
            box->boxStyle().fill.rgba(),
            box->boxStyle().border.rgba()};
}

// Looks up the tile first and the value inside it, because the value label has the same object
// name in each of the four tiles. Valid indices are 0 to 3: peak, average, sustained load and
// persistent zone.
QString metricValue(const QWidget &panel, int index)
{
    return panel.findChild<QWidget *>(QStringLiteral("windowMetric%1").arg(index))
        ->findChild<ElidedLabel *>(QStringLiteral("metricValue"))
        ->text();
}

// Returns an empty string for a hidden banner, so a test can tell a hidden banner from a shown one
// by the text alone.
QString bannerText(const QWidget &panel)
{
    const auto *banner = panel.findChild<QWidget *>(QStringLiteral("historyBanner"));
    if (!banner->isVisibleTo(&panel))
        return QString();
    return banner->findChild<ElidedLabel *>(QStringLiteral("bannerText"))->text();
}

} // namespace

class HistoryTrendsPanelTest final : public QObject
{
    Q_OBJECT

private slots:
    void emptyHistory();
    void banner();
    void metrics_data();
    void metrics();
    void trendTiles_data();
    void trendTiles();
    void sensorLabelsFollowPostureAndLanguage();
    void windowSelector();
    void columnsFollowWidth_data();
    void columnsFollowWidth();

private:
    // Shared by all tests of the class and outlives the panels, which are locals of the test
    // methods.
    Theme m_theme;
};

void HistoryTrendsPanelTest::emptyHistory()
{
    HistoryTrendsPanel panel(m_theme);
    panel.refresh(SensorHistorySummary::empty(), HistoryWindow::fiveMinutes,
                  PatientPostureMode::seated, english);
    QCOMPARE(panel.findChild<SectionHeader *>()->title(), "History and trends");
    QCOMPARE(panel.findChild<SectionHeader *>()->subtitle(),
             "Relative pressure and preventive thermal evolution");
    QCOMPARE(bannerText(panel), "Waiting for readings to start history.");
    // With no samples the numeric figures fall back to zero, while the zone figure uses words
    // because no cell can be named.
    QCOMPARE(metricValue(panel, 0), "0");
    QCOMPARE(metricValue(panel, 1), "0");
    QCOMPARE(metricValue(panel, 2), "0 %");
    QCOMPARE(metricValue(panel, 3), "No persistent load");
    QCOMPARE(panel.findChild<ElidedLabel *>(QStringLiteral("trendHeading"))->text(),
             "Trend by NTC sensor");
    // The tiles stay in place without any history: each one keeps its sensor name and shows a
    // placeholder temperature, and the lines for the change and the preventive advice are absent.
    for (int i = 0; i < 6; ++i) {
        const TrendView view = trendTile(panel, i);
        QCOMPARE(view.icon, "hourglass_empty");
        QCOMPARE(view.color, 0xFF667085);
        QCOMPARE(view.temperature, "--");
        QCOMPARE(view.status, "Insufficient data");
        QCOMPARE(view.change, QString());
        QCOMPARE(view.preventive, QString());
    }
    QCOMPARE(trendTile(panel, 5).sensor, "Ambient");
    QCOMPARE(panel.findChild<ElidedLabel *>(QStringLiteral("calibrationNote"))->text(),
             english.text(QStringLiteral("calibration_note")));
}

void HistoryTrendsPanelTest::banner()
{
    HistoryTrendsPanel panel(m_theme);
    QList<NtcTrend> trends = insufficientTrends();
    // One sample is enough for a temperature but not for a trend, so the tile must show 36.4 °C
    // and still report insufficient data.
    trends[0] = NtcTrend(0, TemperatureTrendStatus::insufficientData, 36.4);
    panel.refresh(summaryWith(false, 0, std::nullopt, trends, 1), HistoryWindow::fiveMinutes,
                  PatientPostureMode::seated, english);
    QCOMPARE(bannerText(panel), "There is not enough data yet to complete this window.");
    QCOMPARE(trendTile(panel, 0).temperature, "36.4 °C");
    QCOMPARE(trendTile(panel, 0).status, "Insufficient data");

    // Refreshing the same panel with a complete window must hide the banner that the previous
    // refresh put up.
    panel.refresh(summaryWith(true, 0, std::nullopt), HistoryWindow::fiveMinutes,
                  PatientPostureMode::seated, english);
    QCOMPARE(bannerText(panel), QString());
}

// Each row pairs a sustained load and a zone index with the texts expected for them. The index
// counts cells row by row from 0, whereas the text counts rows and columns from 1.
void HistoryTrendsPanelTest::metrics_data()
{
    QTest::addColumn<double>("sustained");
    QTest::addColumn<std::optional<int>>("zone");
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("zoneText");
    // Percentages are rounded to whole numbers, not cut off: 99.5 gives 100, and 33.3 further down
    // gives 33.
    QTest::newRow("99.5 % shows 100 %") << 99.5 << std::optional<int>(0) << "100 %"
                                        << "Row 1, column 1";
    // 10 / 8 = 1 and 10 % 8 = 2, which become row 2 and column 3 once 1 is added to each.
    QTest::newRow("index 10") << 50.0 << std::optional<int>(10) << "50 %"
                              << "Row 2, column 3";
    QTest::newRow("index 63") << 33.3 << std::optional<int>(63) << "33 %"
                              << "Row 8, column 8";
    QTest::newRow("no zone") << 0.0 << std::optional<int>() << "0 %"
                             << "No persistent load";
}

void HistoryTrendsPanelTest::metrics()
{
    QFETCH(double, sustained);
    QFETCH(std::optional<int>, zone);
    QFETCH(QString, load);
    QFETCH(QString, zoneText);
    HistoryTrendsPanel panel(m_theme);
    panel.refresh(summaryWith(true, sustained, zone), HistoryWindow::fiveMinutes,
                  PatientPostureMode::seated, english);
    QCOMPARE(metricValue(panel, 0), "3000");
    QCOMPARE(metricValue(panel, 1), "1235");
    QCOMPARE(metricValue(panel, 2), load);
    QCOMPARE(metricValue(panel, 3), zoneText);
}

// Covers each status with its icon, colour and wording. An empty string in the last two columns
// means that the line must be absent from the tile, not merely blank.
void HistoryTrendsPanelTest::trendTiles_data()
{
    QTest::addColumn<NtcTrend>("trend");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("preventive");

    using S = TemperatureTrendStatus;
    // A zero change still carries a plus sign, and a stable sensor gets no preventive line.
    QTest::newRow("stable, change 0.0")
        << NtcTrend(2, S::stable, 36.5, 0.0) << "trending_flat" << QRgb(0xFF1EC997) << "36.5 °C"
        << "Stable temperature"
        << "Change +0.0 °C" << QString();
    // The sign comes from the unrounded value: -0.04 rounds to 0.0 at one decimal but keeps its
    // minus, giving "-0.0".
    QTest::newRow("elevated, change -0.04")
        << NtcTrend(2, S::elevated, 37.6, -0.04) << "thermostat" << QRgb(0xFFFF9500) << "37.6 °C"
        << "Elevated temperature"
        << "Change -0.0 °C"
        << "Elevated temperature zone: review together with sustained pressure.";
    QTest::newRow("low") << NtcTrend(2, S::low, 24.0, 0.1) << "ac_unit" << QRgb(0xFF0B4EA2)
                         << "24.0 °C"
                         << "Low temperature"
                         << "Change +0.1 °C"
                         << "Unusually cold zone: review pressure, comfort and skin condition.";
    // 1.25 is exact in binary, so this is a true tie at one decimal; it must round away from zero
    // to +1.3, where rounding to even would give +1.2.
    QTest::newRow("rising, change 1.25")
        << NtcTrend(2, S::rising, 36.9, 1.25) << "trending_up" << QRgb(0xFF00A6D6) << "36.9 °C"
        << "Rising"
        << "Change +1.3 °C" << QString();
    QTest::newRow("dropping") << NtcTrend(2, S::dropping, 36.0, -0.5) << "trending_down"
                              << QRgb(0xFF00A6D6) << "36.0 °C"
                              << "Dropping"
                              << "Change -0.5 °C" << QString();
    QTest::newRow("rapid rise") << NtcTrend(2, S::rapidRise, 38.0, 1.5) << "trending_up"
                                << QRgb(0xFFFF9500) << "38.0 °C"
                                << "Rapid rise"
                                << "Change +1.5 °C"
                                << "Rapid rise: observe together with pressure and skin condition.";
    QTest::newRow("rapid drop") << NtcTrend(2, S::rapidDrop, 35.0, -1.5) << "trending_down"
                                << QRgb(0xFF0B4EA2) << "35.0 °C"
                                << "Rapid drop"
                                << "Change -1.5 °C"
                                << "Rapid drop: observe the local change and review positioning.";
    // No change is passed to this trend, so the change line has nothing to show and must be
    // absent.
    QTest::newRow("one sample") << NtcTrend(2, S::insufficientData, 36.2) << "hourglass_empty"
                                << QRgb(0xFF667085) << "36.2 °C"
                                << "Insufficient data" << QString() << QString();
}

void HistoryTrendsPanelTest::trendTiles()
{
    QFETCH(NtcTrend, trend);
    QFETCH(QString, icon);
    QFETCH(QRgb, color);
    QFETCH(QString, temperature);
    QFETCH(QString, status);
    QFETCH(QString, change);
    QFETCH(QString, preventive);
    HistoryTrendsPanel panel(m_theme);
    QList<NtcTrend> trends = insufficientTrends();
    // Only the third tile gets the row's trend. Its index matches the sensor number 2 used in the
    // data, which is labelled "Left ischium" in the seated posture.
    trends[2] = trend;
    panel.refresh(summaryWith(true, 0, std::nullopt, trends), HistoryWindow::fiveMinutes,
                  PatientPostureMode::seated, english);
    const TrendView view = trendTile(panel, 2);
    QCOMPARE(view.icon, icon);
    QCOMPARE(view.color, color);
    QCOMPARE(view.sensor, "Left ischium");
    QCOMPARE(view.temperature, temperature);
    QCOMPARE(view.status, status);
    QCOMPARE(view.change, change);
    QCOMPARE(view.preventive, preventive);
    // The tile's background and border reuse the status colour and differ only in alpha. For the
    // stable colour 0xFF1EC997, alpha 14 gives a fill of 0x0E1EC997 and alpha 70 a border of
    // 0x461EC997.
    QColor tint = QColor::fromRgba(color);
    tint.setAlpha(14);
    QCOMPARE(view.fill, tint.rgba());
    tint.setAlpha(70);
    QCOMPARE(view.border, tint.rgba());
}

void HistoryTrendsPanelTest::sensorLabelsFollowPostureAndLanguage()
{
    HistoryTrendsPanel panel(m_theme);
    panel.refresh(SensorHistorySummary::empty(), HistoryWindow::fiveMinutes,
                  PatientPostureMode::supine, english);
    QCOMPARE(trendTile(panel, 0).sensor, "Left post. thigh");
    QCOMPARE(trendTile(panel, 3).sensor, "Right pelvis");

    // The same panel is refreshed with both another posture and another language, so labels,
    // statuses, banner and figures must all be rewritten in place. The expected texts come from
    // the localization object itself, with true matching the seated posture.
    panel.refresh(SensorHistorySummary::empty(), HistoryWindow::fiveMinutes,
                  PatientPostureMode::seated, spanish);
    QCOMPARE(trendTile(panel, 0).sensor, spanish.ntcShortLabel(true, 0));
    QCOMPARE(trendTile(panel, 0).status, spanish.text(QStringLiteral("trend_insufficient")));
    QCOMPARE(bannerText(panel), spanish.text(QStringLiteral("history_waiting")));
    QCOMPARE(metricValue(panel, 3), spanish.text(QStringLiteral("no_persistent_load")));
}

void HistoryTrendsPanelTest::windowSelector()
{
    HistoryTrendsPanel panel(m_theme);
    panel.refresh(SensorHistorySummary::empty(), HistoryWindow::tenMinutes,
                  PatientPostureMode::seated, english);
    // The selector needs a real size before it can be clicked, because the click positions are
    // worked out from its width and height.
    panel.resize(800, panel.heightForWidth(800));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *selector = panel.findChild<QWidget *>(QStringLiteral("windowSelector"));
    QCOMPARE(selector->property("selectedWindow").toInt(), int(HistoryWindow::tenMinutes));

    QSignalSpy chosen(&panel, &HistoryTrendsPanel::historyWindowChanged);
    // Gives the middle of one of three equal segments: for a width of 300, indices 0, 1 and 2 give
    // x = 50, 150 and 250.
    const auto segment = [selector](int index) {
        return QPoint(selector->width() * (2 * index + 1) / 6, selector->height() / 2);
    };
    // The selected segment again: nothing happens, and the selection stays.
    QTest::mouseClick(selector, Qt::LeftButton, {}, segment(1));
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(selector->property("selectedWindow").toInt(), int(HistoryWindow::tenMinutes));

    QTest::mouseClick(selector, Qt::LeftButton, {}, segment(2));
    QCOMPARE(chosen.count(), 1);
    // The outer index picks the emission and the inner one its argument, so this reads the window
    // carried by the first signal.
    QCOMPARE(chosen.at(0).at(0).value<HistoryWindow>(), HistoryWindow::fifteenMinutes);

    QTest::mouseClick(selector, Qt::LeftButton, {}, segment(0));
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(1).at(0).value<HistoryWindow>(), HistoryWindow::fiveMinutes);

    // The controller's window is what the next refresh shows.
    panel.refresh(SensorHistorySummary::empty(), HistoryWindow::tenMinutes,
                  PatientPostureMode::seated, english);
    QCOMPARE(selector->property("selectedWindow").toInt(), int(HistoryWindow::tenMinutes));
}

// The rows sit on the breakpoints: the figures go from one column to two at 420, and the trend
// tiles from one to two at 480. By 860 the figures have four columns, and by 920 the trend tiles
// have three.
void HistoryTrendsPanelTest::columnsFollowWidth_data()
{
    QTest::addColumn<int>("contentWidth");
    QTest::addColumn<int>("metricColumns");
    QTest::addColumn<int>("trendColumns");
    QTest::newRow("419") << 419 << 1 << 1;
    QTest::newRow("420") << 420 << 2 << 1;
    QTest::newRow("480") << 480 << 2 << 2;
    QTest::newRow("860") << 860 << 4 << 2;
    QTest::newRow("920") << 920 << 4 << 3;
}

void HistoryTrendsPanelTest::columnsFollowWidth()
{
    QFETCH(int, contentWidth);
    QFETCH(int, metricColumns);
    QFETCH(int, trendColumns);
    HistoryTrendsPanel panel(m_theme);
    panel.refresh(SensorHistorySummary::empty(), HistoryWindow::fiveMinutes,
                  PatientPostureMode::seated, english);
    // The breakpoints apply to the width the tiles share inside the card.
    const auto *metrics = panel.findChild<QWidget *>(QStringLiteral("windowMetrics"));
    panel.resize(1200, 800);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Measures the width taken up around the tiles, so the panel can be sized to give them exactly
    // the wanted content width. This relies on that surplus being the same at 1200 as at the
    // narrower widths.
    const int outer = panel.width() - metrics->width();
    panel.resize(contentWidth + outer, panel.heightForWidth(contentWidth + outer));
    // The new size may reach the inner widgets only after events are processed, so the comparison
    // is retried; counting columns earlier could read the old layout.
    QTRY_COMPARE(metrics->width(), contentWidth);

    // Counts columns as the number of different left edges, since tiles in one column share the
    // same x. Six trend tiles in three columns give three distinct values, whatever the number of
    // rows. The prefix must contain %1 for the tile index.
    const auto distinctLefts = [&panel](const QString &prefix, int count) {
        QSet<int> lefts;
        for (int i = 0; i < count; ++i)
            lefts.insert(panel.findChild<QWidget *>(prefix.arg(i))->x());
        return int(lefts.size());
    };
    QCOMPARE(distinctLefts(QStringLiteral("windowMetric%1"), 4), metricColumns);
    QCOMPARE(distinctLefts(QStringLiteral("trendTile%1"), 6), trendColumns);
}

QTEST_MAIN(HistoryTrendsPanelTest)
#include "history_trends_panel_test.moc"
