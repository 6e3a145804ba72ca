// Feeds arbitrary bytes through the whole decoding road of a device message: as a binary message
// (strict UTF-8) and as a text message, then, for every object, the metadata rule and the reading.
// Any crash, sanitizer report or exception is a finding.

#include "core/localization/app_localizations.h"
#include "models/frame_decoder.h"
#include "models/mat_reading.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void consume(const FrameDecodeResult &result)
{
    if (!result.isObject())
        return;
    const QJsonObject &frame = result.object();
    const SourceMetadata metadata = sourceMetadataFromFrame(frame);
    static_cast<void>(metadata);
    if (!isTelemetryPayload(frame))
        return;
    const MatReading reading = MatReading::fromJson(frame);
    // Touch every derived figure: each must cope with whatever the frame held.
    static_cast<void>(reading.hotspotIndex() + reading.maxPressure()
                      + reading.highPressurePointCount()
                      + reading.validClinicalTemperatureSensorCount()
                      + reading.clinicalTemperatureAlertCount() + reading.clinicalHyperemiaCount());
    static_cast<void>(reading.averagePressure() + reading.totalPressureSum()
                      + reading.leftPressureSum() + reading.rightPressureSum()
                      + reading.peakClinicalTemperature());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const AppLocalizations localizations(QLocale(QStringLiteral("en")));
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     static_cast<qsizetype>(size));
    consume(decodeBinaryMessage(bytes, localizations));
    // The same bytes as a text message, as a lenient decoder would have made them.
    consume(decodeTextMessage(QString::fromUtf8(bytes), localizations));
    return 0;
}
