/*
 * Checks the four cards of the summary grid from the outside: a test builds a reading, hands it to
 * refresh() with a language, then finds the cards by object name and compares icon, colour and
 * text. The layout tests also resize the grid to its own heightForWidth(), show it and wait until
 * it is exposed, because they read the geometry of laid-out widgets. The object names and the card
 * order 0 to 3 (maximum pressure, average, clinical temperature, time) are therefore a contract
 * with the widget.
 */
#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "models/mat_reading.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/premium_card.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/summary_grid.h"

#include <QTest>

namespace {

const AppLocalizations english {QLocale(QStringLiteral("en"))};

// Takes the lists by value and moves them on, so a caller may pass temporaries or keep using its
// own list. Lengths are not checked here; the tests in use pass 64 cells and six sensors, the
// sixth being the ambient one.
MatReading readingWith(QList<int> pressures, QList<double> temperatures, QList<bool> valid)
{
    return MatReading(std::move(pressures), std::move(temperatures), std::move(valid),
                      nowTimestamp(), false);
}

// Holds copies, so it keeps what a card showed even after the next refresh().
struct CardView
{
    QString icon;
    QColor accent;
    QString value;
    QString label;
};

CardView card(const SummaryGrid &grid, int index)
{
    const auto *card = grid.findChild<PremiumCard *>(QStringLiteral("metricCard%1").arg(index));
    Q_ASSERT(card);
    // Found by type alone, so this is the first MaterialIcon in the card; another icon placed
    // before it would be read instead.
    const auto *icon = card->findChild<MaterialIcon *>();
    return {icon->name(), icon->color(),
            card->findChild<FitLabel *>(QStringLiteral("metricValue"))->text(),
            card->findChild<ElidedLabel *>(QStringLiteral("metricLabel"))->text()};
}

} // namespace

class SummaryGridTest final : public QObject
{
    Q_OBJECT

private slots:
    void emptyReading();
    void clinicalTemperatureColour_data();
    void clinicalTemperatureColour();
    void averageRoundsHalfAwayFromZero();
    void cardSizesFollowWidth_data();
    void cardSizesFollowWidth();
    void longValueIsScaledDown();
    void labelsWrapBeforeEliding_data();
    void labelsWrapBeforeEliding();

private:
    // Outlives the grids, which are local to the test functions. As a member it is built after
    // QTEST_MAIN has created the application object, which fonts need.
    Theme m_theme;
};

void SummaryGridTest::emptyReading()
{
    SummaryGrid grid(m_theme);
    const MatReading empty = MatReading::empty();
    grid.refresh(empty, english);

    const CardView pressure = card(grid, 0);
    QCOMPARE(pressure.icon, "speed");
    QCOMPARE(pressure.value, "0");
    QCOMPARE(pressure.label, "Maximum pressure");
    QCOMPARE(pressure.accent.rgba(), 0xFF0B4EA2);

    const CardView average = card(grid, 1);
    QCOMPARE(average.icon, "grid_view");
    QCOMPARE(average.value, "0");
    QCOMPARE(average.label, "Average");
    QCOMPARE(average.accent.rgba(), 0xFF00A6D6);

    // Without a valid clinical sensor the card changes icon and colour and shows words instead of
    // a number, so a missing reading cannot pass for 0 °C.
    const CardView temperature = card(grid, 2);
    QCOMPARE(temperature.icon, "sensors_off");
    QCOMPARE(temperature.value, "No reading");
    QCOMPARE(temperature.label, "Max. clinical temp.");
    QCOMPARE(temperature.accent.rgba(), 0xFF667085);

    const CardView time = card(grid, 3);
    QCOMPARE(time.icon, "schedule");
    // The expected text comes from the same reading's timestamp, so the check does not depend on
    // when the test runs.
    QCOMPARE(time.value, formatTime(empty.timestamp()));
    QCOMPARE(time.label, "Last reading");
    QCOMPARE(time.accent.rgba(), 0xFFFF9500);

    // A valid ambient sensor alone is not a clinical reading.
    grid.refresh(readingWith(QList<int>(64, 0), {0, 0, 0, 0, 0, 40.0},
                             {false, false, false, false, false, true}),
                 english);
    QCOMPARE(card(grid, 2).value, "No reading");
    QCOMPARE(card(grid, 2).icon, "sensors_off");
}

