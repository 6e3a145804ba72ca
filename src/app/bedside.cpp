/*
 * Routes what one controller reports to listeners, the care model and the recorder. A reading is
 * kept, passed on, used to refresh the care inputs and only then added to the care model; a change
 * without a reading refreshes them from the last one kept. setRecorder() makes the recorder's
 * connections separately and replaces them as a set.
 */
#include "app/bedside.h"

#include "services/recording/care_event_record.h"
#include "services/recording/recorder.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/care_inputs.h"
#include "viewmodels/recording_link.h"

namespace {

// An empty std::function tests false and gives the plain controller; one that is set must not
// return null, as the constructor dereferences the result at once.
std::unique_ptr<DashboardController> makeController(const QLocale &locale,
                                                    const DashboardControllerFactory &factory)
{
    return factory ? factory(locale) : std::make_unique<DashboardController>(locale);
}

} // namespace

// Members are initialized in declaration order, so m_controller exists when m_care takes its clock
// and posture mode.
Bedside::Bedside(const QLocale &locale, const DashboardControllerFactory &controllerFactory,
                 const RepositionSettings &careSettings, QObject *parent)
    : QObject(parent)
    , m_controller(makeController(locale, controllerFactory))
    , m_care(std::make_unique<CareController>(m_controller->clock(), careSettings,
                                              m_controller->postureMode()))
{
    connect(m_controller.get(), &DashboardController::changed, this, [this] {
        emit changed();
        refreshCareInputs();
    });
    // Queued by the controller: readings arrive from the event loop, in order.
    connect(m_controller.get(), &DashboardController::readingPublished, this,
            [this](const MatReading &reading) {
                m_latestReading = reading;
                emit readingPublished(reading);
                refreshCareInputs();
                m_care->addReading(reading);
            });
}

Bedside::~Bedside()
{
    m_recordingLink.reset();
    // Cut before dispose(), so that nothing emitted there reaches the lambdas above.
    m_controller->disconnect(this);
    m_controller->dispose();
}

void Bedside::setRecorder(Recorder *recorder)
{
    m_recordingLink.reset();
    // Both directions are cut; otherwise setting the same recorder twice would record a care event
    // twice.
    if (m_recorder) {
        m_recorder->disconnect(this);
        m_care->disconnect(m_recorder);
    }
    m_recorder = recorder;
    if (!recorder)
        return;
    m_recordingLink = std::make_unique<RecordingLink>(*m_controller, *recorder);
    // Turns and alerts go into the record beside the readings; posture changes and data gaps
    // are already recorded by the link itself.
    connect(m_care.get(), &CareController::eventRecorded, recorder,
            [recorder](const CareEvent &event) {
                if (const std::optional<RecordedCareEvent> recorded = recordedCareEvent(event))
                    recorder->recordEvent(recorded->kind, recorded->details);
            });
    // Posture mode and settings are read when a session starts, not now, so changes made in
    // between count.
    connect(recorder, &Recorder::sessionStarted, this, [this, recorder] {
        const RecordedCareEvent plan
            = recordedCarePlan(m_controller->postureMode(), m_care->settings());
        recorder->recordEvent(plan.kind, plan.details);
    });
}

void Bedside::start(Start start)
{
    if (start == Start::simulate)
        m_controller->toggleSimulation();
    else
        m_controller->connect();
}

void Bedside::refreshCareInputs()
{
    // The reading is still empty if changed() comes before the first one.
    updateCareInputs(*m_care, *m_controller, m_latestReading);
}
