// What a blind carer reaches with the keyboard: the heat map is one Tab stop whose arrow keys move
// a cell cursor, the cell reported focused and selected with its row and column headers; each
// panel's figures (care strip, summary, temperatures, load card, the history's window figures and
// trend tiles) are one Tab stop walked with the arrow keys, each figure read as its name and its
// value in words; the history selector says its value; the settings window's scroll area is named and takes no Tab
// stop. (The events a screen reader receives, and that an unchanged reading raises none, are
// checked over the real AT-SPI bus by tests/accessibility/atspi_e2e_test.py: the offscreen platform
// used here sends no accessibility events.)

#include "core/localization/app_localizations.h"
#include "models/mat_reading.h"
#include "models/sensor_history.h"
#include "views/settings_dialog.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/care_zone_tile.h"
#include "views/widgets/common/figure_group.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/summary_grid.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/load_distribution_card.h"
#include "views/widgets/temperature_section.h"
#include "views/widgets/pressure_heatmap_panel.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace {

// Keeps all six temperatures at 36.4 with their flags set, so only the pressures vary between
// callers. The list is expected to hold 64 values, as every caller passes.
MatReading readingWith(QList<int> pressures)
{
    return MatReading(std::move(pressures), QList<double>(6, 36.4), QList<bool>(6, true),
                      Timestamp{}, false);
}

} // namespace

// Drives real widgets with key events and then asks the accessibility interfaces what they report.
// The first two tests need an active window because they depend on keyboard focus; the last two
// only read names and policies from widgets that are never shown.
class KeyboardReaderTest final : public QObject
{
    Q_OBJECT

private slots:
    void heatmapCursorFollowsTheArrowKeys_data();
    void heatmapCursorFollowsTheArrowKeys();
    void figuresAreOneTabStopWalkedByArrows_data();
    void figuresAreOneTabStopWalkedByArrows();
    void historySelectorSaysItsValue();
    void settingsScrollAreaIsNamedAndSkipped();

private:
    // Fonts are loaded when the test object is built, which QTEST_MAIN does after creating the
    // application.
    Theme m_theme{loadFonts()};
};

// Each row lists the keys pressed after the map gets focus and the cell where the cursor must end,
// with row and column counted from 0.
void KeyboardReaderTest::heatmapCursorFollowsTheArrowKeys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("reached by Tab: the first cell") << QList<int>{} << 0 << 0;
    QTest::newRow("right, right, down") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down}
                                        << 1 << 2;
    QTest::newRow("stops at the left and top edges")
        << QList<int>{Qt::Key_Left, Qt::Key_Up, Qt::Key_Up} << 0 << 0;
    // Nine presses from row 0 are more than the eight rows allow, so the cursor must stay at row 7
    // and not wrap to the top.
    QTest::newRow("stops at the bottom edge")
        << QList<int>(9, Qt::Key_Down) << 7 << 0;
    // End goes to the last column of the current row, not to the last cell of the map, so the row
    // stays at 1.
    QTest::newRow("End and Home within the row")
        << QList<int>{Qt::Key_Down, Qt::Key_End} << 1 << 7;
    QTest::newRow("Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 0 << 0;
}

