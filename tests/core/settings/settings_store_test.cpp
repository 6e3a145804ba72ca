/*
 * Runs the settings store against real files in a temporary directory. Most tests save known
 * settings, alter the file behind the store's back, load it again and check both the values and
 * the warnings. One unusable value costs only its own field, whereas a file that cannot be
 * recognised as a whole yields the defaults and is moved aside. Each test, and each data row,
 * starts with a new empty directory, so m_path names no file until the test creates one.
 */
#include "core/settings/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The permission bits as the operating system holds them (QFileInfo mixes in the user's rights).
int unixMode(const QString &path)
{
    // The struct keyword is required because stat is also the name of the function called below.
    struct stat status
    {
    };
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
    // file with mode 0100600 gives 0600. A failed call gives -1, which equals no mode, so a
    // missing file fails the comparison.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

} // namespace

class SettingsStoreTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstStartIsTheDefaults();
    void everyFieldSurvivesARoundTrip();
    void damagedFileIsSetAsideAndIgnored_data();
    void damagedFileIsSetAsideAndIgnored();
    void unusableValuesFallBackOrAreClamped_data();
    void unusableValuesFallBackOrAreClamped();
    void rangeEdgesAreKept_data();
    void rangeEdgesAreKept();
    void resetRemovesTheFile();

private:
    // Lies inside m_dir and is valid only as long as that directory exists.
    QString m_path;
    // Owns the directory; destroying the object deletes it with everything the test left there,
    // including a file set aside.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and again before each data row, so a file damaged
// by one row cannot reach the next.
void SettingsStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("settings.ini"));
}

// A missing file is a normal first start and gives no warning, unlike a file that exists but is
// empty. The defaults are spelled out here because other tests compare with AppSettings{} and
// would follow a changed default without noticing.
void SettingsStoreTest::firstStartIsTheDefaults()
{
    const SettingsStore::Loaded loaded = SettingsStore(m_path).load();
    QVERIFY(loaded.warnings.isEmpty());
    const AppSettings &s = loaded.settings;
    QCOMPARE(s.languageCode, QStringLiteral("es"));
    QCOMPARE(s.postureMode, PatientPostureMode::supine);
    QVERIFY(s.socketUrl.isEmpty()); // the controller's default URL
    QCOMPARE(s.historyWindow, HistoryWindow::fiveMinutes);
    QCOMPARE(s.supineRepositionMinutes, 120);
    QCOMPARE(s.seatedRepositionMinutes, 30);
    QVERIFY(s.alertSound);
    QVERIFY(s.autoReconnect);
    QCOMPARE(s.theme, ThemeChoice::light);
    QCOMPARE(s.asymmetryThresholdC, 1.0);
    QCOMPARE(s.recordingRetentionDays, 30);
}

