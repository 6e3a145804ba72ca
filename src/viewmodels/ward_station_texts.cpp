/*
 * Turns the station's view of its beds, its broker link and its log into finished, localized
 * strings. The functions keep no state and only read their arguments, so they can be called in any
 * order and as often as the display needs. A tile mixes two sources: the bed's last report, which
 * may be missing, and the data state, which says how current that report is. Much of the code
 * decides which parts of an old report may still be shown. Text fields with nothing to say stay
 * empty.
 */
#include "viewmodels/ward_station_texts.h"

#include "models/care_texts.h"
#include "models/risk_level_key.h"
#include "services/recording/care_event_record.h"

using namespace std::chrono;

namespace {

// The dashes matter for noNews, whose sentence has a time in every case; noData and offline switch
// to a sentence without a time instead.
QString timeOrDash(const std::optional<QDateTime> &time)
{
    return time ? stationTimeText(*time) : QStringLiteral("--:--");
}

// Picks the singular or plural text by key suffix: with the stem "station_ignored", 1 gives
// "station_ignored_one", while 0 and 2 give "station_ignored_other". `params` is a copy, so adding
// the count leaves the caller's list alone.
QString countText(const AppLocalizations &l10n, const char *stem, qsizetype count,
                  TextParams params)
{
    const QString key
        = QLatin1String(stem) + (count == 1 ? QStringLiteral("_one") : QStringLiteral("_other"));
    params.prepend({QStringLiteral("count"), QString::number(count)});
    return l10n.text(key, params);
}

// The order of the checks sets their priority: a detected turn is described as such whatever its
// confirmation fields say, and for a logged turn the carer's confirmation outranks `confirmed`.
QString lastTurnText(const WardStateReport &state, const AppLocalizations &l10n)
{
    if (!state.lastTurn)
        return l10n.text(QStringLiteral("care_last_none"));
    const WardTurnReport &turn = *state.lastTurn;
    const TextParams time{{QStringLiteral("time"), stationTimeText(turn.at)}};
    if (turn.detected) {
        // A detected turn without a zone gets its own sentence, which also keeps the empty
        // optional from being dereferenced below.
        if (!turn.zone)
            return l10n.text(QStringLiteral("care_last_detected_empty"), time);
        return l10n.text(QStringLiteral("care_last_detected"),
                         {time.at(0), {QStringLiteral("zone"), l10n.text(*turn.zone)}});
    }
    if (turn.carerConfirmed)
        return l10n.text(QStringLiteral("care_last_logged_carer_confirmed"), time);
    // `confirmed` has three states: empty means still pending, and only a present value is read as
    // yes or no.
    if (!turn.confirmed)
        return l10n.text(QStringLiteral("care_last_logged_pending"), time);
    return l10n.text(*turn.confirmed ? QStringLiteral("care_last_logged_confirmed")
                                     : QStringLiteral("care_last_logged_not_confirmed"),
                     time);
}

} // namespace

QString stationTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString stationAgeText(seconds age)
{
    // A negative age, as clocks that disagree can produce, is shown as "0 s".
    const qint64 total = std::max<qint64>(0, age.count());
    if (total < 60)
        return QStringLiteral("%1 s").arg(total);
    if (total < 3600)
        return QStringLiteral("%1 min").arg(total / 60);
    // Whole units are cut off, not rounded: 7500 s gives 7500 / 3600 = 2 hours and 125 % 60 = 5
    // minutes, padded to "2 h 05 min". Hours do not roll over into days, so 90000 s reads "25 h 00
    // min".
    return QStringLiteral("%1 h %2 min").arg(total / 3600).arg(total / 60 % 60, 2, 10, QLatin1Char('0'));
}