void KeyboardReaderTest::heatmapCursorFollowsTheArrowKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, row);
    QFETCH(int, column);
    QList<int> pressures(64, 100);
    // Cell 10, in row 1 and column 2, differs from the uniform 100 elsewhere, so the full spoken
    // text of that cell can be checked below.
    pressures[1 * 8 + 2] = 3838;
    QWidget window;
    // Gives Tab a known starting point. It is created before the panel and so comes ahead of the
    // map in the default tab order.
    auto *before = new QPushButton(QStringLiteral("before"), &window);
    auto *panel = new PressureHeatmapPanel(m_theme, &window);
    panel->move(0, 40);
    panel->refresh(readingWith(pressures), PatientPostureMode::supine,
                   AppLocalizations(QLocale(QLocale::English)));
    window.resize(700, 1000);
    panel->resize(700, 950);
    window.show();
    // Focus is only given to widgets of an active window, so setFocus() and the Tab presses would
    // have no visible effect before this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *heatmap = panel->findChild<QWidget *>(QStringLiteral("pressureHeatmap"));
    QVERIFY(heatmap);
    QCOMPARE(heatmap->focusPolicy(), Qt::StrongFocus);

    // The map is reached by Tab as one stop.
    before->setFocus();
    // Other focusable widgets may lie between the button and the map, so Tab is pressed until the
    // map is reached. The loop also ends when focus stops moving or comes back to the button, so a
    // map that Tab cannot reach fails the comparison below and does not hang the test.
    while (QApplication::focusWidget() != heatmap && QApplication::focusWidget() != before->window()) {
        QWidget *was = QApplication::focusWidget();
        QTest::keyClick(was, Qt::Key_Tab);
        if (QApplication::focusWidget() == was || QApplication::focusWidget() == before)
            break;
    }
    QCOMPARE(QApplication::focusWidget(), heatmap);
    for (const int key : keys)
        QTest::keyClick(heatmap, Qt::Key(key));

    // Accessibility interfaces belong to Qt's cache, so none of the pointers obtained here may be
    // deleted.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(heatmap);
    QAccessibleTableInterface *grid = table->tableInterface();
    QAccessibleInterface *cell = grid->cellAt(row, column);
    QVERIFY(cell);
    QVERIFY(cell->state().focused);
    QVERIFY(cell->state().selected);
    QCOMPARE(grid->selectedCellCount(), 1);
    // Compares pointers, so the table must hand out the same interface object for a cell each time
    // it is asked. value(0) gives null on an empty list where at(0) would assert.
    QCOMPARE(grid->selectedCells().value(0), cell);
    // Other cells are neither focused nor selected.
    QAccessibleInterface *other = grid->cellAt(row == 0 ? 1 : 0, column);
    QVERIFY(!other->state().focused && !other->state().selected);
    // The headers name the row and the column, the cell says the rest.
    QAccessibleTableCellInterface *asCell = cell->tableCellInterface();
    QCOMPARE(asCell->rowHeaderCells().value(0)->role(), QAccessible::RowHeader);
    QCOMPARE(asCell->rowHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("Row %1").arg(row + 1));
    QCOMPARE(asCell->columnHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("Column %1").arg(column + 1));
    // Only the "right, right, down" row ends on the cell with 3838, so the exact wording is
    // checked there alone.
    if (row == 1 && column == 2)
        QCOMPARE(cell->text(QAccessible::Name),
                 QStringLiteral("Row 2, column 3: 3838, red, very high pressure"));
}

