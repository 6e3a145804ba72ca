// The shift report: the turns a record tells (detected, logged, confirmed apart, adherence from the
// same turns), recorded events in words in es/en/fr, the chart's clock ticks, and the report's text
// (pdftotext) for small scripted sessions with a known answer, one across the end of summer time.

#include "core/localization/app_localizations.h"
#include "services/recording/recorded_care.h"
#include "services/recording/recorder.h"
#include "services/recording/recording_reader.h"
#include "services/recording/report_texts.h"
#include "services/recording/shift_report.h"

#include "viewmodels/manual_clock.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// A local wall time on this test's clock (Europe/Madrid, set in main).
Timestamp local(const QString &text)
{
    // ISO text without an offset is read as local time; a trailing Z makes it UTC, which the chart
    // row across the end of summer time relies on.
    const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    return fromMicroseconds(at.toMSecsSinceEpoch() * 1000);
}

Timestamp utc(const QString &text)
{
    // setTimeZone keeps the figures and changes the zone they are in, so 00:50 becomes 00:50 UTC
    // and is not shifted. The night of the clock change needs this: local times from 02:00 to
    // 03:00 occur twice then, and local() could not say which is meant.
    QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    at.setTimeZone(QTimeZone::utc());
    return fromMicroseconds(at.toMSecsSinceEpoch() * 1000);
}

// Peak `peak` over the sacral band, 1000 elsewhere; NTC3 at `ntc3`, the others at 36 °C.
MatReading reading(Timestamp time, int peak, double ntc3 = 36.0)
{
    QList<int> cells(64, 1000);
    for (int i = 0; i < 16; ++i)
        cells[i] = peak;
    QList<double> temperatures(6, 36.0);
    temperatures[2] = ntc3;
    return MatReading(cells, temperatures, QList<bool>(6, true), time, false);
}

// Both lists have to be in time order: record() goes through the readings once and keeps a single
// index into the events.
struct Script
{
    QList<MatReading> readings;
    QList<RecordedEvent> events;
};

