#include "views/widgets/common/theme.h"
#include "views/widgets/trend_chart.h"

#include <QApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace {

constexpr double gap = std::numeric_limits<double>::quiet_NaN();
const double base = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0)).toSecsSinceEpoch();

TrendPoints points(std::initializer_list<std::pair<double, double>> offsets)
{
    TrendPoints result;
    for (const auto &[offset, value] : offsets)
        result.append({base + offset, value});
    return result;
}

} // namespace

class TrendChartTest : public QObject
{
    Q_OBJECT

private slots:
    void nearestPoint_data()
    {
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("maxDistance");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << 2.0 << 1.0 << 1;
        QTest::newRow("between, nearer the later") << 2.6 << 1.0 << 2;
        QTest::newRow("before the first, within reach") << -0.5 << 1.0 << 0;
        QTest::newRow("too far after the last") << 9.0 << 1.0 << -1;
        // Index 3 is a gap: the nearest real sample is taken instead, or none.
        QTest::newRow("on a gap") << 4.0 << 0.5 << -1;
        QTest::newRow("on a gap, wider reach") << 4.0 << 1.0 << 2;
    }
    void nearestPoint()
    {
        QFETCH(double, at);
        QFETCH(double, maxDistance);
        QFETCH(int, expected);
        const TrendPoints line = points({{0, 1}, {2, 2}, {3, 3}, {4, gap}, {6, 5}});
        QCOMPARE(int(nearestTrendPoint(line, base + at, maxDistance)), expected);
    }

    // Hover: the time of the nearest sample and every line's value there, formatted per line;
    // a line with a gap there is left out.
    void hoverText()
    {
        const Theme theme;
        TrendChart chart(theme);
        const auto whole = [](double v) { return QString::number(std::lround(v)); };
        chart.setLines({{"Peak", Qt::red, points({{0, 3000}, {1, 3100}}), whole},
                        {"Mean", Qt::blue, points({{0, 1200.4}, {1, gap}}), whole}},
                       std::make_pair(base - 300, base + 1));
        QCOMPARE(chart.describeAt(base + 0.2), QStringLiteral("09:30:00\nPeak: 3000\nMean: 1200"));
        QCOMPARE(chart.describeAt(base + 1.1), QStringLiteral("09:30:01\nPeak: 3100"));
        QCOMPARE(chart.describeAt(base - 100), QString());
    }

    // Lines become graphs with their colours; the span is the one given, not the data's.
    void linesAndRange()
    {
        const Theme theme;
        TrendChart chart(theme);
        chart.setValueAxis({std::make_pair(0.0, 100.0), 1, 50.0});
        chart.setLines({{"Left", Qt::green, points({{0, 40}, {1, 60}}), {}}},
                       std::make_pair(base - 600, base + 1));
        QCustomPlot *plot = chart.plot();
        QCOMPARE(plot->graphCount(), 1);
        QCOMPARE(plot->graph(0)->pen().color(), QColor(Qt::green));
        QCOMPARE(plot->graph(0)->data()->size(), 2);
        QCOMPARE(plot->xAxis->range().lower, base - 600);
        QCOMPARE(plot->yAxis->range().upper, 100.0);

        chart.setLines({}, std::nullopt);
        QCOMPARE(plot->graphCount(), 0);
    }

    // A fitted axis keeps a minimum span so that sensor noise is not blown up to full height.
    void fittedAxisKeepsItsMinimumSpan()
    {
        const Theme theme;
        TrendChart chart(theme);
        chart.setValueAxis({std::nullopt, 2.0, {}});
        chart.setLines({{"NTC1", Qt::blue, points({{0, 36.4}, {1, 36.6}}), {}}},
                       std::make_pair(base - 300, base + 1));
        const QCPRange range = chart.plot()->yAxis->range();
        QCOMPARE(range.size(), 2.0);
        QCOMPARE(range.center(), 36.5);
    }

    // The wheel over a chart is left to the page (it scrolls) unless the chart zooms with it.
    void wheelGoesToThePageUnlessZooming()
    {
        const Theme theme;
        TrendChart chart(theme);
        chart.resize(400, 240);
        QCustomPlot *plot = chart.plot();
        const auto wheel = [plot] {
            const QPointF at(200, 120);
            QWheelEvent event(at, plot->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(plot, &event);
            return event.isAccepted();
        };
        QVERIFY(!wheel());
        plot->setInteraction(QCP::iRangeZoom, true);
        QVERIFY(wheel());
    }

    // A chart built before its window is shown draws once it has its size, not before; once
    // shown, new lines are drawn at once, and a new width is drawn once, with its time labels
    // set before it draws rather than in a second drawing.
    void drawsWhenItHasItsSize()
    {
        const Theme theme;
        TrendChart chart(theme);
        QSignalSpy drawn(chart.plot(), &QCustomPlot::afterReplot);
        chart.setLines({{QStringLiteral("Peak"), Qt::red, points({{0, 1}, {60, 2}}), {}}},
                       std::pair{base, base + 60});
        QCOMPARE(drawn.count(), 0);

        chart.resize(450, 260);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QCoreApplication::processEvents();
        QVERIFY(drawn.count() >= 1);
        QCOMPARE(chart.plot()->xAxis->ticker()->tickCount(), 450 / 90);
        const int shown = int(drawn.count());

        chart.setLines({{QStringLiteral("Peak"), Qt::red, points({{0, 3}, {60, 4}}), {}}},
                       std::pair{base, base + 60});
        QCOMPARE(drawn.count(), shown + 1);

        chart.resize(720, 260);
        QTRY_COMPARE(chart.plot()->width(), 720);
        QCoreApplication::processEvents();
        QCOMPARE(drawn.count(), shown + 2);
        QCOMPARE(chart.plot()->xAxis->ticker()->tickCount(), 720 / 90);
    }
};

QTEST_MAIN(TrendChartTest)
#include "trend_chart_test.moc"
