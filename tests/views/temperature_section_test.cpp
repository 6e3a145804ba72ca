/*
 * Checks the temperature section's six sensor cards, its header and its count pill. Each test
 * passes a reading, a posture mode and a language to refresh() and reads the result back through
 * object names and widget types. Sensors 0 to 4 are clinical and 5 is the ambient reference: it is
 * graded like the others but left out of the pill's count. The layout tests give the section its
 * own heightForWidth() and wait until it is exposed before they read any geometry.
 */
#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/premium_card.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/temperature_dot.h"
#include "views/widgets/temperature_section.h"

#include <QTest>

namespace {

const AppLocalizations english{QLocale(QStringLiteral("en"))};

// Grey stands for a missing reading; green, orange and red are the grades. The grade colours the
// dot and the icon, while the value's text stays dark for a valid sensor.
constexpr QRgb grey = 0xFF667085;
constexpr QRgb green = 0xFF1EC997;
constexpr QRgb orange = 0xFFFF9500;
constexpr QRgb red = 0xFFFF3B30;
constexpr QRgb dark = 0xFF101828;

// The cells carry no pressure and these tests never mark the posture as settled, so the comparison
// between paired sensors stays out of the results.
MatReading readingWith(QList<double> temperatures, QList<bool> valid)
{
    return MatReading(QList<int>(64, 0), std::move(temperatures), std::move(valid), nowTimestamp(),
                      false);
}

// Colours are kept as QRgb, so a comparison looks at the plain ARGB value and not at how a QColor
// was specified.
struct CardView
{
    QString label;
    QString value;
    QRgb valueColor;
    QRgb dot;
    QString icon;
    QRgb iconColor;
};

// Gives null when no card has that name, and callers use the result unchecked, so index must be 0
// to 5. The section keeps ownership of the card.
PremiumCard *cardWidget(const TemperatureSection &section, int index)
{
    return section.findChild<PremiumCard *>(QStringLiteral("temperatureCard%1").arg(index));
}

CardView card(const TemperatureSection &section, int index)
{
    const PremiumCard *card = cardWidget(section, index);
    const auto *value = card->findChild<FitLabel *>(QStringLiteral("temperatureValue"));
    // Icon and dot are found by type alone, so a card must keep its sensor's icon as the first
    // MaterialIcon found inside it.
    const auto *icon = card->findChild<MaterialIcon *>();
    return {card->findChild<ElidedLabel *>(QStringLiteral("temperatureLabel"))->text(),
            value->text(),
            value->color().rgba(),
            card->findChild<TemperatureDot *>()->color().rgba(),
            icon->name(),
            icon->color().rgba()};
}

} // namespace

class TemperatureSectionTest final : public QObject
{
    Q_OBJECT

private slots:
    void emptyReading();
    void grading_data();
    void grading();
    void alertPill_data();
    void alertPill();
    void shortListsShowMissingSensorsAsInvalid();
    void postureMode();
    void gridFollowsWidth_data();
    void gridFollowsWidth();
    void labelsShortenBeforeEliding_data();
    void labelsShortenBeforeEliding();

private:
    // Built with the test object, after QTEST_MAIN has created the application, and still alive
    // when each test's local section is destroyed.
    Theme m_theme;
};

void TemperatureSectionTest::emptyReading()
{
    TemperatureSection section(m_theme);
    section.refresh(MatReading::empty(), PatientPostureMode::seated, english);
    const auto *countPill = section.findChild<InfoPill *>(QStringLiteral("countPill"));
    // The total is 5 although there are six cards, because the ambient sensor is not clinical. The
    // loop below still includes its card, which shows a missing reading the same way.
    QCOMPARE(countPill->label(), "0/5 clinical");
    QCOMPARE(countPill->icon(), "sensors_off");
    QCOMPARE(countPill->color().rgba(), grey);
    QCOMPARE(section.findChild<SectionHeader *>()->title(), "NTC temperature detail");
    for (int i = 0; i < 6; ++i) {
        const CardView view = card(section, i);
        QCOMPARE(view.value, "No reading");
        QCOMPARE(view.valueColor, grey);
        QCOMPARE(view.dot, grey);
        QCOMPARE(view.icon, "sensors_off");
        QCOMPARE(view.iconColor, grey);
    }
}

