/*
 * Runs a settings keeper between a real settings file in a temporary folder and a dashboard
 * controller on fake channels. A test changes something on the controller or the keeper and then
 * loads the file again, so it sees what a later start would find. What the controller already
 * holds when the keeper is built counts as given for this run; what changes afterwards counts as
 * the user's choice. The order in which the two are set up is therefore part of each test.
 */
#include "controller_test_support.h"
#include "viewmodels/settings_keeper.h"

#include <QTemporaryDir>
#include <QTest>

// The keeper writes back what the user changes during a run, and nothing that only came from the
// command line.
class SettingsKeeperTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void overridesOfThisRunAreNotWrittenBack();
    void userChoicesAreStoredAsTheyAreMade();

private:
    std::unique_ptr<DashboardController> controller(const QLocale &locale,
                                                    const QString &initialUrl = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::shared_ptr<ManualClock> m_clock;
    FakeChannels m_channels;
};

// Runs before each test, so each begins with an empty folder and no settings file. The fake
// channels are not renewed here.
void SettingsKeeperTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("settings.ini")));
    m_clock = std::make_shared<ManualClock>();
}

// The start URL stands in for one given on the command line and is empty unless a test passes one.
std::unique_ptr<DashboardController> SettingsKeeperTest::controller(const QLocale &locale,
                                                                    const QString &initialUrl)
{
    DashboardControllerSeams seams
        = fakeControllerSeams(m_channels, m_clock, 42, loopbackUrl(closedLoopbackPort()));
    seams.initialSocketUrl = initialUrl;
    return std::make_unique<DashboardController>(locale, std::move(seams));
}

void SettingsKeeperTest::overridesOfThisRunAreNotWrittenBack()
{
    AppSettings stored;
    stored.socketUrl = QStringLiteral("ws://127.0.0.1:7001");
    QVERIFY(m_store->save(stored));

    // This run: --lang en --posture seated --url ws://127.0.0.1:7002.
    auto c = controller(QLocale(QLocale::English), QStringLiteral("ws://127.0.0.1:7002"));
    c->setPostureMode(PatientPostureMode::seated);
    // Built after the posture was set, which makes seated part of this run's starting point. Built
    // before it, the keeper would take the posture for a user's change and store it, as the next
    // test shows.
    SettingsKeeper keeper(*m_store, stored, *c);
    c->connect();
    QCOMPARE(m_channels.record(0).url, QUrl(QStringLiteral("ws://127.0.0.1:7002")));
    c->toggleSimulation();
    c->setHistoryWindow(HistoryWindow::tenMinutes); // the user's own change

    AppSettings expected = stored;
    expected.historyWindow = HistoryWindow::tenMinutes;
    // The settings are compared as a whole, so a URL, language, posture or simulation that leaked
    // into the file would fail here. The stored URL stays at port 7001 though the run connected to
    // 7002.
    QCOMPARE(m_store->load().settings, expected);
}

void SettingsKeeperTest::userChoicesAreStoredAsTheyAreMade()
{
    auto c = controller(QLocale(QLocale::Spanish));
    SettingsKeeper keeper(*m_store, AppSettings{}, *c);

    c->setLocale(QLocale(QLocale::French));
    QCOMPARE(m_store->load().settings.languageCode, QStringLiteral("fr"));
    c->setPostureMode(PatientPostureMode::seated);
    QCOMPARE(m_store->load().settings.postureMode, PatientPostureMode::seated);

    // Only a URL the controller accepted is stored.
    QCOMPARE(c->applySocketUrl(QStringLiteral("ws://")), ApplyUrlResult::invalid);
    QVERIFY(m_store->load().settings.socketUrl.isEmpty());
    QCOMPARE(c->applySocketUrl(QStringLiteral("127.0.0.1:8181")), ApplyUrlResult::applied);
    // Stored as the controller completed it, with the scheme the user left out.
    QCOMPARE(m_store->load().settings.socketUrl, QStringLiteral("ws://127.0.0.1:8181"));

    keeper.setWindowGeometry(QByteArray("geometry"));
    const AppSettings saved = m_store->load().settings;
    QCOMPARE(saved.windowGeometry, QByteArray("geometry"));
    QCOMPARE(saved.languageCode, QStringLiteral("fr"));
    // Never set in this test, so it shows that writing the other choices leaves the default alone.
    QCOMPARE(saved.supineRepositionMinutes, 120);

    // The settings dialog's choices, brought into range as the file would be read.
    keeper.setTheme(ThemeChoice::followTimeOfDay);
    keeper.setAutoReconnect(false);
    // Above the range, so it is stored as 3.0. The retention of 0 days below is raised to 1 in the
    // same way.
    keeper.setAsymmetryThreshold(9.0);
    keeper.setRecordingRetentionDays(0);
    AppSettings expected = saved;
    expected.theme = ThemeChoice::followTimeOfDay;
    expected.autoReconnect = false;
    expected.asymmetryThresholdC = 3.0;
    expected.recordingRetentionDays = 1;
    QCOMPARE(m_store->load().settings, expected);
    // The keeper's own copy holds the corrected values too, not the ones it was given.
    QCOMPARE(keeper.stored(), expected);
    // Within the range but finer than what is kept: 1.549 is stored as 1.5.
    keeper.setAsymmetryThreshold(1.549);
    QCOMPARE(m_store->load().settings.asymmetryThresholdC, 1.5);
}

QTEST_GUILESS_MAIN(SettingsKeeperTest)
#include "settings_keeper_test.moc"
