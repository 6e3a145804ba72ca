#pragma once

#include <chrono>

// An absolute instant taken from the system clock, with microsecond resolution (QDateTime only
// has milliseconds). Display code converts it to the local time zone.
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

// The current wall-clock time.
Timestamp nowTimestamp();
