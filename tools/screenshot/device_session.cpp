/*
 * Checks that a device URL points at this computer, and holds the caller in a nested event loop
 * until the dashboard has been given enough readings. DeviceWaiter::run() hooks the controller's
 * signals to checkLink() and countReading() and starts the time-out; whichever comes to a result
 * first ends the loop through finish(). When a scenario is asked for, counting stays shut until
 * checkLink() sees the device report it.
 */
#include "device_session.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>

namespace {

// Compares names and resolves nothing, so another name for this computer is refused. QUrl::host()
// gives an IPv6 address without its brackets, hence ::1.
bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
        host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Counts the readings the dashboard is shown, and decides when the wait is over.
class DeviceWaiter
{
public:
    DeviceWaiter(DashboardController &controller, const DeviceWaitGoal &goal)
        : m_controller(controller)
        , m_goal(goal)
        , m_counting(!goal.scenario)
    { }

    std::optional<QString> run();

private:
    void checkLink();
    void requestScenario();
    void countReading();
    void finish(std::optional<QString> failure);
    QString timeoutMessage() const;

    DashboardController &m_controller;
    DeviceWaitGoal m_goal;
    QEventLoop m_loop;
    bool m_scenarioSent = false;
    // Set once the scenario was seen in a frame, so that later changed() signals do not post the
    // counting marker again.
    bool m_scenarioReported = false;
    bool m_counting;
    int m_count = 0;
    bool m_done = false;
    std::optional<QString> m_failure;
};

std::optional<QString> DeviceWaiter::run()
{
    // The loop is the context of every connection: none outlives this wait.
    QObject::connect(&m_controller, &DashboardController::changed, &m_loop,
                     [this] { checkLink(); });
    QObject::connect(&m_controller, &DashboardController::readingPublished, &m_loop,
                     [this] { countReading(); });
    QTimer::singleShot(m_goal.timeout, &m_loop, [this] { finish(timeoutMessage()); });
    // The link may be up or have failed before the connections above were made, and no signal
    // would then tell.
    checkLink();
    // A quit() made before exec() is lost and finish() ignores later calls, so entering the loop
    // after an early failure would hang.
    if (!m_done)
        m_loop.exec();
    return m_failure;
}

void DeviceWaiter::checkLink()
{
    if (m_done)
        return;
    const QString url = m_controller.socketUrl();
    switch (m_controller.connectionStatus()) {
    case Esp32ConnectionStatus::error:
        finish(QStringLiteral("the link to %1 failed: %2")
                   .arg(url, m_controller.errorMessage().value_or(QStringLiteral("no reason"))));
        return;
    // Also ends a wait begun before the link was started, so the controller must already be
    // connecting.
    case Esp32ConnectionStatus::disconnected:
        finish(QStringLiteral("the device at %1 closed the connection").arg(url));
        return;
    case Esp32ConnectionStatus::connected:
        requestScenario();
        return;
    case Esp32ConnectionStatus::connecting:
        return;
    }
}

// Runs on each change while connected: the first call sends the request, and each call compares
// the reported mode. A device reporting no mode compares unequal.
void DeviceWaiter::requestScenario()
{
    if (!m_goal.scenario)
        return;
    if (!m_scenarioSent) {
        m_scenarioSent = true;
        m_controller.setMockScenario(*m_goal.scenario);
    }
    if (m_scenarioReported || m_controller.remoteMode() != m_goal.scenario)
        return;
    m_scenarioReported = true;
    // The controller has just taken the frame that first reports the scenario and is about to
    // publish its reading. Readings of earlier frames may still be on their way to the
    // dashboard: they were posted before this marker, and posted events keep their order, so
    // counting starts exactly with the first reading of the scenario.
    QMetaObject::invokeMethod(
        &m_loop, [this] { m_counting = true; }, Qt::QueuedConnection);
}

void DeviceWaiter::countReading()
{
    if (m_done || !m_counting)
        return;
    if (++m_count >= m_goal.frames)
        finish(std::nullopt);
}

void DeviceWaiter::finish(std::optional<QString> failure)
{
    // The first outcome stands: a time-out or a lost link after success changes nothing.
    if (m_done)
        return;
    m_done = true;
    m_failure = std::move(failure);
    m_loop.quit();
}

QString DeviceWaiter::timeoutMessage() const
{
    const QString prefix =
        QStringLiteral("timed out after %1 s: ").arg(double(m_goal.timeout.count()) / 1000.0);
    const QString url = m_controller.socketUrl();
    if (m_controller.connectionStatus() != Esp32ConnectionStatus::connected)
        return prefix + QStringLiteral("no connection to %1").arg(url);
    if (m_goal.scenario && !m_scenarioReported) {
        const std::optional<QString> mode = m_controller.remoteMode();
        return prefix +
            QStringLiteral("no frame from %1 reported the scenario %2 (it reports %3)")
                .arg(url, quoted(*m_goal.scenario),
                     mode ? QStringLiteral("the scenario ") + quoted(*mode)
                          : QStringLiteral("no scenario"));
    }
    const QString scenario = m_goal.scenario
        ? QStringLiteral(" in the scenario ") + quoted(*m_goal.scenario)
        : QString();
    // Scenario and URL go in with one arg() call, so a percent sign in the first is not taken for
    // a placeholder.
    return prefix +
        QStringLiteral("%1 of %2 readings%3 arrived from %4")
            .arg(m_count)
            .arg(m_goal.frames)
            .arg(scenario, url);
}

} // namespace

std::optional<QString> loopbackDeviceUrlError(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("--device: %1 is not a valid URL").arg(quoted(text));
    if (url.scheme() != QLatin1String("ws"))
        return QStringLiteral("--device: %1 must start with ws://").arg(quoted(text));
    if (!isLoopbackHost(url.host()))
        return QStringLiteral("--device: %1 is not on this computer; only 127.0.0.1, localhost "
                              "and [::1] are allowed")
            .arg(quoted(text));
    // port() gives -1 when the URL names none, so this refuses a missing port as well as port 0.
    if (url.port() < 1)
        return QStringLiteral("--device: %1 needs a port, as in ws://127.0.0.1:8181")
            .arg(quoted(text));
    return std::nullopt;
}

std::optional<QString> waitForDeviceReadings(DashboardController &controller,
                                             const DeviceWaitGoal &goal)
{
    DeviceWaiter waiter(controller, goal);
    return waiter.run();
}
