/*
 * Reads the system clock, dropping whatever is finer than a microsecond.
 */
#include "core/timestamp.h"

Timestamp nowTimestamp()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now());
}
