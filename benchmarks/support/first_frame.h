#pragma once

// What a start-up benchmark measures and prints, shared by the dashboard's and the bare window's
// so that their figures compare one to one.

#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace bench {

// An application that knows when the first frame showing a widget was completed: the moment the
// outermost event in which that widget painted has been handled. Widgets paint into the window's
// backing store while Qt handles an expose or update request, and the store is flushed to the
// screen before that handling returns, so this is when a user first sees the widget, not when
// its paint event merely starts.
class FirstFrameApplication final : public QApplication
{
public:
    FirstFrameApplication(int &argc, char **argv, const QElapsedTimer &clock)
        : QApplication(argc, argv)
        , m_clock(clock)
    { }

    // Starts watching for the first frame in which `widget` paints.
    void watch(QWidget *widget) { m_watched = widget; }
    // Milliseconds on the clock at the end of that frame, or -1 while none was completed.
    qint64 firstFrameMs() const { return m_firstFrameMs; }
    // The process's CPU time by then.
    qint64 firstFrameCpuMs() const { return m_firstFrameCpuMs; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_firstFrameMs >= 0)
            return QApplication::notify(receiver, event);
        const bool watchedPaint = event->type() == QEvent::Paint && receiver == m_watched.data();
        if (watchedPaint)
            m_watchedPainted = true;
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        // Not at the end of the widget's own paint event: its children paint after it, and the
        // frame reaches the screen only when the event that painted them all is done (or, for a
        // paint outside any event, by the next event handled).
        if (m_depth == 0 && m_watchedPainted && !watchedPaint) {
            m_firstFrameMs = m_clock.elapsed();
            m_firstFrameCpuMs = processCpuMs();
        }
        return result;
    }

private:
    const QElapsedTimer &m_clock;
    QPointer<QWidget> m_watched;
    bool m_watchedPainted = false;
    int m_depth = 0;
    qint64 m_firstFrameMs = -1;
    qint64 m_firstFrameCpuMs = -1;
};

// Runs the event loop until the first frame is completed or 10 s have passed on `clock`.
inline qint64 waitForFirstFrame(const FirstFrameApplication &application,
                                const QElapsedTimer &clock)
{
    while (application.firstFrameMs() < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return application.firstFrameMs();
}

// The figures of one run on one line each, the last one for scripts ("startup-figures:").
inline void printStartupFigures(qint64 firstFrameMs, qint64 firstFrameCpuMs, long startKiB,
                                long afterKiB, long peakKiB, int seconds)
{
    std::printf("cold start to first completed frame: %lld ms (goal < 400 ms), %lld ms of CPU\n",
                static_cast<long long>(firstFrameMs), static_cast<long long>(firstFrameCpuMs));
    std::printf("resident memory after the first frame: %.1f MiB\n", startKiB / 1024.0);
    std::printf("resident memory after %d s: %.1f MiB (goal < 90 MiB); peak %.1f MiB\n", seconds,
                afterKiB / 1024.0, peakKiB / 1024.0);
    std::printf("startup-figures: first_frame_ms=%lld first_frame_cpu_ms=%lld rss_after_kib=%ld "
                "peak_kib=%ld\n",
                static_cast<long long>(firstFrameMs), static_cast<long long>(firstFrameCpuMs),
                afterKiB, peakKiB);
    std::fflush(stdout);
}

// The run's length from the first argument (60 s without one); nothing, after printing `usage`,
// for a value that is not a whole number of seconds.
inline std::optional<int> secondsArgument(int argc, char *argv[], const char *usage)
{
    if (argc < 2)
        return 60;
    bool ok = false;
    const int seconds = QString::fromLocal8Bit(argv[1]).toInt(&ok);
    if (!ok || seconds < 0) {
        std::fprintf(stderr, "%s\n", usage);
        return std::nullopt;
    }
    return seconds;
}

} // namespace bench
