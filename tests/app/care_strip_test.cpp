// The care strip on the dashboard as a carer meets it: on the first screen at 1366 x 768, fed by
// the device link, alert look and buttons per state, the care log newest first. Scripted channels
// and a manual clock: nothing leaves the process and no test waits for a timer.

#include "models/care_texts.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/controller_test_support.h"
#include "app/app.h"
#include "views/dashboard_screen.h"
#include "views/widgets/care_alerts.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/care_zone_tile.h"
#include "views/widgets/common/pills.h"
#include "views/widgets/data_state_banner.h"
#include "views/widgets/posture_mode_panel.h"
#include "views/widgets/replay_bar.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/font_loader.h"

#include <QComboBox>
#include <QDateTime>
#include <QLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono;

namespace {

struct Harness
{
    explicit Harness(int width = 1366, int height = 768)
        : theme(loadFonts())
    {
        clock = std::make_shared<ManualClock>();
        const DashboardControllerFactory factory = fakeControllerFactory(channels, clock);
        app = std::make_unique<App>(theme, factory);
        app->resize(width, height);
        app->show();
        app->setLocale(QLocale(QLocale::English));
        QCoreApplication::processEvents();
    }
    DashboardScreen &screen() const { return *app->screen(); }
    CareStrip &strip() const { return *screen().careStrip(); }
    CareController &care() const { return screen().careController(); }

    // Readings from the device, one a second for `length`.
    void deviceSends(const QJsonObject &frame, seconds length)
    {
        FakeChannel *channel = channels.last();
        QVERIFY(channel);
        if (!linked) {
            emit channel->ready();
            linked = true;
        }
        for (seconds s{0}; s < length; ++s) {
            emit channel->textMessageReceived(frameText(frame));
            clock->advance(seconds(1));
            QCoreApplication::processEvents();
        }
    }

    FakeChannels channels;
    std::shared_ptr<ManualClock> clock;
    Theme theme;
    std::unique_ptr<App> app;
    bool linked = false;
};

// Lying on the back (the sacral rows loaded) or turned onto the left side.
QJsonObject frameWithRows(int firstRow, int lastRow, int firstColumn, int lastColumn, int value,
                          int rest)
{
    QJsonObject frame = telemetryFrame(rest);
    QJsonArray cells;
    for (int i = 0; i < 64; ++i) {
        const int row = i / 8;
        const int column = i % 8;
        const bool inside
            = row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
        cells.append(inside ? value : rest);
    }
    frame.insert(QStringLiteral("p"), cells);
    return frame;
}

} // namespace

class CareStripTest final : public QObject
{
    Q_OBJECT

private slots:
    void tilesStackBelowTheBreakpoint_data();
    void tilesStackBelowTheBreakpoint();
    void visibleWithoutScrollingOnALaptopScreen_data();
    void visibleWithoutScrollingOnALaptopScreen();
    void aTurnOverTheLinkIsShown();
    void overdueAlertAndAcknowledge();
    void careLogNewestFirst();
    void unconfirmedChipSecondStepAndUndo();
    void noDataIsNeverGreen_data();
    void noDataIsNeverGreen();
    void startedWithNothingListening();
    void enterPressesAFocusedButton();
};

void CareStripTest::tilesStackBelowTheBreakpoint_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("phone") << 360 << 1;
    QTest::newRow("just below") << 719 << 1;
    QTest::newRow("at the breakpoint") << 720 << 5;
    QTest::newRow("desktop") << 1400 << 5;
}

void CareStripTest::tilesStackBelowTheBreakpoint()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(CareStrip::zoneColumns(width), columns);
}

void CareStripTest::visibleWithoutScrollingOnALaptopScreen_data()
{
    QTest::addColumn<QLocale::Language>("language");
    QTest::addColumn<bool>("emulator");
    // 1366 x 768 less a title bar and a task bar: the page a carer really gets.
    for (const QLocale::Language language : {QLocale::Spanish, QLocale::English, QLocale::French}) {
        const QString name = QLocale(language).name().left(2);
        QTest::newRow(qPrintable(name + QStringLiteral(", no data yet"))) << language << false;
        // The device plays test data: its scenario panel is in the header too.
        QTest::newRow(qPrintable(name + QStringLiteral(", emulator, overdue"))) << language << true;
    }
}