// Each row names a panel, the keys pressed after it takes focus, and the figure that must then be
// current. An expected index of -1 stands for the last figure collected.
void KeyboardReaderTest::figuresAreOneTabStopWalkedByArrows_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("expected"); // index among the panel's shown figures
    QTest::addColumn<QString>("said");  // what the figure reached says, when checked
    // An empty text turns off the check of the spoken words for that row; the name and description
    // must still not be empty.
    const QString none;
    QTest::newRow("summary: reached at the first figure")
        << "summary" << QList<int>{} << 0 << "Maximum pressure: 1200 of 4095, cyan, low pressure";
    // Right and Down both move one figure forward whatever the layout on screen, so the two
    // presses lead from 0 to 2.
    QTest::newRow("summary: right, down")
        << "summary" << QList<int>{Qt::Key_Right, Qt::Key_Down} << 2 << none;
    // The summary has four figures, so six presses must stop at index 3 without wrapping.
    QTest::newRow("summary: stops at the end")
        << "summary" << QList<int>(6, Qt::Key_Right) << 3 << none;
    // End reaches index 3 and Up steps back by one to 2, just as Left would be expected to move
    // towards the start.
    QTest::newRow("summary: End, then Up")
        << "summary" << QList<int>{Qt::Key_End, Qt::Key_Up} << 2 << none;
    QTest::newRow("strip: the chip first") << "strip" << QList<int>{} << 0 << none;
    QTest::newRow("strip: the countdown") << "strip" << QList<int>{Qt::Key_Right} << 1 << none;
    QTest::newRow("strip: stops at the start") << "strip" << QList<int>{Qt::Key_Left} << 0 << none;
    // After the strip's own figures come the zones' times under pressure.
    QTest::newRow("strip: End is the last zone tile")
        << "strip" << QList<int>{Qt::Key_End} << -1 << none;
    // The alert count first; the flagged-pair pills are passed over while hidden.
    QTest::newRow("temperatures: the alert count first")
        << "temperatures" << QList<int>{} << 0 << "Clinical temperature alerts: 1 alerts";
    QTest::newRow("temperatures: the first sensor, with its grade")
        << "temperatures" << QList<int>{Qt::Key_Right} << 1
        << "NTC1 · Left posterior thigh: 36.4 °C, normal temperature";
    QTest::newRow("temperatures: End, the ambient sensor")
        << "temperatures" << QList<int>{Qt::Key_End} << 6 << none;
    // The count pill takes index 0, so index 5 is the fifth sensor, whose temperature the test
    // raises to 38.2.
    QTest::newRow("temperatures: a raised sensor says so")
        << "temperatures" << QList<int>(5, Qt::Key_Down) << 5
        << "NTC5 · Sacrum: 38.2 °C, high temperature";
    QTest::newRow("load: contact area first") << "load" << QList<int>{} << 0 << none;
    // The contact area, the two balance figures and the centre come first at 0 to 3, which puts
    // the first zone's share at 4.
    QTest::newRow("load: a zone's share by its name")
        << "load" << QList<int>(4, Qt::Key_Right) << 4 << "Sacrum: 100 %";
    QTest::newRow("load: End, the bony prominences")
        << "load" << QList<int>{Qt::Key_End} << 9 << none;
    QTest::newRow("history: the window's peak first")
        << "history" << QList<int>{} << 0
        << "Maximum pressure: 3000 of 4095, yellow, high pressure";
    QTest::newRow("history: stops at the persistent zone")
        << "history" << QList<int>(5, Qt::Key_Right) << 3 << none;
    QTest::newRow("thermal summary: the peak first")
        << "thermal" << QList<int>{} << 0 << "Max. clinical temp.: 38.2 °C, high temperature";
    // The peak and the count take indices 0 and 1, so index 6 is chip 4, the sensor raised to
    // 38.2.
    QTest::newRow("thermal summary: a sensor with its grade")
        << "thermal" << QList<int>(6, Qt::Key_Right) << 6 << "Sacrum: 38.2 °C, high temperature";
    QTest::newRow("trends: the first sensor's trend")
        << "trends" << QList<int>{} << 0 << none;
    QTest::newRow("trends: End, the sixth sensor")
        << "trends" << QList<int>{Qt::Key_End} << 5 << none;
}

