// The shell, the dashboard screen and its header as a person uses them: scripted device channels
// and a manual clock, so nothing leaves the process and no test waits for a timer.

#include "core/localization/app_localizations.h"
#include "viewmodels/controller_test_support.h"
#include "app/app.h"
#include "views/dashboard_screen.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/choice_chip.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/fit_label.h"
#include "views/widgets/common/font_loader.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/language_selector.h"
#include "views/widgets/mock_scenario_panel.h"
#include "views/widgets/posture_mode_panel.h"
#include "views/widgets/smart_recommendations_panel.h"
#include "views/widgets/url_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

namespace {

// Passed to the controller factory as its default address, so the URL pill, the URL field and the
// first channel are all expected to hold exactly this text. It also serves as the "URL in use" in
// applyUrl.
const QString defaultUrl = QStringLiteral("ws://127.0.0.1:9");

// One application window over scripted channels.
struct Harness
{
    // Builds a complete window, so a test can use the header or screen right after declaring a
    // Harness. The tests later read the connections back from the same channels object that is
    // given to the factory here.
    Harness()
        : theme(loadFonts())
    {
        clock = std::make_shared<ManualClock>();
        const DashboardControllerFactory factory
            = fakeControllerFactory(channels, clock, 42, defaultUrl);
        app = std::make_unique<App>(theme, factory);
        // At this width the header has room for its buttons beside the first block, as the "wide"
        // row of the header test checks.
        app->resize(1400, 900);
        app->show();
    }

    // The three accessors go through app, so they may be used only while the window exists.
    // closingDisposesTheController therefore takes its pointer to the controller before it resets
    // app.
    DashboardScreen &screen() const { return *app->screen(); }
    DashboardHeader &header() const { return *app->screen()->header(); }
    DashboardController &controller() const { return app->screen()->controller(); }

    // The device answers on the current channel.
    void deviceSends(const QJsonObject &frame)
    {
        // The newest channel is used, so after a reconnect the frame arrives on the new
        // connection. A failed check here leaves only this helper, not the test that called it.
        FakeChannel *channel = channels.last();
        QVERIFY(channel);
        // ready comes before the text, in the order of a real connection: first open, then
        // receiving.
        emit channel->ready();
        emit channel->textMessageReceived(frameText(frame));
        // Runs the events that are already pending. A reading may still be published later than
        // this, which is why the tests wait for shownReading with QTRY_COMPARE.
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so app goes first, while the theme, the clock and
    // the channels still exist. Moving app further up would let the window outlive what it was
    // built from.
    FakeChannels channels;
    std::shared_ptr<ManualClock> clock;
    Theme theme;
    std::unique_ptr<App> app;
};

// Looks the expected text up by key in the application's own table. A comparison with it proves
// that the widget uses the right key and language, while the literals elsewhere in the tests pin
// the wording itself.
QString text(const QString &language, const QString &key)
{
    return AppLocalizations(QLocale(language)).text(key);
}

// Every text shown below `root`, whatever widget shows it.
QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    // The search goes through all levels below root but leaves out root itself.
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the widget would show if root did, so texts hidden inside root
        // are skipped even when root itself is not on screen.
        if (!widget->isVisibleTo(root))
            continue;
        // The first matching type decides, so a widget adds at most one text. Widgets of other
        // types add nothing, but their children are still visited by the loop.
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        else if (const auto *elided = qobject_cast<const ElidedLabel *>(widget))
            texts << elided->text();
        else if (const auto *fit = qobject_cast<const FitLabel *>(widget))
            texts << fit->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        else if (const auto *pill = qobject_cast<const InfoPill *>(widget))
            texts << pill->label();
    }
    return texts;
}

} // namespace

