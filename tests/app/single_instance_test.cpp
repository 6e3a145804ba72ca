#include "app/single_instance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <unistd.h>

class SingleInstanceTest final : public QObject
{
    Q_OBJECT

private slots:
    void secondStartWithTheSameFolderRaisesTheFirst();
    void otherFoldersStartNormally();
    void theFolderIsFreeAgainWhenTheFirstEnds();
    void aReadOnlyFolderIsHeldFromTheRuntimeFolder();
};

void SingleInstanceTest::secondStartWithTheSameFolderRaisesTheFirst()
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QCOMPARE(first.start(), SingleInstance::Role::primary);
    // The lock file, like everything in the data folder, is for its owner alone.
    QCOMPARE(QFileInfo(QDir(folder.path()).filePath("varnelo.lock")).permissions().toInt() & 0x0077, 0);
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    SingleInstance second(folder.path());
    QCOMPARE(second.start(), SingleInstance::Role::raisedOther);
    QVERIFY(raised.wait(5000));
    QCOMPARE(raised.size(), 1);
}

void SingleInstanceTest::otherFoldersStartNormally()
{
    QTemporaryDir a;
    QTemporaryDir b;
    SingleInstance first(a.path());
    SingleInstance other(b.path());
    QCOMPARE(first.start(), SingleInstance::Role::primary);
    QCOMPARE(other.start(), SingleInstance::Role::primary);
    QVERIFY(SingleInstance::serverName(a.path()) != SingleInstance::serverName(b.path()));
    QCOMPARE(SingleInstance::serverName(a.path()), SingleInstance::serverName(a.path()));
}

void SingleInstanceTest::theFolderIsFreeAgainWhenTheFirstEnds()
{
    QTemporaryDir folder;
    {
        SingleInstance first(folder.path());
        QCOMPARE(first.start(), SingleInstance::Role::primary);
    }
    SingleInstance next(folder.path());
    QCOMPARE(next.start(), SingleInstance::Role::primary);
    // A holder that never answers (its lock is held, nobody listens) is reported, not joined.
    QTemporaryDir busy;
    QLockFile holder(QDir(busy.path()).filePath(QStringLiteral("varnelo.lock")));
    QVERIFY(holder.tryLock(0));
    SingleInstance late(busy.path());
    QCOMPARE(late.start(200), SingleInstance::Role::otherNotAnswering);
}

void SingleInstanceTest::aReadOnlyFolderIsHeldFromTheRuntimeFolder()
{
    QTemporaryDir runtime;
    QTemporaryDir folder;
    // Read-only even for the superuser (the tests may run as root, where modes do not bind).
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (::geteuid() == 0 && QProcess::execute("chattr", {"+i", folder.path()}) != 0)
        QSKIP("cannot make a folder read-only here");
    const auto restore = qScopeGuard([&] {
        if (::geteuid() == 0)
            QProcess::execute("chattr", {"-i", folder.path()});
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner);
    });

    SingleInstance first(folder.path(), runtime.path());
    QCOMPARE(first.start(), SingleInstance::Role::primary);
    QVERIFY(!first.holdsFolderLock());
    const QString lock = SingleInstance::runtimeLockPath(runtime.path(), folder.path());
    QVERIFY(QFileInfo::exists(lock));
    QCOMPARE(QFileInfo(lock).permissions().toInt() & 0x0077, 0);
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    // A second window of the same folder is kept away, though the folder itself holds no lock.
    SingleInstance second(folder.path(), runtime.path());
    QCOMPARE(second.start(), SingleInstance::Role::raisedOther);
    QVERIFY(raised.wait(5000));

    // A writable folder holds both locks; another user's program (no runtime lock of ours) still
    // finds the folder's.
    QTemporaryDir writable;
    QTemporaryDir otherRuntime;
    SingleInstance owner(writable.path(), runtime.path());
    QCOMPARE(owner.start(), SingleInstance::Role::primary);
    QVERIFY(owner.holdsFolderLock());
    SingleInstance otherUser(writable.path(), otherRuntime.path());
    QCOMPARE(otherUser.start(), SingleInstance::Role::raisedOther);
    // Turned away, it holds nothing: its runtime lock was let go.
    QVERIFY(!QFileInfo::exists(SingleInstance::runtimeLockPath(otherRuntime.path(), writable.path())));
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
