/*
 * Stands in for time and for a device, so pictures need neither waiting nor a network.
 * OfflineClock keeps its timers in a shared State, and advance() fires them in order of due time
 * on the caller's stack; the handles remove them. OfflineDeviceChannel plays its frames from a
 * zero timer of the Qt event loop, not of OfflineClock, so a caller must both advance the clock
 * and let events run.
 */
#include "offline_device.h"

#include "models/timestamp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <algorithm>

namespace {

// Cancels on destruction, so the owner must keep the handle for as long as the timer should run.
class OfflineTimerHandle final : public TimerHandle
{
public:
    OfflineTimerHandle(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    { }
    ~OfflineTimerHandle() override { m_cancel(); }

private:
    std::function<void()> m_cancel;
};

} // namespace

OfflineClock::OfflineClock()
    : m_state(std::make_shared<State>())
    , m_wallOrigin(
          std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()))
{ }

OfflineClock::~OfflineClock() = default;

std::chrono::nanoseconds OfflineClock::monotonicNow() const
{
    return m_state->now;
}

// The monotonic clock starts at 1000 s, so that much is taken off: after advance() by 60 s it
// reads 1060 s and the wall clock the origin plus 60 s.
Timestamp OfflineClock::wallNow() const
{
    return m_wallOrigin +
        std::chrono::duration_cast<std::chrono::microseconds>(m_state->now -
                                                              std::chrono::seconds(1000));
}

std::unique_ptr<TimerHandle> OfflineClock::startSingleShot(std::chrono::milliseconds delay,
                                                           Callback callback)
{
    return schedule(delay, std::chrono::milliseconds(0), std::move(callback));
}

std::unique_ptr<TimerHandle> OfflineClock::startPeriodic(std::chrono::milliseconds period,
                                                         Callback callback)
{
    // schedule() takes period 0 for a single shot, so a periodic timer is given a period of at
    // least 1 ms.
    return schedule(period, std::max(period, std::chrono::milliseconds(1)), std::move(callback));
}

std::unique_ptr<TimerHandle> OfflineClock::schedule(std::chrono::milliseconds delay,
                                                    std::chrono::milliseconds period,
                                                    Callback callback)
{
    const int id = m_state->nextId++;
    m_state->timers.emplace(id, Timer {m_state->now + delay, period, std::move(callback)});
    // Weak, so a handle may outlive the clock. Erasing the id of a single shot that has fired does
    // nothing.
    std::weak_ptr<State> weak = m_state;
    return std::make_unique<OfflineTimerHandle>([weak, id] {
        if (const auto state = weak.lock())
            state->timers.erase(id);
    });
}

void OfflineClock::advance(std::chrono::milliseconds by)
{
    const std::chrono::nanoseconds target = m_state->now + by;
    // Searches afresh each round, since a callback may add or cancel timers. A new 300 ms periodic
    // timer in an advance of 1 s fires at 300, 600 and 900 ms; on equal due times the lower id
    // goes first.
    for (;;) {
        auto next = std::min_element(
            m_state->timers.begin(), m_state->timers.end(),
            [](const auto &a, const auto &b) { return a.second.due < b.second.due; });
        if (next == m_state->timers.end() || next->second.due > target)
            break;
        m_state->now = next->second.due;
        // Taken out of the map before the call, because the callback may drop its own handle and
        // so erase the entry.
        Callback callback;
        if (next->second.period.count() > 0) {
            next->second.due += next->second.period;
            callback = next->second.callback;
        } else {
            callback = std::move(next->second.callback);
            m_state->timers.erase(next);
        }
        callback();
    }
    m_state->now = target;
}

OfflineDeviceChannel::OfflineDeviceChannel(QList<QJsonObject> frames, bool becomesReady,
                                           bool endsAfterFrames)
    : m_frames(std::move(frames))
    , m_becomesReady(becomesReady)
    , m_endsAfterFrames(endsAfterFrames)
{ }

std::optional<QString> OfflineDeviceChannel::open(const QUrl &)
{
    if (!m_becomesReady)
        return std::nullopt;
    // Deferred so that open() has returned before ready() arrives; with this as context, nothing
    // fires once the channel is destroyed.
    QTimer::singleShot(0, this, [this] {
        m_open = true;
        emit ready();
        for (const QJsonObject &frame : std::as_const(m_frames))
            emit textMessageReceived(
                QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        if (m_endsAfterFrames) {
            m_open = false;
            emit done();
        }
    });
    return std::nullopt;
}

std::optional<QString> OfflineDeviceChannel::sendText(const QString &)
{
    // The text is dropped; the answer depends on nothing but whether the link is open.
    if (!m_open)
        return QStringLiteral("not open");
    return std::nullopt;
}

void OfflineDeviceChannel::close()
{
    m_open = false;
}

void OfflineDeviceChannel::abort()
{
    m_open = false;
}

QJsonObject sampleTelemetryFrame(bool mock, const std::optional<QString> &mode)
{
    // Rows 0..7, columns 0..7; heavier towards the lower middle, a hotspot at row 5, column 5.
    static const int pressures[64] = {0,   0,    120,  240,  260,  130,  0,    0, //
                                      60,  380,  900,  1300, 1350, 980,  420,  80, //
                                      200, 1100, 1900, 2300, 2400, 2050, 1250, 260, //
                                      320, 1500, 2500, 2900, 3100, 2800, 1700, 380, //
                                      300, 1600, 2800, 3200, 3450, 3300, 1900, 420, //
                                      250, 1450, 2900, 3300, 3600, 3820, 2100, 360, //
                                      120, 900,  2100, 2600, 2800, 2700, 1400, 180, //
                                      0,   300,  800,  1100, 1200, 1000, 400,  0};
    QJsonArray p;
    for (int value : pressures)
        p.append(value);
    const QJsonArray t {36.4, 36.9, 37.6, 37.1, 37.9, 24.5};
    QJsonArray ntc;
    for (int i = 0; i < 6; ++i)
        ntc.append(QJsonObject {{QStringLiteral("valid"), true}});
    QJsonObject frame {
        {QStringLiteral("p"), p}, {QStringLiteral("t"), t}, {QStringLiteral("ntc"), ntc}};
    QJsonObject status {{QStringLiteral("mock"), mock}};
    // Without a mode the key is left out, not sent empty.
    if (mode)
        status.insert(QStringLiteral("mode"), *mode);
    frame.insert(QStringLiteral("status"), status);
    return frame;
}