// Rows share a text but not a colour: 37.19 and 37.2 both read "37.2 °C", yet the first is green
// and the second orange. The colour must therefore come from the raw value, not from the rounded
// one. 37.2 already counts as orange and 37.8 still does.
void SummaryGridTest::clinicalTemperatureColour_data()
{
    QTest::addColumn<double>("peak");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QRgb>("accent");
    QTest::newRow("37.19 green") << 37.19 << "37.2 °C" << QRgb(0xFF1EC997);
    QTest::newRow("37.2 orange") << 37.2 << "37.2 °C" << QRgb(0xFFFF9500);
    QTest::newRow("37.8 orange") << 37.8 << "37.8 °C" << QRgb(0xFFFF9500);
    QTest::newRow("37.81 red") << 37.81 << "37.8 °C" << QRgb(0xFFFF3B30);
}

void SummaryGridTest::clinicalTemperatureColour()
{
    QFETCH(double, peak);
    QFETCH(QString, value);
    QFETCH(QRgb, accent);
    SummaryGrid grid(m_theme);
    // The valid 36.0 lies below each peak, so the card has to pick the maximum. The valid 45.0 in
    // the ambient place is higher still and would be shown if it were counted.
    grid.refresh(readingWith(QList<int>(64, 100), {36.0, peak, 0, 0, 0, 45.0},
                             {true, true, false, false, false, true}),
                 english);
    const CardView temperature = card(grid, 2);
    QCOMPARE(temperature.value, value);
    QCOMPARE(temperature.icon, "thermostat");
    QCOMPARE(temperature.accent.rgba(), accent);
}

void SummaryGridTest::averageRoundsHalfAwayFromZero()
{
    SummaryGrid grid(m_theme);
    // 2047.5 on average: 32 cells of 4095 and 32 of 0.
    QList<int> pressures(64, 0);
    for (int i = 0; i < 32; ++i)
        pressures[i] = 4095;
    // The sum 32 × 4095 = 131040 over 64 cells is 2047.5. Cutting off the fraction would give
    // 2047.
    grid.refresh(readingWith(pressures, QList<double>(6, 0.0), QList<bool>(6, false)), english);
    QCOMPARE(card(grid, 1).value, "2048");
    QCOMPARE(card(grid, 0).value, "4095");
    QCOMPARE(card(grid, 0).accent.rgba(), 0xFFFF3B30);

    // 2047.40625: the same less 6 counts.
    pressures[0] -= 6;
    // 131034 / 64 = 2047.40625 has to go down, which rules out rounding every fraction up.
    grid.refresh(readingWith(pressures, QList<double>(6, 0.0), QList<bool>(6, false)), english);
    QCOMPARE(card(grid, 1).value, "2047");
}

// The column count changes at 320 and 760, so both limits are tested from either side.
void SummaryGridTest::cardSizesFollowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("height");
    QTest::newRow("319") << 319 << 1 << 104;
    QTest::newRow("320") << 320 << 2 << 110;
    QTest::newRow("759") << 759 << 2 << 110;
    QTest::newRow("760") << 760 << 4 << 110;
}

