// Starts the real program (build/src/varnelo) the way a user or a later end-to-end test does:
// --url, --posture, --lang and --data-dir, bad values, and a second start with the same folder.

#include "services/recording/recording_fixtures.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Depends on VARNELO_BUILD_DIR naming the build tree. Without it the path is relative to the
// current folder, and initTestCase() stops the run if no program is found there.
QString programPath()
{
    return QDir(qEnvironmentVariable("VARNELO_BUILD_DIR")).filePath(QStringLiteral("src/varnelo"));
}

// What a run left behind. exitCode holds the program's own status only after a normal exit. The
// negative values mark runs that gave none, so they cannot match the 0, 1 or 2 the tests expect.
struct Finished
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a start that is expected to end by itself.
Finished runToEnd(const QStringList &arguments)
{
    QProcess process;
    process.start(programPath(), arguments);
    Finished result;
    // False on a timeout and also when the program could not be started. Either way the result
    // keeps exitCode -1 and empty texts, and a child that hangs is ended before its QProcess is
    // destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // After a crash QProcess's exit code means nothing, so -2 takes its place.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

// Every test works in temporary folders of its own, so no settings, lock or recording passes from
// one to the next. A slot ending in _data supplies the rows for the slot of the same name, which
// runs once for each row.
class VarneloAppE2eTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badValuesEndWithStatusTwo_data();
    void badValuesEndWithStatusTwo();
    void helpFollowsTheStoredLanguage();
    void connectsToTheGivenUrlAndKeepsOneWindowPerFolder();
    void resetSettingsNeverTouchesAnOpenWindowsFolder_data();
    void resetSettingsNeverTouchesAnOpenWindowsFolder();
    void terminationClosesTheSessionAndCommandsNeedNoDisplay();
    void windowedRolesWithoutADisplayEndWithAMessage_data();
    void windowedRolesWithoutADisplayEndWithAMessage();
};

void VarneloAppE2eTest::initTestCase()
{
    // A failure here keeps the other tests from running, so a missing program is reported once,
    // with its path, and not as a row of -1 results.
    QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
}

void VarneloAppE2eTest::badValuesEndWithStatusTwo_data()
{
    // The expected texts pin the language as well as the fault: with a fresh folder and no --lang
    // the message is Spanish, while the row that passes --lang en expects English.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("url") << QStringList{"--url", "wss://"} << "URL no válida para --url: «wss://»";
    QTest::newRow("lang in English") << QStringList{"--lang", "en", "--posture", "lying"}
                                     << "Invalid posture for --posture: \"lying\"";
    QTest::newRow("unknown option") << QStringList{"--kiosk"} << "Opción desconocida: kiosk.";
}

void VarneloAppE2eTest::badValuesEndWithStatusTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir data;
    // The folder is new and empty, so no stored language can change the expected message.
    const Finished run = runToEnd(arguments + QStringList{"--data-dir", data.path()});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The refusal belongs on stderr alone, so a script reading stdout gets nothing.
    QVERIFY(run.out.isEmpty());

    // A data path that is a file is refused the same way, before any window.
    QFile file(data.filePath(QStringLiteral("file")));
    // Opening for writing creates the empty file, which is all the next start needs to find a file
    // where a folder should be.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const Finished notAFolder = runToEnd({"--lang", "en", "--data-dir", file.fileName()});
    QCOMPARE(notAFolder.exitCode, 2);
    QVERIFY2(notAFolder.err.contains(QStringLiteral("is not a folder")),
             qPrintable(notAFolder.err));
}

void VarneloAppE2eTest::helpFollowsTheStoredLanguage()
{
    // Three sources of the language are checked in order of strength: --lang en gives English over
    // a stored fr, the stored fr gives French, and an empty folder gives Spanish.
    QTemporaryDir data;
    QFile settings(data.filePath(QStringLiteral("settings.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nversion=1\n[display]\nlanguage=fr\n");
    // Closing flushes the text to disk before the child process reads it.
    settings.close();

    const Finished stored = runToEnd({"--data-dir", data.path(), "--help"});
    QCOMPARE(stored.exitCode, 0);
    QVERIFY2(stored.out.startsWith(QStringLiteral("Utilisation : ")), qPrintable(stored.out));
    const Finished chosen = runToEnd({"--help", "--lang", "en", "--data-dir", data.path()});
    QVERIFY2(chosen.out.startsWith(QStringLiteral("Usage: ")), qPrintable(chosen.out));
    QTemporaryDir empty;
    const Finished first = runToEnd({"--data-dir", empty.path(), "--help"});
    QVERIFY2(first.out.startsWith(QStringLiteral("Uso: ")), qPrintable(first.out));
    // Asking for help must not create settings as a side effect.
    QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("settings.ini"))));
}

