// The dashboard replays a recorded session in place of the live data: every panel shows the
// replayed moment, the live link, recording and care alerts go on underneath, the care buttons
// cannot act on the patient from the past, and "Back to live" shows the patient now at once.

#include "core/localization/app_localizations.h"
#include "models/care_texts.h"
#include "core/utils/formatters.h"
#include "services/recording/recorder.h"
#include "services/recording/replay_fixtures.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/replay_controller.h"
#include "app/app.h"
#include "app/screen_test_support.h"
#include "views/widgets/care_alerts.h"
#include "views/widgets/care_strip.h"
#include "views/widgets/care_zone_tile.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/data_state_banner.h"
#include "views/widgets/live_dashboard_content.h"
#include "views/widgets/posture_mode_panel.h"
#include "views/widgets/replay_bar.h"
#include "views/widgets/replay_slider.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

struct Harness : RecordedScreen
{
    explicit Harness(const QString &liveDataDir)
        : RecordedScreen(recordingSettingsIn(liveDataDir), QLocale(QLocale::Spanish))
    {
        screen->resize(1000, 900);
        emit channels.last()->ready();
    }

    void deviceSends(int cellValue, milliseconds after = 200ms)
    {
        clock->advance(after);
        emit channels.last()->textMessageReceived(frameText(telemetryFrame(cellValue)));
        QCoreApplication::processEvents();
    }

    const LiveDashboardInput &shown() const { return *screen->readingArea()->shownInput(); }
};

QString spanish(const char *key, const TextParams &params = {})
{
    return AppLocalizations(QLocale(QLocale::Spanish)).text(QLatin1String(key), params);
}

} // namespace

class ReplayScreenTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void replayShowsTheMomentWhileLiveGoesOn();
    void liveCareAlertReachesTheCarer();
    void notLiveMarkingStaysInView_data();
    void notLiveMarkingStaysInView();
    void keyboardAndControls();
    void fractions_data();
    void fractions();
    void marksSitWhereTheirEventsAre();
    void marksFollowTheTheme();

private:
    QTemporaryDir m_recorded;
    ReplayFixture m_fixture;
};

void ReplayScreenTest::initTestCase()
{
    QVERIFY(m_recorded.isValid());
    m_fixture.write(m_recorded.path());
}

void ReplayScreenTest::refusals_data()
{
    QTest::addColumn<bool>("useRecordings");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("key");
    QTest::newRow("unknown session") << true << qint64(77) << "replay_error_unknown_session";
    QTest::newRow("empty data folder") << false << qint64(0) << "replay_error_no_recordings";
}

void ReplayScreenTest::refusals()
{
    QFETCH(bool, useRecordings);
    QFETCH(qint64, offset);
    QFETCH(QString, key);
    QTemporaryDir live;
    Harness h(live.filePath(QStringLiteral("live")));
    QTemporaryDir empty;
    h.screen->setRecordingsFolder(useRecordings ? m_recorded.path() : empty.path());
    h.deviceSends(1500);
    QSignalSpy started(h.screen, &DashboardScreen::replayStarted);
    QString reason;
    QVERIFY(!h.screen->startReplay(m_fixture.sessionId + offset, &reason));
    QCOMPARE(reason, spanish(key.toLatin1().constData()));
    QVERIFY(!h.screen->isReplaying());
    QVERIFY(h.screen->replayBar()->isHidden());
    QCOMPARE(started.count(), 0);
    // The live view is untouched.
    QCOMPARE(h.shown().reading.pressures().first(), 1500);
    QVERIFY(h.screen->careStrip()->areActionsEnabled());
}