void SummaryGridTest::cardSizesFollowWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, height);
    SummaryGrid grid(m_theme);
    grid.refresh(MatReading::empty(), english);
    grid.resize(width, grid.heightForWidth(width));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QList<QRect> rects;
    for (int i = 0; i < 4; ++i)
        rects.append(
            grid.findChild<PremiumCard *>(QStringLiteral("metricCard%1").arg(i))->geometry());
    // Exact for the column counts in use, 1, 2 and 4. A width of 320 gives two rows, so the grid
    // needs 2 × 110 plus one gap; 760 gives one row of 110 and no gap.
    const int rows = 4 / columns;
    QCOMPARE(grid.heightForWidth(width), rows * height + (rows - 1) * SummaryGrid::gap);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rects[i].height(), height);
        QVERIFY2(qAbs(rects[i].width() - summaryCardWidth(width)) <= 1,
                 qPrintable(QString::number(rects[i].width())));
        QCOMPARE(rects[i].top(), (i / columns) * (height + SummaryGrid::gap));
    }
    // Cards keep their order left to right, then top to bottom.
    for (int i = 1; i < 4; ++i) {
        // The first card of a row has no left neighbour. In a single column that is the case for
        // each card, and the tops checked above already prove the order.
        if (i % columns != 0)
            QVERIFY(rects[i].left() > rects[i - 1].left());
    }
}

void SummaryGridTest::longValueIsScaledDown()
{
    SummaryGrid grid(m_theme);
    grid.refresh(readingWith(QList<int>(64, 4095), {37.25, 0, 0, 0, 0, 0},
                             {true, false, false, false, false, false}),
                 english);
    grid.resize(150, grid.heightForWidth(150));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int index : {0, 2}) {
        auto *card = grid.findChild<PremiumCard *>(QStringLiteral("metricCard%1").arg(index));
        auto *value = card->findChild<FitLabel *>(QStringLiteral("metricValue"));
        // 37.25 is exact in binary, so it is a true tie, and it is shown rounded up.
        QCOMPARE(value->text(), index == 0 ? "4095" : "37.3 °C");
        // The whole text stays on one line inside the card, drawn smaller rather than cut.
        QVERIFY(value->width() < value->sizeHint().width());
        QVERIFY(value->geometry().right() < card->width());
        const qreal scale = value->scaleForWidth(value->width());
        QVERIFY2(scale < 1.0 && scale > 0.0, qPrintable(QString::number(scale)));
    }
}

void SummaryGridTest::labelsWrapBeforeEliding_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // False only permits an ellipsis, it does not demand one.
    QTest::addColumn<bool>("whole");
    // The grid's width in windows 420 and 450 wide (two narrow columns) and 850 and 920 wide (four
    // narrow columns), the bands where one line cut the labels: two lines hold every label. At
    // 360 the longest labels need more than two lines of 65 pixels: both lines are used first.
    for (const char *language : {"es", "en", "fr"}) {
        for (const int width : {328, 388, 418, 794, 864}) {
            QTest::addRow("%s %d", language, width)
                << QString::fromLatin1(language) << width << (width != 328);
        }
    }
}

void SummaryGridTest::labelsWrapBeforeEliding()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    QFETCH(bool, whole);
    SummaryGrid grid(m_theme);
    grid.refresh(MatReading::empty(), AppLocalizations(QLocale(language)));
    grid.resize(width, grid.heightForWidth(width));
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int i = 0; i < 4; ++i) {
        auto *card = grid.findChild<PremiumCard *>(QStringLiteral("metricCard%1").arg(i));
        auto *label = card->findChild<ElidedLabel *>(QStringLiteral("metricLabel"));
        auto *value = card->findChild<FitLabel *>(QStringLiteral("metricValue"));
        const QStringList lines = label->displayedLines(label->width());
        // An ellipsis passes only where whole is false and both lines are in use. Otherwise the
        // lines joined again must give the text; simplified() evens out the spaces at the break.
        if (label->isElided(label->width())) {
            QVERIFY2(!whole, qPrintable(lines.join(QLatin1Char('|'))));
            QCOMPARE(lines.size(), 2);
        } else {
            QCOMPARE(lines.join(QLatin1Char(' ')).simplified(), label->text().simplified());
        }
        QCOMPARE(label->toolTip(), label->text());
        // Both lines and the value above them are inside the card.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        // bottom() is the last pixel row inside the rectangle, so a label directly below the value
        // starts at bottom() + 1.
        QVERIFY(label->y() >= value->geometry().bottom());
        QVERIFY(label->mapTo(card, QPoint(0, label->height())).y() <= card->height());
    }
}

QTEST_MAIN(SummaryGridTest)
#include "summary_grid_test.moc"
