// Decoding one telemetry frame, bytes to MatReading, against a bare QJsonDocument parse of the
// same bytes. The decode should stay within 1.5 times the bare parse.
#include "core/localization/app_localizations.h"
#include "models/frame_decoder.h"
#include "models/mat_reading.h"
#include "support/typical_frame.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

using bench::typicalFrame;

const Timestamp decodedAt{std::chrono::seconds(1'765'000'000)};

void BM_BareParse(benchmark::State &state)
{
    const QByteArray bytes = typicalFrame();
    for (auto _ : state) {
        QJsonParseError error;
        QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        benchmark::DoNotOptimize(document);
    }
    state.SetLabel(QByteArray::number(bytes.size()).append(" bytes").toStdString());
}
BENCHMARK(BM_BareParse);

// What the controller does with a binary message: decode, source metadata, classification,
// reading.
void BM_DecodeBinaryToReading(benchmark::State &state)
{
    const QByteArray bytes = typicalFrame();
    const AppLocalizations localizations(QLocale(QLocale::English));
    for (auto _ : state) {
        const FrameDecodeResult result = decodeBinaryMessage(bytes, localizations);
        const SourceMetadata metadata = sourceMetadataFromFrame(result.object());
        benchmark::DoNotOptimize(metadata);
        if (isTelemetryPayload(result.object())) {
            MatReading reading = MatReading::fromJson(result.object(), decodedAt);
            benchmark::DoNotOptimize(reading);
        }
    }
}
BENCHMARK(BM_DecodeBinaryToReading);

// The same from a text message, the usual way frames arrive.
void BM_DecodeTextToReading(benchmark::State &state)
{
    const QString text = QString::fromUtf8(typicalFrame());
    const AppLocalizations localizations(QLocale(QLocale::English));
    for (auto _ : state) {
        const FrameDecodeResult result = decodeTextMessage(text, localizations);
        const SourceMetadata metadata = sourceMetadataFromFrame(result.object());
        benchmark::DoNotOptimize(metadata);
        if (isTelemetryPayload(result.object())) {
            MatReading reading = MatReading::fromJson(result.object(), decodedAt);
            benchmark::DoNotOptimize(reading);
        }
    }
}
BENCHMARK(BM_DecodeTextToReading);

// The reading alone, from an already parsed frame.
void BM_ReadingFromObject(benchmark::State &state)
{
    const QJsonObject frame = QJsonDocument::fromJson(typicalFrame()).object();
    for (auto _ : state) {
        MatReading reading = MatReading::fromJson(frame, decodedAt);
        benchmark::DoNotOptimize(reading);
    }
}
BENCHMARK(BM_ReadingFromObject);

} // namespace

BENCHMARK_MAIN();