void VarneloAppE2eTest::connectsToTheGivenUrlAndKeepsOneWindowPerFolder()
{
    // A local server plays the device. Port 0 lets the system pick a free port, so parallel runs
    // do not collide, and serverPort() then tells which one it was.
    QWebSocketServer device(QStringLiteral("mat"), QWebSocketServer::NonSecureMode);
    QVERIFY(device.listen(QHostAddress::LocalHost, 0));
    QSignalSpy connections(&device, &QWebSocketServer::newConnection);

    QTemporaryDir data;
    // Neither "ward" nor "bed 3" exists yet, so the program has to create both levels, and the
    // space checks that the path survives as one argument.
    const QString folder = data.filePath(QStringLiteral("ward/bed 3"));
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(programPath(), {"--url", QStringLiteral("127.0.0.1:%1").arg(device.serverPort()),
                                "--posture", "seated", "--lang", "en", "--data-dir", folder});
    QVERIFY(first.waitForStarted());
    // Runs the event loop, which the server needs in order to accept the connection and complete
    // the handshake.
    QVERIFY(connections.wait(30000));
    // The socket is a child of the server, which deletes it, so the test must not.
    QWebSocket *link = device.nextPendingConnection();
    QVERIFY(link);
    QCOMPARE(link->requestUrl().port(), int(device.serverPort()));
    // Readable by its owner only.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Masking leaves only the group and other bits: a folder with mode 0700 gives 0 and passes,
    // while 0750 keeps the group's read and execute bits and fails.
    QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());

    // The same folder, written differently: the first window is raised, nothing else starts.
    const Finished second
        = runToEnd({"--lang", "en", "--data-dir", folder + QStringLiteral("/../bed 3")});
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.out.contains(QStringLiteral("already open")),
             qPrintable(second.out + second.err));
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(connections.size(), 1);

    // Another folder is another, independent start.
    QTemporaryDir other;
    QProcess third;
    // --simulate spares this start a device, so the server above is left to the first one.
    third.start(programPath(), {"--simulate", "--data-dir", other.path()});
    QVERIFY(third.waitForStarted());
    // The lock file shows that the third start has got as far as claiming its own folder, while
    // the first still holds another.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(other.filePath(QStringLiteral("varnelo.lock"))), 30000);
    QCOMPARE(third.state(), QProcess::Running);

    // Nothing of the overrides was written back.
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("settings.ini"))));
    // Both must have ended before the temporary folders and the QProcess objects go out of scope.
    for (QProcess *process : {&first, &third}) {
        process->kill();
        process->waitForFinished();
    }
}

void VarneloAppE2eTest::resetSettingsNeverTouchesAnOpenWindowsFolder_data()
{
    // The second start ends with 0 when it hands over to the open window, and with 1 when a
    // headless bedside is refused. Both rows expect Spanish although the file says fr, because
    // --reset-settings sets the stored language aside.
    QTest::addColumn<QStringList>("role");
    QTest::addColumn<int>("secondExitCode");
    QTest::addColumn<QString>("secondSays");
    QTest::newRow("window") << QStringList{} << 0 << "Varnelo ya está abierto";
    // A bedside without a screen discards the stored settings as a window does: otherwise the
    // next start without the option would quietly take them back.
    QTest::newRow("headless") << QStringList{"--headless"} << 1 << "Varnelo ya está abierto";
}

