// The theme changes while the window is open: after light -> dark, and after dark -> light again,
// every widget paints exactly as in a window built in that theme from the start, and nothing the
// user had (connection, readings, care countdown, scroll position, typed URL) is lost.

#include "viewmodels/controller_test_support.h"
#include "app/app.h"
#include "views/dashboard_screen.h"
#include "app/screen_test_support.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/dashboard_header.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// A window over a scripted device that sent a few readings, with some time gone by.
struct Window
{
    Window(const Theme &theme, int width, bool stale)
    {
        clock = std::make_shared<ManualClock>();
        const DashboardControllerFactory factory = fakeControllerFactory(channels, clock);
        AppStart start;
        start.locale = QLocale(QStringLiteral("en"));
        app = std::make_unique<App>(theme, start, factory);
        app->resize(width, 900);
        app->show();
        FakeChannel *channel = channels.last();
        emit channel->ready();
        for (int value : {300, 2600, 3900}) {
            emit channel->textMessageReceived(frameText(telemetryFrame(value, 37.9)));
            clock->advance(std::chrono::seconds(2));
            QCoreApplication::processEvents();
        }
        // The mat went silent: the no-data banner and the dimmed reading area.
        if (stale)
            clock->advance(DashboardController::staleDataAfter + std::chrono::seconds(1));
        QCoreApplication::processEvents();
    }

    std::shared_ptr<ManualClock> clock;
    FakeChannels channels;
    std::unique_ptr<App> app;
};

QString describe(const QWidget *widget)
{
    QStringList path;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        path.prepend(QStringLiteral("%1(%2)").arg(QString::fromLatin1(w->metaObject()->className()),
                                                  w->objectName()));
    return path.join(QStringLiteral(" > "));
}

// The innermost visible widgets whose pictures differ between two windows built alike.
QStringList differences(QWidget *a, QWidget *b)
{
    const QList<QWidget *> childrenA = a->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    const QList<QWidget *> childrenB = b->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    if (childrenA.size() != childrenB.size())
        return {QStringLiteral("different trees at ") + describe(a)};
    QStringList found;
    for (qsizetype i = 0; i < childrenA.size(); ++i) {
        if (childrenA[i]->isVisible() && childrenA[i]->width() > 0 && childrenA[i]->height() > 0)
            found << differences(childrenA[i], childrenB[i]);
    }
    if (found.isEmpty() && a->grab().toImage() != b->grab().toImage())
        found << describe(a);
    return found;
}

} // namespace

class LiveThemeTest final : public QObject
{
    Q_OBJECT

private slots:
    void aSwitchedWindowPaintsLikeAFreshOne_data();
    void aSwitchedWindowPaintsLikeAFreshOne();
};

void LiveThemeTest::aSwitchedWindowPaintsLikeAFreshOne_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stale");
    QTest::newRow("700") << 700 << false;
    QTest::newRow("1000, data gone stale") << 1000 << true;
    QTest::newRow("1400") << 1400 << false;
}

void LiveThemeTest::aSwitchedWindowPaintsLikeAFreshOne()
{
    QFETCH(int, width);
    QFETCH(bool, stale);
    auto &application = *qobject_cast<QApplication *>(QCoreApplication::instance());
    Theme theme(LoadedFonts{}, ThemeMode::light);
    applyApplicationTheme(application, theme);
    Window live(theme, width, stale);
    DashboardScreen &screen = *live.app->screen();
    screen.header()->urlEdit()->setText(QStringLiteral("ws://127.0.0.1:4242/typed"));
    screen.scrollArea()->verticalScrollBar()->setValue(300);
    const int scrolled = screen.scrollArea()->verticalScrollBar()->value();
    const QString url = screen.controller().socketUrl();

    for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        theme.setMode(mode);
        applyThemeChange(application, theme);
        QCoreApplication::processEvents();

        // Nothing the user had is lost.
        QCOMPARE(screen.controller().connectionStatus(), Esp32ConnectionStatus::connected);
        QCOMPARE(screen.controller().hasCurrentData(), !stale);
        QCOMPARE(screen.controller().socketUrl(), url);
        QCOMPARE(screen.header()->urlEdit()->text(), QStringLiteral("ws://127.0.0.1:4242/typed"));
        QCOMPARE(screen.scrollArea()->verticalScrollBar()->value(), scrolled);

        const Theme freshTheme(LoadedFonts{}, mode);
        Window fresh(freshTheme, width, stale);
        fresh.app->screen()->header()->urlEdit()->setText(
            QStringLiteral("ws://127.0.0.1:4242/typed"));
        fresh.app->screen()->scrollArea()->verticalScrollBar()->setValue(scrolled);
        // Both laid out to the end (the charts settle their heights over a few turns).
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        // The newest window has the focus and its ring; that is not the theme's business.
        for (App *window : {live.app.get(), fresh.app.get()}) {
            if (QWidget *focused = window->focusWidget())
                focused->clearFocus();
        }
        QCoreApplication::processEvents();
        const QStringList differing = differences(live.app.get(), fresh.app.get());
        for (const QString &where : differing)
            qWarning("paints differently after the switch: %s", qPrintable(where));
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QLatin1Char('\n'))));
    }
}

QTEST_MAIN(LiveThemeTest)
#include "live_theme_test.moc"
