#pragma once

// Runs varnelo-device-emulator as a child process for end-to-end tests: starts it on a free
// loopback port, reads the URL it prints, collects its console log and stops it.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <chrono>

class DeviceEmulatorProcess final
{
public:
    // Generous: the machine running the tests may be busy building something else.
    static constexpr std::chrono::milliseconds startTimeout {15000};

    DeviceEmulatorProcess()
    {
        m_process.setProgram(programPath());
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }

    ~DeviceEmulatorProcess() { kill(); }

    DeviceEmulatorProcess(const DeviceEmulatorProcess &) = delete;
    DeviceEmulatorProcess &operator=(const DeviceEmulatorProcess &) = delete;

    // CTest sets VARNELO_BUILD_DIR to the root of the build tree.
    static QString programPath()
    {
        const QString buildDir = qEnvironmentVariable("VARNELO_BUILD_DIR");
        if (buildDir.isEmpty())
            return {};
        return QDir(buildDir).filePath(QStringLiteral("tools/device-emulator/"
                                                      "varnelo-device-emulator"));
    }

    // Starts the emulator with `arguments` and waits until it listens. Without a --port argument
    // the system picks a free port. Returns an explanation when it did not come up.
    QString start(QStringList arguments)
    {
        if (!arguments.contains(QStringLiteral("--port")))
            arguments << QStringLiteral("--port") << QStringLiteral("0");
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForStarted(int(startTimeout.count())))
            return QStringLiteral("cannot start %1: %2")
                .arg(programPath(), m_process.errorString());
        const bool listening = QTest::qWaitFor(
            [this] {
                collectOutput();
                return !m_url.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            int(startTimeout.count()));
        if (m_url.isEmpty()) {
            return QStringLiteral("the emulator did not report its URL (%1); its log:\n%2")
                .arg(listening ? QStringLiteral("it exited") : QStringLiteral("timed out"), log());
        }
        return {};
    }

    // "ws://127.0.0.1:<port>" as the emulator printed it.
    QString url()
    {
        collectOutput();
        return m_url;
    }
    quint16 port() { return quint16(QUrl(url()).port()); }

    // Everything the emulator wrote on stderr so far.
    QString log()
    {
        collectOutput();
        return QString::fromUtf8(m_stderr);
    }

    // Waits until the console log contains `text`.
    bool waitForLog(const QString &text, std::chrono::milliseconds timeout = startTimeout)
    {
        return QTest::qWaitFor([&] { return log().contains(text); }, int(timeout.count()));
    }

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Ends the process as a power cut would: no closing handshake, no goodbye.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(int(startTimeout.count()));
        collectOutput();
    }

private:
    void collectOutput()
    {
        m_stdout += m_process.readAllStandardOutput();
        m_stderr += m_process.readAllStandardError();
        if (m_url.isEmpty()) {
            static const QRegularExpression listening(
                QStringLiteral("^Listening on (ws://\\S+)\\r?\\n"),
                QRegularExpression::MultilineOption);
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_stdout));
            if (match.hasMatch())
                m_url = match.captured(1);
        }
    }

    QProcess m_process;
    QByteArray m_stdout;
    QByteArray m_stderr;
    QString m_url;
};
