#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// SIGTERM and SIGINT (logout, shutdown, Ctrl+C) turned into a Qt signal, so that the program ends
// as it does when its window is closed: sessions closed, settings saved, nothing queued lost. The
// handler only writes a byte to a pipe (the one thing a signal handler may safely do); a socket
// notifier reads it on the event loop. Code that runs without an event loop (the command-line
// commands) asks requested() between its steps instead.
//
// One instance at a time; the previous handlers come back when it is destroyed.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether a termination signal arrived since this object was made.
    static bool requested();
    // The signal that arrived (SIGTERM or SIGINT), 0 when none.
    static int signalNumber();

signals:
    // Emitted on the event loop, once per signal received.
    void terminationRequested(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
