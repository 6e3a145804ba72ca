/*
 * Starts the headless program against the test's broker and ties the child's life to the object.
 * The constructor builds the command line from the broker's URL and certificate files and starts
 * the process at once, so a test goes straight on to signal(), finished(), exitCode() and log().
 * The destructor kills whatever still runs.
 */
#pragma once

// A headless bedside (`varnelo --headless`) as a child process of an end-to-end test, publishing
// to a WardBroker of the test. Shared by the ward link's and the station's end-to-end tests.

#include "tools/ward_broker_process.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

// `varnelo --headless` as a bedside of `ward` (ward1 by default), with its own data folder.
class HeadlessBed final
{
public:
    static constexpr int finishMs = 30000;

    // The bed name also picks the credentials: for bed "b1" the broker must hold b1.crt and b1.key
    // beside ca.crt. The source options go last on the command line.
    HeadlessBed(const WardBroker &broker, const QString &bed, const QStringList &source,
                const QString &label = QStringLiteral("Room 4"),
                const QString &ward = QStringLiteral("ward1"))
    {
        QStringList arguments{QStringLiteral("--headless"),
                              QStringLiteral("--data-dir"),
                              m_data.path(),
                              QStringLiteral("--lang"),
                              QStringLiteral("en"),
                              QStringLiteral("--ward"),
                              broker.url(),
                              QStringLiteral("--ward-id"),
                              ward,
                              QStringLiteral("--bed"),
                              bed,
                              QStringLiteral("--bed-label"),
                              label,
                              QStringLiteral("--ward-ca"),
                              broker.file(QStringLiteral("ca.crt")),
                              QStringLiteral("--ward-cert"),
                              broker.file(bed + QStringLiteral(".crt")),
                              QStringLiteral("--ward-key"),
                              broker.file(bed + QStringLiteral(".key"))};
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(
            QDir(qEnvironmentVariable("VARNELO_BUILD_DIR")).filePath(QStringLiteral("src/varnelo")),
            arguments + source);
        m_process.waitForStarted();
    }
    // Waiting for the end here matters because m_data is removed after this body, and the child
    // must no longer be writing there.
    ~HeadlessBed()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    HeadlessBed(const HeadlessBed &) = delete;
    HeadlessBed &operator=(const HeadlessBed &) = delete;

    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    bool finished(int timeoutMs = finishMs) { return m_process.waitForFinished(timeoutMs); }
    // Meaningful only after finished() has returned true.
    int exitCode() const { return m_process.exitCode(); }
    // Reading drains the pipe, so the text is gathered in m_log and each call returns all of it so
    // far.
    QString log() { return m_log += QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    QString m_log;
};

