// What a screen reader is told without anyone looking: an object with the alert role speaks each
// pressure alert, care state, data state and recording fault once per change, never at the
// reading rate, and a change of language rewords without speaking again. Scripted channels and a
// manual clock: nothing leaves the process.

#include "core/localization/app_localizations.h"
#include "app/screen_test_support.h"
#include "views/widgets/common/announcer.h"
#include "views/widgets/common/font_loader.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono;

namespace {

struct Report
{
    QString topic;
    QString state;
    QString message;
};

} // namespace

Q_DECLARE_METATYPE(QList<Report>)

class AnnouncementsTest final : public QObject
{
    Q_OBJECT

private slots:
    void oncePerChange_data();
    void oncePerChange();
    void theDashboardSpeaksAlertsOnce();
};

void AnnouncementsTest::oncePerChange_data()
{
    QTest::addColumn<QList<Report>>("reports");
    QTest::addColumn<QStringList>("spoken");
    const Report overdue{"care", "overdue", "Overdue by 0:01"};
    QTest::newRow("quiet start") << QList<Report>{{"care", "", ""}} << QStringList{};
    QTest::newRow("a state, repeated at the reading rate")
        << QList<Report>{overdue, {"care", "overdue", "Overdue by 0:02"}, overdue}
        << QStringList{"Overdue by 0:01"};
    QTest::newRow("a new language rewords, silently")
        << QList<Report>{overdue, {"care", "overdue", "Retraso de 0:01"}}
        << QStringList{"Overdue by 0:01"};
    QTest::newRow("a worse state speaks")
        << QList<Report>{overdue, {"care", "severe", "Severely overdue"}}
        << QStringList{"Overdue by 0:01", "Severely overdue"};
    QTest::newRow("quiet between two alerts: both speak")
        << QList<Report>{overdue, {"care", "", ""}, overdue}
        << QStringList{"Overdue by 0:01", "Overdue by 0:01"};
    QTest::newRow("topics are apart")
        << QList<Report>{overdue, {"data", "stale", "No data since 10:00"}, overdue}
        << QStringList{"Overdue by 0:01", "No data since 10:00"};
}

void AnnouncementsTest::oncePerChange()
{
    QFETCH(QList<Report>, reports);
    QFETCH(QStringList, spoken);
    QWidget window;
    auto *announcer = new Announcer(&window);
    window.show();
    QSignalSpy said(announcer, &Announcer::announced);
    for (const Report &report : reports)
        announcer->report(report.topic, report.state, report.message);
    QStringList heard;
    for (const QList<QVariant> &arguments : said)
        heard << arguments.first().toString();
    QCOMPARE(heard, spoken);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(announcer);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::AlertMessage);
    if (!spoken.isEmpty()) {
        QCOMPARE(iface->text(QAccessible::Name), spoken.last());
        QVERIFY(announcer->isVisible());
    }
}

// The device sends a comfortable reading, then a hotspot for a while, then falls silent; the turn
// falls overdue meanwhile. Each condition is spoken once, in the language on show.
void AnnouncementsTest::theDashboardSpeaksAlertsOnce()
{
    const Theme theme(loadFonts());
    FakeChannels channels;
    auto clock = std::make_shared<ManualClock>();
    BedsideWiring bedside(theme, QLocale(QLocale::English), fakeControllerFactory(channels, clock));
    DashboardScreen &screen = bedside.screen();
    screen.resize(1200, 800);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    Announcer *announcer = screen.announcer();
    QSignalSpy said(announcer, &Announcer::announced);
    const AppLocalizations english(QLocale(QLocale::English));
    FakeChannel *channel = channels.last();
    QVERIFY(channel);
    emit channel->ready();
    const auto send = [&](int cells, seconds length) {
        for (seconds s{0}; s < length; ++s) {
            emit channel->textMessageReceived(frameText(telemetryFrame(cells)));
            clock->advance(seconds(1));
            QCoreApplication::processEvents();
        }
    };
    const auto heard = [&](const QString &key) {
        int count = 0;
        for (const QList<QVariant> &arguments : said)
            count += arguments.first().toString().startsWith(
                english.text(key).section(QLatin1Char('{'), 0, 0));
        return count;
    };

    send(400, seconds(10));
    QCOMPARE(heard(QStringLiteral("a11y_announce_pressure")), 0);
    said.clear();
    // Twenty readings of a hotspot: the risk is said as it rises (yellow, then red once the high
    // pressure is sustained), not once a reading.
    send(4000, seconds(20));
    const int pressureAlerts = heard(QStringLiteral("a11y_announce_pressure"));
    QVERIFY2(pressureAlerts >= 1 && pressureAlerts <= 2, qPrintable(QString::number(pressureAlerts)));
    QVERIFY(announcer->lastMessage().contains(english.text(QStringLiteral("risk_high"))));

    // Switching language says nothing new.
    const int before = int(said.count());
    bedside.setLocale(QLocale(QLocale::Spanish));
    send(4000, seconds(3));
    QCOMPARE(int(said.count()), before);

    // The turn falls overdue while the readings go on: the turning schedule speaks once.
    bedside.setLocale(QLocale(QLocale::English));
    clock->advance(hours(2) + minutes(1));
    send(4000, seconds(5));
    int overdue = 0;
    for (const QList<QVariant> &arguments : said)
        overdue += arguments.first().toString().contains(
            english.text(QStringLiteral("care_state_overdue")));
    QCOMPARE(overdue, 1);

    // The mat falls silent: the stale-data banner is spoken once, however long it stays.
    said.clear();
    for (int s = 0; s < 30; ++s) {
        clock->advance(seconds(1));
        QCoreApplication::processEvents();
    }
    const QString staleWords = english.text(QStringLiteral("no_data_since")).section(QLatin1Char('{'), 0, 0);
    int stale = 0;
    for (const QList<QVariant> &arguments : said)
        stale += arguments.first().toString().startsWith(staleWords);
    QVERIFY2(stale == 1, qPrintable(QStringLiteral("%1 stale announcements among %2")
                                        .arg(stale)
                                        .arg(said.count())));
}

QTEST_MAIN(AnnouncementsTest)
#include "announcements_test.moc"
