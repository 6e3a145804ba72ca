// The dashboard when its data is not the patient's now (nothing read yet, the mat silent, the link
// lost, the simulation running), and its errors and notices as a user reads them: scripted
// channels and a manual clock, offscreen.

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "viewmodels/controller_test_support.h"
#include "app/app.h"
#include "views/dashboard_screen.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/clinical_layout.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/data_state_banner.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/mock_scenario_panel.h"
#include "views/widgets/posture_mode_panel.h"
#include "views/widgets/smart_recommendations_panel.h"
#include "views/widgets/summary_grid.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Runs the whole application window on scripted channels and a manual clock, so a test moves time
// and data by hand. A test feeds it through the newest fake channel: ready() comes first, then
// send() for each frame, while failed() and done() are emitted on the channel directly. Time
// passes only through clock->advance(). Widgets catch up in settle(), which must follow any direct
// emit or clock step before they are read; send() does this itself.
struct Harness
{
    // Sized before it is shown, so the first layout is already at the wanted size. The window's
    // minimum is 360 x 480, so a smaller request would be raised to that and the test would
    // measure another layout.
    explicit Harness(int width = 1400, int height = 900)
        : theme(loadFonts())
        , clock(std::make_shared<ManualClock>())
    {
        const DashboardControllerFactory factory = fakeControllerFactory(channels, clock, 5);
        app = std::make_unique<App>(theme, factory);
        app->resize(width, height);
        app->show();
        settle();
    }

    DashboardScreen &screen() const { return *app->screen(); }
    DashboardHeader &header() const { return *app->screen()->header(); }
    DashboardController &controller() const { return app->screen()->controller(); }
    DataStateBanner &banner() const { return *app->screen()->dataStateBanner(); }
    SmartRecommendationsPanel &advice() const
    {
        return *screen().readingArea()->clinicalLayout()->recommendationsPanel();
    }
    // Asks whether the banner would be seen if the screen were, so the answer does not depend on
    // the window being exposed.
    bool bannerShown() const { return banner().isVisibleTo(&screen()); }

    void ready() { emit channels.last()->ready(); }
    void send(const QJsonObject &frame)
    {
        emit channels.last()->textMessageReceived(frameText(frame));
        settle();
    }
    // Delivers posted events first, such as the layout requests that text and visibility changes
    // leave behind, then whatever else is pending. It never waits, so a result that needs time
    // needs a clock step before it.
    void settle() const
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Top of `widget` in the page's coordinates.
    int pageY(const QWidget *widget) const
    {
        return widget->mapTo(screen().scrollArea()->widget(), QPoint(0, 0)).y();
    }
    // Joins the summary's values with a bar, which lets a test look at how a value starts: "|--"
    // matches only a value after the first that begins with two dashes.
    QString lastReadingText() const
    {
        const QList<FitLabel *> values = screen().readingArea()->summaryGrid()->findChildren<FitLabel *>();
        QStringList texts;
        for (const FitLabel *value : values)
            texts << value->text();
        return texts.join(QLatin1Char('|'));
    }

    FakeChannels channels;
    Theme theme;
    std::shared_ptr<ManualClock> clock;
    // Declared last and so destroyed first, while the channels, theme and clock it was built from
    // still exist.
    std::unique_ptr<App> app;
};

// Looks the wording up by language, apart from the locale the window is using, so a dashboard left
// in the wrong language fails the comparison.
QString text(const QString &language, const QString &key, const TextParams &params = {})
{
    return AppLocalizations(QLocale(language)).text(key, params);
}

} // namespace

// Each test builds its own Harness, so neither clock time nor link state carries over from one
// test or data row to the next.
class BedsideStatesTest final : public QObject
{
    Q_OBJECT

private slots:
    void staleDataIsSaidPlainly_data();
    void staleDataIsSaidPlainly();
    void bannerIsSeenWithoutScrolling_data();
    void bannerIsSeenWithoutScrolling();
    void simulationIsUnmistakable();
    void noticesDoNotMoveThePage();
    void urlFieldKeepsItsOwnMessage();
    void linkErrorsInTheUsersLanguage();
    void snapshotShowsItIsBusy();
};

void BedsideStatesTest::staleDataIsSaidPlainly_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("es") << QStringLiteral("es");
    QTest::newRow("en") << QStringLiteral("en");
    QTest::newRow("fr") << QStringLiteral("fr");
}