// The values differ from the defaults pinned in the first test, so a field that save() or load()
// forgets comes back as its default and breaks the comparison. A new setting needs a non-default
// value here to be covered.
void SettingsStoreTest::everyFieldSurvivesARoundTrip()
{
    AppSettings s;
    s.socketUrl = QStringLiteral("ws://127.0.0.1:8181");
    s.languageCode = QStringLiteral("fr");
    s.postureMode = PatientPostureMode::seated;
    s.historyWindow = HistoryWindow::fifteenMinutes;
    s.autoReconnect = false;
    // 240 and 15 are also the values that out-of-range intervals are pulled to further down; here
    // they must pass unchanged and without a warning.
    s.supineRepositionMinutes = 240;
    s.seatedRepositionMinutes = 15;
    s.alertSound = false;
    s.theme = ThemeChoice::followTimeOfDay;
    s.asymmetryThresholdC = 2.7; // not exact in binary: written and read back as "2.7"
    s.recordingRetentionDays = 365;
    // The explicit length is needed because of the zero byte: three binary bytes and the nine
    // characters of " geometry" make 12, while a plain C string would end after the first byte.
    s.windowGeometry = QByteArray("\x01\x00\xff geometry", 12);
    // Paths only: the key and password stay in their own files.
    s.ward = {QStringLiteral("mqtts://broker.ward3.example:8883"), QStringLiteral("ward3"),
              QStringLiteral("bed7"), QStringLiteral("Habitación 4, cama B; \"ventana\""),
              QStringLiteral("/etc/varnelo/ca.crt"), QStringLiteral("/etc/varnelo/bed7.crt"),
              QStringLiteral("/etc/varnelo/bed7.key"), QString(), QString()};
    // The labels carry characters outside ASCII and a comma, which QSettings takes as a list
    // separator when it is not quoted, so this also exercises the escaping.
    s.bedLabel = QStringLiteral("Cama 12 · UCI");
    s.patientLabel = QStringLiteral("J. García, 4711");

    const SettingsStore store(m_path);
    QVERIFY(store.save(s));
    const SettingsStore::Loaded loaded = store.load();
    QVERIFY2(loaded.warnings.isEmpty(), qPrintable(loaded.warnings.join(u'\n')));
    QCOMPARE(loaded.settings, s);
    // 0600 lets the owner read and write and gives group and others nothing.
    QCOMPARE(unixMode(m_path), 0600);

    // A second save replaces the first and keeps the file private.
    s.theme = ThemeChoice::dark;
    // The ward changes from a client certificate to a user with a password file. The cleared paths
    // must load as empty, so values from the first save may not linger in the file.
    s.ward.certFile.clear();
    s.ward.keyFile.clear();
    s.ward.user = QStringLiteral("bed7");
    s.ward.passwordFile = QStringLiteral("/run/varnelo/bed7.password");
    QVERIFY(store.save(s));
    QCOMPARE(store.load().settings, s);
    QCOMPARE(unixMode(m_path), 0600);
}

// Each row is a file that must be refused as a whole, even where parts of it could be parsed.
void SettingsStoreTest::damagedFileIsSetAsideAndIgnored_data()
{
    QTest::addColumn<QByteArray>("content");
    // The length is given because the data starts with a zero byte and would otherwise be empty.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[\x01=\x02\n\x00\x00", 10);
    // The text stops in the middle of a value; using what is there would offer "f" as a language.
    QTest::newRow("cut short before the format line") << QByteArray("[display]\nlanguage=f");
    // This parses as INI and even names a usable language, but "en" must not be picked up from it.
    QTest::newRow("someone else's file") << QByteArray("[General]\nversion=7\nlanguage=en\n");
    // An existing file without content counts as damaged, not as a first start.
    QTest::newRow("empty") << QByteArray();
}

// Follows the whole recovery: defaults are returned, one warning is given, the original bytes are
// found under the ".damaged" name, and the same store can then save and load normally.
void SettingsStoreTest::damagedFileIsSetAsideAndIgnored()
{
    QFETCH(QByteArray, content);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the bytes to disk before the store reads the same path.
    file.close();

    const SettingsStore store(m_path);
    const SettingsStore::Loaded loaded = store.load();
    QCOMPARE(loaded.settings, AppSettings{});
    // One warning for the file as a whole, not one for each setting that could not be read.
    QCOMPARE(loaded.warnings.size(), 1);
    QVERIFY(loaded.warnings.constFirst().contains(QStringLiteral("damaged")));
    // Kept for a person to look at, out of the way of the next save.
    QFile aside(m_path + QStringLiteral(".damaged"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), content);

    AppSettings changed;
    changed.languageCode = QStringLiteral("en");
    QVERIFY(store.save(changed));
    QCOMPARE(store.load().settings, changed);
}