void VarneloAppE2eTest::resetSettingsNeverTouchesAnOpenWindowsFolder()
{
    QFETCH(QStringList, role);
    QFETCH(int, secondExitCode);
    QFETCH(QString, secondSays);
    QTemporaryDir data;
    const QString settingsPath = data.filePath(QStringLiteral("settings.ini"));
    // Needed twice: once for the first start to discard, and once more for the second start to
    // leave alone.
    auto writeSettings = [&] {
        QFile settings(settingsPath);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\nversion=1\n[display]\nlanguage=fr\n");
    };
    writeSettings();

    QProcess first;
    first.start(programPath(),
                role + QStringList{"--simulate", "--reset-settings", "--data-dir", data.path()});
    QVERIFY(first.waitForStarted());
    // The vanished file shows that the first start is past its reset. Writing the new file any
    // earlier would let that reset delete it, and the last check would blame the second start.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(settingsPath), 30000);

    // A second start with --reset-settings (so in Spanish) only raises the open window, or is
    // refused beside a running bedside, and leaves the folder's settings alone.
    writeSettings();
    const Finished second
        = runToEnd(role + QStringList{"--reset-settings", "--data-dir", data.path()});
    QCOMPARE(second.exitCode, secondExitCode);
    // Both streams are joined, so the check holds whichever one a role writes its message to.
    QVERIFY2((second.out + second.err).contains(secondSays),
             qPrintable(second.out + second.err));
    QVERIFY(QFile::exists(settingsPath));
    first.kill();
    first.waitForFinished();
}

// SIGTERM (logout, shutdown) ends the program as closing its window does; then the recording
// commands run on that folder with no display server at all, and from a read-only folder too.
void VarneloAppE2eTest::terminationClosesTheSessionAndCommandsNeedNoDisplay()
{
    QTemporaryDir data;
    const QString database = QDir(data.path()).filePath(QStringLiteral("recordings.sqlite"));
    QProcess window;
    window.start(programPath(), {"--simulate", "--lang", "en", "--data-dir", data.path()});
    QVERIFY(window.waitForStarted());
    // Waits for at least three stored readings, so that the session has data for the later export
    // and report.
    QTRY_VERIFY_WITH_TIMEOUT(
        queryScalar(database, QStringLiteral("SELECT count(*) FROM readings")).toInt() >= 3, 30000);
    window.terminate(); // SIGTERM
    QVERIFY(window.waitForFinished(30000));
    // A SIGTERM that the program did not handle would show up as CrashExit, so NormalExit proves
    // that it shut itself down.
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);
    QCOMPARE(queryScalar(database, QStringLiteral("SELECT end_reason FROM sessions")).toString(),
             QStringLiteral("closed"));
    // Everything queued was written: the session's count is every stored reading.
    QCOMPARE(queryScalar(database, QStringLiteral("SELECT reading_count FROM sessions")).toInt(),
             queryScalar(database, QStringLiteral("SELECT count(*) FROM readings")).toInt());
    QFile settings(data.filePath(QStringLiteral("settings.ini")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY2(settings.readAll().contains("geometry"), "the window geometry was not saved");
    // An orderly end also gives up the folder's lock.
    QCOMPARE(QFileInfo(data.filePath(QStringLiteral("varnelo.lock"))).exists(), false);

    // No display server of any kind.
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a value inherited from the test's environment, such as offscreen,
    // would let a command that wrongly needs a display pass.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        bare.remove(QString::fromLatin1(name));
    // Kept apart from the data folder, which becomes read-only further down while the exports
    // still need somewhere to write.
    QTemporaryDir out;
    auto runBare = [&](const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(bare);
        process.start(programPath(), arguments + QStringList {"--lang", "en", "--data-dir", data.path()});
        Finished result;
        // A timeout or a crash leaves exitCode at -1, which fails the checks for 0 and 2.
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
            result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    };
    // Runs each command once against the current state of the data folder. The suffix keeps the
    // two rounds' results apart, as in csv-writable and csv-read-only, so the second round cannot
    // pass on files left by the first.
    auto runAll = [&](const QString &suffix) {
        // Each entry pairs a command with text its stdout must contain. The "1" names the session
        // that the simulated window recorded above.
        const QList<std::pair<QStringList, QString>> cases {
            {{"--help"}, "--list-sessions"},
            {{"--version"}, "Varnelo "},
            {{"--list-sessions"}, "\tsimulation\t"},
            {{"--export-csv", "1", out.filePath("csv" + suffix)}, "Exported "},
            {{"--report", "1", out.filePath("shift" + suffix + ".pdf")}, "Report written to "},
        };
        for (const auto &[arguments, expected] : cases) {
            const Finished run = runBare(arguments);
            QVERIFY2(run.exitCode == 0 && run.out.contains(expected),
                     qPrintable(arguments.join(' ') + ": " + QString::number(run.exitCode) + "\n"
                                + run.out + run.err));
        }
        QVERIFY(QFile::exists(out.filePath("csv" + suffix + "/readings.csv")));
        // The size limit rejects an empty or barely started PDF, which mere existence would let
        // through.
        QVERIFY(QFileInfo(out.filePath("shift" + suffix + ".pdf")).size() > 1000);
        // A bad option must still give status 2 here, so arguments have to be judged before any
        // display is needed.
        const Finished bad = runBare({"--kiosk"});
        QCOMPARE(bad.exitCode, 2);
    };
    runAll(QStringLiteral("-writable"));

    // A read-only data folder is still read (root needs an immutable folder to be refused writes).
    QFile::setPermissions(data.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The call yields 0 only if the flag was really set. A missing chattr or a lack of rights
    // gives another value, and then the permissions alone must do the work.
    const bool immutable = QProcess::execute("chattr", {"+i", data.path()}) == 0;
    QFile probe(data.filePath(QStringLiteral("probe")));
    // Tests the effect itself: if a file can still be created, the folder is not read-only. The
    // probe is then removed and the permissions are restored, so that the temporary folder can be
    // deleted, before the test is skipped.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QFile::setPermissions(data.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner);
        QSKIP("cannot make a folder read-only here");
    }
    runAll(QStringLiteral("-read-only"));
    // The window runs live-only and says why, instead of refusing to start.
    QProcess liveOnly;
    liveOnly.setProcessChannelMode(QProcess::SeparateChannels);
    liveOnly.start(programPath(), {"--simulate", "--lang", "en", "--data-dir", data.path()});
    QVERIFY(liveOnly.waitForStarted());
    QByteArray errors;
    // Each poll drains the pipe, so the pieces are added up. The message is found even if it
    // arrives split over two reads.
    QTRY_VERIFY_WITH_TIMEOUT((errors += liveOnly.readAllStandardError()).contains("recording fault (read-only)"),
                             30000);
    QCOMPARE(liveOnly.state(), QProcess::Running);
    // A second window on the same read-only folder: the folder holds no lock, the user's runtime
    // folder does, so the second start only brings the first to the front.
    const Finished second = runToEnd({"--simulate", "--lang", "en", "--data-dir", data.path()});
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.out.contains(QStringLiteral("is already open")), qPrintable(second.out + second.err));
    QCOMPARE(liveOnly.state(), QProcess::Running);
    // Running without a recording must not change the shutdown: SIGTERM still has to end in status
    // 0.
    liveOnly.terminate();
    QVERIFY(liveOnly.waitForFinished(30000));
    QCOMPARE(liveOnly.exitCode(), 0);
    // The flag has to go first, since an immutable folder refuses a change of permissions. With
    // both undone, QTemporaryDir can delete the folder.
    if (immutable)
        QProcess::execute("chattr", {"-i", data.path()});
    QFile::setPermissions(data.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner);
}

