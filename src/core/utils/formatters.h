#pragma once

#include "core/timestamp.h"

#include <QString>

// A temperature in degrees Celsius with exactly one decimal, the nearest one-decimal value with a
// half going away from zero (37.25 gives "37.3 °C"), a point as the decimal separator in every
// language, no grouping, and a minus sign before any value below zero (-0.04 gives "-0.0 °C").
// Halves are judged on the shortest decimal spelling of the value, so 0.15 rounds like the decimal
// 0.15 it was written as, not like the binary double just below it. A value that is not a number
// gives "-- °C", infinities "∞ °C" and "-∞ °C".
QString formatTemperature(double celsius);

// The local time of day of `timestamp` as "HH:MM:SS" (24-hour clock, zero-padded, seconds
// truncated).
QString formatTime(Timestamp timestamp);

// Catalog key of a test scenario name ("hotspot" gives "mock_hotspot"); names are compared exactly
// and any other name comes back unchanged, so that looking it up shows the name itself.
QString mockModeKey(const QString &name);
