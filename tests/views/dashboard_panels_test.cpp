// The posture and scenario panels and the shared building blocks, resized around their
// breakpoints the way a window would.

#include "core/localization/app_localizations.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/choice_chip.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/common/section_header.h"
#include "views/widgets/mock_scenario_panel.h"
#include "views/widgets/posture_mode_panel.h"

#include <QFile>
#include <QLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

namespace {

// Gives `widget` a width and the height it asks for at that width, and lays it out.
void layOut(QWidget &widget, int width)
{
    // The width is settled first because wrapped text decides the height. A widget whose height
    // does not depend on its width simply gets 100.
    widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : 100);
    widget.show();
    // The first pass delivers the show and resize events, activate() forces a pending layout
    // through, and the second pass delivers what that posted. Geometry read before all this could
    // still be the old one.
    QCoreApplication::processEvents();
    if (widget.layout())
        widget.layout()->activate();
    QCoreApplication::processEvents();
}

// Built before main(), so its constructor has to work without an application object.
const AppLocalizations english {QLocale(QLocale::English)};

} // namespace

// Each test refreshes or fills a local widget, gives it a width through layOut() and then reads
// child geometry, labels or signals. The theme is the only state they share, and it outlives the
// widgets because they are locals of the tests. The _data slots place widths just below and at a
// breakpoint, so a limit that moves by one pixel fails a row.
class DashboardPanelsTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void postureToggleArrangement_data();
    void postureToggleArrangement();
    void postureOptionsAskAndFollowOnlyTheRefresh();
    void postureSelectionFadesOverTheAnimation();
    void longPostureLabelWrapsThenEllipsisKeepingIcons();
    void scenarioHeading_data();
    void scenarioHeading();
    void scenarioChipsInOrderAndMarkOnlyAKnownMode();
    void sectionHeaderTrailing_data();
    void sectionHeaderTrailing();
    void elidedLabelCutsAfterItsLines();
    void fitLabelScalesDownInsteadOfCutting();
    void pillLooks();
    void buttonsHaveTheThemeSizes();
    void iconFontIsFound();

private:
    Theme m_theme;
};

// Runs once before the other slots, so every widget is measured with the same loaded fonts.
void DashboardPanelsTest::initTestCase()
{
    m_theme = Theme(loadFonts());
}

// The toggle turns from stacked to side by side at 390, counted on the toggle's own width and not
// the panel's.
void DashboardPanelsTest::postureToggleArrangement_data()
{
    QTest::addColumn<int>("toggleWidth");
    QTest::addColumn<bool>("row");
    QTest::newRow("388") << 388 << false;
    QTest::newRow("389") << 389 << false;
    QTest::newRow("390") << 390 << true;
    QTest::newRow("391") << 391 << true;
}

void DashboardPanelsTest::postureToggleArrangement()
{
    QFETCH(int, toggleWidth);
    QFETCH(bool, row);
    QCOMPARE(PostureModePanel::isToggleRow(toggleWidth), row);

    PostureModePanel panel(m_theme);
    panel.refresh(PatientPostureMode::supine, english);
    // The panel's own inset: 16 of padding and a 1-pixel border on each side.
    layOut(panel, toggleWidth + 34);
    QCOMPARE(panel.toggle()->width(), toggleWidth);
    const QRect seated = panel.option(PatientPostureMode::seated)->geometry();
    const QRect supine = panel.option(PatientPostureMode::supine)->geometry();
    // The toggle keeps 10 pixels of its width for itself. At 390 that leaves 380: two options of
    // 187 and the gap of 6.
    const int inner = toggleWidth - 10;
    if (row) {
        QCOMPARE(seated.center().y(), supine.center().y());
        // An odd remainder cannot be halved: at 391 the options share 375 pixels, so one may be a
        // pixel wider. The sum below still has to be exact.
        QVERIFY(qAbs(seated.width() - supine.width()) <= 1);
        QCOMPARE(seated.width() + 6 + supine.width(), inner);
        QVERIFY(seated.left() < supine.left());
    } else {
        QCOMPARE(seated.width(), inner);
        QCOMPARE(supine.width(), inner);
        // QRect::bottom() is the last row inside the rectangle, so the + 1 steps to the edge and
        // the 6 is the gap.
        QCOMPARE(supine.top(), seated.bottom() + 1 + 6);
    }
}

