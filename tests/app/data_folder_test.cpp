/*
 * Runs DataFolder against fresh temporary folders and reads the resulting rights back from the
 * operating system. prepare returns a folder, an error text and a read-only flag, and the tests
 * cover a new folder, an existing one, unusable paths and one that can only be read. A prepared
 * folder then creates or narrows private files through ensurePrivateFile. The language passed to
 * prepare selects the wording of the error.
 */
#include "app/data_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

namespace {

// The permission bits as the operating system holds them (QFileInfo mixes in the user's rights).
int unixMode(const QString &path)
{
    struct stat status
    {
    };
    // The mask drops the file type and keeps the permission bits, so a folder's 040700 becomes
    // 0700. A failed stat gives -1, which equals no real mode and so fails the comparison.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

} // namespace

#include <unistd.h>

class DataFolderTest final : public QObject
{
    Q_OBJECT

private slots:
    void createsMissingFoldersForTheOwnerOnly();
    void keepsTheRightsOfAnExistingFolder();
    void refusesWhatIsNotAUsableFolder();
    void privateFilesAreOwnerOnly();
};

void DataFolderTest::createsMissingFoldersForTheOwnerOnly()
{
    QTemporaryDir scratch;
    // None of the three levels exists yet, so prepare has to create the parents as well.
    const QString path = scratch.filePath(QStringLiteral("a/b/varnelo"));
    const PreparedDataFolder result = DataFolder::prepare(path, QStringLiteral("en"));
    QVERIFY2(result.folder, qPrintable(result.error));
    // Compared in canonical form, because the temporary folder may itself be reached through a
    // symbolic link.
    QCOMPARE(result.folder->path(), QFileInfo(path).canonicalFilePath());
    QCOMPARE(unixMode(path), 0700);
    // A relative or unclean path names the same folder.
    const PreparedDataFolder again
        = DataFolder::prepare(path + QStringLiteral("/../varnelo/"), "en");
    QVERIFY(again.folder);
    QCOMPARE(again.folder->path(), result.folder->path());
}

void DataFolderTest::keepsTheRightsOfAnExistingFolder()
{
    QTemporaryDir scratch;
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    QVERIFY(QFile::setPermissions(scratch.path(), shared));
    // Said, not changed.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("data folder .* is open to other users \\(mode 750\\)"));
    QVERIFY(DataFolder::prepare(scratch.path(), QStringLiteral("es")).folder);
    // The group can still read and enter, so prepare left the mode alone. The expected warning is
    // required too: Qt Test fails a test whose ignored message never appears.
    QCOMPARE(unixMode(scratch.path()), 0750);
}

void DataFolderTest::refusesWhatIsNotAUsableFolder()
{
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("notes.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    PreparedDataFolder result = DataFolder::prepare(file, QStringLiteral("en"));
    QVERIFY(!result.folder);
    QCOMPARE(result.error,
             QStringLiteral("The data path %1 exists but is not a folder.").arg(file));

    // Nothing can be created beneath a regular file, so this reaches the creation error, here in
    // French.
    result = DataFolder::prepare(file + QStringLiteral("/inside"), QStringLiteral("fr"));
    QVERIFY(!result.folder);
    QVERIFY2(result.error.contains(QStringLiteral("Impossible de créer")),
             qPrintable(result.error));

    // A read-only folder is still one to read from; the superuser needs an immutable one.
    const QString locked = scratch.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (::geteuid() == 0 && QProcess::execute("chattr", {"+i", locked}) != 0)
        QSKIP("cannot make a folder read-only here");
    result = DataFolder::prepare(locked, QStringLiteral("es"));
    // The flag is removed before any check, since a failing check leaves the function and the
    // temporary folder could then not be deleted.
    if (::geteuid() == 0)
        QProcess::execute("chattr", {"-i", locked});
    // Here folder and error are both set, so an error text alone does not mean that the folder is
    // missing.
    QVERIFY(result.folder);
    QVERIFY(result.readOnly);
    QVERIFY(result.error.contains(QStringLiteral("No se puede escribir")));
}

void DataFolderTest::privateFilesAreOwnerOnly()
{
    QTemporaryDir scratch;
    const DataFolder folder = *DataFolder::prepare(scratch.path(), QStringLiteral("es")).folder;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    QVERIFY(folder.ensurePrivateFile(QStringLiteral("new.db")));
    QCOMPARE(unixMode(folder.filePath(QStringLiteral("new.db"))), 0600);

    // An existing file is narrowed and keeps its content.
    QFile existing(folder.filePath(QStringLiteral("old.db")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("data");
    existing.close();
    // Gives the file mode 0644, so the 0600 expected below can only come from ensurePrivateFile.
    QVERIFY(existing.setPermissions(ownerOnly | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    QVERIFY(folder.ensurePrivateFile(QStringLiteral("old.db")));
    QCOMPARE(unixMode(existing.fileName()), 0600);
    // The four bytes of "data" are still there, so the file was not truncated or replaced by an
    // empty one.
    QCOMPARE(existing.size(), 4);
}

// No widgets are used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(DataFolderTest)
#include "data_folder_test.moc"
