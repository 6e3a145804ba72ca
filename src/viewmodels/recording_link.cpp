/*
 * Turns the controller's signals into recorder calls, along three separate paths. A published
 * reading is passed straight on with its source. The change signal does not say what changed, so
 * the last seen status, posture and language are kept and compared, and just the differences
 * become events. Discarded frames are counted and summed up in one event, written at once, by a
 * one-shot timer, or by the destructor.
 */
#include "viewmodels/recording_link.h"

#include "services/recording/recorded_event_kinds.h"
#include "services/recording/recorder.h"
#include "core/clock_and_timers.h"
#include "viewmodels/dashboard_controller.h"

// The starting values come from the controller, so the first change signal does not record the
// state already in force as a change.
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
    QObject::connect(&controller, &DashboardController::frameDiscarded, this,
                     &RecordingLink::frameDiscarded);
}

RecordingLink::~RecordingLink()
{
    // The timer goes first, so that its callback cannot run on an object being destroyed.
    m_discardTimer.reset();
    recordDiscarded();
}

void RecordingLink::frameDiscarded(const QString &reason)
{
    ++m_discardedPending;
    m_discardReason = reason;
    const std::chrono::nanoseconds now = m_controller.clock()->monotonicNow();
    // With frames every 200 ms from t=0, the first is recorded at once as count=1. The one at 200
    // ms starts an 800 ms wait, and those at 400, 600 and 800 ms just raise the count, to 4.
    if (!m_lastDiscardEvent || now - *m_lastDiscardEvent >= discardSpacing) {
        recordDiscarded();
        return;
    }
    if (m_discardTimer)
        return;
    // Rounded up, because a wait cut to whole milliseconds could end before the spacing has: 799.2
    // ms becomes 800.
    const auto wait = std::max(std::chrono::milliseconds(1),
                               std::chrono::ceil<std::chrono::milliseconds>(
                                   *m_lastDiscardEvent + discardSpacing - now));
    m_discardTimer = m_controller.clock()->startSingleShot(wait, [this] {
        recordDiscarded();
        m_discardTimer.reset();
    });
}

void RecordingLink::recordDiscarded()
{
    if (m_discardedPending == 0)
        return;
    // "count=N; <the last frame's reason>": the count keeps a burst's size, the reason its kind.
    m_recorder.recordEvent(
        recordedEventName(RecordedEventKind::discardedData),
        QStringLiteral("count=%1; %2").arg(QString::number(m_discardedPending), m_discardReason));
    m_discardedPending = 0;
    m_lastDiscardEvent = m_controller.clock()->monotonicNow();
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
        // An error followed by a disconnect gives one lost event, as m_lost blocks the second.
        // Failures before the first connection give none.
        if (connected && m_lost) {
            m_recorder.recordEvent(recordedEventName(RecordedEventKind::connectionBack),
                                   m_controller.socketUrl());
            m_lost = false;
        } else if (failed && m_wasConnected && !m_lost) {
            m_recorder.recordEvent(recordedEventName(RecordedEventKind::connectionLost),
                                   m_controller.errorMessage().value_or(QString()));
            m_lost = true;
        }
        if (connected)
            m_wasConnected = true;
        m_status = status;
    }
    const PatientPostureMode posture = m_controller.postureMode();
    if (posture != m_posture) {
        m_posture = posture;
        m_recorder.recordEvent(recordedEventName(RecordedEventKind::postureChanged),
                               postureModeName(posture));
    }
    const QLocale::Language language = m_controller.locale().language();
    if (language != m_language) {
        m_language = language;
        // A name such as "de_DE" is recorded as "de".
        m_recorder.recordEvent(recordedEventName(RecordedEventKind::languageChanged),
                               QLocale(language).name().left(2));
    }
}