void ReplayScreenTest::replayShowsTheMomentWhileLiveGoesOn()
{
    QTemporaryDir live;
    Harness h(live.path());
    h.screen->setRecordingsFolder(m_recorded.path());
    h.deviceSends(1500);
    QSignalSpy stopped(h.screen, &DashboardScreen::replayStopped);

    QVERIFY(h.screen->startReplay(m_fixture.sessionId));
    QVERIFY(h.screen->isReplaying());
    QVERIFY(!h.screen->replayBar()->isHidden());
    QCOMPARE(h.screen->dataStateBanner()->kind(), DataStateBanner::Kind::replay);
    QVERIFY(!h.screen->dataStateBanner()->isHidden());
    QCOMPARE(h.shown().reading.timestamp(), m_fixture.readings.first().timestamp());
    // Nothing on the strip or the posture selector acts on the patient from a replayed view.
    QVERIFY(!h.screen->careStrip()->areActionsEnabled());
    QVERIFY(!h.screen->careStrip()->repositionedButton()->isEnabled());
    QVERIFY(!h.screen->careStrip()->intervalSelector()->isEnabled());
    QVERIFY(!h.screen->postureModePanel()->isEnabled());

    ReplayController *replay = h.screen->replayController();
    const Timestamp at = ReplayFixture::start() + 31min + 400ms;
    replay->seek(at);
    // The reading times are walked in the background; then the moment is rebuilt exactly.
    QTRY_VERIFY(replay->hasExactHistory());
    SensorHistoryService history;
    std::optional<MatReading> last;
    for (const MatReading &reading : std::as_const(m_fixture.readings)) {
        if (reading.timestamp() > at)
            break;
        history.record(reading);
        last = reading;
    }
    QCOMPARE(h.shown().reading.timestamp(), last->timestamp());
    QCOMPARE(h.shown().reading.pressures(), last->pressures());
    QVERIFY(h.shown().historySummary == history.summarize(h.shown().historyWindow));
    QCOMPARE(h.shown().postureMode, PatientPostureMode::seated);
    QVERIFY(h.shown().hasCurrentData);
    const CareStatus care = replay->session().careStatus();
    const AppLocalizations l10n(QLocale(QLocale::Spanish));
    QCOMPARE(h.screen->careStrip()->lastTurnLine(), lastTurnText(care.lastTurn, care.mode, l10n));
    QCOMPARE(h.screen->careStrip()->countdownText(), careCountdownText(care, l10n));
    // The interval reads as plain words, saying why it cannot be changed from here; no greyed box.
    QVERIFY(h.screen->careStrip()->intervalSelector()->isHidden());
    const QLabel *interval = h.screen->careStrip()->intervalValue();
    QVERIFY(!interval->isHidden());
    QCOMPARE(interval->text(), formatInterval(care.interval));
    QCOMPARE(interval->toolTip(), spanish("replay_care_actions_off"));
    QVERIFY(h.screen->dataStateBanner()->text().contains(formatTime(at)));
    // A zone loaded since before the 30 minutes read says its time is a lower bound.
    for (int z = 0; z < careZoneCount; ++z) {
        const ZoneStatus &zone = care.zones[std::size_t(z)];
        if (zone.underPressure)
            QCOMPARE(h.screen->careStrip()->zoneTile(CareZone(z))->value(),
                     spanish(zone.startUnknown ? "replay_zone_at_least" : "care_zone_under_pressure",
                             {{QStringLiteral("time"), formatPressureTime(zone.timeAtPressure)}}));
    }

    // Live readings go on underneath without touching the replayed panels.
    h.deviceSends(2222);
    QCOMPARE(h.shown().reading.timestamp(), last->timestamp());
    QCOMPARE(h.screen->shownReading().pressures().first(), 2222);
    QCOMPARE(h.screen->careController().status().unverified, false);

    // Back to live shows the patient now at once.
    QTest::mouseClick(h.screen->replayBar()->backButton(), Qt::LeftButton);
    QVERIFY(!h.screen->isReplaying());
    QCOMPARE(stopped.count(), 1);
    QVERIFY(h.screen->replayBar()->isHidden());
    QCOMPARE(h.shown().reading.pressures().first(), 2222);
    QVERIFY(h.shown().historySummary == h.screen->controller().historySummary());
    QVERIFY(h.screen->careStrip()->areActionsEnabled());
    QVERIFY(!h.screen->careStrip()->intervalSelector()->isHidden());
    QVERIFY(h.screen->careStrip()->intervalValue()->isHidden());
    QVERIFY(h.screen->postureModePanel()->isEnabled());
    QVERIFY(h.screen->dataStateBanner()->isHidden());
    QCOMPARE(h.screen->careStrip()->countdownText(),
             careCountdownText(h.screen->careController().status(), l10n));
    // The live readings were recorded all along.
    h.recorder->close();
    RecordingReader reader(live.path());
    QCOMPARE(reader.sessions().value(0).readingCount, 2);
}