// The strip's essentials (state, countdown, last turn, Repositioned and Acknowledge) are on the
// first screen of a laptop, under the header and the no-data banner, in every language.
void CareStripTest::visibleWithoutScrollingOnALaptopScreen()
{
    QFETCH(QLocale::Language, language);
    QFETCH(bool, emulator);
    Harness harness(1366, 691);
    harness.app->setLocale(QLocale(language));
    QCoreApplication::processEvents();
    // Under the header and its banners (no data, simulation, recording) and the replay bar
    // (hidden while live), before the panels.
    QLayout *column = harness.screen().contentColumn()->layout();
    QCOMPARE(column->indexOf(&harness.strip()),
             column->indexOf(harness.screen().dataStateBanner()) + 3);
    QCOMPARE(column->indexOf(harness.screen().replayBar()),
             column->indexOf(&harness.strip()) - 1);
    QCOMPARE(column->indexOf(harness.screen().postureModePanel()),
             column->indexOf(&harness.strip()) + 1);
    if (emulator) {
        QJsonObject frame = frameWithRows(0, 1, 0, 7, 3000, 1200);
        frame.insert(QStringLiteral("status"),
                     QJsonObject{{QStringLiteral("mock"), true},
                                 {QStringLiteral("mode"), QStringLiteral("supine")}});
        harness.deviceSends(frame, seconds(5));
        harness.clock->advance(hours(2) + minutes(1));
        harness.deviceSends(frame, seconds(1));
        QVERIFY(harness.strip().acknowledgeButton()->isVisible());
    } else {
        harness.clock->advance(seconds(30));
        QVERIFY(!harness.screen().dataStateBanner()->isHidden());
    }
    QCoreApplication::processEvents();
    QScrollArea *scroll = harness.screen().scrollArea();
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    const CareStrip &strip = harness.strip();
    const QList<const QWidget *> essentials{
        strip.chipWidget(), strip.countdownWidget(), strip.lastTurnWidget(),
        strip.repositionedButton(), strip.acknowledgeButton()};
    for (const QWidget *widget : essentials) {
        const QRect inViewport(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
        QVERIFY2(!widget->size().isEmpty()
                     && scroll->viewport()->rect().contains(inViewport),
                 qPrintable(QStringLiteral("%1 at y %2..%3, viewport %4 high")
                                .arg(QString::fromLatin1(widget->metaObject()->className()))
                                .arg(inViewport.top())
                                .arg(inViewport.bottom())
                                .arg(scroll->viewport()->height())));
    }
}

void CareStripTest::aTurnOverTheLinkIsShown()
{
    Harness harness;
    const QJsonObject onBack = frameWithRows(0, 1, 0, 7, 3000, 1200);
    const QJsonObject onLeft = frameWithRows(2, 7, 0, 3, 2800, 100);
    harness.deviceSends(onBack, minutes(10));
    // Readings reach the model when the event loop delivers them, a second after the frame.
    harness.clock->advance(seconds(1));
    QCOMPARE(harness.strip().zoneTile(CareZone::sacral)->value(),
             QStringLiteral("10:00 under pressure"));
    QVERIFY(harness.strip().zoneTile(CareZone::sacral)->isLongest());
    QCOMPARE(harness.strip().lastTurnLine(), QStringLiteral("No turn recorded yet"));
    harness.deviceSends(onLeft, seconds(61));
    QVERIFY(harness.strip().lastTurnLine().endsWith(QStringLiteral(" · sacrum relieved")));
    QCOMPARE(harness.strip().countdownText(), QStringLiteral("2:00:00 until next turn"));
    QCOMPARE(harness.strip().stateText(), QStringLiteral("On schedule"));
    QCOMPARE(harness.strip().noticeText(), QString());
    // The link drops: the countdown goes on, marked unverified.
    emit harness.channels.last()->done();
    QCoreApplication::processEvents();
    harness.clock->advance(seconds(5));
    QVERIFY(harness.strip().noticeText().startsWith(QStringLiteral("Unverified: no data since ")));
    QCOMPARE(harness.strip().countdownText(), QStringLiteral("1:59:55 until next turn"));
}

void CareStripTest::overdueAlertAndAcknowledge()
{
    Harness harness;
    int cues = 0;
    harness.screen().careAlerts()->disconnect();
    QObject::connect(&harness.care(), &CareController::soundCue, &harness.care(), [&] { ++cues; });
    const QJsonObject onBack = frameWithRows(0, 1, 0, 7, 3000, 1200);
    harness.deviceSends(onBack, seconds(5));
    harness.clock->advance(hours(2) + minutes(12) + seconds(24));
    CareStrip &strip = harness.strip();
    // The mat fell silent: the chip says so, but the overdue turn keeps its alert look.
    QCOMPARE(strip.stateText(), QStringLiteral("No data"));
    QVERIFY(strip.isAlertLook());
    QCOMPARE(strip.countdownText(), QStringLiteral("Overdue by 0:12:29"));
    harness.deviceSends(onBack, seconds(1));
    QCOMPARE(strip.countdownText(), QStringLiteral("Overdue by 0:12:30"));
    QCOMPARE(strip.stateText(), QStringLiteral("Overdue"));
    QVERIFY(strip.isAlertLook());
    QVERIFY(strip.acknowledgeButton()->isVisible());
    // Once on entering overdue; the next reminder is 30 min later, never every minute.
    const int beforeAcknowledge = cues;
    QCOMPARE(beforeAcknowledge, 1);
    QTest::mouseClick(strip.acknowledgeButton(), Qt::LeftButton);
    QVERIFY(!strip.acknowledgeButton()->isVisible());
    harness.clock->advance(minutes(10) - seconds(1));
    harness.deviceSends(onBack, seconds(1));
    QCOMPARE(cues, beforeAcknowledge);
    QCOMPARE(strip.countdownText(), QStringLiteral("Overdue by 0:22:30"));
    // Severely overdue is a new level: alert again.
    harness.clock->advance(minutes(8) - seconds(1));
    harness.deviceSends(onBack, seconds(1));
    QCOMPARE(strip.stateText(), QStringLiteral("Severely overdue"));
    QVERIFY(strip.acknowledgeButton()->isVisible());
    QCOMPARE(cues, beforeAcknowledge + 1);
    // The carer turns the person and says so.
    QTest::mouseClick(strip.repositionedButton(), Qt::LeftButton);
    QVERIFY(!strip.isAlertLook());
    QCOMPARE(strip.countdownText(), QStringLiteral("2:00:00 until next turn"));
    QVERIFY(strip.lastTurnLine().endsWith(QStringLiteral(" · awaiting confirmation by the mat")));
    // The selector applies to the current posture only.
    strip.intervalSelector()->setCurrentIndex(strip.intervalSelector()->findText("3 h"));
    emit strip.intervalSelector()->activated(strip.intervalSelector()->currentIndex());
    QCOMPARE(harness.care().settings().interval(PatientPostureMode::supine), hours(3));
    QCOMPARE(harness.care().settings().interval(PatientPostureMode::seated), minutes(30));
    QCOMPARE(strip.countdownText(), QStringLiteral("3:00:00 until next turn"));
}

void CareStripTest::careLogNewestFirst()
{
    Harness harness;
    harness.deviceSends(frameWithRows(0, 1, 0, 7, 3000, 1200), seconds(5));
    harness.care().logRepositioning();
    harness.clock->advance(minutes(3));
    QVERIFY(harness.strip().logList()->isHidden());
    QTest::mouseClick(harness.strip().logButton(), Qt::LeftButton);
    QVERIFY(harness.strip().isLogOpen());
    QStringList lines;
    for (int i = 0; i < harness.strip().logList()->count(); ++i)
        lines << harness.strip().logList()->item(i)->text().section(QStringLiteral("  "), 1);
    // The device fell silent after its one frame, so the data loss is in the log between the two.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Turn logged at %1 not confirmed by the mat")
                           .arg(formatClockTime(harness.care().now() - minutes(3))));
    QVERIFY2(lines[1].startsWith(QStringLiteral("Data lost (last reading at ")), qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("Repositioning logged by hand"));
    // A note the carer added stands in the log beside the model's events; a blank one does not.
    harness.care().addNote(QStringLiteral("Heels offloaded with a pillow"));
    harness.care().addNote(QStringLiteral("   "));
    QCoreApplication::processEvents();
    QCOMPARE(harness.strip().logList()->item(0)->text().section(QStringLiteral("  "), 1),
             QStringLiteral("Note: Heels offloaded with a pillow"));
    QCOMPARE(harness.strip().logList()->count(), 4);
}

