/*
 * Checks that a data folder belongs to one running instance at a time. start() reports a role:
 * primary for the first on a folder, raisedOther for a second one, which makes the first emit
 * activationRequested, and otherNotAnswering when the lock is held but nobody replies. Each case
 * works in temporary folders of its own, so it cannot meet a real instance.
 */
#include "core/app/single_instance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <QFileInfo>
#include <QTest>

class SingleInstanceTest final : public QObject
{
    Q_OBJECT

private slots:
    void secondStartWithTheSameFolderRaisesTheFirst();
    void otherFoldersStartNormally();
    void theFolderIsFreeAgainWhenTheFirstEnds();
};

void SingleInstanceTest::secondStartWithTheSameFolderRaisesTheFirst()
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QCOMPARE(first.start(), SingleInstance::Role::primary);
    // The lock file, like everything in the data folder, is for its owner alone.
    QCOMPARE(QFileInfo(QDir(folder.path()).filePath("varnelo.lock")).permissions().toInt() & 0x0077, 0);
    // The spy is attached before the second start, so the request cannot slip by uncounted.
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
        // The inner scope matters: its end destroys the first instance, which must give up the
        // folder before the next one starts.
        SingleInstance first(folder.path());
        QCOMPARE(first.start(), SingleInstance::Role::primary);
    }
    SingleInstance next(folder.path());
    QCOMPARE(next.start(), SingleInstance::Role::primary);
    // A holder that never answers (its lock is held, nobody listens) is reported, not joined.
    QTemporaryDir busy;
    // Taking the lock file directly, without a SingleInstance, gives a holder that does not
    // listen.
    QLockFile holder(QDir(busy.path()).filePath(QStringLiteral("varnelo.lock")));
    QVERIFY(holder.tryLock(0));
    SingleInstance late(busy.path());
    QCOMPARE(late.start(200), SingleInstance::Role::otherNotAnswering);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
