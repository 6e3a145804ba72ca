#include "viewmodels/dashboard_controller.h"

#include "core/logging/log_categories.h"

#include <QLoggingCategory>
#include <QMetaType>

#include <utility>

DashboardController::DashboardController(const QLocale &locale, DashboardControllerSeams seams,
                                         QObject *parent)
    : QObject(parent)
    , m_clock(seams.clock ? std::move(seams.clock) : std::make_shared<SystemClockAndTimers>())
    , m_random(seams.random ? std::move(seams.random) : std::make_shared<SystemRandomSource>())
    , m_locale(locale)
    , m_link(m_clock, std::move(seams.channelFactory), seams.defaultSocketUrl,
             seams.initialSocketUrl.isEmpty() ? seams.defaultSocketUrl
                                              : std::move(seams.initialSocketUrl),
             locale, this)
    , m_backoff(m_clock, [this] { automaticAttempt(); })
    , m_freshness(m_clock, [this] { freshnessLost(); })
    , m_pipeline(m_clock, [this](const MatReading &reading) {
        // Listeners hear of the reading from the event loop, after this step has
        // returned, in the order of publication (posted events to one receiver keep
        // their order).
        QMetaObject::invokeMethod(
            this, [this, reading] { emit readingPublished(reading); }, Qt::QueuedConnection);
    })
{
    // Listeners in other threads, or connected with Qt::QueuedConnection, need the type known.
    qRegisterMetaType<MatReading>("MatReading");
    QObject::connect(&m_link, &DeviceLink::changed, this, &DashboardController::safeNotify);
    QObject::connect(&m_link, &DeviceLink::established, this,
                     [this] { m_backoff.linkEstablished(); });
    QObject::connect(&m_link, &DeviceLink::telemetryReceived, this,
                     [this](const QJsonObject &frame) {
                         publishReading(MatReading::fromJson(frame, m_clock->wallNow()));
                     });
    QObject::connect(&m_link, &DeviceLink::frameDiscarded, this,
                     &DashboardController::frameDiscarded);
}

DashboardController::~DashboardController()
{
    dispose();
}

SensorHistorySummary DashboardController::historySummary() const
{
    return m_pipeline.history().summarize(m_historyWindow);
}

bool DashboardController::hasCurrentData() const
{
    return m_pipeline.lastReadingTime() && m_freshness.isRecent()
           && (m_isSimulating || m_link.status() == Esp32ConnectionStatus::connected);
}

// Every change the screen must hear of ends here. A lost link (and no simulation) schedules the
// next automatic attempt first; any other state cancels a scheduled one.
void DashboardController::safeNotify()
{
    if (m_isDisposed)
        return;
    const Esp32ConnectionStatus status = m_link.status();
    m_backoff.update(!m_isSimulating
                     && (status == Esp32ConnectionStatus::disconnected
                         || status == Esp32ConnectionStatus::error));
    m_notifiedCurrent = hasCurrentData();
    m_notifiedHadReading = m_pipeline.lastReadingTime().has_value();
    emit changed();
}

void DashboardController::setAutoReconnect(bool enabled)
{
    if (enabled == m_backoff.isEnabled())
        return;
    m_backoff.setEnabled(enabled);
    safeNotify();
}

void DashboardController::automaticAttempt()
{
    if (m_isDisposed || m_isSimulating)
        return;
    qCInfo(lcLink) << "Automatic connection attempt" << m_backoff.attemptCount() << "to"
                   << m_link.url();
    startAttempt();
}

void DashboardController::freshnessLost()
{
    if (m_notifiedCurrent != hasCurrentData())
        safeNotify();
}

// ---- Connection ----

void DashboardController::connect()
{
    if (m_isDisposed)
        return;
    m_backoff.reset();
    startAttempt();
}

void DashboardController::startAttempt()
{
    if (m_isDisposed)
        return;
    m_simulationTimer.reset();
    m_isSimulating = false;
    // Whatever is on show came from before this attempt.
    m_freshness.forget();
    m_link.startAttempt();
}

// ---- Publication ----

void DashboardController::publishReading(const MatReading &reading)
{
    // The answer to a snapshot (or any device frame after it) ends the wait.
    const bool snapshotAnswered = !reading.isSimulated() && m_link.endSnapshotWait();
    m_freshness.frameArrived();
    m_pipeline.add(reading);
    // Listeners hear when the data becomes current again or the first reading arrives, not of
    // every reading (that is readingPublished's job).
    if (!m_isStartingSimulation
        && (snapshotAnswered || m_notifiedCurrent != hasCurrentData()
            || m_notifiedHadReading != m_pipeline.lastReadingTime().has_value()))
        safeNotify();
}

void DashboardController::publishSimulatedReading()
{
    publishReading(MatReading::simulated(*m_random, m_clock->wallNow()));
}

// ---- Lifetime ----

void DashboardController::dispose()
{
    if (m_isDisposed)
        return;
    m_isDisposed = true;
    m_simulationTimer.reset();
    m_freshness.stop();
    m_backoff.stop();
    m_link.dispose();
    m_pipeline.close();
    // Queued behind any reading already published, so that listeners get those first.
    QMetaObject::invokeMethod(
        this, [this] { emit readingsClosed(); }, Qt::QueuedConnection);
    QObject::disconnect(this, &DashboardController::changed, nullptr, nullptr);
}

// ---- User operations ----

void DashboardController::setLocale(const QLocale &locale)
{
    m_locale = locale;
    m_link.setLocale(locale);
    safeNotify();
}

void DashboardController::setHistoryWindow(HistoryWindow window)
{
    if (window == m_historyWindow)
        return;
    m_historyWindow = window;
    safeNotify();
}

void DashboardController::setPostureMode(PatientPostureMode mode)
{
    if (mode == m_postureMode)
        return;
    m_postureMode = mode;
    safeNotify();
}

void DashboardController::toggleSimulation()
{
    if (m_isDisposed)
        return;
    m_backoff.reset();
    if (m_isSimulating) {
        m_simulationTimer.reset();
        m_isSimulating = false;
        m_freshness.forget();
        safeNotify();
        return;
    }
    m_link.release();
    m_isSimulating = true;
    // The first simulated reading is taken before listeners hear of the start, so that they are
    // told once and find current data (it reaches readingPublished after this returns).
    m_isStartingSimulation = true;
    publishSimulatedReading();
    m_isStartingSimulation = false;
    safeNotify();
    m_simulationTimer
        = m_clock->startPeriodic(simulationPeriod, [this] { publishSimulatedReading(); });
}

void DashboardController::setMockScenario(const QString &name)
{
    m_link.sendCommand(QStringLiteral("mode:") + name);
}

void DashboardController::requestSnapshot()
{
    m_link.requestSnapshot();
}

ApplyUrlResult DashboardController::applySocketUrl(const QString &text)
{
    const ApplyUrlResult result = m_link.applyUrl(text);
    if (result != ApplyUrlResult::invalid)
        connect();
    return result;
}