void ReplayScreenTest::liveCareAlertReachesTheCarer()
{
    QTemporaryDir live;
    Harness h(live.path());
    h.screen->setRecordingsFolder(m_recorded.path());
    CareController &care = h.screen->careController();
    QVERIFY(care.setInterval(care.monitor().postureMode(), 15min));
    QVERIFY(h.screen->startReplay(m_fixture.sessionId));
    // Nothing came from the live mat yet: the bar says so, the header may be out of view.
    QCOMPARE(h.screen->replayBar()->liveAlertText(), spanish("replay_live_no_data_yet"));
    // The tray notice and the sound cue hang on these; offscreen there is no tray to count.
    QSignalSpy raised(&care, &CareController::alertRaised);
    QSignalSpy cue(&care, &CareController::soundCue);
    for (int i = 0; i < 16 * 60; ++i)
        h.deviceSends(1800, 1s);
    QVERIFY(isAlertState(care.status().state));
    QCOMPARE(raised.count(), 1);
    QVERIFY(cue.count() >= 1);
    QCOMPARE(h.screen->replayBar()->liveAlertText(),
             spanish("replay_live_alert", {{QStringLiteral("alert"), spanish("care_notify_overdue")}}));
    // The strip still shows the replayed moment, not the live alert.
    QCOMPARE(h.screen->careStrip()->countdownText(),
             careCountdownText(h.screen->replayController()->session().careStatus(),
                               AppLocalizations(QLocale(QLocale::Spanish))));
    // The live mat falls silent: the bar says since when, beside the alert.
    const Timestamp last = *h.screen->controller().lastReadingTime();
    for (int i = 0; i < 30; ++i) {
        h.clock->advance(1s);
        QCoreApplication::processEvents();
    }
    QVERIFY(!h.screen->controller().hasCurrentData());
    QCOMPARE(h.screen->replayBar()->liveAlertText(),
             spanish("replay_live_alert", {{QStringLiteral("alert"), spanish("care_notify_overdue")}})
                 + QStringLiteral(" · ")
                 + spanish("replay_live_no_data", {{QStringLiteral("time"), formatTime(last)}}));
}

void ReplayScreenTest::notLiveMarkingStaysInView_data()
{
    QTest::addColumn<bool>("replay");
    QTest::newRow("simulation") << false;
    QTest::newRow("replay") << true;
}

// Simulated or replayed panels never look like live ones: a frame around the page and, once the
// banner is scrolled away, the same notice pinned above the page.
void ReplayScreenTest::notLiveMarkingStaysInView()
{
    QFETCH(bool, replay);
    QTemporaryDir live;
    Harness h(live.path());
    h.screen->resize(1000, 700);
    h.screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.screen));
    h.deviceSends(1500);
    QVERIFY(!h.screen->notLiveFrameColor().isValid());
    QVERIFY(h.screen->pinnedBanner()->isHidden());
    if (replay) {
        h.screen->setRecordingsFolder(m_recorded.path());
        QVERIFY(h.screen->startReplay(m_fixture.sessionId));
    } else {
        h.screen->controller().toggleSimulation();
    }
    QCoreApplication::processEvents();
    DataStateBanner *banner = h.screen->dataStateBanner();
    QCOMPARE(banner->kind(), replay ? DataStateBanner::Kind::replay : DataStateBanner::Kind::simulation);
    QVERIFY(h.screen->notLiveFrameColor().isValid());
    QScrollBar *bar = h.screen->scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    for (const int at : {bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(at);
        QCoreApplication::processEvents();
        QVERIFY2(h.screen->pinnedBanner()->isVisible(), qPrintable(QString::number(at)));
        QCOMPARE(h.screen->pinnedBanner()->text(), banner->text());
        QCOMPARE(h.screen->pinnedBanner()->kind(), banner->kind());
    }
    // Back at the top the banner in the page is in view: never shown twice.
    bar->setValue(0);
    QCoreApplication::processEvents();
    QVERIFY(h.screen->pinnedBanner()->isHidden());
    // Live again: no frame, nothing pinned.
    if (replay)
        h.screen->stopReplay();
    else
        h.screen->controller().toggleSimulation();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QVERIFY(!h.screen->notLiveFrameColor().isValid());
    QVERIFY(h.screen->pinnedBanner()->isHidden());
}