// A night under a recorded plan of 60 min lying down, 22:00 to 00:00 (+01:00), one reading every
// 10 s, peak 3000; 23:44:00-23:44:50 at 3600, then no reading until 23:46:00 (a 1:10 gap whose
// time counts nowhere); NTC3 at 37.9 °C at 23:00:00.
// Turns: seen by the mat at 22:20 (on time), logged 30 s later (the same turn); logged at 23:05
// and never confirmed; overdue at 23:20; seen at 23:25 (late); plan 60 -> 30 min at 23:40;
// overdue again at 23:55 (due at the end): 1 of 3 on time.
Script night()
{
    Script script;
    const Timestamp start = local(QStringLiteral("2026-03-02T22:00:00"));
    const Timestamp gapFrom = local(QStringLiteral("2026-03-02T23:44:50"));
    const Timestamp gapTo = local(QStringLiteral("2026-03-02T23:46:00"));
    for (Timestamp t = start; t <= start + 2h; t += 10s) {
        // Drops the six readings from 23:45:00 to 23:45:50; the readings at both ends of the gap
        // stay. The report then has 2:00:00 - 0:01:10 = 1:58:50 with readings.
        if (t > gapFrom && t < gapTo)
            continue;
        // Six readings at 3600, from 23:44:00 to 23:44:50. The report expects 0:00:50 above 3500:
        // five steps of 10 s, as the stretch after the sixth is the gap and does not count.
        const bool high = t >= local(QStringLiteral("2026-03-02T23:44:00")) && t <= gapFrom;
        // A single warm reading lasts until the next one, hence the 0:00:10 in 1 episode that the
        // report expects.
        const bool warm = t == local(QStringLiteral("2026-03-02T23:00:00"));
        script.readings << reading(t, high ? 3600 : 3000, warm ? 37.9 : 36.0);
    }
    const auto at = [](const char *time) {
        // Compares as text: "00:05:00" sorts before "12" and would get 3 March, while "23:55:00"
        // sorts after it and gets 2 March. Events could thus go past midnight without a date in
        // each line.
        const QString text = QString::fromLatin1(time);
        return local((text < QStringLiteral("12") ? QStringLiteral("2026-03-03T")
                                                  : QStringLiteral("2026-03-02T"))
                     + text);
    };
    // The states fit the plan: the turn at 22:20 plus 60 min gives overdue at 23:20, as the press
    // at 23:05 was not confirmed and does not restart the interval; the turn at 23:25 plus the new
    // 30 min gives 23:55. The note's braces and its "; simulated" are there because they have to
    // be printed as they stand.
    script.events = {
        {at("22:00:00"), "care_plan", "mode=supine; supine_min=60; seated_min=30"},
        {at("22:20:00"), "reposition_detected", "zone=zone_sacrum; from=back; to=left_side"},
        {at("22:20:00"), "care_state", "due_soon -> on_schedule"},
        {at("22:20:30"), "reposition_logged", ""},
        {at("22:20:30"), "care_log_confirmed", "zone=zone_sacrum; logged_at=22:20:30"},
        {at("23:05:00"), "reposition_logged", ""},
        {at("23:07:00"), "care_log_not_confirmed", "logged_at=23:05:00; countdown_from=x"},
        {at("23:07:00"), "care_state", "on_schedule -> due_soon"},
        {at("23:20:00"), "care_state", "due_soon -> overdue"},
        {at("23:22:00"), "care_alert_acknowledged", "overdue"},
        {at("23:25:00"), "reposition_detected", "zone=zone_left_pelvis; from=left_side; to=back"},
        {at("23:25:00"), "care_state", "overdue -> on_schedule"},
        {at("23:25:00"), "care_short_relief", "zone=zone_sacrum; countdown_from=x; relief_s=300"},
        {at("23:30:00"), "note", "Skin intact {ok}; simulated"},
        {at("23:30:10"), "care_skin_check", "site=left; reddened"},
        {at("23:31:00"), "language_changed", "en"},
        {at("23:40:00"), "care_interval", "supine 60 -> 30 min"},
        {at("23:45:00"), "connection_lost", "Socket closed"},
        {at("23:46:00"), "connection_back", "ws://127.0.0.1:81"},
        {at("23:47:00"), "discarded_data", "count=1; not an object"},
        {at("23:55:00"), "care_state", "on_schedule -> overdue"},
    };
    return script;
}

// Across the end of summer time: 02:50 (+02:00) to 02:10 (+01:00), the second 02:00-03:00.
Script summerTimeEnds()
{
    // Times are given in UTC, since at 01:00 UTC the clock goes from 03:00 back to 02:00, and
    // these 20 minutes end at an earlier wall time than they began. There is no plan and no care
    // state among the events, so the report has no interval to measure turns against.
    Script script;
    for (Timestamp t = utc(QStringLiteral("2026-10-25T00:50:00"));
         t <= utc(QStringLiteral("2026-10-25T01:10:00")); t += 10s)
        script.readings << reading(t, 2000);
    script.events = {
        {utc(QStringLiteral("2026-10-25T00:55:00")), "reposition_logged", ""},
        {utc(QStringLiteral("2026-10-25T01:05:00")), "note", "after the change"},
    };
    return script;
}

// Records `script` through the recorder, as the live program does, into `folder`.
void record(const Script &script, const QString &folder)
{
    ManualClock clock;
    RecordingSettings settings;
    settings.dataDir = folder;
    // Longer than the 1:10 without readings in night(), so that the recording stays one session;
    // reportText takes just the first.
    settings.sessionGap = 60min;
    Recorder recorder(settings, clock);
    qsizetype next = 0;
    // Records the events still to come up to and including `until`, with the clock set to each
    // one's time first. `next` carries over between calls, so an event is recorded once.
    const auto recordEventsUntil = [&](Timestamp until) {
        for (; next < script.events.size() && script.events[next].time <= until; ++next) {
            clock.advance(script.events[next].time - clock.wallNow());
            recorder.recordEvent(script.events[next].kind, script.events[next].details);
        }
    };
    for (const MatReading &r : script.readings) {
        // Events earlier than the reading go first, the limit being one microsecond before it, the
        // unit of the timestamps; those at the same instant go after it. The care plan of night()
        // has the time of the first reading and so is recorded right after it, not before there is
        // any reading.
        recordEventsUntil(r.timestamp() - 1us);
        clock.advance(r.timestamp() - clock.wallNow());
        recorder.record(r, QStringLiteral("ws://127.0.0.1:81"));
        recordEventsUntil(r.timestamp());
    }
    recordEventsUntil(script.readings.last().timestamp() + 1h);
    recorder.close();
    QCoreApplication::processEvents();
}