// Each test builds its own Harness, so no language, URL or connection carries over to the next. A
// slot ending in _data supplies the rows for the test of the same name, which then runs once per
// row.
class DashboardScreenTest final : public QObject
{
    Q_OBJECT

private slots:
    void startsInSpanishConnectingWithTheEmptyReading();
    void languageMenuListsTheLanguagesAndSwitchesTheWholeHeader();
    void languageMenuRowsShowTheCheckAtEighteenPixelsAndTheNameEightPixelsAfter();
    void choosingTheLanguageShownChangesNothing();
    void applyUrl_data();
    void applyUrl();
    void simulationTogglesTheButtonAndTheChip();
    void scenarioChipsAskTheDeviceAndFollowOnlyItsFrames();
    void readingAreaFollowsPublishedReadingsAcrossNotifications();
    void postureToggleRelabelsTheSensors();
    void longErrorTextIsCutAfterTwoLines();
    void headerMovesTheButtonsBelowWhenTheyDoNotFit_data();
    void headerMovesTheButtonsBelowWhenTheyDoNotFit();
    void pageMarginsFollowTheWidth_data();
    void pageMarginsFollowTheWidth();
    void closingDisposesTheController();
};

// The harness sets no language, so Spanish is what the application starts with. The literals are
// written out here instead of being looked up, which pins the Spanish wording.
void DashboardScreenTest::startsInSpanishConnectingWithTheEmptyReading()
{
    Harness harness;
    DashboardHeader &header = harness.header();
    QCOMPARE(harness.app->windowTitle(), QStringLiteral("Varnelo"));
    QCOMPARE(harness.app->locale().language(), QLocale::Spanish);
    QCOMPARE(header.title(), QStringLiteral("Varnelo"));
    QCOMPARE(header.connectionChip()->label(), QStringLiteral("Conectando"));
    // The number is read as alpha, red, green and blue: FF is opaque, then 255, 149 and 0, an
    // orange.
    QCOMPARE(header.connectionChip()->color(), QColor::fromRgba(0xFFFF9500));
    QCOMPARE(header.simulateButton()->text(), QStringLiteral("Simular datos"));
    QCOMPARE(header.applyUrlButton()->text(), QStringLiteral("Aplicar URL"));
    QCOMPARE(header.languageSelector()->text(), QStringLiteral("Idioma: Español"));
    QCOMPARE(header.languageSelector()->toolTip(), QStringLiteral("Idioma"));
    QCOMPARE(header.urlPill()->label(), defaultUrl);
    QCOMPARE(header.urlEdit()->text(), defaultUrl);
    QCOMPARE(header.urlField()->label(), QStringLiteral("WebSocket URL"));
    QCOMPARE(header.urlEdit()->placeholderText(),
             QStringLiteral("ws://192.168.4.1:81 \u00B7 ws://127.0.0.1:81"));
    QVERIFY(!header.isMockScenarioPanelShown());
    QVERIFY(!header.isErrorShown());

    // Connected at once, to the loopback default.
    QCOMPARE(harness.channels.count(), 1);
    QCOMPARE(harness.channels.record(0).url, QUrl(defaultUrl));

    // No frame has arrived yet, so this is the placeholder reading: zero pressure, no valid
    // temperature sensor and not marked as simulated.
    const MatReading &reading = harness.screen().shownReading();
    QCOMPARE(reading.maxPressure(), 0);
    QCOMPARE(reading.validClinicalTemperatureSensorCount(), 0);
    QVERIFY(!reading.isSimulated());
    // Every picture at 1x and 2x, decoded once by the screen and shown by the panel from that set.
    const RecommendationPictures &pictures = harness.screen().pictures();
    SmartRecommendationsPanel *panel = harness.screen().findChild<SmartRecommendationsPanel *>();
    QVERIFY(panel);
    for (const QString &path : RecommendationPictures::assetPaths()) {
        const QPixmap single = pictures.picture(path);
        QCOMPARE(single.size(), QSize(480, 360));
        QCOMPARE(single.devicePixelRatio(), 1.0);
        // A ratio between the two sizes takes the larger picture: 1.5 gets the same 960 by 720
        // pixels as 2.0. With a device pixel ratio of 2 it still covers 480 by 360 logical pixels,
        // so the layout does not change.
        for (const qreal ratio : {1.5, 2.0}) {
            const QPixmap doubled = pictures.picture(path, ratio);
            QCOMPARE(doubled.size(), QSize(960, 720));
            QCOMPARE(doubled.devicePixelRatio(), 2.0);
            // Equal cache keys mean that both calls return the same pixel data, so asking twice
            // does not decode or scale the picture again.
            QCOMPARE(doubled.cacheKey(), pictures.picture(path, ratio).cacheKey());
        }
        // The panel is asked for the picture at its own ratio, so this comparison holds on normal
        // and on high-density screens.
        QCOMPARE(panel->picture(path).cacheKey(),
                 pictures.picture(path, panel->devicePixelRatioF()).cacheKey());
    }
}

