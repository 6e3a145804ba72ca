/*
 * Reads the care plan and the turns back out of recorded events. carePlanDetails writes the plan's
 * text, and carePlanPeriods folds plan, posture and interval events into periods, carrying the
 * last accepted plan forward. TurnTally takes events one at a time and keeps the last press, the
 * last detection and the start of an overdue stretch, because a later event can change what an
 * earlier one meant. Both need events in time order, and finish() closes the tally once the last
 * event is in.
 */
#include "services/recording/recorded_care.h"

#include "models/reposition_monitor.h"

#include <QStringList>

using namespace std::chrono;

namespace {

// Empty text fails toInt, so a missing key is refused just like a malformed number or an interval
// the settings would not accept.
std::optional<minutes> intervalNamed(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || !RepositionSettings::isValidInterval(minutes(value)))
        return std::nullopt;
    return minutes(value);
}

// Looks for "simulated" as a part of its own, so a longer word that merely contains it does not
// match.
bool isSimulatedEvent(const RecordedEvent &event)
{
    return recordedDetailParts(event.details).contains(QStringLiteral("simulated"));
}

} // namespace

// Gives, for example, "mode=supine; supine_min=120; seated_min=30". carePlanPeriods looks these
// keys up again, so the two must stay in step.
QString carePlanDetails(PatientPostureMode mode, minutes supine, minutes seated)
{
    return QStringLiteral("mode=%1; supine_min=%2; seated_min=%3")
        .arg(postureModeName(mode))
        .arg(supine.count())
        .arg(seated.count());
}

QList<CarePlanPeriod> carePlanPeriods(const QList<RecordedEvent> &events, Timestamp start,
                                      CarePlanPeriod fallback)
{
    CarePlanPeriod current = fallback;
    current.time = start;
    current.recorded = false;
    QList<CarePlanPeriod> periods{current};
    // The plan recorded with a session is written just after its first reading arrived.
    const Timestamp startGrace = start + seconds(1);
    // Each event edits a copy of the plan in force, so a posture change keeps both intervals and
    // an interval change keeps the mode. An event that does not parse is dropped whole and never
    // half applied.
    for (const RecordedEvent &event : events) {
        CarePlanPeriod next = current;
        next.recorded = true;
        if (isRecordedEvent(event.kind, RecordedEventKind::carePlan)) {
            const QMap<QString, QString> parts = recordedDetailParts(event.details);
            const auto mode = postureModeNamed(parts.value(QStringLiteral("mode")));
            const auto supine = intervalNamed(parts.value(QStringLiteral("supine_min")));
            const auto seated = intervalNamed(parts.value(QStringLiteral("seated_min")));
            if (!mode || !supine || !seated)
                continue;
            next.mode = *mode;
            next.supine = *supine;
            next.seated = *seated;
        } else if (isRecordedEvent(event.kind, RecordedEventKind::postureChanged)) {
            const auto mode = postureModeNamed(event.details);
            if (!mode)
                continue;
            next.mode = *mode;
        } else if (isRecordedEvent(event.kind, RecordedEventKind::careInterval)) {
            // "<mode> <old> -> <new> min"
            const QStringList words = event.details.split(u' ', Qt::SkipEmptyParts);
            // "supine 120 -> 90 min" splits into five words with the new interval at index 3,
            // hence at least four are needed.
            if (words.size() < 4)
                continue;
            const auto mode = postureModeNamed(words[0]);
            const auto interval = intervalNamed(words[3]);
            if (!mode || !interval)
                continue;
            (*mode == PatientPostureMode::seated ? next.seated : next.supine) = *interval;
        } else {
            continue;
        }
        if (event.time <= startGrace) {
            // Before or with the first reading: the plan the stretch began with.
            next.time = start;
            periods.last() = next;
        } else {
            next.time = event.time;
            // An event that repeats the plan in force opens no new period.
            if (next.mode == current.mode && next.supine == current.supine
                && next.seated == current.seated)
                continue;
            periods.append(next);
        }
        current = next;
    }
    return periods;
}

TurnTally::TurnTally(bool simulated)
    : m_simulated(simulated)
{
}

