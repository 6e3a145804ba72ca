/*
 * Checks windowSystemConfigured(), which tells from a platform name, an X11 display and a Wayland
 * display whether a window can be opened. Each table row hands it those three strings as plain
 * arguments, so the result does not depend on the session the test runs in and no GUI application
 * is needed.
 */
#include "app/window_system.h"

#include <QTest>

class WindowSystemTest final : public QObject
{
    Q_OBJECT

private slots:
    void aWindowNeedsADisplayUnlessThePlatformBringsOne_data();
    void aWindowNeedsADisplayUnlessThePlatformBringsOne();
};

void WindowSystemTest::aWindowNeedsADisplayUnlessThePlatformBringsOne_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("configured");
    QTest::newRow("nothing set") << "" << "" << "" << false;
    // Two spaces count as no display, so comparing with an empty string would not be enough.
    QTest::newRow("blank display") << "" << "  " << "" << false;
    QTest::newRow("X11 display") << "" << ":0" << "" << true;
    QTest::newRow("Wayland display") << "" << "" << "wayland-0" << true;
    QTest::newRow("xcb named, no display") << "xcb" << "" << "" << false;
    QTest::newRow("wayland-egl named, no display") << "wayland-egl" << "" << "" << false;
    QTest::newRow("xcb with options, no display") << "xcb:nograb" << "" << "" << false;
    QTest::newRow("offscreen") << "offscreen" << "" << "" << true;
    QTest::newRow("eglfs") << "eglfs" << "" << "" << true;
    // One name that works without a display is enough: offscreen settles it here, while
    // wayland;xcb below offers none.
    QTest::newRow("fallback to offscreen") << "wayland;offscreen" << "" << "" << true;
    QTest::newRow("fallbacks all need a display") << "wayland;xcb" << "" << "" << false;
    QTest::newRow("only separators") << ";;" << "" << "" << false;
}

void WindowSystemTest::aWindowNeedsADisplayUnlessThePlatformBringsOne()
{
    QFETCH(QString, platform);
    QFETCH(QString, x11);
    QFETCH(QString, wayland);
    QFETCH(bool, configured);
    QCOMPARE(windowSystemConfigured(platform, x11, wayland), configured);
}

QTEST_GUILESS_MAIN(WindowSystemTest)
#include "window_system_test.moc"
