#pragma once

// What the tests of a controller share: the doubles of tests/support (the manual clock, the
// scripted channels and the controller made on them), a loopback address nothing listens on, and
// the reading carried by a signal.

#include "core/clock_and_timers.h"
#include "models/random_source.h"
#include "support/fake_channel.h"
#include "support/fake_controller.h"
#include "support/frame_fixtures.h"
#include "support/manual_clock.h"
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

// The reading carried by one QSignalSpy argument (MatReading has no default constructor, which
// QVariant::value needs).
inline MatReading readingArgument(const QVariant &argument)
{
    Q_ASSERT(argument.metaType() == QMetaType::fromType<MatReading>());
    return *static_cast<const MatReading *>(argument.constData());
}