// "key" is the entry as it stands in the INI file, "field" selects the loaded setting to look at,
// and "expected" is that setting as text. Intervals that are numbers are moved to the nearest
// allowed value; the other unusable values fall back to the default.
void SettingsStoreTest::unusableValuesFallBackOrAreClamped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Pulled to the lower limit of 15, not reset to the supine default of 120.
    QTest::newRow("interval below range") << "care/supineIntervalMinutes"
                                          << "5"
                                          << "supine"
                                          << "15";
    // Pulled to the upper limit of 240, not reset to the seated default of 30.
    QTest::newRow("interval above range") << "care/seatedIntervalMinutes"
                                          << "600"
                                          << "seated"
                                          << "240";
    // The nearest multiple of 15 wins: 100 is 10 above 90 but only 5 below 105.
    QTest::newRow("interval off the step") << "care/supineIntervalMinutes"
                                           << "100"
                                           << "supine"
                                           << "105";
    // Text gives no number to move into range, so the seated default applies.
    QTest::newRow("interval not a number") << "care/seatedIntervalMinutes"
                                           << "half an hour"
                                           << "seated"
                                           << "30";
    QTest::newRow("language not offered") << "display/language"
                                          << "de"
                                          << "language"
                                          << "es";
    QTest::newRow("posture unknown") << "display/posture"
                                     << "prone"
                                     << "posture"
                                     << "supine";
    QTest::newRow("history window not offered") << "display/historyWindowMinutes"
                                                << "7"
                                                << "window"
                                                << "5";
    QTest::newRow("theme unknown") << "display/theme"
                                   << "sepia"
                                   << "theme"
                                   << "light";
    // Qt's own conversion would also read "maybe" as true, so it is the expected warning that
    // shows the value was rejected.
    QTest::newRow("flag not a boolean") << "care/alertSound"
                                        << "maybe"
                                        << "sound"
                                        << "true";
    // An empty URL stands for the controller's default, so the wrong scheme is dropped and not
    // repaired.
    QTest::newRow("url not a websocket") << "device/url"
                                         << "http://127.0.0.1"
                                         << "url"
                                         << "";
    QTest::newRow("asymmetry threshold not a number") << "load/asymmetryThresholdC"
                                                      << "warm"
                                                      << "asymmetry"
                                                      << "1.0";
    // Unlike an interval, a threshold out of range is not clamped: 0.4 becomes the default 1.0 and
    // not the lowest accepted 0.5.
    QTest::newRow("asymmetry threshold below range") << "load/asymmetryThresholdC"
                                                     << "0.4"
                                                     << "asymmetry"
                                                     << "1.0";
    // Clamping would turn 30 into 3.0, the highest accepted threshold; the default is used
    // instead.
    QTest::newRow("asymmetry threshold typed without its point") << "load/asymmetryThresholdC"
                                                                 << "30"
                                                                 << "asymmetry"
                                                                 << "1.0";
    // Thresholds have one decimal, so 2.7 is kept in the round trip above while 1.25 is rejected,
    // not rounded.
    QTest::newRow("asymmetry threshold off the step") << "load/asymmetryThresholdC"
                                                      << "1.25"
                                                      << "asymmetry"
                                                      << "1.0";
    // "nan" parses as a number, yet compares false with both limits, so a plain below-or-above
    // check would not catch it.
    QTest::newRow("asymmetry threshold not finite") << "load/asymmetryThresholdC"
                                                    << "nan"
                                                    << "asymmetry"
                                                    << "1.0";
    // Zero returns to the default of 30 days and is not raised to the lowest accepted value, 1.
    QTest::newRow("retention of zero days") << "recording/retentionDays"
                                            << "0"
                                            << "retention"
                                            << "30";
    // One more than the highest accepted value, 365.
    QTest::newRow("retention above a year") << "recording/retentionDays"
                                            << "366"
                                            << "retention"
                                            << "30";
    // A fraction is rejected, not cut down to 7 days.
    QTest::newRow("retention not whole days") << "recording/retentionDays"
                                              << "7.5"
                                              << "retention"
                                              << "30";
    // Printed on every report: one short line, never a control character.
    QTest::newRow("bed label with a line break") << "report/bedLabel"
                                                 << "Bed 3\nBed 4"
                                                 << "bed"
                                                 << "";
    // A label of 65 characters is dropped whole, not shortened to fit.
    QTest::newRow("patient label too long") << "report/patientLabel" << QString(65, u'x')
                                            << "patient"
                                            << "";
}