// Takes the text from standard output ("-") and turns each run of spaces and line breaks into one
// space, so that an expected phrase may span table columns or lines. If pdftotext does not start,
// or does not finish within 30 s, the result is empty and the first expected text in reportText
// fails.
QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
               {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

} // namespace

class ShiftReportTest final : public QObject
{
    Q_OBJECT

private slots:
    void turnsFromTheRecord_data();
    void turnsFromTheRecord();
    void eventsInWords_data();
    void eventsInWords();
    void chartTicksOnTheClock_data();
    void chartTicksOnTheClock();
    void reportText_data();
    void reportText();
};

void ShiftReportTest::turnsFromTheRecord_data()
{
    // Events "<minute> <kind> [details]" from a start at minute 0, the stretch ending at `end`.
    // Expected: "detected logged byMat byCarer notConfirmed | onTime of due".
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("simulatedSession");
    QTest::addColumn<QString>("expected");
    // The detection, the press and its confirmation are one turn: detected, logged and confirmed
    // are each 1, but a single interval came due.
    QTest::newRow("seen by the mat, then logged: one turn")
        << QStringList{"20 reposition_detected zone=zone_sacrum", "21 reposition_logged",
                       "21 care_log_confirmed logged_at=x"}
        << 60 << false << "1 1 1 0 0 | 1 of 1";
    // There is no detection event here: the mat's confirmation itself counts as the detected turn,
    // so the first figure is 1 as above.
    QTest::newRow("logged, then seen by the mat: one turn from the press")
        << QStringList{"20 reposition_logged", "21 care_log_confirmed logged_at=x"} << 60 << false
        << "1 1 1 0 0 | 1 of 1";
    // Unconfirmed presses do not restart the interval, so the state turning overdue at minute 120
    // makes one interval due with no turn on time.
    QTest::newRow("three presses nobody confirmed: no turn, the overdue interval is due")
        << QStringList{"30 reposition_logged", "32 care_log_not_confirmed", "60 reposition_logged",
                       "62 care_log_not_confirmed", "90 reposition_logged",
                       "92 care_log_not_confirmed", "120 care_state due_soon -> overdue"}
        << 360 << false << "0 3 0 0 3 | 0 of 1";
    // The carer's confirmation at 125 belongs to the press at 100. It moves that press from not
    // confirmed to confirmed by the carer, and since 100 lies before the overdue at 120, the
    // interval is on time after all: 1 of 1, not 0 of 1.
    QTest::newRow("the carer's second step: on time from the press, overdue later undone")
        << QStringList{"100 reposition_logged", "102 care_log_not_confirmed",
                       "120 care_state due_soon -> overdue", "125 care_log_carer_confirmed"}
        << 150 << false << "0 1 0 1 0 | 1 of 1";
    QTest::newRow("an undone press is no log")
        << QStringList{"10 reposition_logged", "11 care_log_undone"} << 30 << false
        << "0 0 0 0 0 | 0 of 0";
    // Two intervals due and none on time: the overdue at 120 is met by a turn at 130, too late,
    // and the next is still overdue when the stretch ends. A change straight to severely_overdue
    // counts like one to overdue.
    QTest::newRow("late turn, then overdue at the end")
        << QStringList{"120 care_state due_soon -> overdue", "130 reposition_detected mat_empty",
                       "260 care_state due_soon -> severely_overdue"}
        << 300 << false << "1 0 0 0 0 | 0 of 2";
    QTest::newRow("simulated turns are not the patient's")
        << QStringList{"20 reposition_detected zone=zone_sacrum; simulated"} << 60 << false
        << "0 0 0 0 0 | 0 of 0";
    QTest::newRow("in a simulated session they are the session's")
        << QStringList{"20 reposition_detected zone=zone_sacrum; simulated"} << 60 << true
        << "1 0 0 0 0 | 1 of 1";
}

