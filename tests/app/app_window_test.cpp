// The application window as a person meets it: its size on a given screen, the page's layout by
// the window's own width (the floating scroll bar takes none), the header's buttons on one centre
// line, and the keyboard on the page. Scripted device channels and a manual clock: nothing leaves
// the process and no test waits for a timer.

#include "viewmodels/controller_test_support.h"
#include "app/app.h"
#include "views/dashboard_screen.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/page_scroll_area.h"
#include "views/widgets/dashboard_header.h"

#include <QScrollBar>
#include <QTest>

namespace {

struct Window
{
    Window()
        : theme(loadFonts())
    {
        clock = std::make_shared<ManualClock>();
        const DashboardControllerFactory factory = fakeControllerFactory(channels, clock);
        app = std::make_unique<App>(theme, factory);
    }

    void showAt(int width, int height)
    {
        app->resize(width, height);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QTRY_COMPARE(app->width(), width);
    }

    DashboardScreen &screen() const { return *app->screen(); }
    PageScrollArea &page() const
    {
        return *static_cast<PageScrollArea *>(app->screen()->scrollArea());
    }

    FakeChannels channels;
    std::shared_ptr<ManualClock> clock;
    Theme theme;
    std::unique_ptr<App> app;
};

} // namespace

class AppWindowTest final : public QObject
{
    Q_OBJECT

private slots:
    void initialSizeFitsTheScreen_data();
    void initialSizeFitsTheScreen();
    void windowKeepsItsMinimumSize();
    void windowWidthDecidesTheLayout_data();
    void windowWidthDecidesTheLayout();
    void headerButtonsShareOneCentreLine_data();
    void headerButtonsShareOneCentreLine();
    void keyboardScrollsThePage();
};

void AppWindowTest::initialSizeFitsTheScreen_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("large monitor: capped") << QSize(2560, 1400) << QSize(1400, 900);
    QTest::newRow("1920 x 1040: capped") << QSize(1920, 1040) << QSize(1400, 900);
    QTest::newRow("1366 x 728 laptop") << QSize(1366, 728) << QSize(1229, 655);
    QTest::newRow("90 % exactly at the cap") << QSize(1556, 1000) << QSize(1400, 900);
    QTest::newRow("one pixel under") << QSize(1555, 999) << QSize(1399, 899);
    QTest::newRow("tiny screen: the minimum") << QSize(320, 400) << QSize(360, 480);
    QTest::newRow("narrow and tall") << QSize(390, 844) << QSize(360, 759);
    QTest::newRow("no screen area") << QSize(0, 0) << QSize(360, 480);
}

void AppWindowTest::initialSizeFitsTheScreen()
{
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(initialWindowSize(available), expected);
}

void AppWindowTest::windowKeepsItsMinimumSize()
{
    Window window;
    QCOMPARE(window.app->minimumSize(), QSize(360, 480));
    window.app->resize(200, 200);
    QCOMPARE(window.app->size(), QSize(360, 480));
}

void AppWindowTest::windowWidthDecidesTheLayout_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<bool>("twoColumns");
    // The page's rules for a window W wide: margins 16 below 720 and 28 from it, two clinical
    // columns from a 940-wide column (a 996-wide window), the column capped above 1360.
    QTest::newRow("360") << 360 << 16 << 328 << false;
    QTest::newRow("719") << 719 << 16 << 687 << false;
    QTest::newRow("720") << 720 << 28 << 664 << false;
    QTest::newRow("995") << 995 << 28 << 939 << false;
    QTest::newRow("996") << 996 << 28 << 940 << true;
    QTest::newRow("999") << 999 << 28 << 943 << true;
    QTest::newRow("1000") << 1000 << 28 << 944 << true;
    QTest::newRow("1359") << 1359 << 28 << 1303 << true;
    QTest::newRow("1360") << 1360 << 28 << 1304 << true;
    QTest::newRow("1361") << 1361 << 40 << 1280 << true;
}

void AppWindowTest::windowWidthDecidesTheLayout()
{
    QFETCH(int, windowWidth);
    QFETCH(int, left);
    QFETCH(int, columnWidth);
    QFETCH(bool, twoColumns);
    Window window;
    // Short enough that the page scrolls: the scroll bar is there and takes no width.
    window.showAt(windowWidth, 600);
    PageScrollArea &page = window.page();
    QTRY_COMPARE(page.viewport()->width(), windowWidth);
    QWidget *column = window.screen().contentColumn();
    QTRY_COMPARE(column->geometry().left(), left);
    QCOMPARE(column->width(), columnWidth);
    auto *clinical = window.app->findChild<ClinicalLayout *>();
    QVERIFY(clinical);
    QCOMPARE(clinical->width(), columnWidth);
    QCOMPARE(clinicalLayoutUsesTwoColumns(clinical->width()), twoColumns);

    // The bar is visible, floats in the page's right margin and leaves the content alone.
    const QScrollBar *bar = page.overlayScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->geometry().right(), windowWidth - 1 - PageScrollArea::scrollBarInset);
    QVERIFY(bar->geometry().left() > column->geometry().right());
}

void AppWindowTest::headerButtonsShareOneCentreLine_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("buttons beside the first block") << 1400;
    QTest::newRow("buttons on a line of their own") << 700;
}

void AppWindowTest::headerButtonsShareOneCentreLine()
{
    QFETCH(int, windowWidth);
    Window window;
    window.showAt(windowWidth, 900);
    const DashboardHeader &header = *window.screen().header();
    QTRY_VERIFY(header.simulateButton()->height() > 0);
    const int centre = header.applyUrlButton()->geometry().center().y();
    // Outlined 48 high, filled 40 high: one centre line.
    QVERIFY(header.simulateButton()->height() < header.applyUrlButton()->height());
    QCOMPARE(header.reconnectButton()->geometry().center().y(), centre);
    QCOMPARE(header.simulateButton()->geometry().center().y(), centre);
}

void AppWindowTest::keyboardScrollsThePage()
{
    Window window;
    window.showAt(1000, 480);
    PageScrollArea &page = window.page();
    QScrollBar *own = page.verticalScrollBar();
    QTRY_VERIFY(own->maximum() > own->pageStep());

    // The page is a Tab stop of its own, with a visible ring while it has the focus.
    window.screen().header()->reconnectButton()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!page.hasFocus());
    QVERIFY(!page.isFocusRingShown());
    page.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(page.hasFocus());
    QVERIFY(page.isFocusRingShown());

    QTest::keyClick(&page, Qt::Key_End);
    QCOMPARE(own->value(), own->maximum());
    QCOMPARE(page.overlayScrollBar()->value(), own->maximum());
    QTest::keyClick(&page, Qt::Key_Home);
    QCOMPARE(own->value(), 0);
    QTest::keyClick(&page, Qt::Key_PageDown);
    QCOMPARE(own->value(), own->pageStep());
    QTest::keyClick(&page, Qt::Key_PageUp);
    QCOMPARE(own->value(), 0);

    // Dragging the visible bar scrolls the page.
    page.overlayScrollBar()->setValue(120);
    QCOMPARE(own->value(), 120);

    window.screen().header()->applyUrlButton()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(!page.hasFocus());
    QVERIFY(!page.isFocusRingShown());
}

QTEST_MAIN(AppWindowTest)
#include "app_window_test.moc"
