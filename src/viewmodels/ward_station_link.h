#pragma once

#include "services/ward/ward_config.h"
#include "services/ward/ward_transport.h"
#include "viewmodels/ward_station.h"

#include <QObject>

#include <memory>

class ClockAndTimers;
class MosquittoTransport;

// What a fault of the link means for the station's header (none: the link's own state says it,
// "connecting" or "unreachable since").
StationBrokerRefusal stationRefusal(WardFault fault);

// A station's way to its ward's broker: subscribed to varnelo/v1/<ward>/+/# (QoS 1, a persistent
// session under a fixed client id, so that events arriving while the station is closed wait for
// it), every message handed to the station, the broker's state told to it, and its
// acknowledgements published. No will: a station may write nothing but acknowledgements.
class WardStationLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WardStationLink)

public:
    // `station` and `clock` must outlive the link.
    WardStationLink(const WardConfig &config, WardStation &station, ClockAndTimers &clock,
                    QObject *parent = nullptr);
    ~WardStationLink() override;

    void start();
    void stop();
    MosquittoTransport &transport() { return *m_transport; }

private:
    WardStation &m_station;
    std::unique_ptr<MosquittoTransport> m_transport;
};