void DashboardPanelsTest::postureOptionsAskAndFollowOnlyTheRefresh()
{
    PostureModePanel panel(m_theme);
    panel.refresh(PatientPostureMode::supine, english);
    layOut(panel, 600);
    QCOMPARE(panel.option(PatientPostureMode::seated)->label(), QStringLiteral("Seated"));
    QCOMPARE(panel.option(PatientPostureMode::supine)->label(), QStringLiteral("Lying down"));
    QVERIFY(panel.option(PatientPostureMode::supine)->isCheckShown());

    QSignalSpy selected(&panel, &PostureModePanel::postureModeSelected);
    QTest::mouseClick(panel.option(PatientPostureMode::seated), Qt::LeftButton);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().value<PatientPostureMode>(), PatientPostureMode::seated);
    // The click only asks. The old option stays selected until a refresh brings the new mode, so
    // the panel cannot show a mode that its owner has not accepted.
    QVERIFY(panel.option(PatientPostureMode::supine)->isSelected());

    // One refresh changes the mode and the language together, and the option that is no longer
    // selected must be relabelled too.
    panel.refresh(PatientPostureMode::seated, AppLocalizations(QLocale(QLocale::Spanish)));
    QVERIFY(panel.option(PatientPostureMode::seated)->isCheckShown());
    QVERIFY(!panel.option(PatientPostureMode::supine)->isCheckShown());
    QCOMPARE(panel.option(PatientPostureMode::supine)->label(), QStringLiteral("Acostado"));
}

void DashboardPanelsTest::postureSelectionFadesOverTheAnimation()
{
    PostureModePanel panel(m_theme);
    panel.refresh(PatientPostureMode::supine, english);
    layOut(panel, 600);
    PostureModeOption *seated = panel.option(PatientPostureMode::seated);
    // Looked up as a child object, so the option must stay the parent of its animation for this
    // test to find it.
    auto *animation = seated->findChild<QVariantAnimation *>();
    QVERIFY(animation);
    QCOMPARE(animation->duration(), PostureModePanel::selectionAnimationMs);
    QCOMPARE(animation->easingCurve().type(), QEasingCurve::BezierSpline);
    // Ease out: most of the change happens early.
    QVERIFY(animation->easingCurve().valueForProgress(0.5) > 0.7);

    // The panel is already laid out and visible here, and the change of mode must start the fade
    // instead of jumping to the end.
    panel.refresh(PatientPostureMode::seated, english);
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    QVERIFY(seated->selectionProgress() < 1.0);
    // Jumping to the end time saves waiting for real time to pass. The final value is then exactly
    // 1.0, with no rounding left over from a running frame.
    animation->setCurrentTime(animation->duration());
    QCOMPARE(seated->selectionProgress(), 1.0);
}

void DashboardPanelsTest::longPostureLabelWrapsThenEllipsisKeepingIcons()
{
    PostureModePanel panel(m_theme);
    panel.refresh(PatientPostureMode::seated, english);
    layOut(panel, 300);
    PostureModeOption *seated = panel.option(PatientPostureMode::seated);
    // Set after refresh(), which writes the localized label and would replace this one. The six
    // repeats make 156 characters, far more than two lines hold at this width.
    seated->setLabel(QString(QStringLiteral("A very long posture label ")).repeated(6));
    // Laid out a second time because the longer label changes the height the panel asks for.
    layOut(panel, 300);
    ElidedLabel *label = seated->labelWidget();
    const QStringList lines = label->displayedLines(label->width());
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    QVERIFY(seated->isCheckShown());
    QVERIFY(seated->rect().contains(seated->iconWidget()->geometry()));
    // A width above zero shows that the long text has not squeezed the icon away.
    QVERIFY(seated->iconWidget()->width() > 0);
}