// Follows one language change from the menu row through App to the controller and on to the
// widgets. The error is raised beforehand because the change must also clear it, while the typed
// text must survive.
void DashboardScreenTest::languageMenuListsTheLanguagesAndSwitchesTheWholeHeader()
{
    Harness harness;
    DashboardHeader &header = harness.header();
    // An error text in Spanish first.
    header.urlEdit()->setText(QStringLiteral("ws://"));
    header.applyUrlButton()->click();
    QVERIFY(header.isErrorShown());

    LanguageSelector *selector = header.languageSelector();
    selector->click();
    QMenu *menu = selector->menu();
    QVERIFY(menu && menu->isVisible());
    QStringList names;
    QStringList checked;
    // The row in use is marked by the "current" property, so the test reads that property and not
    // the checked state of the action.
    for (QAction *action : menu->actions()) {
        names << action->text();
        if (action->property("current").toBool())
            checked << action->text();
    }
    // The names are written in the language on show, so the same rows read differently after the
    // switch below. Their order stays Spanish, English, French.
    QCOMPARE(names, (QStringList{QStringLiteral("Español"), QStringLiteral("Inglés"),
                                 QStringLiteral("Francés")}));
    QCOMPARE(checked, QStringList{QStringLiteral("Español")});
    // The menu opens with the current language as its active row, which is the first one while
    // Spanish is shown.
    QCOMPARE(menu->activeAction(), menu->actions().first());

    // Created just before the choice, so the count of 1 covers this switch alone.
    QSignalSpy localeChanged(harness.app.get(), &App::localeChanged);
    // Index 2 is the French row. Triggering an action from code does not close its menu as a click
    // would, hence the explicit close that follows.
    menu->actions().at(2)->trigger();
    menu->close();
    QCOMPARE(localeChanged.count(), 1);
    QCOMPARE(harness.app->locale().language(), QLocale::French);
    QCOMPARE(harness.controller().locale().language(), QLocale::French);

    QCOMPARE(selector->text(), QStringLiteral("Langue: Français"));
    QCOMPARE(header.connectionChip()->label(), QStringLiteral("Connexion"));
    QCOMPARE(header.simulateButton()->text(),
             text(QStringLiteral("fr"), QStringLiteral("simulate_data")));
    QCOMPARE(header.reconnectButton()->text(),
             text(QStringLiteral("fr"), QStringLiteral("reconnect")));
    QCOMPARE(harness.screen().postureModePanel()->option(PatientPostureMode::seated)->label(),
             text(QStringLiteral("fr"), QStringLiteral("seated")));
    // The error was written in Spanish; the switch removes it instead of leaving a text in the old
    // language.
    QVERIFY(!header.isErrorShown());
    // The field keeps what was typed.
    QCOMPARE(header.urlEdit()->text(), QStringLiteral("ws://"));

    // Opens the menu a second time and fetches it again from the selector, so the names and the
    // mark are those built for French.
    selector->click();
    QStringList frenchNames;
    for (QAction *action : selector->menu()->actions()) {
        frenchNames << action->text();
        if (action->property("current").toBool())
            QCOMPARE(action->text(), QStringLiteral("Français"));
    }
    QCOMPARE(frenchNames, (QStringList{QStringLiteral("Espagnol"), QStringLiteral("Anglais"),
                                       QStringLiteral("Français")}));
    selector->menu()->close();
}

