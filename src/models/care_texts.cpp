/*
 * Turns the care model's values into what the carer reads: times, the state chip, the lines under
 * the countdown and the care log. The format functions build plain strings without the catalog;
 * the sentence functions pick a catalog key and fill its parameters with those strings and with
 * translated zone, posture and state names. For the chip, careChipKind() decides once, and its key
 * and its icon both follow that decision, so word and symbol cannot disagree. Everything is
 * computed from the arguments, apart from the local time zone used for clock times.
 */
#include "models/care_texts.h"

#include <QDateTime>

using namespace std::chrono;

namespace {

// The key depends on the posture as well as the zone, so callers pass the mode that belongs to the
// status or event shown. No zone gives an empty string.
QString zoneName(std::optional<CareZone> zone, PatientPostureMode mode,
                 const AppLocalizations &l10n)
{
    return zone ? l10n.text(careZoneKey(*zone, mode)) : QString();
}

// Catalog entries filled through this helper have to call their placeholder "time".
TextParams timeParam(Timestamp at)
{
    return {{QStringLiteral("time"), formatClockTime(at)}};
}

} // namespace

// 5025 s becomes "1:23:45". Hours do not wrap into days, so 90000 s reads "25:00:00", and a
// negative length reads "0:00:00".
QString formatCountdown(seconds length)
{
    const long long total = std::max<long long>(0, length.count());
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

// Changes form at exactly one hour: 3599 s reads "59:59", 3600 s reads "1:00:00".
QString formatPressureTime(seconds length)
{
    const long long total = std::max<long long>(0, length.count());
    if (total >= 3600)
        return formatCountdown(length);
    return QStringLiteral("%1:%2")
        .arg(total / 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString formatClockTime(Timestamp at)
{
    // Rounds down to the whole second; the seconds are then dropped, not rounded, so 14:05:59
    // still reads "14:05".
    const auto whole = floor<seconds>(at);
    const QTime time
        = QDateTime::fromSecsSinceEpoch(whole.time_since_epoch().count(), Qt::LocalTime).time();
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// 75 minutes splits into 1 and 15 and reads "1 h 15 min"; 120 leaves no minutes and reads "2 h".
// Zero reads "0 min", because the hour test comes first. The units are literals here, the same in
// every language.
QString formatInterval(minutes interval)
{
    const auto h = interval.count() / 60;
    const auto m = interval.count() % 60;
    if (h == 0)
        return QStringLiteral("%1 min").arg(m);
    if (m == 0)
        return QStringLiteral("%1 h").arg(h);
    return QStringLiteral("%1 h %2 min").arg(h).arg(m);
}

QString careStateKey(CareState state)
{
    // Without a default branch, compilers can warn when a new state has no key; the return after
    // the switch serves only values outside the enumerators.
    switch (state) {
    case CareState::onSchedule:
        return QStringLiteral("care_state_on_schedule");
    case CareState::dueSoon:
        return QStringLiteral("care_state_due_soon");
    case CareState::overdue:
        return QStringLiteral("care_state_overdue");
    case CareState::severelyOverdue:
        return QStringLiteral("care_state_severely_overdue");
    case CareState::paused:
        return QStringLiteral("care_state_paused");
    }
    return QStringLiteral("care_state_on_schedule");
}

QString careStateIcon(CareState state)
{
    switch (state) {
    case CareState::onSchedule:
        return QStringLiteral("check_circle");
    case CareState::dueSoon:
        return QStringLiteral("schedule");
    case CareState::overdue:
        return QStringLiteral("warning");
    case CareState::severelyOverdue:
        return QStringLiteral("error");
    case CareState::paused:
        return QStringLiteral("pause_circle");
    }
    return QStringLiteral("check_circle");
}

// The order is the priority. An alert state wins over everything, so a mat warning or an
// unconfirmed log never covers it; a mat that may have failed comes next, ahead of an unconfirmed
// log.
CareChipKind careChipKind(const CareStatus &status)
{
    if (isAlertState(status.state))
        return CareChipKind::countdown;
    if (status.checkMat)
        return CareChipKind::checkMat;
    // Only notConfirmed counts: a log still pending, or one the carer confirmed in the second
    // step, leaves the countdown state on the chip.
    if (status.lastTurn && status.lastTurn->source == LastTurn::Source::logged
        && status.lastTurn->confirmation == LastTurn::Confirmation::notConfirmed)
        return CareChipKind::unconfirmed;
    return CareChipKind::countdown;
}

QString careChipKey(const CareStatus &status)
{
    switch (careChipKind(status)) {
    case CareChipKind::unconfirmed:
        return QStringLiteral("care_state_unconfirmed");
    case CareChipKind::checkMat:
        return QStringLiteral("care_state_check_mat");
    // Leaves the switch so that the countdown's own state supplies the key.
    case CareChipKind::countdown:
        break;
    }
    return careStateKey(status.state);
}

QString careChipIcon(const CareStatus &status)
{
    switch (careChipKind(status)) {
    case CareChipKind::unconfirmed:
        return QStringLiteral("help");
    case CareChipKind::checkMat:
        return QStringLiteral("sensors_off");
    case CareChipKind::countdown:
        break;
    }
    return careStateIcon(status.state);
}

// The notices are independent and can both appear, the mat warning first.
QStringList careModelNotices(const CareStatus &status, const AppLocalizations &l10n)
{
    QStringList notices;
    if (status.checkMat)
        notices << l10n.text(QStringLiteral("care_check_mat_notice"));
    // The cast to minutes cuts off the rest: a relief of 119 s is shown as 1 minute, and one under
    // 60 s as 0.
    if (status.shortRelief)
        notices << l10n.text(
            QStringLiteral("care_short_relief_notice"),
            {{QStringLiteral("zone"), zoneName(status.shortRelief->zone, status.mode, l10n)},
             {QStringLiteral("minutes"),
              QString::number(duration_cast<minutes>(status.shortRelief->relief).count())}});
    return notices;
}

QString careCountdownText(const CareStatus &status, const AppLocalizations &l10n)
{
    // Comes before the look at the remaining time, so a paused countdown is never worded as
    // overdue, even when its time left is negative.
    if (status.state == CareState::paused)
        return l10n.text(QStringLiteral("care_paused_countdown"));
    // The sign is turned here because formatCountdown() would clamp a negative length to zero:
    // -750 s reads "0:12:30". Exactly zero still counts as time until the next turn.
    if (status.remaining < seconds(0))
        return l10n.text(QStringLiteral("care_overdue_by"),
                         {{QStringLiteral("time"), formatCountdown(-status.remaining)}});
    return l10n.text(QStringLiteral("care_until_next_turn"),
                     {{QStringLiteral("time"), formatCountdown(status.remaining)}});
}

QString lastTurnText(const std::optional<LastTurn> &turn, PatientPostureMode mode,
                     const AppLocalizations &l10n)
{
    if (!turn)
        return l10n.text(QStringLiteral("care_last_none"));
    // A detected turn is worded by its zone alone and its confirmation is not looked at; no zone
    // means that the whole mat emptied.
    if (turn->source == LastTurn::Source::detected) {
        if (!turn->zone)
            return l10n.text(QStringLiteral("care_last_detected_empty"), timeParam(turn->time));
        return l10n.text(QStringLiteral("care_last_detected"),
                         {{QStringLiteral("time"), formatClockTime(turn->time)},
                          {QStringLiteral("zone"), zoneName(turn->zone, mode, l10n)}});
    }
    // A logged turn is worded by how far it was confirmed; the zone, even when known, is not part
    // of the line.
    switch (turn->confirmation) {
    case LastTurn::Confirmation::pending:
        return l10n.text(QStringLiteral("care_last_logged_pending"), timeParam(turn->time));
    case LastTurn::Confirmation::confirmed:
        return l10n.text(QStringLiteral("care_last_logged_confirmed"), timeParam(turn->time));
    case LastTurn::Confirmation::carerConfirmed:
        return l10n.text(QStringLiteral("care_last_logged_carer_confirmed"),
                         timeParam(turn->time));
    case LastTurn::Confirmation::notConfirmed:
        break;
    }
    return l10n.text(QStringLiteral("care_last_logged_not_confirmed"), timeParam(turn->time));
}

// Every mode other than seated is worded as lying.
QString postureInText(PatientPostureMode mode, const AppLocalizations &l10n)
{
    return l10n.text(mode == PatientPostureMode::seated ? QStringLiteral("posture_in_text_seated")
                                                        : QStringLiteral("posture_in_text_supine"));
}

QString skinSiteText(SkinSite site, const AppLocalizations &l10n)
{
    // The site's name doubles as the end of the catalog key, so renaming a site or adding one
    // needs a matching catalog entry.
    return l10n.text(QStringLiteral("skin_site_") + skinSiteName(site));
}

// The checks run from the strongest statement to the weakest: all sites reddened, no suggestion,
// relief as long as the load window, no load since watching began, and last a measured relief.
QString nextSideText(const CareStatus &status, const AppLocalizations &l10n)
{
    if (status.allSitesReddened)
        return l10n.text(QStringLiteral("care_suggest_all_reddened"));
    if (!status.nextSide)
        return QString();
    const QString position = l10n.text(bodyPositionKey(status.nextSide->position));
    // Once the relief reaches the load window, no length is given. This precedes the since-start
    // check, so a site unloaded from the start changes over to this wording when the watching has
    // lasted that long.
    if (status.nextSide->relieved >= RepositionMonitor::loadWindow)
        return l10n.text(QStringLiteral("care_suggest_next_never"),
                         {{QStringLiteral("position"), position}});
    // Not loaded at all since watching began: no comparison to rest on yet (right after the
    // start it would be seconds long), so the line says what is known, with a clock time that
    // does not move.
    if (status.nextSide->sinceWatchingBegan)
        return l10n.text(QStringLiteral("care_suggest_next_since_start"),
                         {{QStringLiteral("position"), position},
                          {QStringLiteral("time"), formatClockTime(status.watchingSince)}});
    // Here the relief is a real measurement: 7800 s, if still below the load window, reads
    // "2:10:00".
    return l10n.text(QStringLiteral("care_suggest_next"),
                     {{QStringLiteral("position"), position},
                      {QStringLiteral("time"), formatCountdown(status.nextSide->relieved)}});
}

QString careEventText(const CareEvent &event, const AppLocalizations &l10n)
{
    // Shared by the events that name a single state, so the log uses the same state words as the
    // chip's countdown.
    const auto stateParam = [&](CareState state) {
        return TextParams{{QStringLiteral("state"), l10n.text(careStateKey(state))}};
    };
    switch (event.kind) {
    case CareEvent::Kind::repositioningDetected:
        if (!event.zone)
            return l10n.text(QStringLiteral("care_event_detected_empty"));
        // The move is told only when both positions are known; with either one missing, the line
        // falls back to the relieved zone alone.
        if (event.fromPosition && event.toPosition)
            return l10n.text(QStringLiteral("care_event_detected_move"),
                             {{QStringLiteral("zone"), zoneName(event.zone, event.mode, l10n)},
                              {QStringLiteral("from"), l10n.text(bodyPositionKey(*event.fromPosition))},
                              {QStringLiteral("to"), l10n.text(bodyPositionKey(*event.toPosition))}});
        return l10n.text(QStringLiteral("care_event_detected"),
                         {{QStringLiteral("zone"), zoneName(event.zone, event.mode, l10n)}});
    case CareEvent::Kind::repositioningLogged:
        return l10n.text(QStringLiteral("care_event_logged"));
    case CareEvent::Kind::loggedConfirmed:
        // The time shown is that of the log being confirmed, not of the confirmation; the event's
        // own time stands in when no reference was stored.
        return l10n.text(QStringLiteral("care_event_confirmed"),
                         timeParam(event.reference.value_or(event.time)));
    case CareEvent::Kind::loggedNotConfirmed:
        return l10n.text(QStringLiteral("care_event_not_confirmed"),
                         timeParam(event.reference.value_or(event.time)));
    case CareEvent::Kind::stateChanged:
        return l10n.text(QStringLiteral("care_event_state"), stateParam(event.state));
    case CareEvent::Kind::alertAcknowledged:
        return l10n.text(QStringLiteral("care_event_acknowledged"), stateParam(event.state));
    case CareEvent::Kind::postureModeChanged:
        return l10n.text(
            QStringLiteral("care_event_posture"),
            {{QStringLiteral("posture"), postureInText(event.mode, l10n)}});
    case CareEvent::Kind::dataLost:
        // No reading came before the gap, so there is no time to name. A placeholder is shown
        // instead of the event's own time, which would pass for a last reading.
        if (!event.reference)
            return l10n.text(QStringLiteral("care_event_data_lost"),
                             {{QStringLiteral("time"), QStringLiteral("--:--")}});
        return l10n.text(QStringLiteral("care_event_data_lost"), timeParam(*event.reference));
    case CareEvent::Kind::dataBack:
        return l10n.text(QStringLiteral("care_event_data_back"));
    case CareEvent::Kind::loggedCarerConfirmed:
        return l10n.text(QStringLiteral("care_event_carer_confirmed"),
                         timeParam(event.reference.value_or(event.time)));
    case CareEvent::Kind::loggedUndone:
        return l10n.text(QStringLiteral("care_event_undone"),
                         timeParam(event.reference.value_or(event.time)));
    case CareEvent::Kind::alertReminder:
        return l10n.text(QStringLiteral("care_event_reminder"), stateParam(event.state));
    case CareEvent::Kind::checkMat:
        return l10n.text(QStringLiteral("care_event_check_mat"));
    case CareEvent::Kind::shortRelief:
        // Minutes are cut off as in careModelNotices(), so the log line and the notice give the
        // same figure for the same relief.
        return l10n.text(
            QStringLiteral("care_event_short_relief"),
            {{QStringLiteral("zone"), zoneName(event.zone, event.mode, l10n)},
             {QStringLiteral("minutes"),
              QString::number(duration_cast<minutes>(event.relief).count())}});
    case CareEvent::Kind::note:
        // The carer's words go in as a parameter, not as a key, and are therefore not translated.
        return l10n.text(QStringLiteral("care_event_note"), {{QStringLiteral("note"), event.note}});
    case CareEvent::Kind::skinCheck:
        return l10n.text(event.reddened ? QStringLiteral("care_event_skin_reddened")
                                        : QStringLiteral("care_event_skin_cleared"),
                         {{QStringLiteral("site"), skinSiteText(event.site.value_or(SkinSite::sacrum), l10n)}});
    // For this kind the note field carries the station's ID, not a carer's text.
    case CareEvent::Kind::stationAcknowledged:
        return l10n.text(QStringLiteral("station_event_acknowledged"),
                         {{QStringLiteral("station"), event.note},
                          {QStringLiteral("state"), l10n.text(careStateKey(event.state))}});
    // A change from 120 to 75 minutes fills in "2 h" as old and "1 h 15 min" as new, for the
    // posture whose interval was changed.
    case CareEvent::Kind::intervalChanged:
        return l10n.text(
            QStringLiteral("care_event_interval"),
            {{QStringLiteral("posture"), postureInText(event.mode, l10n)},
             {QStringLiteral("old"), formatInterval(event.previousInterval)},
             {QStringLiteral("new"), formatInterval(event.interval)}});
    }
    // Reached only by a kind outside the enumerators; each listed kind returns inside the switch.
    return QString();
}