// Saves a good file, overwrites a single key in it and loads it again. There must be exactly one
// warning, it must name that key, and the rest of the file must still be used.
void SettingsStoreTest::unusableValuesFallBackOrAreClamped()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    AppSettings saved;
    saved.languageCode = QStringLiteral("fr"); // a good neighbour must survive the bad value
    const SettingsStore store(m_path);
    // Saving first gives the file the marks the store recognises; a file holding only the altered
    // key would be treated as damaged.
    QVERIFY(store.save(saved));
    {
        // The enclosing braces matter: QSettings writes its changes when it is destroyed, so the
        // new value is on disk before load() runs.
        QSettings file(m_path, QSettings::IniFormat);
        file.setValue(key, value);
    }
    const SettingsStore::Loaded loaded = store.load();
    QVERIFY2(loaded.warnings.size() == 1, qPrintable(loaded.warnings.join(u'\n')));
    QVERIFY(loaded.warnings.constFirst().contains(key));
    const AppSettings &s = loaded.settings;
    // The row that spoils the language itself has overwritten this neighbour, so the check does
    // not apply to it.
    if (field != QLatin1String("language"))
        QCOMPARE(s.languageCode, QStringLiteral("fr"));
    // Renders the settings as text so that all rows share one comparison; the window is converted
    // from seconds, 300 / 60 giving "5". The field names in the rows must match these keys, since
    // value() returns an empty string for an unknown one.
    const QHash<QString, QString> actual{
        {"supine", QString::number(s.supineRepositionMinutes)},
        {"seated", QString::number(s.seatedRepositionMinutes)},
        {"language", s.languageCode},
        {"posture", s.postureMode == PatientPostureMode::supine ? "supine" : "seated"},
        {"window", QString::number(duration(s.historyWindow).count() / 60)},
        {"theme", s.theme == ThemeChoice::light ? "light" : "other"},
        {"sound", s.alertSound ? "true" : "false"},
        {"url", s.socketUrl},
        {"asymmetry", QString::number(s.asymmetryThresholdC, 'f', 1)},
        {"retention", QString::number(s.recordingRetentionDays)},
        {"bed", s.bedLabel},
        {"patient", s.patientLabel},
    };
    QCOMPARE(actual.value(field), expected);
}

// Each row sets a threshold and a retention together, and both must be accepted as they are. The
// outer rows hold the limits themselves, which the range checks must include.
void SettingsStoreTest::rangeEdgesAreKept_data()
{
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<double>("expectedThreshold");
    QTest::addColumn<QString>("retention");
    QTest::addColumn<int>("expectedRetention");
    QTest::newRow("lowest") << "0.5" << 0.5 << "1" << 1;
    QTest::newRow("highest") << "3.0" << 3.0 << "365" << 365;
    QTest::newRow("written by hand without a decimal") << "2" << 2.0 << "90" << 90;
}

void SettingsStoreTest::rangeEdgesAreKept()
{
    QFETCH(QString, threshold);
    QFETCH(double, expectedThreshold);
    QFETCH(QString, retention);
    QFETCH(int, expectedRetention);
    const SettingsStore store(m_path);
    // The two keys are written into a complete settings file, for the same reason as in the
    // previous test.
    QVERIFY(store.save(AppSettings{}));
    {
        QSettings file(m_path, QSettings::IniFormat);
        file.setValue(QStringLiteral("load/asymmetryThresholdC"), threshold);
        file.setValue(QStringLiteral("recording/retentionDays"), retention);
    }
    const SettingsStore::Loaded loaded = store.load();
    // No warning may appear, which separates an accepted value from one replaced by an equal
    // default.
    QVERIFY2(loaded.warnings.isEmpty(), qPrintable(loaded.warnings.join(u'\n')));
    QCOMPARE(loaded.settings.asymmetryThresholdC, expectedThreshold);
    QCOMPARE(loaded.settings.recordingRetentionDays, expectedRetention);
}

// Covers reset() without a file and with one; both count as success.
void SettingsStoreTest::resetRemovesTheFile()
{
    const SettingsStore store(m_path);
    QVERIFY(store.reset()); // nothing to remove is fine
    QVERIFY(store.save(AppSettings{}));
    QVERIFY(store.reset());
    // The file must be gone, not just emptied, because an empty file would be reported as damaged
    // at the next load.
    QVERIFY(!QFileInfo::exists(m_path));
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