// Builds the tile in independent steps: countdown, chip, report details, data line, marks and
// alert mark. Each step tests for the report itself, because a bed can be known without ever
// having a state here.
StationTileTexts stationTileTexts(const StationBedView &bed, const AppLocalizations &l10n)
{
    StationTileTexts texts;
    texts.label = bed.label;
    const std::optional<WardStateReport> &state = bed.state;
    // An overdue state is kept apart because it must stay on the chip even when the data is no
    // longer live; the calmer states may not outlive their data.
    const bool alertState
        = state && (state->careState == CareState::overdue
                    || state->careState == CareState::severelyOverdue);

    // The countdown does not depend on the data state, so it is also shown for a bed that is not
    // live. Negative `remaining` means overdue: -90 s is formatted as 90 s, since the sentence
    // already says "overdue by". Exactly zero still counts as time until the next turn.
    if (state && bed.remaining) {
        const seconds left = *bed.remaining;
        // Must be formatted from the same amount as the time inside `countdown`, or the figure
        // could not be found within the sentence.
        texts.countdownFigure = formatCountdown(left >= seconds(0) ? left : -left);
        texts.countdown = left >= seconds(0)
                              ? l10n.text(QStringLiteral("care_until_next_turn"),
                                          {{QStringLiteral("time"), formatCountdown(left)}})
                              : l10n.text(QStringLiteral("care_overdue_by"),
                                          {{QStringLiteral("time"), formatCountdown(-left)}});
    } else if (state) {
        // A report without a remaining time is worded as paused, and the figure stays empty.
        texts.countdown = l10n.text(QStringLiteral("care_paused_countdown"));
    } else {
        texts.countdown = QStringLiteral("--:--");
    }

    // The chip: the care state while the bed reports it live (or an alert in any case), else
    // what keeps the station from knowing.
    if (state && (alertState || bed.data == StationDataState::live)) {
        texts.chip = l10n.text(careStateKey(state->careState));
        texts.chipIcon = careStateIcon(state->careState);
        // There is no default label, so a compiler that warns about unhandled enumerators can
        // point here when CareState grows; until handled, such a state would keep the calm tone
        // set by the struct.
        switch (state->careState) {
        case CareState::severelyOverdue:
            texts.tone = StationTone::severe;
            break;
        case CareState::overdue:
            texts.tone = StationTone::alert;
            break;
        case CareState::dueSoon:
            texts.tone = StationTone::warning;
            break;
        case CareState::onSchedule:
            texts.tone = StationTone::calm;
            break;
        case CareState::paused:
            texts.tone = StationTone::paused;
            break;
        }
    } else if (bed.data == StationDataState::offline) {
        texts.chip = l10n.text(QStringLiteral("station_data_offline"));
        texts.chipIcon = QStringLiteral("wifi_off");
        texts.tone = StationTone::offline;
    } else {
        // Takes waiting, noData and noNews, and also a bed marked live that has no report. It
        // shares the offline tone but not the offline words.
        texts.chip = l10n.text(QStringLiteral("care_state_no_data"));
        texts.chipIcon = QStringLiteral("sensors_off");
        texts.tone = StationTone::offline;
    }

    if (state) {
        texts.posture = l10n.text(state->posture == PatientPostureMode::seated
                                      ? QStringLiteral("seated")
                                      : QStringLiteral("supine"));
        texts.lastTurn = lastTurnText(*state, l10n);
        // Posture and last turn are shown from an old report too, but the risk level is withheld
        // as soon as the data is not live.
        if (state->risk && bed.data == StationDataState::live)
            texts.risk = l10n.text(QStringLiteral("station_risk"),
                                   {{QStringLiteral("level"), l10n.text(riskLevelKey(*state->risk))}});
    }

    switch (bed.data) {
    case StationDataState::live:
        texts.data = l10n.text(QStringLiteral("station_data_live"));
        break;
    case StationDataState::waiting:
        texts.data = l10n.text(QStringLiteral("station_data_waiting"));
        break;
    case StationDataState::noData:
        texts.data = bed.dataSince ? l10n.text(QStringLiteral("station_data_no_data_since"),
                                               {{QStringLiteral("time"), timeOrDash(bed.dataSince)}})
                                   : l10n.text(QStringLiteral("station_data_no_data"));
        break;
    case StationDataState::noNews:
        texts.data = l10n.text(QStringLiteral("station_data_no_news_since"),
                               {{QStringLiteral("time"), timeOrDash(bed.dataSince)}});
        break;
    case StationDataState::offline:
        texts.data = bed.dataSince
                         ? l10n.text(QStringLiteral("station_data_offline_since"),
                                     {{QStringLiteral("time"), timeOrDash(bed.dataSince)}})
                         : l10n.text(QStringLiteral("station_data_offline"));
        break;
    }
    // Small ages are left out of a live bed's line: at 14 s nothing is added, at 20 s the age "20
    // s" follows the dot.
    if (state && bed.data == StationDataState::live && bed.age >= seconds(15))
        texts.data += QStringLiteral(" · ")
                      + l10n.text(QStringLiteral("station_age"),
                                  {{QStringLiteral("age"), stationAgeText(bed.age)}});

    // Simulated and replaying are tested separately, so a report with both flags gets both marks;
    // either one is enough to set notLive.
    if (state && state->simulated) {
        texts.marks << l10n.text(QStringLiteral("station_simulated"));
        texts.notLive = true;
    }
    if (state && state->replaying) {
        texts.marks << l10n.text(QStringLiteral("station_replay"));
        texts.notLive = true;
    }
    // Needs a report as well as the flag, because the mark quotes an age.
    if (bed.stale && state)
        texts.marks << l10n.text(QStringLiteral("station_stale"),
                                 {{QStringLiteral("age"), stationAgeText(bed.age)}});
    if (!bed.conflictingLabels.isEmpty())
        texts.marks << l10n.text(QStringLiteral("station_label_conflict"),
                                 {{QStringLiteral("labels"),
                                   bed.conflictingLabels.join(QStringLiteral(" / "))}});
    // Adding 30 before dividing rounds to the nearest minute: 89 gives 119 / 60 = 1, 90 gives 120
    // / 60 = 2. The sign is dropped, so -200 reads as 3 minutes and the text cannot tell which
    // clock is ahead.
    if (bed.skewed && bed.skew)
        texts.marks << l10n.text(QStringLiteral("station_clock_skew"),
                                 {{QStringLiteral("minutes"),
                                   QString::number((std::abs(bed.skew->count()) + 30) / 60)}});
    // Escalation outranks acknowledgement. An alert that is neither leaves the mark empty, as does
    // an acknowledgement without an alert.
    if (bed.escalated)
        texts.alertMark = l10n.text(QStringLiteral("station_escalated_chip"));
    else if (bed.alert && bed.acknowledged)
        texts.alertMark = l10n.text(QStringLiteral("station_acknowledged_chip"));
    return texts;
}

