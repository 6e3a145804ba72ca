// The painted selectors' keyboard: the shared key table, then the selectors that answer it.

#include "core/localization/app_localizations.h"
#include "models/sensor_history.h"
#include "views/widgets/common/choice_chip.h"
#include "views/widgets/common/selector_keys.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/history_trends_panel.h"
#include "views/widgets/posture_mode_panel.h"

#include <QSignalSpy>
#include <QTest>

// Checks keyboard handling in two layers. keyTable() calls selectorKeyTarget() directly with a
// key, a selection and the selector's options, and compares the index it returns. The other slots
// send key events to real widgets: the window selector must act on a key, announce the new window
// and mark it, whereas chips and posture options only report a click and wait for setSelected().
class SelectorKeysTest final : public QObject
{
    Q_OBJECT

private slots:
    void keyTable_data();
    void keyTable();
    void windowSelectorStepsAndStopsAtTheEnds_data();
    void windowSelectorStepsAndStopsAtTheEnds();
    void selectorButtonsAreChosenNotSelectedBySpace();

private:
    // Shared by the widgets the slots build. Those are locals, so they are gone before the theme
    // is destroyed with the test object.
    Theme m_theme;
};

namespace {
// Stands for "no move" in the test tables, which hold plain ints. It cannot collide with a target
// index, since indexes start at zero.
constexpr int none = -1;
} // namespace

// The target is the index to select, not a step. It is none both when the selector does not take
// the key and when the key would leave the selection where it is.
void SelectorKeysTest::keyTable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("upDown");
    QTest::addColumn<bool>("homeEnd");
    QTest::addColumn<bool>("wraps");
    QTest::addColumn<int>("target");

    // Left and Right, as every selector has them.
    QTest::newRow("right steps on") << int(Qt::Key_Right) << 0 << 3 << false << false << false << 1;
    QTest::newRow("left steps back") << int(Qt::Key_Left) << 2 << 3 << false << false << false << 1;
    QTest::newRow("right stops at the last")
        << int(Qt::Key_Right) << 2 << 3 << false << false << false << none;
    QTest::newRow("left stops at the first")
        << int(Qt::Key_Left) << 0 << 3 << false << false << false << none;
    // Wrapping counts modulo the items: to the right from 2 of 3, (2 + 1) % 3 = 0, and to the left
    // from 0, (0 - 1 + 3) % 3 = 2.
    QTest::newRow("right wraps to the first")
        << int(Qt::Key_Right) << 2 << 3 << false << false << true << 0;
    QTest::newRow("left wraps to the last")
        << int(Qt::Key_Left) << 0 << 3 << false << false << true << 2;
    QTest::newRow("one item: nowhere to go, even wrapping")
        << int(Qt::Key_Right) << 0 << 1 << false << false << true << none;
    // All options are on here, so that no route, wrapping included, can produce an index into an
    // empty list.
    QTest::newRow("no items") << int(Qt::Key_Right) << 0 << 0 << true << true << true << none;
    // Left from 3 would land on 2, a real item, but a selection outside 0 to count - 1 gives no
    // target. The same holds for -1 below, where Right would land on 0.
    QTest::newRow("selection outside the items")
        << int(Qt::Key_Left) << 3 << 3 << false << false << false << none;
    QTest::newRow("no selection") << int(Qt::Key_Right) << -1 << 3 << false << false << false
                                  << none;

    // Up and Down only where the selector takes them.
    QTest::newRow("down not taken") << int(Qt::Key_Down) << 0 << 3 << false << true << true << none;
    QTest::newRow("up not taken") << int(Qt::Key_Up) << 1 << 3 << false << true << true << none;
    QTest::newRow("down as right") << int(Qt::Key_Down) << 0 << 3 << true << false << false << 1;
    QTest::newRow("up as left") << int(Qt::Key_Up) << 1 << 3 << true << false << false << 0;
    QTest::newRow("down stops at the last")
        << int(Qt::Key_Down) << 2 << 3 << true << false << false << none;
    QTest::newRow("up wraps") << int(Qt::Key_Up) << 0 << 3 << true << false << true << 2;

    // Home and End only where the selector takes them.
    QTest::newRow("home not taken")
        << int(Qt::Key_Home) << 2 << 3 << true << false << false << none;
    QTest::newRow("end not taken") << int(Qt::Key_End) << 0 << 3 << true << false << false << none;
    QTest::newRow("home") << int(Qt::Key_Home) << 2 << 3 << false << true << false << 0;
    QTest::newRow("end") << int(Qt::Key_End) << 0 << 4 << false << true << false << 3;
    QTest::newRow("home on the first")
        << int(Qt::Key_Home) << 0 << 3 << false << true << false << none;
    // Wrapping does not apply to End: on the last item it stays there.
    QTest::newRow("end on the last") << int(Qt::Key_End) << 2 << 3 << false << true << true << none;

    // Keys a selector never answers go on to its parent.
    QTest::newRow("space") << int(Qt::Key_Space) << 0 << 3 << true << true << true << none;
    QTest::newRow("enter") << int(Qt::Key_Return) << 0 << 3 << true << true << true << none;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << 3 << true << true << true << none;
}

