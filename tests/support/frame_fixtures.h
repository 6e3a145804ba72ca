#pragma once

// Frames as the device sends them, for the tests of every floor that feed a controller or a screen.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

// A telemetry frame: every cell at `cellValue`, every thermistor at `temperature`.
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

// A frame of a device playing test data, reporting scenario `mode` when it names one.
inline QJsonObject mockFrame(const std::optional<QString> &mode)
{
    QJsonObject frame = telemetryFrame(100);
    QJsonObject status{{QStringLiteral("mock"), true}};
    if (mode)
        status.insert(QStringLiteral("mode"), *mode);
    frame.insert(QStringLiteral("status"), status);
    return frame;
}

inline QString frameText(const QJsonObject &frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}