// This limit is counted on the whole panel's width, unlike the posture toggle, whose limit leaves
// out the panel's inset.
void DashboardPanelsTest::scenarioHeading_data()
{
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<bool>("row");
    QTest::newRow("428") << 428 << false;
    QTest::newRow("429") << 429 << false;
    QTest::newRow("430") << 430 << true;
    QTest::newRow("431") << 431 << true;
}

void DashboardPanelsTest::scenarioHeading()
{
    QFETCH(int, panelWidth);
    QFETCH(bool, row);
    QCOMPARE(MockScenarioPanel::isHeadingRow(panelWidth), row);
    MockScenarioPanel panel(m_theme);
    panel.refresh(std::nullopt, english);
    layOut(panel, panelWidth);
    const QRect title = panel.titleRow()->geometry();
    const QRect snapshot = panel.snapshotButton()->geometry();
    // Child geometry is relative to the parent, so the button's right edge is compared with the
    // heading's width and not with the panel's.
    const QWidget *heading = panel.titleRow()->parentWidget();
    if (row) {
        QCOMPARE(snapshot.right(), heading->width() - 1);
        // Side by side only asks that the button starts no lower than the title's last row; the
        // two need not share a top edge.
        QVERIFY(snapshot.top() <= title.bottom());
    } else {
        QCOMPARE(snapshot.left(), 0);
        // Stacked, the button starts at the left edge, 10 pixels under the title.
        QCOMPARE(snapshot.top(), title.bottom() + 1 + 10);
    }
}

void DashboardPanelsTest::scenarioChipsInOrderAndMarkOnlyAKnownMode()
{
    MockScenarioPanel panel(m_theme);
    panel.refresh(QStringLiteral("Hotspot"), english);
    layOut(panel, 500);
    QStringList labels;
    // Chips are looked up by scenario name and read by label, so the list checks the order and the
    // wording at once.
    for (const QString &name : MockScenarioPanel::scenarioNames())
        labels << panel.chip(name)->text();
    QCOMPARE(labels,
             (QStringList {QStringLiteral("Empty"), QStringLiteral("Supine"),
                           QStringLiteral("Left load"), QStringLiteral("Right load"),
                           QStringLiteral("Hotspot"), QStringLiteral("Movement")}));
    // Names are compared exactly: a capital letter is not the scenario.
    QCOMPARE(panel.selectedScenario(), std::nullopt);
    QCOMPARE(panel.snapshotButton()->text(), QStringLiteral("Snapshot"));

    panel.refresh(QStringLiteral("right"), english);
    QVERIFY(panel.chip(QStringLiteral("right"))->isSelected());
    QSignalSpy chosen(&panel, &MockScenarioPanel::scenarioSelected);
    QTest::mouseClick(panel.chip(QStringLiteral("empty")), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("empty"));
    // As with the posture options, a click is only a request: the mark stays on "right" until a
    // refresh names another scenario.
    QVERIFY(!panel.chip(QStringLiteral("empty"))->isSelected());
    QVERIFY(panel.chip(QStringLiteral("right"))->isSelected());
}

void DashboardPanelsTest::sectionHeaderTrailing_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("beside");
    QTest::newRow("429") << 429 << false;
    QTest::newRow("430") << 430 << true;
}