void TemperatureSectionTest::grading_data()
{
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<QString>("icon");
    QTest::newRow("36.0") << 36.0 << "36.0 °C" << green << "check";
    QTest::newRow("37.19") << 37.19 << "37.2 °C" << green << "check";
    QTest::newRow("37.2") << 37.2 << "37.2 °C" << orange << "thermostat";
    QTest::newRow("37.25") << 37.25 << "37.3 °C" << orange << "thermostat";
    QTest::newRow("37.8") << 37.8 << "37.8 °C" << orange << "thermostat";
    QTest::newRow("37.81") << 37.81 << "37.8 °C" << red << "priority_high";
    QTest::newRow("-0.04") << -0.04 << "-0.0 °C" << green << "check";
}

void TemperatureSectionTest::grading()
{
    QFETCH(double, temperature);
    QFETCH(QString, value);
    QFETCH(QRgb, color);
    QFETCH(QString, icon);
    TemperatureSection section(m_theme);
    // The same grading for a clinical sensor and for the ambient reference.
    section.refresh(readingWith({temperature, 0, 0, 0, 0, temperature},
                                {true, false, false, false, false, true}),
                    PatientPostureMode::seated, english);
    for (int index : {0, 5}) {
        const CardView view = card(section, index);
        QCOMPARE(view.value, value);
        QCOMPARE(view.valueColor, dark);
        QCOMPARE(view.dot, color);
        QCOMPARE(view.icon, icon);
        QCOMPARE(view.iconColor, color);
    }
}

// The pill's alert limit is not the limit for orange: 37.3 is orange on its card yet counts as no
// alert, while 37.6 counts. The pill reports alerts only when a clinical sensor is valid; a lone
// ambient 39.0 leaves it at the grey "0/5 clinical".
void TemperatureSectionTest::alertPill_data()
{
    QTest::addColumn<QList<double>>("temperatures");
    QTest::addColumn<QList<bool>>("valid");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QRgb>("color");
    // The zeros in the other places are flagged invalid, so they are missing readings and not
    // temperatures of 0 °C.
    const QList<bool> onlyFirst = {true, false, false, false, false, false};
    QTest::newRow("36.5, no alert") << QList<double>{36.5, 0, 0, 0, 0, 0} << onlyFirst << "0 alerts"
                                    << "warning_amber" << green;
    QTest::newRow("37.6 is an alert")
        << QList<double>{37.6, 0, 0, 0, 0, 0} << onlyFirst << "1 alerts"
        << "warning_amber" << orange;
    QTest::newRow("37.3 is orange but no alert")
        << QList<double>{37.3, 0, 0, 0, 0, 0} << onlyFirst << "0 alerts"
        << "warning_amber" << green;
    QTest::newRow("only the ambient sensor valid")
        << QList<double>{0, 0, 0, 0, 0, 39.0}
        << QList<bool>{false, false, false, false, false, true} << "0/5 clinical"
        << "sensors_off" << grey;
}

void TemperatureSectionTest::alertPill()
{
    QFETCH(QList<double>, temperatures);
    QFETCH(QList<bool>, valid);
    QFETCH(QString, label);
    QFETCH(QString, icon);
    QFETCH(QRgb, color);
    TemperatureSection section(m_theme);
    section.refresh(readingWith(temperatures, valid), PatientPostureMode::seated, english);
    const auto *countPill = section.findChild<InfoPill *>(QStringLiteral("countPill"));
    QCOMPARE(countPill->label(), label);
    QCOMPARE(countPill->icon(), icon);
    QCOMPARE(countPill->color().rgba(), color);
}