void SelectorKeysTest::keyTable()
{
    QFETCH(int, key);
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(bool, upDown);
    QFETCH(bool, homeEnd);
    QFETCH(bool, wraps);
    QFETCH(int, target);
    // SelectorKeys is filled by position, so these three flags must stay in the order its fields
    // are declared in.
    const std::optional<int> chosen
        = selectorKeyTarget(key, current, count, SelectorKeys{upDown, homeEnd, wraps});
    QCOMPARE(chosen.value_or(none), target);
}

// The windows run 5, 10, 15 minutes from left to right, without wrapping. The End and Down rows
// start from 5 minutes, where either key would have somewhere to go if the selector took it.
void SelectorKeysTest::windowSelectorStepsAndStopsAtTheEnds_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("chosen");
    QTest::newRow("right from 10 min") << int(HistoryWindow::tenMinutes) << int(Qt::Key_Right)
                                       << int(HistoryWindow::fifteenMinutes);
    QTest::newRow("left from 10 min")
        << int(HistoryWindow::tenMinutes) << int(Qt::Key_Left) << int(HistoryWindow::fiveMinutes);
    QTest::newRow("right at 15 min")
        << int(HistoryWindow::fifteenMinutes) << int(Qt::Key_Right) << none;
    QTest::newRow("left at 5 min") << int(HistoryWindow::fiveMinutes) << int(Qt::Key_Left) << none;
    QTest::newRow("end is not the selector's")
        << int(HistoryWindow::fiveMinutes) << int(Qt::Key_End) << none;
    QTest::newRow("down is not the selector's")
        << int(HistoryWindow::fiveMinutes) << int(Qt::Key_Down) << none;
}

void SelectorKeysTest::windowSelectorStepsAndStopsAtTheEnds()
{
    QFETCH(int, shown);
    QFETCH(int, key);
    QFETCH(int, chosen);
    const AppLocalizations english(QLocale(QLocale::English));
    HistoryTrendsPanel panel(m_theme);
    panel.refresh(SensorHistorySummary::empty(), HistoryWindow(shown), PatientPostureMode::seated,
                  english);
    auto *selector = panel.findChild<QWidget *>(QStringLiteral("windowSelector"));
    QVERIFY(selector);
    // Attached after refresh(), so that only the key press can be counted.
    QSignalSpy spy(&panel, &HistoryTrendsPanel::historyWindowChanged);

    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent() delivers at once, so the signal and the property can be checked on the next
    // lines, without showing the panel or giving it focus.
    QCoreApplication::sendEvent(selector, &press);
    if (chosen == none) {
        QCOMPARE(spy.count(), 0);
        // An unused key goes on to the parent, as the scroll area and Tab order expect.
        QVERIFY(!press.isAccepted());
        QCOMPARE(selector->property("selectedWindow").toInt(), int(shown));
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(int(spy.at(0).at(0).value<HistoryWindow>()), chosen);
        QVERIFY(press.isAccepted());
        // The selector marks the new window itself; the test makes no second refresh() call.
        QCOMPARE(selector->property("selectedWindow").toInt(), chosen);
    }
}

void SelectorKeysTest::selectorButtonsAreChosenNotSelectedBySpace()
{
    // Space chooses a chip or a posture option; the selection stays its owner's to set.
    ChoiceChip chip(m_theme, QStringLiteral("Hotspot"));
    PostureModePanel posture(m_theme);
    posture.refresh(PatientPostureMode::supine, AppLocalizations(QLocale(QLocale::English)));
    PostureModeOption *seated = posture.option(PatientPostureMode::seated);
    QSignalSpy asked(&posture, &PostureModePanel::postureModeSelected);
    // The casts give both pointers the common base type that the braced list needs.
    for (SelectorButton *button :
         {static_cast<SelectorButton *>(&chip), static_cast<SelectorButton *>(seated)}) {
        QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!button->isSelected());
    }
    // The chip is not part of the panel, so the one signal comes from the seated option.
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).value<PatientPostureMode>(), PatientPostureMode::seated);

    // The chip grows by its check mark when selected, and shrinks back.
    const int plain = chip.sizeHint().width();
    // The size hint must follow setSelected() at once; with the old width a layout would leave no
    // room for the check mark.
    chip.setSelected(true);
    QCOMPARE(chip.sizeHint().width(), plain + ChoiceChip::checkSize + ChoiceChip::checkGap);
    chip.setSelected(false);
    QCOMPARE(chip.sizeHint().width(), plain);
    // A posture option shows its check mark only while selected.
    seated->setSelected(true);
    QVERIFY(seated->isCheckShown());
    seated->setSelected(false);
    QVERIFY(!seated->isCheckShown());
}

// Widgets need a QApplication, which this creates before the test object and its theme.
QTEST_MAIN(SelectorKeysTest)
#include "selector_keys_test.moc"