void DashboardPanelsTest::sectionHeaderTrailing()
{
    QFETCH(int, width);
    QFETCH(bool, beside);
    QCOMPARE(SectionHeader::isRowLayout(width), beside);
    SectionHeader header(m_theme, new SourceBadge(m_theme, true));
    header.setTitle(QStringLiteral("8x8 pressure map"));
    // 240 characters cannot fit on one line at either width, so the title block must wrap beside
    // the badge and not push it out.
    header.setSubtitle(QString(QStringLiteral("A subtitle that is long ")).repeated(10));
    layOut(header, width);
    const QRect trailing = header.trailing()->geometry();
    const QRect title = header.titleBlock()->geometry();
    if (beside) {
        QCOMPARE(trailing.top(), title.top());
        QCOMPARE(trailing.right(), width - 1);
        // The title block takes all the width that the badge and the gap leave over.
        QCOMPARE(trailing.left(), title.right() + 1 + SectionHeader::rowGap);
    } else {
        // When stacked, the trailing widget goes above the title, not below it, and the title
        // block gets the full width.
        QCOMPARE(trailing.topLeft(), QPoint(0, 0));
        QCOMPARE(title.top(), trailing.bottom() + 1 + SectionHeader::stackGap);
        QCOMPARE(title.width(), width);
    }
    // layOut() already asked for this height. The check fails if the layout needs a larger minimum
    // or changes its answer once it is active.
    QCOMPARE(header.height(), header.heightForWidth(width));
}

void DashboardPanelsTest::elidedLabelCutsAfterItsLines()
{
    ElidedLabel label(QString(QStringLiteral("lorem ipsum ")).repeated(40),
                      m_theme.font(Theme::bodySmall), Qt::red, 2);
    // A fixed line height keeps the numbers free of font metrics: two lines of 16 make 32, and the
    // single line further down makes 16.
    label.setLineHeight(16);
    QCOMPARE(label.heightForWidth(200), 32);
    QVERIFY(label.isElided(200));
    QCOMPARE(label.displayedLines(200).size(), 2);
    QVERIFY(label.displayedLines(200).last().endsWith(QChar(0x2026)));

    // The new text must discard the earlier wrapping, or the height would stay at 32 and the
    // ellipsis would remain.
    label.setText(QStringLiteral("short"));
    QCOMPARE(label.heightForWidth(200), 16);
    QVERIFY(!label.isElided(200));
    QCOMPARE(label.displayedLines(200), QStringList {QStringLiteral("short")});
}

void DashboardPanelsTest::fitLabelScalesDownInsteadOfCutting()
{
    FitLabel label(QStringLiteral("right pelvis / gluteal area"),
                   m_theme.font(Theme::labelLarge, QFont::ExtraBold), Qt::black);
    const int natural = label.sizeHint().width();
    QCOMPARE(label.scaleForWidth(natural), 1.0);
    // Integer division can land just under half of an odd width, so the scale is checked against a
    // range around 0.5.
    const qreal scale = label.scaleForWidth(natural / 2);
    QVERIFY(scale < 0.55 && scale > 0.45);
    // The scale is the available width over the natural one, kept between 0 and 1. 50 of 100 gives
    // 0.5, and spare room never enlarges the text. A natural width of 0 gives 1.0 instead of a
    // division by zero, and a negative width gives 0.0.
    QCOMPARE(fitScale(100, 50), 0.5);
    QCOMPARE(fitScale(100, 200), 1.0);
    QCOMPARE(fitScale(0, 10), 1.0);
    QCOMPARE(fitScale(100, -5), 0.0);
}

