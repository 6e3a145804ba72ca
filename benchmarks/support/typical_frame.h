#pragma once

// The frame every benchmark decodes: 64 cells spread over the whole scale, six temperatures (one
// sensor marked not valid) and the device's status, as the mat sends it while live.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace bench {

inline QByteArray typicalFrame()
{
    QJsonArray pressures;
    for (int i = 0; i < 64; ++i)
        pressures.append((i * 397 + 113) % 4096);
    QJsonArray ntc;
    for (int i = 0; i < 6; ++i)
        ntc.append(QJsonObject{{QStringLiteral("valid"), i != 3}});
    const QJsonObject frame{
        {QStringLiteral("p"), pressures},
        {QStringLiteral("t"), QJsonArray{36.42, 36.87, 37.51, 35.96, 36.2, 24.75}},
        {QStringLiteral("ntc"), ntc},
        {QStringLiteral("status"), QJsonObject{{QStringLiteral("mock"), false},
                                               {QStringLiteral("mode"), QStringLiteral("live")}}}};
    return QJsonDocument(frame).toJson(QJsonDocument::Compact);
}

// The same frame as the text message of a WebSocket.
inline QString typicalFrameText()
{
    return QString::fromUtf8(typicalFrame());
}

} // namespace bench
