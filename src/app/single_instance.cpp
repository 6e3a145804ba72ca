#include "app/single_instance.h"

#include "core/logging/log_categories.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray raiseRequest = QByteArrayLiteral("raise\n");

// QLockFile creates its file with the process umask (usually 0644); like everything in the data
// folder it is for its owner alone.
void makePrivate(const QLockFile &lock)
{
    QFile::setPermissions(lock.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : SingleInstance(dataFolder, QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                     parent)
{
}

SingleInstance::SingleInstance(const QString &dataFolder, const QString &runtimeDir,
                               QObject *parent)
    : QObject(parent)
    , m_dataFolder(dataFolder)
    , m_lock(QDir(dataFolder).filePath(QStringLiteral("varnelo.lock")))
{
    // A lock left by a program that died is taken over at once (QLockFile checks its process).
    m_lock.setStaleLockTime(0);
    if (!runtimeDir.isEmpty()) {
        m_runtimeLock = std::make_unique<QLockFile>(runtimeLockPath(runtimeDir, dataFolder));
        m_runtimeLock->setStaleLockTime(0);
    }
}

QString SingleInstance::runtimeLockPath(const QString &runtimeDir, const QString &dataFolder)
{
    return QDir(runtimeDir).filePath(serverName(dataFolder) + QStringLiteral(".lock"));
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
    // The user's own lock first: it holds even where the data folder cannot take one.
    bool runtimeLocked = false;
    if (m_runtimeLock) {
        runtimeLocked = m_runtimeLock->tryLock(0);
        if (!runtimeLocked && m_runtimeLock->error() == QLockFile::LockFailedError)
            return askOtherToRaise(answerTimeoutMs);
        if (runtimeLocked)
            makePrivate(*m_runtimeLock);
        else
            qCWarning(lcSettings, "cannot create %s; relying on the lock in the data folder",
                      qPrintable(m_runtimeLock->fileName()));
    }
    m_folderLocked = m_lock.tryLock(0);
    if (!m_folderLocked && m_lock.error() == QLockFile::LockFailedError) {
        // Held by a program of another user, or by one started without a runtime folder.
        if (runtimeLocked)
            m_runtimeLock->unlock();
        return askOtherToRaise(answerTimeoutMs);
    }
    if (!m_folderLocked) {
        // A read-only folder: nothing can be written there, the lock included.
        qCWarning(lcSettings, "cannot create %s (%s)", qPrintable(m_lock.fileName()),
                  runtimeLocked ? "read-only data folder; the lock in the runtime folder is held"
                                : "and no runtime folder either: a second start is not prevented");
    }
    if (m_folderLocked)
        makePrivate(m_lock);
    // A lock is ours, so a socket file of that name is a left-over of a program that died.
    if (m_folderLocked || runtimeLocked)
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

SingleInstance::Role SingleInstance::askOtherToRaise(int answerTimeoutMs)
{
    const QString name = serverName(m_dataFolder);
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