void DashboardScreenTest::languageMenuRowsShowTheCheckAtEighteenPixelsAndTheNameEightPixelsAfter()
{
    // Measured on the painted menu: ink in the icon box is the check glyph, ink after it the name.
    Harness harness;
    LanguageSelector *selector = harness.header().languageSelector();
    selector->click();
    QMenu *menu = selector->menu();
    QVERIFY(menu && menu->isVisible());
    // RGB32 has no alpha, so the colours read below are those of the finished picture. Row
    // rectangles are used directly as pixel positions, which fits a device pixel ratio of 1.
    const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    menu->close();

    for (QAction *action : menu->actions()) {
        const QRect row = menu->actionGeometry(action);
        const QRect icon = LanguageSelector::menuIconRect(row);
        QCOMPARE(icon.size(), QSize(18, 18));
        QVERIFY(row.contains(icon));
        // Sampled near the top right corner of the row, away from icon and name. It is taken per
        // row because the active row can be painted in another colour than the rest.
        const QColor background = image.pixelColor(row.right() - 2, row.top() + 2);
        QRect glyph;
        // Starts at the far right and only moves left, so a row without any name would fail the
        // position check below.
        int textLeft = row.right();
        bool blueOutsideIcon = false;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Adds up the differences of the three colour channels. On white, a pixel of 240,
                // 240, 240 differs by 45 and is skipped as a faint edge, while 230, 230, 230
                // differs by 75 and counts as ink.
                const int distance = std::abs(c.red() - background.red())
                                     + std::abs(c.green() - background.green())
                                     + std::abs(c.blue() - background.blue());
                if (distance < 60)
                    continue;
                if (icon.contains(x, y)) {
                    // Grows the bounding box by one pixel. A null rectangle takes the first pixel
                    // as it is, so glyph stays null only when the icon box holds no ink.
                    glyph |= QRect(x, y, 1, 1);
                } else {
                    textLeft = std::min(textLeft, x);
                    // The comparison binds tighter than the assignment, so this records whether
                    // any ink outside the icon box is clearly more blue than red, as a check glyph
                    // reaching out of its box would be.
                    blueOutsideIcon |= c.blue() - c.red() > 60;
                }
            }
        }
        QVERIFY(!blueOutsideIcon);
        const bool current = action->property("current").toBool();
        // Ink in the icon box is required on the current row and forbidden on the others.
        QCOMPARE(!glyph.isNull(), current);
        // The glyph is drawn at 18 px, not at a 16-px platform default.
        if (current)
            QVERIFY2(glyph.width() >= 12, qPrintable(QString::number(glyph.width())));
        // QRect::right() is the last column inside the box, hence the 1. An icon from x 10 to 27
        // with a gap of 8 puts the name at 28 + 8 = 36.
        const int nameStart = icon.right() + 1 + LanguageSelector::menuIconGap;
        // Up to two pixels more are accepted, because a letter's ink may begin slightly right of
        // its drawing position.
        QVERIFY2(textLeft >= nameStart && textLeft <= nameStart + 2,
                 qPrintable(action->text() + QStringLiteral(" at ")
                            + QString::number(textLeft - icon.right() - 1)));
    }
}

// A real language switch clears the error, as the menu test shows. The error raised here therefore
// works as a probe: if it is still on show at the end, nothing was rebuilt.
void DashboardScreenTest::choosingTheLanguageShownChangesNothing()
{
    Harness harness;
    harness.header().urlEdit()->setText(QStringLiteral("ws://"));
    harness.header().applyUrlButton()->click();
    // Both spies start after the refused URL, so the notifications it caused are not counted.
    QSignalSpy changed(&harness.controller(), &DashboardController::changed);
    QSignalSpy localeChanged(harness.app.get(), &App::localeChanged);

    // Sends the selector's signal directly, as if the row of the current language had been chosen.
    emit harness.header().languageSelector()->localeSelected(QLocale(QStringLiteral("es")));
    // Mexican Spanish differs from the current locale only by territory. Languages are what is
    // compared, so this must not count as a change either.
    harness.app->setLocale(QLocale(QLocale::Spanish, QLocale::Mexico));

    QCOMPARE(localeChanged.count(), 0);
    QCOMPARE(changed.count(), 0);
    QVERIFY(harness.header().isErrorShown());
}