void ShiftReportTest::turnsFromTheRecord()
{
    QFETCH(QStringList, events);
    QFETCH(int, end);
    QFETCH(bool, simulatedSession);
    QFETCH(QString, expected);
    const Timestamp start = utc(QStringLiteral("2026-01-01T08:00:00"));
    TurnTally tally(simulatedSession);
    for (const QString &line : events) {
        const QStringList words = line.split(u' ');
        // The details are joined again with the spaces that the split took out, so "due_soon ->
        // overdue" arrives whole.
        tally.addEvent(RecordedEvent{start + minutes(words[0].toInt()), words[1],
                                     words.mid(2).join(u' ')});
    }
    tally.finish(start + minutes(end));
    const TurnCounts &c = tally.counts();
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 | %6 of %7")
                 .arg(c.detected)
                 .arg(c.logged)
                 .arg(c.confirmedByMat)
                 .arg(c.confirmedByCarer)
                 .arg(c.notConfirmed)
                 .arg(tally.turnsOnTime())
                 .arg(tally.intervalsDue()),
             expected);
}

void ShiftReportTest::eventsInWords_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("expected"); // empty: left out of the care log
    QTest::newRow("en detection with positions")
        << "en" << "reposition_detected" << "zone=zone_sacrum; from=back; to=left_side"
        << "Turn detected by the mat: back → left side, sacrum relieved";
    QTest::newRow("es mat emptied, simulated") << "es" << "reposition_detected" << "mat_empty; simulated"
                                               << "Cambio postural detectado por el tapete: el "
                                                  "tapete quedó vacío (simulado)";
    QTest::newRow("fr log confirmed")
        << "fr" << "care_log_confirmed" << "zone=zone_sacrum; logged_at=10:40:12"
        << "Noté par un soignant à 10:40:12 : confirmé par le tapis";
    // The state after the arrow is the one put into words; one that is not known gives the general
    // sentence of the next row.
    QTest::newRow("en state") << "en" << "care_state" << "due_soon -> overdue" << "Turn overdue";
    QTest::newRow("en unknown state") << "en" << "care_state" << "x -> floating"
                                      << "Turn countdown changed";
    QTest::newRow("es reminder") << "es" << "care_alert_reminder" << "severely_overdue"
                                 << "Recordatorio: Cambio postural muy atrasado";
    // Relief is cut to whole minutes: 119 s is 1 minute, in the singular. The next row cuts 30 s
    // to 0, which takes the singular in French.
    QTest::newRow("en short relief, one minute")
        << "en" << "care_short_relief" << "zone=zone_left_pelvis; relief_s=119"
        << "Turned onto left pelvis / gluteal area, which had only 1 minute of relief";
    QTest::newRow("fr short relief, zero minutes is singular")
        << "fr" << "care_short_relief" << "zone=zone_sacrum; relief_s=30"
        << "Tourné sur sacrum, qui n'avait eu que 0 minute de soulagement";
    QTest::newRow("es discarded, several")
        << "es" << "discarded_data" << "count=12; not an object"
        << "12 mensajes ilegibles del tapete descartados";
    // A posture mode in the middle of a sentence is in lower case in every language.
    QTest::newRow("en interval") << "en" << "care_interval" << "seated 30 -> 45 min"
                                 << "Turning interval (seated): 30 min → 45 min";
    // Whole hours lose the minutes (120 is 2 h), longer times that are not whole hours keep both
    // (90 is 1 h 30 min), and times under an hour are written in minutes.
    QTest::newRow("es interval") << "es" << "care_interval" << "supine 120 -> 90 min"
                                 << "Intervalo de cambio postural (acostado): 2 h → 1 h 30 min";
    QTest::newRow("fr interval") << "fr" << "care_interval" << "seated 30 -> 45 min"
                                 << "Intervalle de changement de position (assis) : 30 min → 45 min";
    QTest::newRow("en plan") << "en" << "care_plan" << "mode=supine; supine_min=120; seated_min=30"
                             << "Care plan: lying down; lying down every 2 h, seated every 30 min";
    QTest::newRow("fr posture") << "fr" << "posture_changed" << "seated"
                                << "Mode de posture : assis";
    QTest::newRow("fr skin check") << "fr" << "care_skin_check" << "site=sacrum; reddened"
                                   << "Contrôle de la peau : rougeur au sacrum";
    QTest::newRow("en skin cleared") << "en" << "care_skin_check" << "site=right; cleared"
                                     << "Skin check: right side no longer reddened";
    // A note is free text: its braces are not filled in, and its "; simulated" is not read as the
    // marker that it is in the details of a detection.
    QTest::newRow("en note keeps its words") << "en" << "note" << "turned {zone}; simulated"
                                             << "Note: turned {zone}; simulated";
    QTest::newRow("language changes are no care event") << "en" << "language_changed" << "fr"
                                                        << "";
    QTest::newRow("a kind of a later version, never its stored name")
        << "en" << "care_future_thing" << "a=b" << "Other event";
    QTest::newRow("an unknown zone key is not shown raw")
        << "en" << "reposition_detected" << "zone=zone_elbow" << "Turn detected by the mat: a zone relieved";
}