void ReplayScreenTest::keyboardAndControls()
{
    QTemporaryDir live;
    Harness h(live.path());
    h.screen->setRecordingsFolder(m_recorded.path());
    QVERIFY(h.screen->startReplay(m_fixture.sessionId));
    ReplayController *replay = h.screen->replayController();
    ReplayBar *bar = h.screen->replayBar();
    // Every control has a name from the catalog.
    QCOMPARE(bar->slider()->accessibleName(), spanish("replay_slider_name"));
    QCOMPARE(bar->speedSelector()->accessibleName(), spanish("replay_speed_name"));
    QCOMPARE(bar->playButton()->accessibleName(), spanish("replay_play"));
    QCOMPARE(bar->backButton()->accessibleName(), spanish("replay_back_to_live"));
    QVERIFY(!bar->playButton()->accessibleDescription().isEmpty());
    // The figures on the bar (the moment, how far into the session) are read with a name and a
    // description, as everywhere on the dashboard.
    for (const QLabel *label : bar->findChildren<QLabel *>()) {
        if (label->isHidden() || !label->text().contains(QRegularExpression(QStringLiteral("\\d"))))
            continue;
        QVERIFY2(!label->accessibleName().isEmpty() && !label->accessibleDescription().isEmpty(),
                 qPrintable(label->text()));
    }

    // Space plays and pauses, also with the slider focused.
    QTest::keyClick(bar->slider(), Qt::Key_Space);
    QVERIFY(replay->isPlaying());
    QCOMPARE(bar->playButton()->accessibleName(), spanish("replay_pause"));
    h.clock->advance(1200ms);
    QCOMPARE(replay->position(), replay->session().info().start + 1200ms);
    QTest::keyClick(bar->slider(), Qt::Key_Space);
    QVERIFY(!replay->isPlaying());

    // Arrows move by 10 s, Page Down by 5 minutes.
    QTest::keyClick(bar->slider(), Qt::Key_Right);
    QCOMPARE(replay->position(), replay->session().info().start + 11s);
    QTest::keyClick(bar->slider(), Qt::Key_PageUp);
    QCOMPARE(replay->position(), replay->session().info().start + 311s);
    QCOMPARE(bar->elapsedText(), spanish("replay_elapsed", {{QStringLiteral("elapsed"), QStringLiteral("0:05:11")},
                                                            {QStringLiteral("total"), formatCountdown(duration_cast<seconds>(replay->session().info().end - replay->session().info().start))}}));

    bar->speedSelector()->setCurrentIndex(3);
    emit bar->speedSelector()->activated(3);
    QCOMPARE(replay->speed(), 600);

    // A replay of another session replaces the one on show; language changes rename the bar.
    h.bedside->setLocale(QLocale(QLocale::English));
    QCOMPARE(bar->backButton()->text(),
             AppLocalizations(QLocale(QLocale::English)).text(QStringLiteral("replay_back_to_live")));
    h.screen->stopReplay();
    QVERIFY(!h.screen->isReplaying());
}

void ReplayScreenTest::fractions_data()
{
    QTest::addColumn<seconds>("at");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("x");
    // A 100-second time line drawn on a groove of 201 pixels starting at 10.
    QTest::newRow("start") << 0s << 0.0 << 10;
    QTest::newRow("quarter") << 25s << 0.25 << 60;
    QTest::newRow("end") << 100s << 1.0 << 210;
    QTest::newRow("before the start") << -5s << 0.0 << 10;
    QTest::newRow("after the end") << 130s << 1.0 << 210;
}

void ReplayScreenTest::fractions()
{
    QFETCH(seconds, at);
    QFETCH(double, fraction);
    QFETCH(int, x);
    const Timestamp start = ReplayFixture::start();
    QCOMPARE(replayFraction(start + at, start, start + 100s), fraction);
    QCOMPARE(replayMarkX(fraction, 10, 201), x);
}