// The outcome travels as an int and is cast back to ApplyUrlResult in the test. fieldAfter is what
// the field must show afterwards, which differs from the typed text when the address was completed
// or trimmed.
void DashboardScreenTest::applyUrl_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("viaEnter");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<bool>("errorShown");

    QTest::newRow("bare address, Enter")
        << QStringLiteral("127.0.0.1:8080") << true << int(ApplyUrlResult::applied)
        << QStringLiteral("ws://127.0.0.1:8080") << false;
    QTest::newRow("bare address, button")
        << QStringLiteral("127.0.0.1:8080") << false << int(ApplyUrlResult::applied)
        << QStringLiteral("ws://127.0.0.1:8080") << false;
    QTest::newRow("invalid, Enter")
        << QStringLiteral("ws://") << true << int(ApplyUrlResult::invalid)
        << QStringLiteral("ws://") << true;
    // Without its blanks the text equals the URL in use, so the outcome is reconnected and not
    // applied.
    QTest::newRow("current URL with blanks")
        << QStringLiteral("  ws://127.0.0.1:9 ") << false << int(ApplyUrlResult::reconnected)
        << QStringLiteral("ws://127.0.0.1:9") << false; // the URL in use is shown
}

void DashboardScreenTest::applyUrl()
{
    QFETCH(QString, typed);
    QFETCH(bool, viaEnter);
    QFETCH(int, result);
    QFETCH(QString, fieldAfter);
    QFETCH(bool, errorShown);

    Harness harness;
    DashboardHeader &header = harness.header();
    QLineEdit *field = header.urlEdit();
    field->setText(typed);
    // setText leaves the cursor at the end. Moving it to the start makes the later check
    // meaningful, since only a rewritten field puts it back at the end.
    field->setCursorPosition(0);
    if (viaEnter)
        QTest::keyClick(field, Qt::Key_Return);
    else
        header.applyUrlButton()->click();

    QCOMPARE(field->text(), fieldAfter);
    QCOMPARE(header.isErrorShown(), errorShown);
    switch (ApplyUrlResult(result)) {
    case ApplyUrlResult::applied:
        QCOMPARE(field->cursorPosition(), int(fieldAfter.size()));
        QVERIFY(!field->hasSelectedText());
        QCOMPARE(header.urlPill()->label(), fieldAfter);
        // Channel 0 was opened at start and channel 1 by applying the URL.
        QCOMPARE(harness.channels.count(), 2);
        QCOMPARE(harness.channels.record(1).url, QUrl(fieldAfter));
        QCOMPARE(header.connectionChip()->label(), QStringLiteral("Conectando"));
        break;
    case ApplyUrlResult::reconnected:
        // Entering the URL already in use still opens a new channel, so it works as a manual
        // reconnect.
        QCOMPARE(harness.channels.count(), 2);
        QCOMPARE(header.urlPill()->label(), defaultUrl);
        QCOMPARE(header.connectionChip()->label(), QStringLiteral("Conectando"));
        break;
    case ApplyUrlResult::invalid:
        // A refused text opens no channel and leaves the pill on the URL in use, though the field
        // keeps what was typed.
        QCOMPARE(harness.channels.count(), 1);
        QCOMPARE(header.errorLabel()->text(),
                 text(QStringLiteral("es"), QStringLiteral("invalid_url")));
        QCOMPARE(header.urlPill()->label(), defaultUrl);
        break;
    }
}