void TemperatureSectionTest::shortListsShowMissingSensorsAsInvalid()
{
    TemperatureSection section(m_theme);
    // Two temperatures and three flags for six cards: the section must not read past the end of
    // either list. A place without a flag counts as invalid, so sensors 3 to 5 show no reading.
    section.refresh(readingWith({36.4, 36.6}, {true, true, true}), PatientPostureMode::seated,
                    english);
    QCOMPARE(card(section, 0).value, "36.4 °C");
    QCOMPARE(card(section, 1).value, "36.6 °C");
    // Sensor 2 is flagged valid but has no temperature: shown as 0.0 because the flag says so.
    QCOMPARE(card(section, 2).value, "0.0 °C");
    for (int i = 3; i < 6; ++i) {
        QCOMPARE(card(section, i).value, "No reading");
        QCOMPARE(card(section, i).icon, "sensors_off");
    }
}

void TemperatureSectionTest::postureMode()
{
    TemperatureSection section(m_theme);
    // Fetched once and used after both refreshes, so the section has to update its header in
    // place; a rebuilt one would leave this pointer dangling.
    const auto *header = section.findChild<SectionHeader *>();
    section.refresh(MatReading::empty(), PatientPostureMode::seated, english);
    QCOMPARE(header->subtitle(), "5 clinical sensors + 1 ambient reference (seated)");
    QCOMPARE(card(section, 4).label, "NTC5 · Sacrum / coccyx");
    QCOMPARE(card(section, 0).label, "NTC1 · Left thigh");

    // The reading is just as empty as before, so the new texts come from the posture mode alone.
    // Sensor 4 loses the coccyx from its label and sensor 0 becomes the posterior thigh.
    section.refresh(MatReading::empty(), PatientPostureMode::supine, english);
    QCOMPARE(header->subtitle(), "5 clinical sensors + 1 ambient reference (lying down)");
    QCOMPARE(card(section, 4).label, "NTC5 · Sacrum");
    QCOMPARE(card(section, 0).label, "NTC1 · Left posterior thigh");
}

// The columns change at 320 and 760, each tested from both sides. The widths agree with gaps of
// 14: 2 × 153 + 14 = 320, and 3 × 244 + 2 × 14 = 760. At 759 the halves are 372.5, hence the one
// pixel of tolerance in the test.
void TemperatureSectionTest::gridFollowsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("cardWidth");
    QTest::addColumn<int>("cardHeight");
    QTest::newRow("319") << 319 << 1 << 319 << 102;
    QTest::newRow("320") << 320 << 2 << 153 << 108;
    QTest::newRow("759") << 759 << 2 << 372 << 108;
    QTest::newRow("760") << 760 << 3 << 244 << 108;
}

void TemperatureSectionTest::gridFollowsWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, cardWidth);
    QFETCH(int, cardHeight);
    TemperatureSection section(m_theme);
    section.refresh(MatReading::empty(), PatientPostureMode::seated, english);
    section.resize(width, section.heightForWidth(width));
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    // The cards start below the header, so rows are measured from the first card and not from the
    // section's top edge.
    const int top = cardWidget(section, 0)->y();
    for (int i = 0; i < 6; ++i) {
        const QRect rect = cardWidget(section, i)->geometry();
        QVERIFY2(qAbs(rect.width() - cardWidth) <= 1, qPrintable(QString::number(rect.width())));
        QCOMPARE(rect.height(), cardHeight);
        // Integer division gives the row: with three columns card 3 is in row 1, one card height
        // and one gap below the top.
        QCOMPARE(rect.y(), top + (i / columns) * (cardHeight + TemperatureSection::gap));
    }
}

void TemperatureSectionTest::labelsShortenBeforeEliding_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("seated");
    QTest::addColumn<int>("width");
    // The section's width in a 360-, 700-, 1000- and 1400-wide window.
    for (const char *language : {"es", "en", "fr"}) {
        for (const bool seated : {true, false}) {
            // The section does not simply grow with the window: it is 668 wide in the 700 window
            // but only 554 in the 1000 one. The first three widths give two columns, 954 gives
            // three.
            for (const int width : {328, 668, 554, 954}) {
                QTest::addRow("%s %s %d", language, seated ? "seated" : "supine", width)
                    << QString::fromLatin1(language) << seated << width;
            }
        }
    }
}