// The dashboard and the station need a display: without one (or with one that is gone) they end
// with a clear message and status 1, never with Qt's abort.
void VarneloAppE2eTest::windowedRolesWithoutADisplayEndWithAMessage_data()
{
    // An empty platform or display means that the variable stays unset. The xcb row forces a
    // platform that needs a display without naming one, and the :197 rows name a display that no
    // server is expected to serve.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::newRow("dashboard, nothing set") << QStringList{} << QString() << QString();
    QTest::newRow("station, nothing set") << QStringList{"--station", "--beds", "4"} << QString()
                                          << QString();
    QTest::newRow("dashboard, xcb named") << QStringList{} << "xcb" << QString();
    QTest::newRow("dashboard, display gone") << QStringList{} << QString() << ":197";
    QTest::newRow("station, display gone") << QStringList{"--station", "--beds", "4"} << QString()
                                           << ":197";
}

void VarneloAppE2eTest::windowedRolesWithoutADisplayEndWithAMessage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Clears what the test itself inherited, so that only the row's own values, added below,
    // decide what the program sees.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QTemporaryDir data;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(programPath(), arguments + QStringList{"--lang", "en", "--data-dir", data.path()});
    QVERIFY(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Qt's abort would end the process by a signal and be reported as CrashExit. This is checked
    // first because the exit code counts only after a normal exit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains(QStringLiteral("Varnelo cannot open its window: no display answers")),
             qPrintable(err));
    // Nothing was started: no lock left behind, no window's settings written.
    QVERIFY(!QFile::exists(data.filePath(QStringLiteral("varnelo.lock"))));
}

// The guiless main creates a QCoreApplication: it gives the server and the signal spy an event
// loop, yet lets the test itself run on a machine without a display.
QTEST_GUILESS_MAIN(VarneloAppE2eTest)
#include "varnelo_app_e2e_test.moc"