// Simulation and device connection exclude each other: starting the one shows the link as
// disconnected, and reconnecting ends the simulation. The URL stays in place, so the way back
// needs no typing.
void DashboardScreenTest::simulationTogglesTheButtonAndTheChip()
{
    Harness harness;
    harness.app->setLocale(QLocale(QLocale::English));
    DashboardHeader &header = harness.header();
    header.simulateButton()->click();
    QCOMPARE(header.simulateButton()->text(), QStringLiteral("Stop"));
    QCOMPARE(header.simulateButton()->iconName(), QStringLiteral("stop"));
    QCOMPARE(header.connectionChip()->label(), QStringLiteral("Disconnected"));
    QCOMPARE(header.connectionChip()->color(), QColor::fromRgba(0xFF667085));
    QCOMPARE(header.urlPill()->label(), defaultUrl);
    QCOMPARE(header.urlEdit()->text(), defaultUrl);

    // The first simulated reading is on show as soon as the event loop delivers it.
    QTRY_VERIFY(harness.screen().shownReading().isSimulated());

    // Reconnect alone must end the simulation, without a press on Stop first.
    header.reconnectButton()->click();
    QCOMPARE(header.simulateButton()->text(), QStringLiteral("Simulate data"));
    QCOMPARE(header.simulateButton()->iconName(), QStringLiteral("auto_awesome"));
    QCOMPARE(header.connectionChip()->label(), QStringLiteral("Connecting"));
    QVERIFY(!harness.controller().isSimulating());
}

// The selected chip shows what the device reports, not what was last pressed. A click only sends a
// command, and the selection moves when a later frame names the scenario.
void DashboardScreenTest::scenarioChipsAskTheDeviceAndFollowOnlyItsFrames()
{
    Harness harness;
    harness.app->setLocale(QLocale(QLocale::English));
    DashboardHeader &header = harness.header();
    harness.deviceSends(mockFrame(QStringLiteral("left")));
    QVERIFY(header.isMockScenarioPanelShown());
    MockScenarioPanel *panel = header.mockScenarioPanel();
    QCOMPARE(panel->selectedScenario(), std::optional<QString>(QStringLiteral("left")));
    QCOMPARE(panel->chip(QStringLiteral("left"))->text(), QStringLiteral("Left load"));

    panel->chip(QStringLiteral("hotspot"))->click();
    QCOMPARE(harness.channels.record(0).sent, QStringList{QStringLiteral("mode:hotspot")});
    // The command for "hotspot" has gone out, but no frame has confirmed it, so "left" stays
    // selected.
    QCOMPARE(panel->selectedScenario(), std::optional<QString>(QStringLiteral("left")));
    // The selected chip sends its command again.
    panel->chip(QStringLiteral("left"))->click();
    panel->snapshotButton()->click();
    QCOMPARE(harness.channels.record(0).sent,
             (QStringList{QStringLiteral("mode:hotspot"), QStringLiteral("mode:left"),
                          QStringLiteral("snapshot")}));

    // The channel is already open, so the frame is sent without another ready signal. The
    // selection is compared at once, without waiting for events.
    emit harness.channels.last()->textMessageReceived(
        frameText(mockFrame(QStringLiteral("rolling"))));
    QCOMPARE(panel->selectedScenario(), std::optional<QString>(QStringLiteral("rolling")));
    // A test-mode frame without a scenario keeps the panel but clears the selection. That differs
    // from a frame without test mode, which hides the panel.
    emit harness.channels.last()->textMessageReceived(frameText(mockFrame(std::nullopt)));
    QVERIFY(header.isMockScenarioPanelShown());
    QCOMPARE(panel->selectedScenario(), std::nullopt);

    // The local simulation hides the panel: its chips cannot reach the device then. Should a
    // chip still be pressed, it reports that nothing was sent.
    header.simulateButton()->click();
    QVERIFY(!header.isMockScenarioPanelShown());
    // click() works on a hidden button too, which lets the test reach a chip the user can no
    // longer see.
    panel->chip(QStringLiteral("empty"))->click();
    QVERIFY(header.isErrorShown());
    QCOMPARE(header.errorLabel()->text(),
             text(QStringLiteral("en"), QStringLiteral("no_active_socket")));

    // A frame without test mode hides the panel.
    header.reconnectButton()->click();
    // Reconnecting has opened another channel, and deviceSends picks that one because it uses the
    // last.
    harness.deviceSends(telemetryFrame(100));
    QVERIFY(!header.isMockScenarioPanelShown());
}