void ShiftReportTest::eventsInWords()
{
    QFETCH(QString, language);
    QFETCH(QString, kind);
    QFETCH(QString, details);
    QFETCH(QString, expected);
    const AppLocalizations l10n{QLocale(language)};
    // The event's own time is left empty because it plays no part in the words; the time of a
    // logged turn comes from `logged_at` in the details.
    const std::optional<QString> words = reportEventText(RecordedEvent{Timestamp{}, kind, details}, l10n);
    QCOMPARE(words.value_or(QString()), expected);
}

void ShiftReportTest::chartTicksOnTheClock_data()
{
    QTest::addColumn<QString>("start"); // local, or UTC with a Z
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QStringList>("expected");
    // Ticks start at the first round time in the range: 22:00 after 21:47:10. No row expects more
    // than the 8 ticks passed to chartTimeTicks; in the next one quarter hours would give nine,
    // half hours give five.
    QTest::newRow("a night: whole hours")
        << "2026-03-02T21:47:10" << 8 * 60
        << QStringList{"22:00", "23:00", "00:00", "01:00", "02:00", "03:00", "04:00", "05:00"};
    QTest::newRow("two hours: half hours")
        << "2026-03-02T22:00:00" << 120
        << QStringList{"22:00", "22:30", "23:00", "23:30", "00:00"};
    QTest::newRow("twenty minutes: every five")
        << "2026-03-02T10:03:00" << 20 << QStringList{"10:05", "10:10", "10:15", "10:20"};
    // The second 02:00 of the night summer time ends: the offset where it changes.
    QTest::newRow("across the end of summer time: the offset where it changes")
        << "2026-10-25T00:50:00Z" << 20
        << QStringList{"02:50 UTC+02:00", "02:55", "02:00 UTC+01:00", "02:05", "02:10"};
    // Six hours after midnight the clock shows 07:00, as 02:00 is skipped that night. The offset
    // stands at the first tick and at the one where it changes; in the ranges without a change it
    // is left out.
    QTest::newRow("across the start of summer time, hourly")
        << "2026-03-29T00:00:00" << 6 * 60
        << QStringList{"00:00 UTC+01:00", "01:00", "03:00 UTC+02:00", "04:00", "05:00", "06:00",
                       "07:00"};
}