// The two overdue levels borrow the care state's words, so the log names them exactly as the
// tile's chip does.
QString stationAlertLevelText(WardAlertLevel level, const AppLocalizations &l10n)
{
    switch (level) {
    case WardAlertLevel::offline:
        return l10n.text(QStringLiteral("station_level_offline"));
    case WardAlertLevel::overdue:
        return l10n.text(careStateKey(CareState::overdue));
    case WardAlertLevel::severelyOverdue:
        return l10n.text(careStateKey(CareState::severelyOverdue));
    }
    return {};
}

StationHeaderTexts stationHeaderTexts(const WardStation &station, const AppLocalizations &l10n)
{
    StationHeaderTexts texts;
    texts.title = l10n.text(QStringLiteral("station_title"),
                            {{QStringLiteral("ward"), station.wardId()}});
    // The position in this list is all that ties a name to its group, so a change to the order of
    // StationGroup has to be repeated here.
    texts.groupNames = {l10n.text(careStateKey(CareState::severelyOverdue)),
                        l10n.text(careStateKey(CareState::overdue)),
                        l10n.text(QStringLiteral("station_group_offline")),
                        l10n.text(careStateKey(CareState::dueSoon)),
                        l10n.text(careStateKey(CareState::onSchedule)),
                        l10n.text(careStateKey(CareState::paused))};
    const StationBrokerRefusal refusal = station.brokerRefusal();
    // A refusal of what a connected station does speaks while it is connected; a refusal of the
    // connection itself while it is not (it then says more than "connecting").
    const bool refusedConnected = refusal == StationBrokerRefusal::subscription
                                  || refusal == StationBrokerRefusal::acknowledgements;
    // The comparison covers both kinds of refusal: a password refusal (refusedConnected false)
    // shows only while disconnected, a subscription refusal (true) only while connected. In the
    // opposite case the refusal is passed over and the branches below describe the link.
    if (refusal != StationBrokerRefusal::none
        && station.isBrokerConnected() == refusedConnected) {
        texts.brokerProblem = true;
        texts.broker = l10n.text(stationRefusalKey(refusal));
    } else if (station.isBrokerConnected()) {
        texts.broker = l10n.text(QStringLiteral("station_broker_connected"));
    } else if (const std::optional<Timestamp> since = station.brokerLostSince()) {
        texts.brokerProblem = true;
        texts.broker = l10n.text(QStringLiteral("station_broker_unreachable_since"),
                                 {{QStringLiteral("time"), formatClockTime(*since)}});
    } else {
        // With no time of loss to quote, the link is described as connecting, which still counts
        // as a problem for the header.
        texts.brokerProblem = true;
        texts.broker = l10n.text(QStringLiteral("station_broker_connecting"));
    }
    const QList<StationBedView> escalated = station.escalatedBeds();
    if (!escalated.isEmpty()) {
        QStringList labels;
        for (const StationBedView &bed : escalated)
            labels << bed.label;
        // Two escalated beds labelled "4" and "7" with a limit of 10 select the "_other" text with
        // count 2, minutes 10 and beds "4, 7".
        texts.escalation = countText(
            l10n, "station_escalated", escalated.size(),
            {{QStringLiteral("minutes"),
              QString::number(station.settings().escalateAfter.count())},
             {QStringLiteral("beds"), labels.join(QStringLiteral(", "))}});
    }
    if (const quint64 ignored = station.ignored().total())
        texts.ignored = countText(l10n, "station_ignored", qsizetype(ignored), {});
    return texts;
}