void CareStripTest::noDataIsNeverGreen_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("everHeard");
    QTest::addColumn<bool>("turnKnown");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("countdownGrey");
    QTest::newRow("nothing ever arrived")
        << false << false << true << false << "No data" << "No data from the mat yet" << true;
    QTest::newRow("data lost") << false << true << true << false << "No data"
                               << "Unverified: no data since 09:15" << true;
    QTest::newRow("data lost, overdue")
        << false << true << true << true << "No data" << "Unverified: no data since 09:15" << false;
    QTest::newRow("current data, no turn seen")
        << true << true << false << false << "On schedule"
        << "Unverified: counted from 09:00, no turn seen yet" << true;
    QTest::newRow("current data, turn seen")
        << true << true << true << false << "On schedule" << "" << false;
}

// Without current data the chip says so in grey, no zone is called relieved and the countdown is
// grey unless it is overdue (an overdue turn stays an alert whether the mat is heard or not).
void CareStripTest::noDataIsNeverGreen()
{
    QFETCH(bool, current);
    QFETCH(bool, everHeard);
    QFETCH(bool, turnKnown);
    QFETCH(bool, overdue);
    QFETCH(QString, chip);
    QFETCH(QString, notice);
    QFETCH(bool, countdownGrey);
    const Theme theme(loadFonts());
    const AppLocalizations l10n{QLocale(QLocale::English)};
    CareStrip strip(theme);
    const auto at = [](int hour, int minute) {
        return Timestamp(duration_cast<Timestamp::duration>(
            QDateTime(QDate(2026, 12, 14), QTime(hour, minute)).toMSecsSinceEpoch() * 1ms));
    };
    CareStatus status;
    status.unverified = !current;
    status.intervalStart = at(9, 0);
    if (!current && everHeard)
        status.noDataSince = at(9, 15);
    if (turnKnown) {
        LastTurn turn;
        turn.time = at(9, 0);
        status.lastTurn = turn;
    }
    status.elapsed = overdue ? minutes(130) : minutes(20);
    status.remaining = status.interval - status.elapsed;
    status.state = overdue ? CareState::overdue : CareState::onSchedule;
    status.zones[std::size_t(CareZone::sacral)].underPressure = true;
    status.zones[std::size_t(CareZone::sacral)].timeAtPressure = minutes(20);
    status.longestZone = CareZone::sacral;
    strip.refresh(status, l10n);

    QCOMPARE(strip.stateText(), chip);
    QCOMPARE(strip.noticeText(), notice);
    const Palette &palette = theme.palette();
    QCOMPARE(strip.chip().color, current ? palette.green : palette.secondaryText);
    QVERIFY(strip.chip().icon != careStateIcon(CareState::onSchedule) || current);
    QCOMPARE(strip.countdownColor() == palette.secondaryText, countdownGrey);
    QCOMPARE(strip.isAlertLook(), overdue);
    for (int z = 0; z < careZoneCount; ++z) {
        const CareZoneTile *tile = strip.zoneTile(CareZone(z));
        QCOMPARE(tile->isKnown(), current);
        if (!current)
            QCOMPARE(tile->value(), QStringLiteral("--"));
        else
            QCOMPARE(tile->value(), z == 0 ? QStringLiteral("20:00 under pressure")
                                           : QStringLiteral("Relieved"));
        QCOMPARE(tile->isLongest(), current && z == 0);
    }
}

