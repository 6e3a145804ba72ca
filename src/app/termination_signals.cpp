/*
 * Passes a signal from the handler to the event loop through a pipe. onTerminationSignal() records
 * the number in g_signal and writes it as one byte; the notifier made by the constructor reads the
 * pipe and emits one terminationRequested() per byte. The pipe, the number and the previous
 * handlers are globals, because a handler is given no object.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_signal = 0;
struct sigaction g_previousTerm {};
struct sigaction g_previousInt {};

extern "C" void onTerminationSignal(int number)
{
    g_signal = number;
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = char(number);
    if (g_pipe[1] >= 0) {
        // A full pipe already holds a request: nothing is lost by not writing.
        const auto written = ::write(g_pipe[1], &byte, 1);
        static_cast<void>(written);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    g_signal = 0;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without a pipe nothing is emitted, but the handler still sets g_signal, so requested()
        // works.
        g_pipe[0] = g_pipe[1] = -1;
    } else {
        m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            const auto count = ::read(g_pipe[0], bytes, sizeof bytes);
            for (ssize_t i = 0; i < count; ++i)
                emit terminationRequested(int(bytes[i]));
        });
    }
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls: the program goes on normally until it reaches the loop.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_previousTerm);
    ::sigaction(SIGINT, &action, &g_previousInt);
}

TerminationSignals::~TerminationSignals()
{
    ::sigaction(SIGTERM, &g_previousTerm, nullptr);
    ::sigaction(SIGINT, &g_previousInt, nullptr);
    // The old handlers are back by now, and the notifier must go before its descriptor is closed.
    m_notifier.reset();
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool TerminationSignals::requested()
{
    return g_signal != 0;
}

int TerminationSignals::signalNumber()
{
    return int(g_signal);
}