void ShiftReportTest::chartTicksOnTheClock()
{
    QFETCH(QString, start);
    QFETCH(int, minutes);
    QFETCH(QStringList, expected);
    const Timestamp from = local(start);
    const Timestamp to = from + std::chrono::minutes(minutes);
    QStringList labels;
    for (const ChartTimeLabel &label : chartTimeLabels(from, to, chartTimeTicks(from, to, 8)))
        labels << (label.offset.isEmpty() ? label.time : label.time + u' ' + label.offset);
    QCOMPARE(labels, expected);
}

void ShiftReportTest::reportText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("summerTime");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    // Stored keys and the plain arrow must have been turned into words. "language" catches the
    // language change, which the care log leaves out; "NTC1 36" a sensor that stays at 36.0 the
    // whole night; "UTC+02" the summer offset, which does not apply on 2 March.
    const QStringList raw{"zone=", "logged_at", "on_schedule", "->", "reposition_", "care_",
                          "language", "NTC1 36", "UTC+02"};
    // Two turns are counted from two detections and two logs: the log of 22:20:30 merges with the
    // detection of 22:20, and the one of 23:05 is not confirmed. One of the three intervals was on
    // time, which gives 33 %.
    QTest::newRow("en night")
        << "en" << false
        << QStringList{
               "Bed 12",
               "Patient ________________________________",
               "Period 2026-03-02 22:00:00 – 2026-03-03 00:00:00 (2:00:00)",
               "Printed by nurse.a on 2026-03-03 07:15 (UTC+01:00)",
               "Times are this computer's local time (UTC+01:00).",
               "Time with readings 1:58:50 of 2:00:00; 0:01:10 of data gaps left out",
               "Data gaps (more than 10 s without readings) 1 gap, 0:01:10",
               "Peak pressure 3600 at 2026-03-02 23:44:00",
               "Time above 3500 0:00:50",
               "0:00:10 in 1 episode",
               "NTC3 · Left pelvis / gluteal area 37.9 °C at 2026-03-02 23:00:00",
               "4095 3500 3000 2000 1000 0 22:00 22:30 23:00 23:30 00:00",
               "From the start Lying down · turn every 1 h",
               "From 2026-03-02 23:40:00 Lying down · turn every 30 min",
               "Turns detected by the mat 2",
               "Turns logged by a carer 2",
               "Logged turns confirmed by the mat 1",
               "Logged turns the carer confirmed (the mat cannot see them) 0",
               "Logged turns not confirmed 1",
               "Turns counted (a logged turn the mat confirmed counts once) 2",
               "Turns on time / intervals due 1 of 3 (33 %)",
               "2026-03-02 22:20:00 Turn detected by the mat: back → left side, sacrum relieved",
               "2026-03-02 23:07:00 Logged by a carer at 23:05:00: not confirmed by the mat",
               "2026-03-02 23:20:00 Turn overdue",
               "2026-03-02 23:22:00 Alert acknowledged: Turn overdue",
               "Turned onto sacrum, which had only 5 minutes of relief",
               "Note: Skin intact {ok}; simulated",
               "Skin check: reddened at left side",
               "Turning interval (lying down): 1 h → 30 min",
               "Connection to the mat lost: Socket closed",
               "1 unreadable message from the mat discarded",
               "2026-03-02 23:44:50 – 2026-03-02 23:46:00 0:01:10"}
        << raw;
    // Temperatures keep the decimal point in Spanish and French too (37.9), and dates keep the
    // same form as in English.
    QTest::newRow("es night")
        << "es" << false
        << QStringList{"Cama 12", "Impreso por nurse.a el 2026-03-03 07:15 (UTC+01:00)",
                       "0:00:10 en 1 episodio", "1 hueco, 0:01:10",
                       "NTC3 · Pelvis izquierda / zona glútea 37.9 °C",
                       "Desde el inicio Acostado · cambio postural cada 1 h",
                       "Cambios posturales detectados por el tapete 2",
                       "Registrados sin confirmar 1",
                       "Cambios a tiempo / intervalos vencidos 1 de 3 (33 %)",
                       "Cambio postural atrasado", "Giro sobre sacro, que solo tuvo 5 minutos de alivio",
                       "Revisión de piel: enrojecida en lado izquierdo"}
        << raw;
    QTest::newRow("fr night")
        << "fr" << false
        << QStringList{"Lit 12", "Imprimé par nurse.a le 2026-03-03 07:15 (UTC+01:00)",
                       "0:00:10 en 1 épisode", "1 interruption, 0:01:10",
                       "NTC3 · Bassin gauche / région fessière 37.9 °C",
                       "Changements de position détectés par le tapis 2",
                       "Notés non confirmés 1", "1 sur 3 (33 %)",
                       "Changement de position en retard",
                       "Contrôle de la peau : rougeur côté gauche"}
        << raw;
    // Without the offsets the period would seem to end 40 minutes before it began (02:50 to
    // 02:10).
    QTest::newRow("en across the end of summer time")
        << "en" << true
        << QStringList{"Period 2026-10-25 02:50:00 (UTC+02:00) – 2026-10-25 02:10:00 (UTC+01:00) (0:20:00)",
                       "The clock's offset from UTC changes in this period",
                       "02:55:00 (UTC+02:00) Turn logged by a carer",
                       "02:05:00 (UTC+01:00) Note: after the change",
                       // The chart's ticks carry the offset where it changes.
                       "02:50 02:55 02:00 02:05 02:10 UTC+02:00 UTC+01:00",
                       // Nothing was recorded by the care model: no figure is made up.
                       "The plan at the start was not recorded with this session",
                       "Cannot be measured: no interval came due in this range."}
        << QStringList{"0 of", "(0 %)"};
}