// Takes one window through no reading, a current reading, silence, recovery and a lost link. The
// order matters, since each step starts from the state the one before it left.
void BedsideStatesTest::staleDataIsSaidPlainly()
{
    QFETCH(QString, language);
    Harness h;
    h.app->setLocale(QLocale(language));
    h.settle();
    // Nothing read yet: said so, no clock time passed off as a reading time, no advice.
    QVERIFY(h.bannerShown());
    QCOMPARE(h.banner().text(), text(language, QStringLiteral("no_data_yet")));
    QVERIFY(h.lastReadingText().contains(QStringLiteral("|--")));
    QVERIFY(h.advice().isShowingNoCurrentData());
    QVERIFY(h.screen().readingArea()->isDimmed());

    h.ready();
    h.send(telemetryFrame(3000));
    QVERIFY(!h.bannerShown());
    QVERIFY(!h.screen().readingArea()->isDimmed());
    QVERIFY(!h.advice().isShowingNoCurrentData());
    // Kept before the clock moves: the banner must name this moment, not the one at which the
    // silence was noticed. The optional holds a value here because a frame has just been read.
    const Timestamp readAt = *h.controller().lastReadingTime();
    QVERIFY(h.lastReadingText().contains(formatTime(readAt)));

    // Five seconds of silence: the banner names the time of the last reading, the panels step
    // back and the advice gives way.
    h.clock->advance(5s);
    h.settle();
    QVERIFY(h.bannerShown());
    QCOMPARE(h.banner().kind(), DataStateBanner::Kind::stale);
    QCOMPARE(h.banner().text(), text(language, QStringLiteral("no_data_since"),
                                     {{QStringLiteral("time"), formatTime(readAt)}}));
    QVERIFY(h.screen().readingArea()->isDimmed());
    QVERIFY(h.advice().isShowingNoCurrentData());
    const QList<ElidedLabel *> labels = h.advice().findChildren<ElidedLabel *>();
    // One label with exactly these words is enough, whatever else the panel holds.
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&](const ElidedLabel *label) {
        return label->text() == text(language, QStringLiteral("no_current_data"));
    }));
    // The care strip's echo of the advice gives way too.
    QCOMPARE(h.screen().careStrip()->adviceText(), text(language, QStringLiteral("no_current_data")));
    QVERIFY(!h.screen().careStrip()->isRiskShown());

    // The next reading brings everything back.
    h.send(telemetryFrame(200));
    QVERIFY(!h.bannerShown());
    QVERIFY(h.screen().careStrip()->isRiskShown());
    QVERIFY(h.screen().careStrip()->adviceText() != text(language, QStringLiteral("no_current_data")));
    QVERIFY(!h.screen().readingArea()->isDimmed());
    QVERIFY(!h.advice().isShowingNoCurrentData());

    // The link lost: the same banner at once.
    emit h.channels.last()->done();
    h.settle();
    QVERIFY(h.bannerShown());
    QVERIFY(h.advice().isShowingNoCurrentData());
}

void BedsideStatesTest::bannerIsSeenWithoutScrolling_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("360 x 640") << 360 << 640;
    QTest::newRow("1000 x 700") << 1000 << 700;
    QTest::newRow("1400 x 900") << 1400 << 900;
}

void BedsideStatesTest::bannerIsSeenWithoutScrolling()
{
    QFETCH(int, width);
    QFETCH(int, height);
    // No frame is sent, so the banner on show is the one for no reading yet.
    Harness h(width, height);
    h.app->setLocale(QLocale(QStringLiteral("es")));
    h.settle();
    QVERIFY(h.bannerShown());
    // Between the header and the posture panel, and inside the first screen of the page.
    const int top = h.pageY(&h.banner());
    QVERIFY(top >= h.pageY(&h.header()) + h.header().height());
    QVERIFY(top + h.banner().height() <= h.pageY(h.screen().postureModePanel()));
    // With the page at the top, page and viewport coordinates agree, which the height check below
    // relies on.
    QCOMPARE(h.screen().scrollArea()->verticalScrollBar()->value(), 0);
    QVERIFY2(top + h.banner().height() <= h.screen().scrollArea()->viewport()->height(),
             qPrintable(QStringLiteral("banner ends at %1").arg(top + h.banner().height())));
}

void BedsideStatesTest::simulationIsUnmistakable()
{
    Harness h;
    h.app->setLocale(QLocale(QStringLiteral("en")));
    h.ready();
    // A mock frame brings the scenario chips up first, so their absence later is a real change.
    h.send(mockFrame(QStringLiteral("supine")));
    QVERIFY(h.header().isMockScenarioPanelShown());

    h.controller().toggleSimulation();
    h.settle();
    QVERIFY(h.bannerShown());
    QCOMPARE(h.banner().kind(), DataStateBanner::Kind::simulation);
    QCOMPARE(h.banner().text(), text(QStringLiteral("en"), QStringLiteral("simulation_banner")));
    // Its chips cannot reach the device while simulating.
    QVERIFY(!h.header().isMockScenarioPanelShown());
    QVERIFY(!h.screen().readingArea()->isDimmed());
    QVERIFY(!h.advice().isShowingNoCurrentData());
    // Ticks keep it current and change nothing on the banner.
    h.clock->advance(10s);
    h.settle();
    QCOMPARE(h.banner().kind(), DataStateBanner::Kind::simulation);

    // Stopped: the simulated figures are not current any more.
    h.controller().setAutoReconnect(false);
    h.controller().toggleSimulation();
    h.settle();
    QCOMPARE(h.banner().kind(), DataStateBanner::Kind::stale);
    QVERIFY(h.screen().readingArea()->isDimmed());
}

