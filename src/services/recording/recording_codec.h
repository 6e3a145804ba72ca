#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The compact on-disk form of a reading's values, shared by the writer and the reader. The layout
// is part of the file format described in docs/recording-format.md; never change it without a new
// schema version.
namespace recording_codec {

inline constexpr int packedCellBytes = 96;            // 64 cells x 12 bits
inline constexpr int compactTemperatureBytes = 12;    // six int16, hundredths of a degree
inline constexpr int exactTemperatureBytes = 48;      // six IEEE-754 doubles
inline constexpr int simulatedFlagBit = 6;            // bits 0..5 are the six validity flags

// Packs 64 cells of 0..4095 two by two into three bytes, little-endian nibble order: byte 0 is the
// low 8 bits of the even cell, byte 1 holds its high 4 bits (low nibble) and the low 4 bits of the
// odd cell (high nibble), byte 2 the odd cell's high 8 bits. Returns nothing when the list does not
// hold exactly 64 values in range.
std::optional<QByteArray> packCells(const QList<int> &cells);
// The inverse; nothing when the blob is not 96 bytes.
std::optional<QList<int>> unpackCells(const QByteArray &blob);

// Six temperatures: 12 bytes of little-endian int16 hundredths of a degree when every value is
// exactly a multiple of 0.01 within +-327.67, otherwise 48 bytes of little-endian doubles, so that
// any value the device sent comes back bit for bit. Nothing when the list does not hold six values.
std::optional<QByteArray> packTemperatures(const QList<double> &temperatures);
std::optional<QList<double>> unpackTemperatures(const QByteArray &blob);

// Bits 0..5: sensor i valid; bit 6: simulated reading.
std::optional<int> packFlags(const QList<bool> &valid, bool simulated);
QList<bool> unpackValidity(int flags);
bool unpackSimulated(int flags);

} // namespace recording_codec
