#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One running program per data folder, so that two windows never write the same recordings. The
// first start holds a lock file in the folder and another in the user's runtime folder (named after
// the data folder), and listens on a local socket named after the folder; a later start with the
// same folder finds a lock taken, asks the first to come to the front through that socket, and
// ends. A read-only data folder cannot hold a lock: the runtime one still keeps a second window
// of the same user away (each would otherwise start recording once the folder became writable).
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role { primary, raisedOther, otherNotAnswering };

    // `dataFolder` is the canonical path of the data folder; `runtimeDir` the user's runtime
    // folder (QStandardPaths::RuntimeLocation by default; empty for none).
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    SingleInstance(const QString &dataFolder, const QString &runtimeDir,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder or, when another program holds it, asks that one to raise its window.
    // Waits at most `answerTimeoutMs` for the other program's socket.
    Role start(int answerTimeoutMs = 3000);

    // The local socket's name: derived from the folder's path, the same in every process.
    static QString serverName(const QString &dataFolder);
    // The lock file in `runtimeDir` for `dataFolder`.
    static QString runtimeLockPath(const QString &runtimeDir, const QString &dataFolder);
    // After start() as primary: whether the lock in the data folder itself is held (false for a
    // read-only folder).
    bool holdsFolderLock() const { return m_folderLocked; }

signals:
    // Another start with the same folder asked this one to come to the front.
    void activationRequested();

private:
    Role askOtherToRaise(int answerTimeoutMs);

    QString m_dataFolder;
    QLockFile m_lock;
    std::unique_ptr<QLockFile> m_runtimeLock;
    bool m_folderLocked = false;
    std::unique_ptr<QLocalServer> m_server;
};