// Builds the named panel and collects its figures in the order in which the arrow keys should
// visit them. The widget that takes focus is kept as root, and the checks after the branches are
// the same for all panels.
void KeyboardReaderTest::figuresAreOneTabStopWalkedByArrows()
{
    QFETCH(QString, panel);
    QFETCH(QList<int>, keys);
    QFETCH(int, expected);
    QFETCH(QString, said);
    const AppLocalizations english(QLocale(QLocale::English));
    QWidget window;
    QWidget *root = nullptr;
    QList<QWidget *> figures;
    // Collects every descendant with the given name. The order that findChildren() returns
    // matters, because the expected index points into this list.
    const auto named = [](QWidget *parent, const QString &name) {
        QList<QWidget *> found;
        for (QWidget *child : parent->findChildren<QWidget *>(name))
            found << child;
        return found;
    };
    // A single loaded cell puts the whole load in one zone, which is why the load card must say
    // "Sacrum: 100 %".
    QList<int> sacrumOnly(64, 0);
    sacrumOnly[3] = 2500;
    if (panel == QLatin1String("summary")) {
        auto *grid = new SummaryGrid(m_theme, &window);
        grid->refresh(readingWith(QList<int>(64, 1200)), english, true);
        figures = named(grid, QStringLiteral("metricValue"));
        root = grid;
    } else if (panel == QLatin1String("strip")) {
        auto *strip = new CareStrip(m_theme, &window);
        CareStatus status;
        status.unverified = false;
        status.lastTurn = LastTurn{};
        strip->refresh(status, english);
        strip->setRecommendation(RiskLevel::low, QStringLiteral("Safe state"), english);
        // The casts only let these pointers go into the common list; the figures are read and
        // compared, not changed through them.
        figures << const_cast<QWidget *>(strip->chipWidget())
                << const_cast<QWidget *>(strip->countdownWidget());
        // For the End row the list is replaced by the last zone tile alone, so -1 resolves to
        // index 0 of a one-item list.
        if (expected < 0)
            figures = {strip->zoneTile(CareZone(careZoneCount - 1))};
        root = strip;
    } else if (panel == QLatin1String("temperatures")) {
        auto *section = new TemperatureSection(m_theme, &window);
        QList<double> temperatures(6, 36.4);
        temperatures[4] = 38.2;
        section->refresh(MatReading(QList<int>(64, 100), temperatures, QList<bool>(6, true),
                                    Timestamp{}, false),
                         PatientPostureMode::supine, english);
        // The pill goes in first because the alert count is the first stop, ahead of the six
        // sensor values.
        figures = {section->findChild<QWidget *>(QStringLiteral("countPill"))};
        figures << named(section, QStringLiteral("temperatureValue"));
        root = section;
    } else if (panel == QLatin1String("thermal")) {
        auto *map = new PressureHeatmapPanel(m_theme, &window);
        QList<double> temperatures(6, 36.4);
        temperatures[4] = 38.2;
        map->refresh(MatReading(QList<int>(64, 100), temperatures, QList<bool>(6, true),
                                Timestamp{}, false),
                     PatientPostureMode::supine, english);
        // The focusable group is a section inside the panel, not the panel itself. The panel is
        // therefore resized in this branch, since the later resize only reaches direct children of
        // the window.
        root = map->findChild<QWidget *>(QStringLiteral("thermalSummary"));
        figures = {map->findChild<QWidget *>(QStringLiteral("peakPill")),
                   map->findChild<QWidget *>(QStringLiteral("countPill"))};
        // The value label has the same name in each chip, so it is looked up through its numbered
        // chip, which also fixes the order of the sensors.
        for (int i = 0; i < 6; ++i)
            figures << map->findChild<QWidget *>(QStringLiteral("thermalChip%1").arg(i))
                           ->findChild<QWidget *>(QStringLiteral("chipValue"));
        map->resize(900, 1400);
    } else if (panel == QLatin1String("load")) {
        auto *card = new LoadDistributionCard(m_theme, &window);
        card->refresh(readingWith(sacrumOnly), PatientPostureMode::supine, english);
        for (const char *name : {"contactPill", "balanceLeft", "balanceRight", "centreText",
                                 "zonePercent0", "zonePercent1", "zonePercent2", "zonePercent3",
                                 "zonePercent4", "bonyText"})
            figures << card->findChild<QWidget *>(QString::fromLatin1(name));
        root = card;
    } else {
        auto *history = new HistoryTrendsPanel(m_theme, &window);
        QList<NtcTrend> trends;
        for (int i = 0; i < 6; ++i)
            trends.append(NtcTrend(i, TemperatureTrendStatus::stable, 36.0 + i / 10.0));
        history->refresh(SensorHistorySummary(10, 10, true, 3000, 1234.5, 40, 12, trends),
                         HistoryWindow::fiveMinutes, PatientPostureMode::supine, english);
        // The last branch serves both "history" and "trends": the same panel holds two separate
        // groups, each with its own root and its own name for the value labels.
        const bool windowFigures = panel == QLatin1String("history");
        root = history->findChild<QWidget *>(windowFigures ? QStringLiteral("windowMetrics")
                                                           : QStringLiteral("trendGrid"));
        figures = named(root, windowFigures ? QStringLiteral("metricValue")
                                            : QStringLiteral("trendTemperature"));
        history->resize(900, 1400);
    }
    // Turns -1 into the last index once the list is complete; doing this before the figures were
    // collected would give the wrong index.
    if (expected < 0)
        expected = int(figures.size()) - 1;
    // findChild() returns null for a missing name, so this turns a renamed widget into a test
    // failure before the loop below would dereference it.
    QVERIFY(!figures.contains(nullptr));
    window.resize(900, 1400);
    if (root->parentWidget() == &window)
        root->resize(900, 1400);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(root->focusPolicy(), Qt::StrongFocus);
    QVERIFY(!QAccessible::queryAccessibleInterface(root)->text(QAccessible::Name).isEmpty());
    QCOMPARE(QAccessible::queryAccessibleInterface(root)->text(QAccessible::Description),
             english.text(QStringLiteral("a11y_figures_keys")));
    // No figure is a Tab stop of its own: the panel is the one stop.
    for (QWidget *figure : std::as_const(figures))
        QCOMPARE(figure->focusPolicy(), Qt::NoFocus);
    // Focus is set directly, with the reason a Tab press would give, since this test is about
    // moving inside the group and not about the way to it.
    root->setFocus(Qt::TabFocusReason);
    QVERIFY(root->hasFocus());
    for (const int key : keys)
        QTest::keyClick(root, Qt::Key(key));
    // The group object is found beneath the focused widget and knows which figure is current,
    // while keyboard focus itself stays on root.
    auto *group = root->findChild<FigureGroup *>();
    QVERIFY(group);
    // Guards the at() call below, which asserts when the index is outside the list.
    QVERIFY(expected < figures.size());
    QCOMPARE(group->currentFigure(), figures.at(expected));
    // Each figure is read as its name and what it shows.
    QAccessibleInterface *figure = QAccessible::queryAccessibleInterface(group->currentFigure());
    QVERIFY(!figure->text(QAccessible::Name).isEmpty());
    QVERIFY(!figure->text(QAccessible::Description).isEmpty());
    // Joins name and description the way the data rows write them: "Sacrum" and "100 %" become
    // "Sacrum: 100 %".
    if (!said.isEmpty())
        QCOMPARE(figure->text(QAccessible::Name) + QStringLiteral(": ")
                     + figure->text(QAccessible::Description),
                 said);
}