void DashboardScreenTest::readingAreaFollowsPublishedReadingsAcrossNotifications()
{
    Harness harness;
    harness.deviceSends(telemetryFrame(3600, 37.0));
    // Waits, because the reading can reach the screen some time after its frame was received.
    QTRY_COMPARE(harness.screen().shownReading().maxPressure(), 3600);
    QCOMPARE(harness.header().connectionChip()->label(), QStringLiteral("Conectado"));

    // A notification (posture change) rebuilds the controls and keeps the reading on show.
    harness.screen().postureModePanel()->option(PatientPostureMode::seated)->click();
    QCOMPARE(harness.controller().postureMode(), PatientPostureMode::seated);
    // No second frame was sent, so the value can only be the earlier reading, kept through the
    // rebuild. It is compared at once so that even a brief fall back to the empty reading would
    // show.
    QCOMPARE(harness.screen().shownReading().maxPressure(), 3600);
}

void DashboardScreenTest::postureToggleRelabelsTheSensors()
{
    Harness harness;
    harness.app->setLocale(QLocale(QLocale::English));
    PostureModePanel *panel = harness.screen().postureModePanel();
    QVERIFY(panel->option(PatientPostureMode::supine)->isSelected());
    QVERIFY(panel->option(PatientPostureMode::supine)->isCheckShown());
    QCOMPARE(panel->option(PatientPostureMode::supine)->label(), QStringLiteral("Lying down"));
    const QWidget *readingArea = reinterpret_cast<const QWidget *>(harness.screen().readingArea());
    QVERIFY(shownTexts(readingArea).contains(QStringLiteral("NTC1 · Left posterior thigh")));

    QSignalSpy changed(&harness.controller(), &DashboardController::changed);
    // Pressing the posture already selected must not notify anyone, so the count stays 0.
    panel->option(PatientPostureMode::supine)->click();
    QCOMPARE(changed.count(), 0);

    panel->option(PatientPostureMode::seated)->click();
    QCOMPARE(changed.count(), 1);
    QVERIFY(panel->option(PatientPostureMode::seated)->isSelected());
    QVERIFY(panel->option(PatientPostureMode::seated)->isCheckShown());
    QVERIFY(!panel->option(PatientPostureMode::supine)->isCheckShown());
    // The texts are collected again, since the first list holds the names for lying down. The old
    // name must be gone, not merely joined by the new one.
    const QStringList texts = shownTexts(readingArea);
    QVERIFY(texts.contains(QStringLiteral("NTC1 · Left thigh")));
    QVERIFY(!texts.contains(QStringLiteral("NTC1 · Left posterior thigh")));
}

void DashboardScreenTest::longErrorTextIsCutAfterTwoLines()
{
    Harness harness;
    DashboardHeader &header = harness.header();
    // A failure description that runs far beyond two lines of the header's first block.
    emit harness.channels.last()->failed(QString(QStringLiteral("word ")).repeated(200));
    QVERIFY(header.isErrorShown());
    ElidedLabel *error = header.errorLabel();
    // The width decides where lines break, so nothing is measured before the layout has given the
    // label one.
    QTRY_VERIFY(error->width() > 0);
    const QStringList lines = error->displayedLines(error->width());
    QCOMPARE(lines.size(), 2);
    // U+2026 is the ellipsis, the sign that the text was cut and did not just end there.
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    // The label takes only the height its own calculation gives for this width, so the uncut text
    // does not stretch the header.
    QCOMPARE(error->height(), error->heightForWidth(error->width()));
    QCOMPARE(header.connectionChip()->label(), QStringLiteral("Error"));
}

void DashboardScreenTest::headerMovesTheButtonsBelowWhenTheyDoNotFit_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("wide") << 1400 << true;
    QTest::newRow("narrow") << 700 << false;
}