void DashboardPanelsTest::pillLooks()
{
    // The text of a connection look is a localization key, not the final words: "error" here
    // becomes "Error" on the chip below. Colours are written with their alpha byte first, so each
    // starts with FF for opaque.
    const struct
    {
        Esp32ConnectionStatus status;
        const char *icon;
        const char *key;
        QRgb color;
    } table[] = {
        {Esp32ConnectionStatus::connecting, "sync", "connecting", 0xFFFF9500},
        {Esp32ConnectionStatus::connected, "sensors", "connected", 0xFF1EC997},
        {Esp32ConnectionStatus::disconnected, "wifi_off", "disconnected", 0xFF667085},
        {Esp32ConnectionStatus::error, "error_outline", "error", 0xFFFF3B30},
    };
    for (const auto &row : table) {
        const PillLook look = connectionChipLook(row.status);
        QCOMPARE(look.icon, QString::fromLatin1(row.icon));
        QCOMPARE(look.text, QString::fromLatin1(row.key));
        QCOMPARE(look.color, QColor::fromRgba(row.color));
    }
    // The source badge differs from the chip: its look already holds the text to show, with no
    // language involved.
    QCOMPARE(sourceBadgeLook(true).text, QStringLiteral("SIM"));
    QCOMPARE(sourceBadgeLook(false).text, QStringLiteral("ESP32"));
    QCOMPARE(sourceBadgeLook(false).icon, QStringLiteral("memory"));

    ConnectionChip chip(m_theme, Esp32ConnectionStatus::error, english);
    QCOMPARE(chip.label(), QStringLiteral("Error"));
    // The box is 36 high; the widget adds room for its shadow.
    QCOMPARE(chip.sizeHint().height(), InfoPill::boxHeight + 4);
    SourceBadge badge(m_theme, false);
    // The badge starts as the device one, so a later change of source must replace both its text
    // and its colour.
    badge.setSimulated(true);
    QCOMPARE(badge.label(), QStringLiteral("SIM"));
    QCOMPARE(badge.color(), QColor::fromRgba(0xFFFF9500));
}

void DashboardPanelsTest::buttonsHaveTheThemeSizes()
{
    ActionButton outlined(m_theme, ActionButton::Kind::outlined, QStringLiteral("link"),
                          QStringLiteral("OK"));
    QCOMPARE(outlined.sizeHint(), QSize(146, 48));
    ActionButton filled(m_theme, ActionButton::Kind::filled, QStringLiteral("stop"),
                        QStringLiteral("Stop"));
    QCOMPARE(filled.sizeHint().height(), 40);
    // The sum is 74 and leaves out the label, whose width depends on the font, so this is only a
    // lower bound.
    QVERIFY(filled.sizeHint().width() >= 24 + 18 + 8 + 24);
    ChoiceChip chip(m_theme, QStringLiteral("Hotspot"));
    QCOMPARE(chip.sizeHint().height(), 32);
}

void DashboardPanelsTest::iconFontIsFound()
{
    // The build compiles the rounded font in; the regular system font is the fallback.
    QVERIFY(m_theme.hasIconFont());
    // A build without the compiled-in font skips this check and is content with any icon font.
    if (QFile::exists(QStringLiteral(":/fonts/material-icons-round.woff2")))
        QVERIFY(m_theme.fonts().roundedIcons);
    // None of the three names exists, which forces the fallback. Text still needs some family to
    // be drawn with, while the icon family must stay empty so that drawing code can tell there is
    // none.
    const LoadedFonts fallback = loadFonts(FontSources {QStringLiteral("No Such Typeface"),
                                                        {QStringLiteral(":/missing.woff2")},
                                                        {QStringLiteral("No Such Icons")}});
    QVERIFY(!fallback.interAvailable);
    QVERIFY(!fallback.textFamily.isEmpty());
    QVERIFY(fallback.iconFamily.isEmpty());
    // Drawing without an icon font leaves the area blank instead of writing the ligature name.
    const Theme blank(fallback);
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintMaterialIcon(painter, blank, QRectF(0, 0, 24, 24), QStringLiteral("sync"), 24, Qt::black);
    painter.end();
    // The icon would be black on white, so a single pixel touched by a glyph or by stray letters
    // fails the comparison.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
}

// Supplies a main() with the QApplication that widgets need. The class is declared in a .cpp file,
// so its moc output has to be included after it.
QTEST_MAIN(DashboardPanelsTest)
#include "dashboard_panels_test.moc"