void ShiftReportTest::reportText()
{
    QFETCH(QString, language);
    QFETCH(bool, summerTime);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    // The text of the PDF can be read here only with this outside tool, so without it the test is
    // skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
    QTemporaryDir dir;
    record(summerTime ? summerTimeEnds() : night(), dir.path());
    RecordingReader reader(dir.path());
    const SessionInfo session = reader.sessions().value(0);
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("report.pdf"));
    ShiftReportHeader header;
    header.bedLabel = QStringLiteral("12");
    header.printedBy = QStringLiteral("nurse.a");
    header.printedAt = local(QStringLiteral("2026-03-03T07:15:00"));
    // An empty optional means that the report was written. The time of printing comes from the
    // header set above, so the expected text does not depend on the day of the run.
    QCOMPARE(writeShiftReport(reader, session, pdf, AppLocalizations(QLocale(language)), {}, {}, {},
                              header),
             std::optional<RecordingError>());
    const QString content = pdfText(pdf);
    // Set REPORT_KEEP to an existing folder to keep the PDFs, named like en-night.pdf or
    // en-dst.pdf. QFile::copy does not replace a file, so copies of an earlier run stay as they
    // were.
    if (!qEnvironmentVariableIsEmpty("REPORT_KEEP"))
        QFile::copy(pdf, QDir(qEnvironmentVariable("REPORT_KEEP"))
                             .filePath(QStringLiteral("%1-%2.pdf").arg(language, summerTime ? "dst" : "night")));
    for (const QString &text : expected)
        QVERIFY2(content.contains(text), qPrintable(text + QStringLiteral("\n---\n") + content));
    for (const QString &text : absent)
        QVERIFY2(!content.contains(text), qPrintable(text + QStringLiteral("\n---\n") + content));
}

// Written out instead of using a QTEST macro, because TZ has to be set before Qt or the C library
// first looks up the local zone.
int main(int argc, char **argv)
{
    // Times in words depend on the local clock: this test reads them as Madrid does, with its
    // summer time.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    // Laying out the report's text needs the font support that comes with QGuiApplication; a
    // QCoreApplication would not do.
    QGuiApplication app(argc, argv);
    ShiftReportTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shift_report_test.moc"
