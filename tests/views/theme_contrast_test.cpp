/*
 * Checks the palettes by calculation: contrast, hue and lightness are computed from colour values,
 * and no pixels are inspected. The first test pins the contrast formula to known ratios, which the
 * later readability tests rely on. Light tests ask a shared default theme for the text tone of an
 * accent, dark tests read the dark palette, and two tests build real widgets and compare the
 * colours they report. The last test covers the rule that picks light or dark from the user's
 * choice and a time of day.
 */
#include "core/localization/app_localizations.h"
#include "core/settings/app_settings.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/dashboard_header.h"

#include <QTest>

#include <tuple>

// Small text must reach 4.5 : 1 against what it is written on (WCAG 2, level AA). The accents stay
// for fills and icons; text under 18 px uses the darker text tones of the same hues.
class ThemeContrastTest final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the suffix _data first to fill the table, then runs the slot of
    // the same name once per row. The two names must match exactly, or QFETCH finds no columns to
    // read.
    void luminanceFormula_data();
    void luminanceFormula();
    void textTonesAreReadable_data();
    void textTonesAreReadable();
    void textTonesKeepTheirHue_data();
    void textTonesKeepTheirHue();
    void pillsWriteInTheTextTone_data();
    void pillsWriteInTheTextTone();
    void headerErrorLineWritesInTheTextTone();
    void darkTextIsReadable_data();
    void darkTextIsReadable();
    void darkPaletteKeepsEveryMeaning();
    void themeModeFollowsTheChoiceAndTheHour_data();
    void themeModeFollowsTheChoiceAndTheHour();

private:
    Theme m_theme;
};

// Black on white is the largest ratio the formula gives: (1 + 0.05) / (0 + 0.05) = 21. Equal
// colours give 1, the smallest.
void ThemeContrastTest::luminanceFormula_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    // Reference values of the WCAG 2 formula.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << 1.0;
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("orange on white") << QColor(0xFF, 0x95, 0x00) << QColor(Qt::white) << 2.20;
    QTest::newRow("green on white") << QColor(0x1E, 0xC9, 0x97) << QColor(Qt::white) << 2.13;
}

void ThemeContrastTest::luminanceFormula()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The expected ratios are rounded to two decimals, so the result may differ by less than 0.01;
    // an exact comparison would fail on rows such as 4.54.
    QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(contrastRatio(a, b))));
    QCOMPARE(contrastRatio(a, b), contrastRatio(b, a));
}

void ThemeContrastTest::textTonesAreReadable_data()
{
    const Palette palette;
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<QColor>("background");
    const QList<std::pair<const char *, QColor>> accents
        = {{"orange", palette.orange}, {"green", palette.green},        {"red", palette.red},
           {"cyan", palette.cyan},     {"grey", palette.secondaryText}, {"blue", palette.primary}};
    for (const auto &[name, accent] : accents) {
        // Pills and cards are white; the page and the signal tiles are pale grey; a trend tile is
        // its status colour's own tint (alpha 14) over the white card.
        QTest::addRow("%s on white", name) << accent << palette.surface;
        QTest::addRow("%s on the page", name) << accent << palette.pageBackground;
        QTest::addRow("%s on its tint", name) << accent << blendOver(accent, 14, palette.surface);
    }
}

void ThemeContrastTest::textTonesAreReadable()
{
    QFETCH(QColor, accent);
    QFETCH(QColor, background);
    // The tone is looked up here instead of in the table, so each row tests the mapping from
    // accent to tone as well. On the tint rows the background is made from the accent, while the
    // text is whatever tone the lookup returns.
    const QColor text = m_theme.palette().textTone(accent);
    const qreal ratio = contrastRatio(text, background);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                          .arg(text.name(), background.name())
                                          .arg(ratio, 0, 'f', 2)));
}

void ThemeContrastTest::textTonesKeepTheirHue_data()
{
    const Palette palette;
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<QColor>("tone");
    QTest::newRow("orange") << palette.orange << palette.orangeText;
    QTest::newRow("green") << palette.green << palette.greenText;
    QTest::newRow("red") << palette.red << palette.redText;
    QTest::newRow("cyan") << palette.cyan << palette.cyanText;
}