void KeyboardReaderTest::historySelectorSaysItsValue()
{
    HistoryTrendsPanel panel(m_theme);
    const AppLocalizations english(QLocale(QLocale::English));
    auto *selector = panel.findChild<QWidget *>(QStringLiteral("windowSelector"));
    QVERIFY(selector);
    // Two windows are shown in turn on the same selector, so a name that was set once and never
    // updated would fail on the second pass.
    for (const HistoryWindow window : {HistoryWindow::fiveMinutes, HistoryWindow::fifteenMinutes}) {
        panel.refresh(SensorHistorySummary::empty(), window, PatientPostureMode::supine, english);
        const QString name = QAccessible::queryAccessibleInterface(selector)->text(QAccessible::Name);
        // The name must begin with the localized title and end with the label of the window just
        // passed to refresh(); what joins the two is left open.
        QVERIFY2(name.startsWith(english.text(QStringLiteral("a11y_history_window")))
                     && name.endsWith(label(window)),
                 qPrintable(name));
    }
}

void KeyboardReaderTest::settingsScrollAreaIsNamedAndSkipped()
{
    const AppLocalizations english(QLocale(QLocale::English));
    SettingsDialog dialog(SettingsChoices{}, english);
    const QList<QScrollArea *> areas = dialog.findChildren<QScrollArea *>();
    // Without this check, a dialog with no scroll area would pass, because the loop would have
    // nothing to test.
    QVERIFY(!areas.isEmpty());
    for (QScrollArea *area : areas) {
        QCOMPARE(area->accessibleName(), english.text(QStringLiteral("settings")));
        // A scroll area normally accepts focus, which would add an extra stop before the settings
        // themselves, so the dialog has to turn that off.
        QCOMPARE(area->focusPolicy(), Qt::NoFocus);
    }
}

QTEST_MAIN(KeyboardReaderTest)
#include "keyboard_reader_test.moc"
