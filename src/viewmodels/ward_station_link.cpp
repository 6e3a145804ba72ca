/*
 * Ties a station to its ward's broker by connecting signals in both directions. The constructor
 * registers the subscription and makes the connections, so start() just sets the transport going.
 * From then on messages pass straight to the station, each status change is translated by
 * stationRefusal and passed on, and acknowledgements the station emits go out through the
 * transport.
 */
#include "viewmodels/ward_station_link.h"

#include "core/localization/app_localizations.h"
#include "services/ward/mosquitto_transport.h"
#include "services/ward/ward_log.h"
#include "viewmodels/ward_station.h"
#include "viewmodels/ward_texts.h"

StationBrokerRefusal stationRefusal(WardFault fault)
{
    switch (fault) {
    case WardFault::none:
    // Both faults become none, so a caller that must tell them apart has to look at the fault
    // itself, as the logging below does.
    case WardFault::unreachable:
        return StationBrokerRefusal::none;
    case WardFault::brokerNotTrusted:
        return StationBrokerRefusal::brokerNotTrusted;
    case WardFault::certificateRefused:
        return StationBrokerRefusal::certificate;
    case WardFault::identityRefused:
        return StationBrokerRefusal::identity;
    case WardFault::wrongPassword:
        return StationBrokerRefusal::password;
    case WardFault::publishRefused:
        return StationBrokerRefusal::acknowledgements;
    case WardFault::subscriptionRefused:
        return StationBrokerRefusal::subscription;
    case WardFault::badLocalFiles:
        return StationBrokerRefusal::localFiles;
    case WardFault::protocol:
        return StationBrokerRefusal::protocol;
    }
    return StationBrokerRefusal::none;
}

WardStationLink::WardStationLink(const WardConfig &config, WardStation &station,
                                 ClockAndTimers &clock, QObject *parent)
    : QObject(parent)
    , m_station(station)
    , m_transport(std::make_unique<MosquittoTransport>(config, WardMessage{}, clock))
{
    // For the ward id "w3" the filter is varnelo/v1/w3/+/#: "+" stands for exactly one level, "#"
    // for whatever lies below it.
    m_transport->subscribe(QStringLiteral("varnelo/v1/%1/+/#").arg(config.wardId).toLatin1(), 1);
    connect(m_transport.get(), &WardTransport::messageReceived, &m_station, &WardStation::receive);
    connect(m_transport.get(), &WardTransport::statusChanged, this, [this] {
        m_station.setBrokerConnected(m_transport->isConnected());
        const WardFault fault = m_transport->fault();
        const StationBrokerRefusal refusal = stationRefusal(fault);
        m_station.setBrokerRefusal(refusal);
        // Tests the fault, not the refusal: unreachable has no refusal but is still logged, with
        // the shared text.
        if (fault != WardFault::none) {
            // In the station's words where it has them (the shared texts speak of a bed).
            const AppLocalizations english{QLocale(QLocale::English)};
            qCWarning(lcWard, "%s",
                      qPrintable(refusal == StationBrokerRefusal::none
                                     ? wardFaultText(fault, english)
                                     : english.text(stationRefusalKey(refusal))));
        }
    });
    connect(&m_station, &WardStation::acknowledgementReady, this,
            [this](const WardMessage &message) { m_transport->publish(message); });
}

// Defined here because the header only forward-declares MosquittoTransport, and unique_ptr needs
// the complete type to delete it.
WardStationLink::~WardStationLink() = default;

void WardStationLink::start()
{
    m_transport->start();
}

void WardStationLink::stop()
{
    m_transport->stop(std::nullopt);
}