// Tries the most specific wording first: acknowledgement, care event, note, then a titled or raw
// kind. An acknowledgement returns before `kind` is looked at.
QString stationLogText(const StationLogEntry &entry, PatientPostureMode mode,
                       const AppLocalizations &l10n)
{
    if (entry.acknowledgement)
        return l10n.text(QStringLiteral("station_log_acknowledged"),
                         {{QStringLiteral("station"), entry.station},
                          {QStringLiteral("level"), stationAlertLevelText(entry.level, l10n)}});
    const Timestamp at(milliseconds(entry.time.toMSecsSinceEpoch()));
    // An empty result means the record could not be read as a care event; the entry then falls
    // through to the wordings below, so it still gets a line.
    if (const std::optional<CareEvent> event
        = careEventFromRecord(entry.kind, entry.details, at, mode, std::nullopt))
        return careEventText(*event, l10n);
    if (entry.kind == recordedEventName(RecordedEventKind::note))
        return l10n.text(QStringLiteral("care_event_note"),
                         {{QStringLiteral("note"), entry.details}});
    // Another kind: its report title when it has one, else as it came.
    const QString titleKey = QStringLiteral("report_event_") + entry.kind;
    const QString title = l10n.text(titleKey);
    // Relies on text() handing back an unknown key unchanged. A kind "foo" without a title is thus
    // shown as "foo", not as "report_event_foo", and with the details "bar" the line reads "foo ·
    // bar".
    const QString shown = title == titleKey ? entry.kind : title;
    return entry.details.isEmpty() ? shown : shown + QStringLiteral(" · ") + entry.details;
}

QString stationNoticeText(const StationAlertNotice &notice, const AppLocalizations &l10n)
{
    const TextParams bed{{QStringLiteral("bed"), notice.label}};
    switch (notice.level) {
    case WardAlertLevel::offline:
        return l10n.text(QStringLiteral("station_notify_offline"), bed);
    case WardAlertLevel::overdue:
        return l10n.text(QStringLiteral("station_notify_overdue"), bed);
    case WardAlertLevel::severelyOverdue:
        return l10n.text(QStringLiteral("station_notify_severely_overdue"), bed);
    }
    // Reached only for a value outside the enumerators; the caller then gets an empty string.
    return {};
}
