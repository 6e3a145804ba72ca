/*
 * Carries signals both ways between one bedside and its screen. The bedside's changes and readings
 * go to the screen, while requests from the screen's widgets go to the controller, the care model
 * or the replay on show. Requests that need text from the screen, a typed URL or a note, pass
 * through methods here that fetch it and report back. The bedside is started last, once every
 * connection stands.
 */
#include "app/bedside_wiring.h"

#include "services/recording/recorder.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/replay_controller.h"
#include "views/dashboard_screen.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/dashboard_header.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/posture_mode_panel.h"
#include "views/widgets/replay_bar.h"

// The bedside is declared before the screen and so is built first; the screen is handed references
// to its controller and care model.
BedsideWiring::BedsideWiring(const Theme &theme, const QLocale &locale,
                             const DashboardControllerFactory &controllerFactory,
                             Bedside::Start start, QObject *parent)
    : QObject(parent)
    , m_bedside(std::make_unique<Bedside>(locale, controllerFactory))
    , m_screen(new DashboardScreen(theme, locale, m_bedside->controller(), m_bedside->care()))
{
    DashboardScreen *screen = m_screen;
    DashboardController *controller = &m_bedside->controller();
    CareController *care = &m_bedside->care();

    // Connected to the bedside rather than the controller: these slots run inside its emit, before
    // the care model gets its new inputs.
    connect(m_bedside.get(), &Bedside::changed, screen, &DashboardScreen::refresh);
    connect(m_bedside.get(), &Bedside::readingPublished, screen, &DashboardScreen::showReading);

    DashboardHeader *header = screen->header();
    connect(header, &DashboardHeader::applyUrlRequested, this, [this] { applyTypedSocketUrl(); });
    // Reconnecting does not apply what is typed in the field, unlike applyUrlRequested. The screen
    // is the context object and is deleted before the controller, so the lambda cannot run with
    // either gone.
    connect(header, &DashboardHeader::reconnectRequested, screen, [controller, screen] {
        controller->connect();
        screen->showSocketUrlInUse();
    });
    connect(header, &DashboardHeader::toggleSimulationRequested, controller,
            &DashboardController::toggleSimulation);
    connect(header, &DashboardHeader::snapshotRequested, controller,
            &DashboardController::requestSnapshot);
    connect(header, &DashboardHeader::mockScenarioSelected, controller,
            &DashboardController::setMockScenario);
    connect(screen->postureModePanel(), &PostureModePanel::postureModeSelected, controller,
            &DashboardController::setPostureMode);
    connect(screen->readingArea(), &LiveDashboardContent::historyWindowChanged, controller,
            &DashboardController::setHistoryWindow);

    CareStrip *strip = screen->careStrip();
    connect(strip, &CareStrip::repositionedClicked, care, &CareController::logRepositioning);
    connect(strip, &CareStrip::acknowledgeClicked, care, &CareController::acknowledge);
    connect(strip, &CareStrip::confirmUnseenClicked, care, &CareController::confirmUnseenTurn);
    connect(strip, &CareStrip::undoClicked, care, &CareController::undoLoggedTurn);
    // The interval of the posture mode the care model follows now.
    connect(strip, &CareStrip::intervalSelected, care, [care](std::chrono::minutes interval) {
        care->setInterval(care->monitor().postureMode(), interval);
    });
    connect(strip, &CareStrip::noteRequested, this, &BedsideWiring::addNote);
    connect(strip, &CareStrip::skinCheckToggled, care, &CareController::setSkinReddened);

    // The replay on show, if any, is the screen's; the bar acts on it.
    ReplayBar *bar = screen->replayBar();
    // The replay is asked for at each click instead of being captured here, as it can be absent or
    // another one by then; with none, the click does nothing.
    connect(bar, &ReplayBar::playToggled, screen, [screen] {
        if (ReplayController *replay = screen->replayController())
            replay->togglePlaying();
    });
    connect(bar, &ReplayBar::speedSelected, screen, [screen](int speed) {
        if (ReplayController *replay = screen->replayController())
            replay->setSpeed(speed);
    });
    connect(bar, &ReplayBar::seekRequested, screen, [screen](Timestamp at) {
        if (ReplayController *replay = screen->replayController())
            replay->seek(at);
    });

    // The header shows "connecting" (or the simulation) from its first paint on.
    m_bedside->start(start);
}

// Members are destroyed after this body, so the screen's references into the bedside hold until
// the screen is gone. If it was deleted elsewhere, the QPointer is null and the delete does
// nothing.
BedsideWiring::~BedsideWiring()
{
    delete m_screen.data();
}

// Needs the screen to exist still, as do the methods below. Null is passed on to both.
void BedsideWiring::setRecorder(Recorder *recorder)
{
    m_bedside->setRecorder(recorder);
    m_screen->setRecorder(recorder);
}

void BedsideWiring::setLocale(const QLocale &locale)
{
    // Only the language counts: going from es_ES to es_MX leaves the screen and the controller as
    // they were.
    if (locale.language() == m_screen->locale().language())
        return;
    // The screen comes first, so that the refresh set off by the controller already finds the new
    // locale.
    m_screen->setLocale(locale);
    // The controller clears its error text and notifies, which re-labels every panel.
    m_bedside->controller().setLocale(locale);
}

ApplyUrlResult BedsideWiring::applyTypedSocketUrl()
{
    // The text is read once and handed back with the result, so the screen shows the outcome for
    // exactly what was tried.
    const QString typed = m_screen->typedSocketUrl();
    const ApplyUrlResult result = m_bedside->controller().applySocketUrl(typed);
    m_screen->showAppliedSocketUrl(typed, result);
    return result;
}

void BedsideWiring::addNote()
{
    Recorder *recorder = m_bedside->recorder();
    // Checked before asking, so that nobody writes a note that has nowhere to go.
    if (!recorder)
        return;
    const std::optional<QString> note = m_screen->askForNote();
    // Shown in the care log as soon as the recording has it, so screen and record agree.
    if (!note || !recorder->recordNote(*note))
        return;
    // The care log gets the text as keptNote() returns it, not the raw input.
    m_bedside->care().addNote(Recorder::keptNote(*note));
}