void ThemeContrastTest::textTonesKeepTheirHue()
{
    QFETCH(QColor, accent);
    QFETCH(QColor, tone);
    // The accents themselves are unchanged and fail for small text; the tone is the same hue,
    // darker.
    QVERIFY(contrastRatio(accent, Qt::white) < 4.5);
    // Ties the lookup to the palette's named field: a tone swapped with another readable one would
    // pass the contrast test but fail here.
    QCOMPARE(m_theme.palette().textTone(accent), tone);
    // Hues are degrees and the difference does not wrap at 360, so tone and accent must lie on the
    // same side of 0. Red is near that edge: #FF3B30 and #D90C00 both have a hue of about 3.
    QVERIFY2(qAbs(tone.hslHue() - accent.hslHue()) <= 6,
             qPrintable(QStringLiteral("%1 vs %2").arg(tone.hslHue()).arg(accent.hslHue())));
    QVERIFY(tone.lightness() < accent.lightness());
}

void ThemeContrastTest::pillsWriteInTheTextTone_data()
{
    QTest::addColumn<int>("status");
    // Expected colours are written out as 0xAARRGGBB instead of being read from the palette, so a
    // changed palette value shows up here. The leading FF is needed because rgba() includes the
    // alpha.
    QTest::addColumn<QRgb>("icon");
    QTest::addColumn<QRgb>("text");
    QTest::newRow("connecting") << int(Esp32ConnectionStatus::connecting) << QRgb(0xFFFF9500)
                                << QRgb(0xFFA35F00);
    QTest::newRow("connected") << int(Esp32ConnectionStatus::connected) << QRgb(0xFF1EC997)
                               << QRgb(0xFF137E5F);
    // Icon and text share one grey: #667085 already reaches about 4.97 : 1 on white, so it needs
    // no darker tone.
    QTest::newRow("disconnected") << int(Esp32ConnectionStatus::disconnected) << QRgb(0xFF667085)
                                  << QRgb(0xFF667085);
    QTest::newRow("error") << int(Esp32ConnectionStatus::error) << QRgb(0xFFFF3B30)
                           << QRgb(0xFFD90C00);
}

void ThemeContrastTest::pillsWriteInTheTextTone()
{
    QFETCH(int, status);
    QFETCH(QRgb, icon);
    QFETCH(QRgb, text);
    ConnectionChip chip(m_theme, Esp32ConnectionStatus(status), AppLocalizations(QLocale("en")));
    QCOMPARE(chip.color().rgba(), icon);
    QCOMPARE(chip.textColor().rgba(), text);
    for (const bool simulated : {true, false}) {
        SourceBadge badge(m_theme, simulated);
        QCOMPARE(badge.textColor(), m_theme.palette().textTone(badge.color()));
        QVERIFY(contrastRatio(badge.textColor(), Qt::white) >= 4.5);
    }
}

void ThemeContrastTest::headerErrorLineWritesInTheTextTone()
{
    // 12-px text on the white header.
    DashboardHeader header(m_theme);
    // Read right after construction, with no error set, so the label must have its colour from the
    // start.
    QCOMPARE(header.errorLabel()->color(), m_theme.palette().redText);
    QVERIFY(contrastRatio(header.errorLabel()->color(), Qt::white) >= 4.5);
}

void ThemeContrastTest::darkTextIsReadable_data()
{
    const Palette dark = Palette::dark();
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    const QList<std::pair<const char *, QColor>> texts = {
        {"main text", dark.text},
        {"secondary text", dark.secondaryText},
        {"primary", dark.primary},
        {"orange tone", dark.textTone(dark.orange)},
        {"green tone", dark.textTone(dark.green)},
        {"red tone", dark.textTone(dark.red)},
        {"cyan tone", dark.textTone(dark.cyan)},
        {"due soon", dark.amber},
    };
    for (const auto &[name, text] : texts) {
        QTest::addRow("%s on the card", name) << text << dark.surface;
        QTest::addRow("%s on the page", name) << text << dark.pageBackground;
        // The trend tiles and pills: a light tint of the colour over the dark card.
        QTest::addRow("%s on its tint", name) << text << blendOver(text, 14, dark.surface);
    }
    // Primary is pulled from two sides: it must be readable as text on the dark card and page, and
    // also carry onPrimary as a fill. Changing its lightness can help one row and break another.
    QTest::newRow("on primary") << dark.onPrimary << dark.primary;
    // Sensor lines are drawn, not written, but their legend labels are small text.
    for (int i = 0; i < int(dark.sensorSeries.size()); ++i)
        QTest::addRow("sensor %d on the card", i + 1) << dark.sensorSeries[size_t(i)]
                                                      << dark.surface;
}

