/*
 * Passes readings and state changes from the dashboard controller to the recorder. Readings go
 * straight through with their source. The controller's general change signal does not say what
 * changed, so the link keeps the last seen status, posture and language, compares them on each
 * signal and records an event only for a real difference.
 */
#include "services/recording/recording_link.h"

#include "services/recording/recorder.h"
#include "viewmodels/dashboard_controller.h"

// The members start from the controller's current state, so the first change signal does not
// record values that were already in place. A link made while connected can report a loss at once.
RecordingLink::RecordingLink(DashboardController &controller, Recorder &recorder, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_recorder(recorder)
    , m_status(controller.connectionStatus())
    , m_posture(controller.postureMode())
    , m_language(controller.locale().language())
    , m_wasConnected(controller.connectionStatus() == Esp32ConnectionStatus::connected)
{
    QObject::connect(&controller, &DashboardController::readingPublished, this,
                     &RecordingLink::recordReading);
    QObject::connect(&controller, &DashboardController::changed, this,
                     &RecordingLink::recordChanges);
}

void RecordingLink::recordReading(const MatReading &reading)
{
    // The reading says where it came from: published readings are delivered queued, by which
    // time the controller may already have switched source.
    m_recorder.record(reading, reading.isSimulated() ? simulationSource() : m_controller.socketUrl());
}

void RecordingLink::recordChanges()
{
    const Esp32ConnectionStatus status = m_controller.connectionStatus();
    if (status != m_status) {
        const bool connected = status == Esp32ConnectionStatus::connected;
        const bool failed = status == Esp32ConnectionStatus::error
                            || status == Esp32ConnectionStatus::disconnected;
        // Connected, error, disconnected, connected gives one loss and one return. The first
        // connection records nothing, and neither do failures before it, because m_wasConnected is
        // still false.
        if (connected && m_lost) {
            m_recorder.recordEvent(QStringLiteral("connection_back"), m_controller.socketUrl());
            m_lost = false;
        } else if (failed && m_wasConnected && !m_lost) {
            m_recorder.recordEvent(QStringLiteral("connection_lost"),
                                   m_controller.errorMessage().value_or(QString()));
            m_lost = true;
        }
        if (connected)
            m_wasConnected = true;
        // Stored for every status, including those that record no event, so the next signal
        // compares with the latest one.
        m_status = status;
    }
    const PatientPostureMode posture = m_controller.postureMode();
    if (posture != m_posture) {
        m_posture = posture;
        m_recorder.recordEvent(QStringLiteral("posture_changed"),
                               posture == PatientPostureMode::seated ? QStringLiteral("seated")
                                                                     : QStringLiteral("supine"));
    }
    const QLocale::Language language = m_controller.locale().language();
    if (language != m_language) {
        m_language = language;
        // Keeps only the language part of the locale name, so "de_DE" is recorded as "de".
        m_recorder.recordEvent(QStringLiteral("language_changed"),
                               QLocale(language).name().left(2));
    }
}
