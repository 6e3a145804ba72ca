#pragma once

// Test doubles for the device link: a manual clock whose timers fire only when the test advances
// time, and a scripted channel whose events the test emits by hand.

#include "models/random_source.h"
#include "viewmodels/clock_and_timers.h"
#include "viewmodels/dashboard_controller.h"
#include "viewmodels/device_channel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

// Virtual time. advance() moves it forward and fires every timer that falls due on the way, in
// order of due time (ties in order of scheduling), with the clock set to each timer's due time.
class ManualClock final : public ClockAndTimers
{
public:
    // Starts well away from zero so that no code can confuse "time zero" with "never".
    ManualClock()
        : m_state(std::make_shared<State>())
    {}

    std::chrono::nanoseconds monotonicNow() const override { return m_state->now; }
    Timestamp wallNow() const override
    {
        return wallOrigin() + std::chrono::duration_cast<std::chrono::microseconds>(m_state->now);
    }
    static Timestamp wallOrigin()
    {
        // 2026-01-01T08:00:00Z: a fixed day makes history timestamps predictable.
        return Timestamp(std::chrono::seconds(1767254400));
    }

    std::unique_ptr<TimerHandle> startSingleShot(std::chrono::milliseconds delay,
                                                 Callback callback) override
    {
        return schedule(delay, std::chrono::milliseconds(0), std::move(callback));
    }
    std::unique_ptr<TimerHandle> startPeriodic(std::chrono::milliseconds period,
                                               Callback callback) override
    {
        return schedule(period, std::max(period, std::chrono::milliseconds(1)),
                        std::move(callback));
    }

    void advance(std::chrono::nanoseconds by)
    {
        const std::chrono::nanoseconds target = m_state->now + by;
        for (;;) {
            auto next = m_state->timers.end();
            for (auto it = m_state->timers.begin(); it != m_state->timers.end(); ++it) {
                if (it->second.due > target)
                    continue;
                if (next == m_state->timers.end()
                    || std::pair(it->second.due, it->second.sequence)
                           < std::pair(next->second.due, next->second.sequence))
                    next = it;
            }
            if (next == m_state->timers.end())
                break;
            m_state->now = next->second.due;
            Callback callback;
            if (next->second.period.count() > 0) {
                next->second.due += next->second.period;
                next->second.sequence = m_state->nextSequence++;
                callback = next->second.callback;
            } else {
                callback = std::move(next->second.callback);
                m_state->timers.erase(next);
            }
            callback();
        }
        m_state->now = target;
    }

    int activeTimerCount() const { return int(m_state->timers.size()); }

private:
    struct Timer
    {
        std::chrono::nanoseconds due;
        std::chrono::nanoseconds period;
        Callback callback;
        quint64 sequence;
    };
    struct State
    {
        std::chrono::nanoseconds now = std::chrono::seconds(1000);
        std::map<int, Timer> timers;
        int nextId = 1;
        quint64 nextSequence = 0;
    };
    class Handle final : public TimerHandle
    {
    public:
        Handle(std::weak_ptr<State> state, int id)
            : m_state(std::move(state))
            , m_id(id)
        {}
        ~Handle() override
        {
            if (const auto state = m_state.lock())
                state->timers.erase(m_id);
        }

    private:
        std::weak_ptr<State> m_state;
        int m_id;
    };

    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay,
                                          std::chrono::milliseconds period, Callback callback)
    {
        const int id = m_state->nextId++;
        m_state->timers.emplace(id,
                                Timer{m_state->now + std::max(delay, std::chrono::milliseconds(0)),
                                      period, std::move(callback), m_state->nextSequence++});
        return std::make_unique<Handle>(m_state, id);
    }

    std::shared_ptr<State> m_state;
};

// What happened to one scripted channel; outlives the channel itself.
struct FakeChannelRecord
{
    QUrl url;
    QStringList sent;
    bool closed = false;
    bool aborted = false;
    bool retired = false;
    // Scripted answers.
    std::optional<QString> openFailure;
    std::optional<QString> sendFailure;
};

// A channel that does nothing by itself: the test emits ready(), messages, failed() and done()
// on it. Retired channels stay alive (owned by the controller) so that a test can still emit late
// events on them.
class FakeChannel final : public DeviceChannel
{
public:
    explicit FakeChannel(std::shared_ptr<FakeChannelRecord> record)
        : m_record(std::move(record))
    {}

    std::optional<QString> open(const QUrl &url) override
    {
        m_record->url = url;
        return m_record->openFailure;
    }
    std::optional<QString> sendText(const QString &text) override
    {
        if (m_record->sendFailure)
            return m_record->sendFailure;
        m_record->sent.append(text);
        return std::nullopt;
    }
    void close() override { m_record->closed = true; }
    void abort() override { m_record->aborted = true; }
    void retire() override { m_record->retired = true; }

    const FakeChannelRecord &record() const { return *m_record; }

private:
    std::shared_ptr<FakeChannelRecord> m_record;
};

// Makes FakeChannels and keeps track of them, in the order of the connection attempts.
class FakeChannels
{
public:
    DeviceChannelFactory factory()
    {
        return [this] {
            auto record = std::make_shared<FakeChannelRecord>();
            record->openFailure = std::exchange(m_nextOpenFailure, std::nullopt);
            auto channel = std::make_unique<FakeChannel>(record);
            m_records.append(record);
            m_channels.append(channel.get());
            return channel;
        };
    }
    void failNextOpen(const QString &description) { m_nextOpenFailure = description; }
    int count() const { return int(m_channels.size()); }
    FakeChannel *channel(int index) const { return m_channels.at(index); }
    FakeChannel *last() const { return m_channels.isEmpty() ? nullptr : m_channels.last().data(); }
    FakeChannelRecord &record(int index) const { return *m_records.at(index); }

private:
    QList<QPointer<FakeChannel>> m_channels;
    QList<std::shared_ptr<FakeChannelRecord>> m_records;
    std::optional<QString> m_nextOpenFailure;
};

// A loopback port nothing listens on: the default URL of every controller under test, so that
// nothing ever reaches for the real device address.
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

inline QString loopbackUrl(quint16 port)
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(port);
}

// Telemetry frames as the device sends them.
inline QJsonObject telemetryFrame(int cellValue, double temperature = 36.5)
{
    QJsonArray pressures;
    for (int i = 0; i < 64; ++i)
        pressures.append(cellValue);
    QJsonArray temperatures;
    for (int i = 0; i < 6; ++i)
        temperatures.append(temperature);
    return QJsonObject{{QStringLiteral("p"), pressures}, {QStringLiteral("t"), temperatures}};
}

// The reading carried by one QSignalSpy argument (MatReading has no default constructor, which
// QVariant::value needs).
inline MatReading readingArgument(const QVariant &argument)
{
    Q_ASSERT(argument.metaType() == QMetaType::fromType<MatReading>());
    return *static_cast<const MatReading *>(argument.constData());
}

inline QString frameText(const QJsonObject &frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}
