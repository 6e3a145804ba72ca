#pragma once

// What the benchmarks measure besides wall time. The machine running them is shared with other
// work, so CPU time (which leaves out the waits for a core) is read next to the wall clock, and
// a figure is taken as the least or a percentile of several runs.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

// CPU time of the calling thread, in seconds.
inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU time of the whole process so far, in seconds.
inline double processCpuSeconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

// The same in whole milliseconds.
inline qint64 processCpuMs()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return qint64(spent.tv_sec) * 1000 + spent.tv_nsec / 1000000;
}

// Nanoseconds per item of `count` done since `timer` started.
inline double nsPer(const QElapsedTimer &timer, qint64 count)
{
    return double(timer.nsecsElapsed()) / double(count);
}

// The least of several runs: the figure least disturbed by other work (a Google Benchmark
// statistic too: ComputeStatistics("min", bench::least)).
inline double least(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// The value below which `fraction` (0..1) of `values` lie; 0 without values.
inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    const auto rank = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + qsizetype(rank), values.end());
    return values[rank];
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
inline long procStatusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Resident memory now and at its peak, in KiB (-1 where unknown).
struct Memory
{
    long rssKiB = -1;
    long hwmKiB = -1;
};

inline Memory memoryNow()
{
    return {procStatusKiB("VmRSS"), procStatusKiB("VmHWM")};
}

} // namespace bench