bool TurnTally::isTurnEvent(const QString &kind)
{
    const std::optional<RecordedEventKind> known = recordedEventKindNamed(kind);
    // The leading :: reaches the free function, since the bare name would find this member.
    // Unknown kinds are no turns.
    return known && ::isTurnEvent(*known);
}

// Ends the running interval at `at`, which may lie before the event being handled. With a press at
// 10:00, overdue at 10:02 and a confirmation at 10:05, the turn is dated 10:00 and counts as on
// time. Clearing the overdue mark starts the next interval fresh.
void TurnTally::turn(Timestamp at)
{
    ++m_due;
    if (!m_overdueSince || *m_overdueSince > at)
        ++m_onTime;
    m_overdueSince.reset();
}

void TurnTally::addEvent(const RecordedEvent &event)
{
    if (m_finished || (!m_simulated && isSimulatedEvent(event)))
        return;
    const QString &kind = event.kind;
    if (isRecordedEvent(kind, RecordedEventKind::repositionDetected)) {
        m_modelEvents = true;
        ++m_counts.detected;
        m_lastDetection = event.time;
        turn(event.time);
    } else if (isRecordedEvent(kind, RecordedEventKind::repositionLogged)) {
        ++m_counts.logged;
        m_lastLog = event.time;
        m_lastLogConfirmedByMat = false;
    } else if (isRecordedEvent(kind, RecordedEventKind::careLogConfirmed)) {
        m_modelEvents = true;
        ++m_counts.confirmedByMat;
        m_lastLogConfirmedByMat = true;
        // A detection shortly before the press has already counted this turn, so the confirmation
        // must not count it a second time.
        const bool seenBeforeLog = m_lastLog && m_lastDetection && *m_lastDetection <= *m_lastLog
                                   && *m_lastLog - *m_lastDetection
                                          <= RepositionMonitor::confirmationWindow;
        if (!seenBeforeLog) {
            // The mat saw the logged turn after the press: one turn, from the press on.
            ++m_counts.detected;
            m_lastDetection = event.time;
            turn(m_lastLog.value_or(event.time));
        }
    } else if (isRecordedEvent(kind, RecordedEventKind::careLogNotConfirmed)) {
        m_modelEvents = true;
        ++m_counts.notConfirmed;
    } else if (isRecordedEvent(kind, RecordedEventKind::careLogCarerConfirmed)) {
        m_modelEvents = true;
        ++m_counts.confirmedByCarer;
        // The log moves from unconfirmed to confirmed by the carer. The floor of zero covers a
        // confirmation with no earlier not-confirmed event in the tally.
        m_counts.notConfirmed = std::max(0, m_counts.notConfirmed - 1);
        // The countdown runs from the press again: an overdue state reached after it is undone.
        turn(m_lastLog.value_or(event.time));
    } else if (isRecordedEvent(kind, RecordedEventKind::careLogUndone)) {
        m_modelEvents = true;
        m_counts.logged = std::max(0, m_counts.logged - 1);
        if (m_lastLogConfirmedByMat)
            m_counts.confirmedByMat = std::max(0, m_counts.confirmedByMat - 1);
        // Forgets the press, so that a later confirmation without a new log is dated by its own
        // time.
        m_lastLog.reset();
        m_lastLogConfirmedByMat = false;
    } else if (isRecordedEvent(kind, RecordedEventKind::careState)) {
        m_modelEvents = true;
        // "due_soon -> overdue; simulated" is cut to its first part, then to the text after the
        // arrow: "overdue". Without an arrow the text is empty and names no state.
        const QString change = event.details.section(recordedDetailSeparator, 0, 0);
        const std::optional<CareState> now
            = careStateNamed(change.section(QStringLiteral(" -> "), 1).trimmed());
        // Only the first alert state since the last turn sets the mark, so a later, more severe
        // one does not move the start.
        if (now && isAlertState(*now) && !m_overdueSince)
            m_overdueSince = event.time;
    }
}

void TurnTally::finish(Timestamp end)
{
    if (m_finished)
        return;
    m_finished = true;
    // An interval still overdue at the end is due but not on time. One that went overdue only
    // after `end` is left out.
    if (m_overdueSince && *m_overdueSince <= end)
        ++m_due;
}