void ThemeContrastTest::darkTextIsReadable()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    const qreal ratio = contrastRatio(text, background);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                          .arg(text.name(), background.name())
                                          .arg(ratio, 0, 'f', 2)));
}

void ThemeContrastTest::darkPaletteKeepsEveryMeaning()
{
    const Palette light = Palette::light();
    const Palette dark = Palette::dark();
    // The status fills mean the same at any hour; their text tones keep the hue, lighter.
    for (const auto &[accent, lightTone, darkTone] :
         {std::tuple{light.orange, light.orangeText, dark.orangeText},
          std::tuple{light.green, light.greenText, dark.greenText},
          std::tuple{light.red, light.redText, dark.redText},
          std::tuple{light.cyan, light.cyanText, dark.cyanText}}) {
        // The accent comes from the light palette but is looked up in the dark one, so the dark
        // palette must recognise the day accents and answer with its own tones.
        QVERIFY(dark.textTone(accent) == darkTone);
        QVERIFY2(qAbs(darkTone.hslHue() - accent.hslHue()) <= 8,
                 qPrintable(QStringLiteral("%1 vs %2").arg(darkTone.name(), accent.name())));
        QVERIFY(darkTone.lightness() > lightTone.lightness());
    }
    // Surfaces dark, text light: the reverse of the day palette, with the page under the cards.
    QVERIFY(relativeLuminance(dark.surface) < 0.05);
    QVERIFY(relativeLuminance(dark.pageBackground) <= relativeLuminance(dark.surface));
    // Together with the surface limit above, this keeps the main text over (0.7 + 0.05) / (0.05 +
    // 0.05) = 7.5 : 1 on a card.
    QVERIFY(relativeLuminance(dark.text) > 0.7);
    QVERIFY(contrastRatio(dark.outline, dark.surface) > 1.2);
    // A theme made for the night carries the dark palette and says so.
    const Theme night(LoadedFonts{}, ThemeMode::dark);
    QCOMPARE(night.mode(), ThemeMode::dark);
    QCOMPARE(night.palette().surface, dark.surface);
    QCOMPARE(Theme().palette().surface, light.surface);
}

// The night includes 20:00, excludes 07:00 and crosses midnight, so a time belongs to it when it
// is at or after 20:00 or before 07:00. The rows stand on both sides of each edge: 19:59:59 is
// light and 20:00 dark, 06:59:59 is dark and 07:00 light.
void ThemeContrastTest::themeModeFollowsTheChoiceAndTheHour_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("mode");
    const int light = int(ThemeMode::light);
    const int dark = int(ThemeMode::dark);
    const int autoChoice = int(ThemeChoice::followTimeOfDay);
    QTest::newRow("light at night") << int(ThemeChoice::light) << QTime(23, 0) << light;
    QTest::newRow("dark at noon") << int(ThemeChoice::dark) << QTime(12, 0) << dark;
    QTest::newRow("auto at noon") << autoChoice << QTime(12, 0) << light;
    QTest::newRow("auto just before 20:00") << autoChoice << QTime(19, 59, 59) << light;
    QTest::newRow("auto at 20:00") << autoChoice << QTime(20, 0) << dark;
    QTest::newRow("auto at midnight") << autoChoice << QTime(0, 0) << dark;
    QTest::newRow("auto just before 07:00") << autoChoice << QTime(6, 59, 59) << dark;
    QTest::newRow("auto at 07:00") << autoChoice << QTime(7, 0) << light;
    // A default QTime is null, which is not the same as QTime(0, 0): midnight is a real time and
    // gives dark, while a missing time falls back to light.
    QTest::newRow("auto without a time") << autoChoice << QTime() << light;
}

void ThemeContrastTest::themeModeFollowsTheChoiceAndTheHour()
{
    QFETCH(int, choice);
    QFETCH(QTime, time);
    QFETCH(int, mode);
    QCOMPARE(int(themeModeFor(ThemeChoice(choice), time)), mode);
}

QTEST_MAIN(ThemeContrastTest)
#include "theme_contrast_test.moc"
