/*
 * Packs a reading's cells, temperatures and flags into two small blobs and an int, and unpacks
 * them again. The functions share no state, only the size constants here and in the header.
 * Packing and the two blob readers return nothing when the input has the wrong size, while the
 * flag readers accept any int. Temperatures have two layouts, and the blob's length alone tells
 * the reader which one was written.
 */
#include "services/recording/recording_codec.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace recording_codec {

namespace {
// Must stay even, because the cell loops take two cells per step, and must match the header: 32
// pairs of three bytes give packedCellBytes, 96.
constexpr int cellCount = 64;
constexpr int sensorCount = 6;
constexpr int maxCell = 4095;
} // namespace

std::optional<QByteArray> packCells(const QList<int> &cells)
{
    if (cells.size() != cellCount)
        return std::nullopt;
    QByteArray blob(packedCellBytes, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(blob.data());
    for (int i = 0; i < cellCount; i += 2) {
        const int even = cells[i];
        const int odd = cells[i + 1];
        if (even < 0 || even > maxCell || odd < 0 || odd > maxCell)
            return std::nullopt;
        // For example, even 0xABC and odd 0x123 become the bytes BC 3A 12, and unpackCells turns
        // them back into the same two values.
        out[0] = static_cast<unsigned char>(even & 0xFF);
        out[1] = static_cast<unsigned char>(((even >> 8) & 0x0F) | ((odd & 0x0F) << 4));
        out[2] = static_cast<unsigned char>((odd >> 4) & 0xFF);
        out += 3;
    }
    return blob;
}

std::optional<QList<int>> unpackCells(const QByteArray &blob)
{
    if (blob.size() != packedCellBytes)
        return std::nullopt;
    QList<int> cells;
    cells.reserve(cellCount);
    const auto *in = reinterpret_cast<const unsigned char *>(blob.constData());
    for (int i = 0; i < cellCount; i += 2) {
        cells.append(in[0] | ((in[1] & 0x0F) << 8));
        cells.append((in[1] >> 4) | (in[2] << 4));
        in += 3;
    }
    return cells;
}

std::optional<QByteArray> packTemperatures(const QList<double> &temperatures)
{
    if (temperatures.size() != sensorCount)
        return std::nullopt;
    bool compact = true;
    qint16 hundredths[sensorCount] = {};
    for (int i = 0; i < sensorCount && compact; ++i) {
        const double value = temperatures[i];
        const double scaled = std::round(value * 100.0);
        // This must come before the cast below, since converting NaN, an infinity or an
        // out-of-range double to qint16 is undefined. One such value sends all six to the exact
        // layout.
        if (!std::isfinite(scaled) || scaled < std::numeric_limits<qint16>::min()
            || scaled > std::numeric_limits<qint16>::max()) {
            compact = false;
            break;
        }
        const auto whole = static_cast<qint16>(scaled);
        // Only when dividing back gives the very same double; -0.0 keeps its sign bit this way.
        const double back = whole / 100.0;
        // 36.57 scales to 3657, which divides back to the same double and stays compact. 36.575
        // does not come back from any whole hundredth, so it needs the exact layout.
        if (std::memcmp(&back, &value, sizeof value) != 0)
            compact = false;
        hundredths[i] = whole;
    }
    if (compact) {
        QByteArray blob(compactTemperatureBytes, Qt::Uninitialized);
        for (int i = 0; i < sensorCount; ++i)
            qToLittleEndian(hundredths[i], blob.data() + 2 * i);
        return blob;
    }
    QByteArray blob(exactTemperatureBytes, Qt::Uninitialized);
    // The bits travel through a quint64 so that the byte order is fixed and NaN payloads and
    // signed zeros survive.
    for (int i = 0; i < sensorCount; ++i) {
        quint64 bits = 0;
        const double value = temperatures[i];
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian(bits, blob.data() + 8 * i);
    }
    return blob;
}

std::optional<QList<double>> unpackTemperatures(const QByteArray &blob)
{
    QList<double> temperatures;
    temperatures.reserve(sensorCount);
    if (blob.size() == compactTemperatureBytes) {
        for (int i = 0; i < sensorCount; ++i)
            temperatures.append(qFromLittleEndian<qint16>(blob.constData() + 2 * i) / 100.0);
        return temperatures;
    }
    if (blob.size() == exactTemperatureBytes) {
        for (int i = 0; i < sensorCount; ++i) {
            const auto bits = qFromLittleEndian<quint64>(blob.constData() + 8 * i);
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            temperatures.append(value);
        }
        return temperatures;
    }
    return std::nullopt;
}

std::optional<int> packFlags(const QList<bool> &valid, bool simulated)
{
    if (valid.size() != sensorCount)
        return std::nullopt;
    // With all six sensors valid and a simulated reading the result is 63 + 64 = 127.
    int flags = simulated ? (1 << simulatedFlagBit) : 0;
    for (int i = 0; i < sensorCount; ++i) {
        if (valid[i])
            flags |= 1 << i;
    }
    return flags;
}

QList<bool> unpackValidity(int flags)
{
    QList<bool> valid;
    valid.reserve(sensorCount);
    // Reads only the low six bits, so the simulated bit never shows up as a sensor.
    for (int i = 0; i < sensorCount; ++i)
        valid.append((flags >> i) & 1);
    return valid;
}

bool unpackSimulated(int flags)
{
    return (flags >> simulatedFlagBit) & 1;
}

} // namespace recording_codec