void TemperatureSectionTest::labelsShortenBeforeEliding()
{
    QFETCH(QString, language);
    QFETCH(bool, seated);
    QFETCH(int, width);
    const AppLocalizations l10n{QLocale(language)};
    const PatientPostureMode mode
        = seated ? PatientPostureMode::seated : PatientPostureMode::supine;
    TemperatureSection section(m_theme);
    section.refresh(MatReading::empty(), mode, l10n);
    section.resize(width, section.heightForWidth(width));
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));

    for (int i = 0; i < 6; ++i) {
        const PremiumCard *card = cardWidget(section, i);
        const auto *label = card->findChild<ElidedLabel *>(QStringLiteral("temperatureLabel"));
        const QString full = l10n.ntcFullLabel(seated, i);
        // Sensors count from 0 in the code and from 1 on screen, so index 0 gives "NTC1 · " and
        // the short name.
        const QString compact
            = QStringLiteral("NTC%1 \u00B7 ").arg(i + 1) + l10n.ntcShortLabel(seated, i);
        QCOMPARE(compactSensorLabel(full, l10n.ntcShortLabel(seated, i)), compact);
        // Whatever is shown, the whole label is one hover or one screen reader away.
        QCOMPARE(label->toolTip(), full);
        QCOMPARE(label->accessibleName(), full);
        QCOMPARE(card->accessibleName(), full);

        // The full label whenever it fits; the short one only when it does not; an ellipsis
        // only when neither fits. A probe with the same font and line count tells what fits.
        const int at = label->width();
        // The probe has to share the label's font and line limit, or its answers would not hold
        // for the label. It is never shown, so its colour does not matter.
        ElidedLabel probe(QString(), label->font(), Qt::black, label->maxLines());
        probe.setText(full);
        const bool fullFits = !probe.isElided(at);
        probe.setText(compact);
        const bool compactFits = !probe.isElided(at);
        const QString shown = label->displayedLines(at).join(QLatin1Char(' '));
        // Drops all spaces before comparing: wrapping swallows the space at a break, and the join
        // above puts one in even where the text had none.
        const auto words
            = [](const QString &text) { return text.simplified().remove(QLatin1Char(' ')); };
        // In a 360-wide window the label takes the card's width, so the short label fits.
        if (width == 328)
            QVERIFY2(fullFits || compactFits, qPrintable(shown));
        // The order of the branches is the rule under test: a full label that fits must be shown
        // even when the short one would fit as well.
        if (fullFits)
            QCOMPARE(words(shown), words(full));
        else if (compactFits)
            QCOMPARE(words(shown), words(compact));
        else
            QVERIFY2(label->isElided(at), qPrintable(shown));
        QVERIFY2(label->displayedLines(at).size() <= 2, qPrintable(shown));
        // The number comes first in both forms, so even a label cut by an ellipsis still tells
        // which sensor it belongs to.
        QVERIFY2(shown.startsWith(QStringLiteral("NTC%1").arg(i + 1)), qPrintable(shown));
        // The label's lines and the value below them stay inside the card.
        const auto *value = card->findChild<FitLabel *>(QStringLiteral("temperatureValue"));
        // The label must be as tall as its wrapped text needs at this width, or the second line
        // would be cut off without any ellipsis.
        QVERIFY(label->height() >= label->heightForWidth(at));
        QVERIFY(value->y() >= label->geometry().bottom());
        // mapTo() gives the value's lower edge in the card's coordinates, whatever widgets lie
        // between the two.
        QVERIFY(value->mapTo(card, QPoint(0, value->height())).y() <= card->height());
    }
}

QTEST_MAIN(TemperatureSectionTest)
#include "temperature_section_test.moc"