void BedsideStatesTest::noticesDoNotMoveThePage()
{
    Harness h(360, 800);
    h.app->setLocale(QLocale(QStringLiteral("es")));
    h.ready();
    h.send(telemetryFrame(100));
    const QWidget *posture = h.screen().postureModePanel();
    // Taken with no notice on show, then compared both while one is up and after it has gone.
    const int before = h.pageY(posture);
    // A malformed frame every 2 s, each followed by good ones: the notice comes and goes.
    for (int i = 0; i < 3; ++i) {
        // A good frame ends each round, so silence lasts two seconds at most, short of the five
        // used to raise the stale banner, which would sit above this panel.
        h.clock->advance(2s);
        // Cut off inside the array, so it cannot be parsed. It goes round send(), which takes a
        // finished JSON object.
        emit h.channels.last()->textMessageReceived(QStringLiteral("{\"p\": [1,"));
        h.settle();
        QVERIFY(!h.header().errorLabel()->text().isEmpty());
        QCOMPARE(h.pageY(posture), before);
        h.send(telemetryFrame(100 + i));
        QVERIFY(h.header().errorLabel()->text().isEmpty());
        QCOMPARE(h.pageY(posture), before);
    }
}

void BedsideStatesTest::urlFieldKeepsItsOwnMessage()
{
    Harness h;
    h.app->setLocale(QLocale(QStringLiteral("es")));
    h.ready();
    h.send(telemetryFrame(100));
    QLineEdit *field = h.header().urlEdit();

    // A complete address with the wrong scheme, so the message has to name both the one expected
    // and the one typed.
    field->setText(QStringLiteral("http://127.0.0.1:81"));
    QCOMPARE(h.app->bedside().applyTypedSocketUrl(), ApplyUrlResult::invalid);
    h.settle();
    QVERIFY(h.header().isUrlFieldMessageShown());
    const QString message = h.header().urlFieldMessageLabel()->text();
    QVERIFY2(message.startsWith(text(QStringLiteral("es"), QStringLiteral("invalid_url"))),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("ws://")) && message.contains(QStringLiteral("http://")),
             qPrintable(message));

    // Frames clear the controller's text, not the field's own message.
    for (int i = 0; i < 5; ++i) {
        h.clock->advance(200ms);
        h.send(telemetryFrame(100 + i));
    }
    QVERIFY(!h.controller().errorMessage());
    QVERIFY(h.header().isUrlFieldMessageShown());
    QCOMPARE(h.header().urlFieldMessageLabel()->text(), message);

    // Editing the text ends it; a good URL is applied and shown as the one in use.
    QTest::keyClick(field, Qt::Key_Backspace);
    QVERIFY(!h.header().isUrlFieldMessageShown());
    field->setText(QStringLiteral("  127.0.0.1:8181 "));
    QCOMPARE(h.app->bedside().applyTypedSocketUrl(), ApplyUrlResult::applied);
    QCOMPARE(field->text(), QStringLiteral("ws://127.0.0.1:8181"));
    // Reconnect, too, puts the URL in use back in the field.
    field->setText(QStringLiteral("half typed"));
    emit h.header().reconnectRequested();
    QCOMPARE(field->text(), QStringLiteral("ws://127.0.0.1:8181"));
}

void BedsideStatesTest::linkErrorsInTheUsersLanguage()
{
    Harness h;
    h.app->setLocale(QLocale(QStringLiteral("es")));
    h.settle();
    // The label's wording follows the error kind, while the untranslated detail stays available in
    // the tooltip.
    emit h.channels.last()->failed(QStringLiteral("Connection refused"),
                                   DeviceLinkError::connectionRefused);
    h.settle();
    QCOMPARE(h.header().errorLabel()->text(),
             text(QStringLiteral("es"), QStringLiteral("link_error_refused")));
    QVERIFY(h.header().errorLabel()->toolTip().contains(QStringLiteral("Connection refused")));
}

void BedsideStatesTest::snapshotShowsItIsBusy()
{
    Harness h;
    h.app->setLocale(QLocale(QStringLiteral("en")));
    h.ready();
    h.send(mockFrame(QStringLiteral("supine")));
    // The same button is held throughout, so the panel must update it in place rather than rebuild
    // it when a frame arrives.
    ActionButton *snapshot = h.header().mockScenarioPanel()->snapshotButton();
    QCOMPARE(snapshot->text(), text(QStringLiteral("en"), QStringLiteral("snapshot")));
    snapshot->click();
    h.settle();
    QCOMPARE(snapshot->text(), text(QStringLiteral("en"), QStringLiteral("snapshot_busy")));
    // Disabled as well as reworded, so a second click does nothing while the first is under way.
    QVERIFY(!snapshot->isEnabled());
    h.clock->advance(300ms);
    h.send(mockFrame(QStringLiteral("supine")));
    QCOMPARE(snapshot->text(), text(QStringLiteral("en"), QStringLiteral("snapshot")));
    QVERIFY(snapshot->isEnabled());
}

// Creates the application object that widgets need before any test runs. The moc include after it
// is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(BedsideStatesTest)
#include "bedside_states_test.moc"
