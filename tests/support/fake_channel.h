#pragma once

// A scripted device channel for the tests of every floor that drive a controller: the test emits
// the channel's events by hand, and reads back what the controller did to it.

#include "viewmodels/device_channel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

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
