#pragma once

// A real Mosquitto for end-to-end tests of the ward link, on a free port of 127.0.0.1 with the
// shipped configuration and certificates made by scripts/ward-certs.sh in a temporary folder, and
// small helpers around mosquitto_sub and mosquitto_pub. Everything stays on loopback.

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <optional>

inline QString sourcePath(const QString &relative)
{
    return QDir(qEnvironmentVariable("VARNELO_SOURCE_DIR")).filePath(relative);
}

inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs a script or program to its end; its standard error on failure.
inline QString runToEnd(const QString &program, const QStringList &arguments,
                        int *exitCode = nullptr, int timeoutMs = 60000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 did not finish").arg(program);
    }
    if (exitCode)
        *exitCode = process.exitCode();
    if (!exitCode && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
        return QStringLiteral("%1 failed: %2")
            .arg(program, QString::fromUtf8(process.readAllStandardError()));
    return {};
}

class WardBroker final
{
public:
    static constexpr int startTimeoutMs = 15000;

    WardBroker() = default;
    ~WardBroker() { stop(); }
    WardBroker(const WardBroker &) = delete;
    WardBroker &operator=(const WardBroker &) = delete;

    // Makes the certificates for `names` and starts the broker. An explanation when it failed.
    QString start(const QStringList &names, const QString &aclFile = {})
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        m_acl = aclFile;
        if (const QString failure = runToEnd(sourcePath(QStringLiteral("scripts/ward-certs.sh")),
                                             QStringList{m_dir.path()} + names);
            !failure.isEmpty())
            return failure;
        m_port = freeLoopbackPort();
        return launch();
    }

    // Before start(): the listener takes user names and passwords from this Mosquitto password
    // file (over TLS) instead of client certificates.
    void setPasswordFile(const QString &path) { m_passwords = path; }

    // The same broker again (same port, certificates and persistence), after stop().
    QString restart() { return launch(); }

    // SIGTERM: the broker saves its sessions and queued messages, as on a planned restart.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(startTimeoutMs)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        m_log += m_process.readAllStandardError();
    }

    // SIGHUP: the broker reads its ACL file again; connected clients stay connected. Returns once
    // the broker says it reloaded (it is single-threaded: what arrives afterwards meets the new
    // ACL).
    bool reload()
    {
        const int before = int(log().count(QStringLiteral("Reloading config")));
        ::kill(pid_t(m_process.processId()), SIGHUP);
        return QTest::qWaitFor(
            [&] { return log().count(QStringLiteral("Reloading config")) > before; },
            startTimeoutMs);
    }

    QString dir() const { return m_dir.path(); }
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("mqtts://127.0.0.1:%1").arg(m_port); }
    QString log()
    {
        m_log += m_process.readAllStandardError();
        return QString::fromUtf8(m_log);
    }

    // mosquitto_sub/_pub arguments for the broker as `identity` (none: anonymous).
    QStringList clientArguments(const std::optional<QString> &identity) const
    {
        QStringList arguments{QStringLiteral("-h"),       QStringLiteral("127.0.0.1"),
                              QStringLiteral("-p"),       QString::number(m_port),
                              QStringLiteral("--cafile"), file(QStringLiteral("ca.crt"))};
        if (identity)
            arguments << QStringLiteral("--cert") << file(*identity + QStringLiteral(".crt"))
                      << QStringLiteral("--key") << file(*identity + QStringLiteral(".key"));
        return arguments;
    }

private:
    QString launch()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!m_acl.isEmpty())
            environment.insert(QStringLiteral("WARD_ACL"), m_acl);
        if (!m_passwords.isEmpty())
            environment.insert(QStringLiteral("WARD_PASSWORDS"), m_passwords);
        m_process.setProcessEnvironment(environment);
        m_process.start(sourcePath(QStringLiteral("scripts/ward-broker.sh")),
                        {m_dir.path(), QString::number(m_port)});
        if (!m_process.waitForStarted(startTimeoutMs))
            return QStringLiteral("cannot start the broker: %1").arg(m_process.errorString());
        const bool listening = QTest::qWaitFor(
            [this] {
                if (m_process.state() == QProcess::NotRunning)
                    return true;
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, m_port);
                return probe.waitForConnected(200);
            },
            startTimeoutMs);
        if (!listening || m_process.state() == QProcess::NotRunning)
            return QStringLiteral("the broker did not listen; its log:\n%1").arg(log());
        return {};
    }

    QTemporaryDir m_dir;
    QString m_acl;
    QString m_passwords;
    quint16 m_port = 0;
    QProcess m_process;
    QByteArray m_log;
};

// One message as mosquitto_sub printed it.
struct ReceivedMessage
{
    QString topic;
    bool retained = false;
    QByteArray payload;
    QJsonObject json() const { return QJsonDocument::fromJson(payload).object(); }
};

// mosquitto_sub reading a topic filter as `identity`, collecting what arrives.
class WardSubscriber final
{
public:
    WardSubscriber(const WardBroker &broker, const QString &identity, const QString &filter,
                   const QStringList &extra = {})
    {
        m_process.start(QStringLiteral("mosquitto_sub"),
                        broker.clientArguments(identity)
                            + QStringList{QStringLiteral("-t"), filter, QStringLiteral("-q"),
                                          QStringLiteral("1"), QStringLiteral("-F"),
                                          QStringLiteral("%t\\t%r\\t%p")}
                            + extra);
        m_process.waitForStarted();
    }
    ~WardSubscriber()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    WardSubscriber(const WardSubscriber &) = delete;
    WardSubscriber &operator=(const WardSubscriber &) = delete;

    QList<ReceivedMessage> messages()
    {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() >= 3)
                m_messages.append(
                    ReceivedMessage{QString::fromUtf8(parts.at(0)), parts.at(1) == "1",
                                    line.mid(parts.at(0).size() + parts.at(1).size() + 2)});
        }
        return m_messages;
    }
    QList<ReceivedMessage> on(const QString &topic)
    {
        QList<ReceivedMessage> found;
        for (const ReceivedMessage &message : messages())
            if (message.topic == topic)
                found.append(message);
        return found;
    }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    QByteArray m_buffer;
    QList<ReceivedMessage> m_messages;
};