void DashboardScreenTest::headerMovesTheButtonsBelowWhenTheyDoNotFit()
{
    QFETCH(int, windowWidth);
    QFETCH(bool, sideBySide);
    Harness harness;
    harness.app->resize(windowWidth, 900);
    QTRY_COMPARE(harness.app->width(), windowWidth);
    DashboardHeader &header = harness.header();
    // Both widths must be set by the layout first; before that the geometries read below would
    // mean nothing.
    QTRY_VERIFY(header.width() > 0 && header.buttonBlock()->width() > 0);
    const QRect first = header.firstBlock()->geometry();
    const QRect buttons = header.buttonBlock()->geometry();
    QCOMPARE(first.topLeft(), QPoint(0, 0));
    if (sideBySide) {
        // right() is the last column inside the rectangle, so a block flush with the edge of a
        // header 600 wide ends at 599.
        QCOMPARE(buttons.right(), header.width() - 1);
        // One pixel of difference is allowed because centring blocks of odd and even height
        // rounds.
        QVERIFY(qAbs(buttons.center().y() - first.center().y()) <= 1);
    } else {
        QCOMPARE(buttons.left(), 0);
        // With the first block from y 0 to 99, the buttons begin at 100 plus the spacing.
        QCOMPARE(buttons.top(), first.bottom() + 1 + DashboardHeader::blockSpacing);
    }
    // In both arrangements the real height must match heightForWidth. If they differed, the page
    // would reserve too much or too little room for the header.
    QCOMPARE(header.height(), header.heightForWidth(header.width()));
}

// The rows sit on both sides of each switch. 719 - 2 × 16 = 687 and 720 - 2 × 28 = 664, so the
// column narrows at 720; 1360 - 2 × 28 = 1304. At 1361 the column is held at 1280, which leaves 81
// pixels beside it, 40 of them on the left.
void DashboardScreenTest::pageMarginsFollowTheWidth_data()
{
    QTest::addColumn<int>("viewportWidth");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("columnWidth");
    QTest::newRow("719") << 719 << 16 << 687;
    QTest::newRow("720") << 720 << 28 << 664;
    QTest::newRow("1360") << 1360 << 28 << 1304;
    QTest::newRow("1361") << 1361 << 40 << 1280;
}

void DashboardScreenTest::pageMarginsFollowTheWidth()
{
    QFETCH(int, viewportWidth);
    QFETCH(int, left);
    QFETCH(int, columnWidth);
    Harness harness;
    QScrollArea *scroll = harness.screen().scrollArea();
    // Wide enough a window that the width the page receives is the one under test.
    harness.app->resize(viewportWidth + (harness.app->width() - scroll->viewport()->width()), 900);
    QTRY_COMPARE(scroll->viewport()->width(), viewportWidth);
    QTRY_COMPARE(harness.screen().contentColumn()->geometry().left(), left);
    QCOMPARE(harness.screen().contentColumn()->width(), columnWidth);
    QCOMPARE(harness.screen().contentColumn()->y(), DashboardScreen::topMargin);
}

void DashboardScreenTest::closingDisposesTheController()
{
    Harness harness;
    // A QPointer turns null when its object is destroyed, so it can be checked after the window is
    // gone, where a plain pointer would dangle.
    QPointer<DashboardController> controller(&harness.controller());
    // Destroys the window alone; the channels and the clock stay in the harness and can be
    // inspected afterwards.
    harness.app.reset();
    QVERIFY(controller.isNull());
    const FakeChannelRecord &record = harness.channels.record(0);
    // Either way of ending the connection is accepted, as long as it does not stay open.
    QVERIFY(record.closed || record.aborted);
    // A timer still active here could fire later for a controller that no longer exists.
    QCOMPARE(harness.clock->activeTimerCount(), 0);
}

// Creates the QApplication that widgets need and runs the slots in turn. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DashboardScreenTest)
#include "dashboard_screen_test.moc"
