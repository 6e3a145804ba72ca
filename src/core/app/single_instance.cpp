#include "core/app/single_instance.h"

#include "core/logging/log_categories.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray raiseRequest = QByteArrayLiteral("raise\n");

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent)
    , m_dataFolder(dataFolder)
    , m_lock(QDir(dataFolder).filePath(QStringLiteral("varnelo.lock")))
{
    // A lock left by a program that died is taken over at once (QLockFile checks its process).
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::serverName(const QString &dataFolder)
{
    const QByteArray digest
        = QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("varnelo-") + QString::fromLatin1(digest.left(24));
}

SingleInstance::Role SingleInstance::start(int answerTimeoutMs)
{
    const QString name = serverName(m_dataFolder);
    if (m_lock.tryLock(0)) {
        // QLockFile creates the file with the process umask (usually 0644); like everything in
        // the data folder it is for its owner alone.
        QFile::setPermissions(m_lock.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The lock is ours, so a socket file of that name is a left-over of a program that died.
        QLocalServer::removeServer(name);
        m_server = std::make_unique<QLocalServer>();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *client = m_server->nextPendingConnection()) {
                QObject::connect(client, &QLocalSocket::disconnected, client,
                                 &QObject::deleteLater);
                QObject::connect(client, &QLocalSocket::readyRead, this, [this, client] {
                    if (client->readAll().contains(raiseRequest)) {
                        qCInfo(lcSettings,
                               "another start with this data folder asked to raise the window");
                        emit activationRequested();
                    }
                    client->disconnectFromServer();
                });
            }
        });
        if (!m_server->listen(name))
            qCWarning(lcSettings,
                      "cannot listen on %s: %s; a second start cannot raise this window",
                      qPrintable(name), qPrintable(m_server->errorString()));
        return Role::primary;
    }

    // The other program may have taken the lock a moment ago and not be listening yet.
    const QDeadlineTimer deadline(answerTimeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(raiseRequest);
            const bool sent
                = socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
            socket.disconnectFromServer();
            if (sent)
                return Role::raisedOther;
        }
        QThread::msleep(50);
    }
    return Role::otherNotAnswering;
}