void CareStripTest::startedWithNothingListening()
{
    Harness harness;
    // The link never comes up: no reading ever arrives.
    harness.clock->advance(seconds(30));
    QCoreApplication::processEvents();
    CareStrip &strip = harness.strip();
    QCOMPARE(strip.stateText(), QStringLiteral("No data"));
    QCOMPARE(strip.noticeText(), QStringLiteral("No data from the mat yet"));
    QCOMPARE(strip.zoneTile(CareZone::sacral)->value(), QStringLiteral("--"));
    QCOMPARE(strip.countdownColor(), harness.theme.palette().secondaryText);
}

void CareStripTest::unconfirmedChipSecondStepAndUndo()
{
    Harness harness;
    CareStrip &strip = harness.strip();
    const QJsonObject onBack = frameWithRows(0, 1, 0, 7, 3000, 1200);
    harness.deviceSends(onBack, minutes(30));
    QVERIFY(!strip.undoButton()->isVisible());

    // Pressed by mistake: taken back within the 2 minutes, the countdown is as before.
    QTest::mouseClick(strip.repositionedButton(), Qt::LeftButton);
    QCOMPARE(strip.countdownText(), QStringLiteral("2:00:00 until next turn"));
    QVERIFY(strip.undoButton()->isVisible());
    harness.deviceSends(onBack, seconds(90));
    QTest::mouseClick(strip.undoButton(), Qt::LeftButton);
    QCOMPARE(strip.countdownText(), QStringLiteral("1:28:30 until next turn"));
    QVERIFY(!strip.undoButton()->isVisible());
    QCOMPARE(strip.lastTurnLine(), QStringLiteral("No turn recorded yet"));

    // Logged while the sacrum stays loaded: after 2 minutes the chip itself says so, in words,
    // with an icon and the amber text tone, and the countdown runs from the last turn the mat saw.
    QTest::mouseClick(strip.repositionedButton(), Qt::LeftButton);
    harness.deviceSends(onBack, minutes(2) + seconds(1));
    QCOMPARE(strip.stateText(), QStringLiteral("Unconfirmed"));
    const InfoPill *chip = strip.stateChip();
    QCOMPARE(chip->icon(), QStringLiteral("help"));
    QVERIFY(contrastRatio(chip->textColor(), harness.theme.palette().surface) >= 4.5);
    QCOMPARE(strip.countdownText(), QStringLiteral("1:26:29 until next turn"));
    QVERIFY(strip.lastTurnLine().endsWith(QStringLiteral(", not confirmed by the mat")));
    QVERIFY(!strip.undoButton()->isVisible());

    // The carer's second step: the mat cannot see this turn. The countdown runs from the log.
    QVERIFY(strip.confirmUnseenButton()->isVisible());
    QTest::mouseClick(strip.confirmUnseenButton(), Qt::LeftButton);
    QCOMPARE(strip.stateText(), QStringLiteral("On schedule"));
    QCOMPARE(strip.countdownText(), QStringLiteral("1:57:59 until next turn"));
    QVERIFY(!strip.confirmUnseenButton()->isVisible());
    QVERIFY(strip.lastTurnLine().endsWith(
        QStringLiteral(" · the mat cannot see this turn (confirmed by the carer)")));
}

void CareStripTest::enterPressesAFocusedButton()
{
    const Theme theme(loadFonts());
    CareStrip strip(theme);
    QSignalSpy repositioned(&strip, &CareStrip::repositionedClicked);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClick(strip.repositionedButton(), key);
        QCoreApplication::processEvents();
    }
    QCOMPARE(repositioned.count(), 3);
    strip.setActionsEnabled(false);
    QTest::keyClick(strip.repositionedButton(), Qt::Key_Return);
    QCOMPARE(repositioned.count(), 3);
}

QTEST_MAIN(CareStripTest)
#include "care_strip_test.moc"
