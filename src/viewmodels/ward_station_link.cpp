#include "viewmodels/ward_station_link.h"

#include "core/localization/app_localizations.h"
#include "services/ward/mosquitto_transport.h"
#include "services/ward/ward_log.h"
#include "viewmodels/ward_station.h"
#include "viewmodels/ward_texts.h"

WardStationLink::WardStationLink(const WardConfig &config, WardStation &station,
                                 ClockAndTimers &clock, QObject *parent)
    : QObject(parent)
    , m_station(station)
    , m_transport(std::make_unique<MosquittoTransport>(config, WardMessage{}, clock))
{
    m_transport->subscribe(QStringLiteral("varnelo/v1/%1/+/#").arg(config.wardId).toLatin1(), 1);
    connect(m_transport.get(), &WardTransport::messageReceived, &m_station, &WardStation::receive);
    connect(m_transport.get(), &WardTransport::statusChanged, this, [this] {
        m_station.setBrokerConnected(m_transport->isConnected());
        const WardFault fault = m_transport->fault();
        m_station.setBrokerRefusal(fault == WardFault::subscriptionRefused
                                       ? StationBrokerRefusal::subscription
                                   : fault == WardFault::publishRefused
                                       ? StationBrokerRefusal::acknowledgements
                                       : StationBrokerRefusal::none);
        if (m_transport->fault() != WardFault::none) {
            const AppLocalizations english{QLocale(QLocale::English)};
            qCWarning(lcWard, "%s", qPrintable(wardFaultText(m_transport->fault(), english)));
        }
    });
    connect(&m_station, &WardStation::acknowledgementReady, this,
            [this](const WardMessage &message) { m_transport->publish(message); });
}

WardStationLink::~WardStationLink() = default;

void WardStationLink::start()
{
    m_transport->start();
}

void WardStationLink::stop()
{
    m_transport->stop(std::nullopt);
}