void ReplayScreenTest::marksSitWhereTheirEventsAre()
{
    QTemporaryDir live;
    Harness h(live.path());
    h.screen->setRecordingsFolder(m_recorded.path());
    h.screen->resize(1400, 900);
    h.screen->show();
    QVERIFY(h.screen->startReplay(m_fixture.sessionId));
    QCoreApplication::processEvents();
    ReplaySlider *slider = h.screen->replayBar()->slider();
    const SessionInfo info = h.screen->replayController()->session().info();
    const QList<ReplayBarMark> &marks = slider->marks();
    QCOMPARE(marks.size(), h.screen->replayController()->session().marks().size());
    const QRect track = slider->grooveRect();
    QVERIFY(track.width() > 300);
    for (const ReplayBarMark &mark : marks) {
        QVERIFY(!mark.text.isEmpty());
        const double fraction = replayFraction(mark.time, info.start, info.end);
        QVERIFY(std::abs(slider->markX(mark) - (track.left() + fraction * (track.width() - 1))) <= 1.0);
        QCOMPARE(slider->markAt(slider->markX(mark)) >= 0, true);
    }
    // The last posture change names the new posture; the handle at that moment sits on it.
    const ReplayBarMark &posture = marks.last();
    QCOMPARE(posture.text, spanish("replay_mark_posture", {{QStringLiteral("posture"), spanish("supine")}}));
    h.screen->replayController()->seek(posture.time);
    QCOMPARE(slider->value(), int(duration_cast<seconds>(posture.time - info.start).count()));
    QCOMPARE(slider->markAt(track.left() - 20), -1);

    // A click on the groove seeks to the moment under the pointer, on either side of the handle;
    // past the ends it stops at them.
    // A pixel is this many seconds of the session.
    const int pixel = std::max(1, int(std::ceil(double(slider->maximum()) / (track.width() - 1))));
    for (const double fraction : {0.25, 0.8, 0.5, 0.1, 1.2, -0.1}) {
        const int x = track.left() + int(std::lround(fraction * (track.width() - 1)));
        const int expected = int(std::lround(std::clamp(fraction, 0.0, 1.0) * slider->maximum()));
        QVERIFY(std::abs(replaySliderValueAt(x, track.left(), track.width(), slider->maximum())
                         - expected) <= pixel);
        if (fraction < 0 || fraction > 1)
            continue;
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, track.center().y()));
        QVERIFY2(std::abs(slider->value() - expected) <= pixel,
                 qPrintable(QStringLiteral("%1: %2 instead of %3").arg(fraction).arg(slider->value()).arg(expected)));
        const auto shown = duration_cast<seconds>(h.screen->replayController()->position() - info.start);
        QVERIFY(std::abs(int(shown.count()) - expected) <= pixel + 1);
    }
}


// A change of theme while a recording is on show colours the time line's marks as a replay
// started in that theme would, without waiting for a change of language.
void ReplayScreenTest::marksFollowTheTheme()
{
    auto &application = *qobject_cast<QApplication *>(QCoreApplication::instance());
    const auto colours = [](const Harness &harness) {
        QList<QColor> shown;
        for (const ReplayBarMark &mark : harness.screen->replayBar()->slider()->marks())
            shown.append(mark.color);
        return shown;
    };
    QTemporaryDir live;
    Harness h(live.path());
    h.screen->setRecordingsFolder(m_recorded.path());
    QVERIFY(h.screen->startReplay(m_fixture.sessionId));
    const QList<QColor> light = colours(h);
    QVERIFY(!light.isEmpty());

    h.theme.setMode(ThemeMode::dark);
    applyThemeChange(application, h.theme);
    QCoreApplication::processEvents();
    const QList<QColor> switched = colours(h);

    QTemporaryDir otherLive;
    Harness fresh(otherLive.path());
    fresh.theme.setMode(ThemeMode::dark);
    fresh.screen->setRecordingsFolder(m_recorded.path());
    QVERIFY(fresh.screen->startReplay(m_fixture.sessionId));
    QCOMPARE(switched, colours(fresh));
    QVERIFY(switched != light);

    h.theme.setMode(ThemeMode::light);
    applyThemeChange(application, h.theme);
    QCoreApplication::processEvents();
    QCOMPARE(colours(h), light);
}

QTEST_MAIN(ReplayScreenTest)
#include "replay_screen_test.moc"
