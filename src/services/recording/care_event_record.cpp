/*
 * Translates care events between the model's form and the recorded pair of kind and details text.
 * recordedCareEvent collects the parts common to all kinds, then lets a switch choose the kind and
 * add its own parts, some of them at fixed places. careEventFromRecord goes the other way:
 * careDetails picks out the prefixed parts, and a second switch reads those found by place. Both
 * directions have to agree on prefixes, order and separators, so a change to one needs the same
 * change in the other.
 */
#include "services/recording/care_event_record.h"

#include "core/utils/formatters.h"
#include "models/body_position.h"
#include "services/recording/recorded_care.h"

#include <QDateTime>
#include <QStringList>

using namespace std::chrono;

namespace {

// Keeps only the zone from the lookup; the posture mode of an event read back comes from the
// caller of careEventFromRecord.
std::optional<CareZone> zoneNamed(QStringView name)
{
    const auto zone = careZoneNamed(name);
    return zone ? std::optional<CareZone>(zone->first) : std::nullopt;
}

// The parts of a care event's details ("a -> b; zone=...; simulated").
struct CareDetails
{
    // All parts in their written order, for the kinds that put a state or a station at a fixed
    // place.
    QStringList parts;
    std::optional<CareZone> zone;
    bool simulated = false;
    std::optional<Timestamp> countdownFrom;
    // Zero when the part is missing, negative or not a whole number.
    seconds relief{0};
    std::optional<BodyPosition> from;
    std::optional<BodyPosition> to;
};

// Parts are recognised by prefix wherever they stand, and ones not known here stay in `parts`
// without causing a failure. If a prefix occurs twice, the later part decides. Each number given
// to mid() is the length of the prefix before it and has to change with it.
CareDetails careDetails(const QString &details)
{
    CareDetails parsed;
    parsed.parts = recordedDetailList(details);
    for (const QString &part : parsed.parts) {
        if (part.startsWith(QLatin1String("zone=")))
            parsed.zone = zoneNamed(QStringView(part).mid(5));
        else if (part == QLatin1String("simulated"))
            parsed.simulated = true;
        else if (part.startsWith(QLatin1String("from=")))
            parsed.from = bodyPositionNamed(QStringView(part).mid(5));
        else if (part.startsWith(QLatin1String("to=")))
            parsed.to = bodyPositionNamed(QStringView(part).mid(3));
        else if (part.startsWith(QLatin1String("countdown_from="))) {
            // The text was written in UTC and carries its zone mark, so it gives the same instant
            // whatever the local time zone is. An unreadable time leaves countdownFrom empty and
            // the rest of the event usable.
            const QDateTime at = QDateTime::fromString(part.mid(15), Qt::ISODateWithMs);
            if (at.isValid())
                parsed.countdownFrom = Timestamp(milliseconds(at.toMSecsSinceEpoch()));
        } else if (part.startsWith(QLatin1String("relief_s="))) {
            bool ok = false;
            const int value = part.mid(9).toInt(&ok);
            // "relief_s=45" gives 45 seconds; "relief_s=-3" and "relief_s=x" leave the zero in
            // place.
            if (ok && value >= 0)
                parsed.relief = seconds(value);
        }
    }
    return parsed;
}

} // namespace

RecordedCareEvent recordedCarePlan(PatientPostureMode mode, const RepositionSettings &settings)
{
    // The supine interval is passed before the seated one, whichever mode is in force. Swapping
    // the two would still compile and would exchange the intervals in the record.
    return RecordedCareEvent{recordedEventName(RecordedEventKind::carePlan),
                             carePlanDetails(mode, settings.interval(PatientPostureMode::supine),
                                             settings.interval(PatientPostureMode::seated))};
}

// Only turns start with "reposition", so a report counting those counts turns.
std::optional<RecordedCareEvent> recordedCareEvent(const CareEvent &event)
{
    // The shared parts come first in the code, but a kind with a part read by place puts it in
    // front of them with prepend; appending it would make careEventFromRecord look at the wrong
    // part.
    QStringList details;
    // The name of a zone depends on the posture mode, so it is written with the event's own mode.
    if (event.zone)
        details << QStringLiteral("zone=") + careZoneName(*event.zone, event.mode);
    // Written for the record only: careEventFromRecord does not parse this part and takes the
    // reference from its `lastLogged` argument.
    if (event.reference)
        details << QStringLiteral("logged_at=") + formatTime(*event.reference);
    if (event.fromPosition)
        details << QStringLiteral("from=") + bodyPositionName(*event.fromPosition);
    if (event.toPosition)
        details << QStringLiteral("to=") + bodyPositionName(*event.toPosition);
    // Stored to the millisecond, so anything finer is cut off and a time read back can differ
    // slightly from the model's.
    if (event.countdownFrom)
        details << QStringLiteral("countdown_from=")
                       + QDateTime::fromMSecsSinceEpoch(
                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                 event.countdownFrom->time_since_epoch())
                                 .count(),
                             Qt::UTC)
                             .toString(Qt::ISODateWithMs);
    if (event.simulated)
        details << QStringLiteral("simulated");
    // A starting value only: each case that leaves the switch by break sets its own kind. There is
    // no default case, so a compiler with switch warnings can point out an enumerator added later.
    RecordedEventKind kind = RecordedEventKind::note;
    switch (event.kind) {
    case CareEvent::Kind::repositioningDetected:
        kind = RecordedEventKind::repositionDetected;
        // A detected turn without a zone means that the mat emptied. Reading it back relies on the
        // missing zone, not on this word.
        if (!event.zone)
            details.prepend(QStringLiteral("mat_empty"));
        break;
    case CareEvent::Kind::repositioningLogged:
        kind = RecordedEventKind::repositionLogged;
        break;
    case CareEvent::Kind::loggedConfirmed:
        kind = RecordedEventKind::careLogConfirmed;
        break;
    case CareEvent::Kind::loggedNotConfirmed:
        kind = RecordedEventKind::careLogNotConfirmed;
        break;
    case CareEvent::Kind::stateChanged:
        kind = RecordedEventKind::careState;
        // The separator must stay exactly " -> " with its spaces, because the reader cuts the text
        // there to get the two states.
        details.prepend(careStateName(event.previousState) + QStringLiteral(" -> ")
                        + careStateName(event.state));
        break;
    case CareEvent::Kind::alertAcknowledged:
        kind = RecordedEventKind::careAlertAcknowledged;
        details.prepend(careStateName(event.state));
        break;
    case CareEvent::Kind::loggedCarerConfirmed:
        kind = RecordedEventKind::careLogCarerConfirmed;
        break;
    case CareEvent::Kind::loggedUndone:
        kind = RecordedEventKind::careLogUndone;
        break;
    case CareEvent::Kind::alertReminder:
        kind = RecordedEventKind::careAlertReminder;
        details.prepend(careStateName(event.state));
        break;
    case CareEvent::Kind::checkMat:
        kind = RecordedEventKind::careCheckMat;
        break;
    case CareEvent::Kind::shortRelief:
        kind = RecordedEventKind::careShortRelief;
        // Can stand last, since careDetails finds it by its prefix and not by its place.
        details << QStringLiteral("relief_s=") + QString::number(event.relief.count());
        break;
    case CareEvent::Kind::intervalChanged:
        // A care plan change is part of the record, whoever made it and from where.
        kind = RecordedEventKind::careInterval;
        // For example "seated 60 -> 45 min". Readers split it at the spaces and take words 0, 1
        // and 3, so the mode name has to be a single word and nothing may be put before it.
        details.prepend(QStringLiteral("%1 %2 -> %3 min")
                            .arg(postureModeName(event.mode))
                            .arg(event.previousInterval.count())
                            .arg(event.interval.count()));
        break;
    case CareEvent::Kind::skinCheck:
        // Kept until cleared: the record says both, so a report can tell what stood when.
        kind = RecordedEventKind::careSkinCheck;
        details.prepend(QStringLiteral("site=") + skinSiteName(event.site.value_or(SkinSite::sacrum)));
        // Place 1 is directly after the site and before any shared part, which gives "site=sacrum;
        // reddened".
        details.insert(1, event.reddened ? QStringLiteral("reddened") : QStringLiteral("cleared"));
        break;
    case CareEvent::Kind::stationAcknowledged:
        kind = RecordedEventKind::careStationAcknowledged;
        // One string that counts as two parts once read back: the state at place 0 and the station
        // at place 1.
        details.prepend(careStateName(event.state) + QStringLiteral("; station=") + event.note);
        break;
    case CareEvent::Kind::postureModeChanged:
    case CareEvent::Kind::dataLost:
    case CareEvent::Kind::dataBack:
    case CareEvent::Kind::note: // the recorder stores notes itself
        return std::nullopt;
    }
    return RecordedCareEvent{recordedEventName(kind), joinRecordedDetails(details)};
}

bool isCareRecordKind(const QString &kind)
{
    // A name that is no known kind gives false, just like a known kind outside the care model.
    const std::optional<RecordedEventKind> known = recordedEventKindNamed(kind);
    return known && isCareModelEvent(*known);
}

// The shared fields are filled before the kind is known, but a half-filled event never gets out:
// an unreadable record returns none as a whole. An optional part that is missing or unreadable
// only leaves its field empty or at zero, unless the kind cannot do without it.
std::optional<CareEvent> careEventFromRecord(const QString &kind, const QString &detailText,
                                             Timestamp time, PatientPostureMode mode,
                                             std::optional<Timestamp> lastLogged)
{
    CareEvent event;
    event.time = time;
    event.mode = mode;
    const CareDetails details = careDetails(detailText);
    event.simulated = details.simulated;
    event.zone = details.zone;
    event.countdownFrom = details.countdownFrom;
    event.relief = details.relief;
    event.fromPosition = details.from;
    event.toPosition = details.to;
    const std::optional<RecordedEventKind> recorded = recordedEventKindNamed(kind);
    if (!recorded)
        return std::nullopt;
    switch (*recorded) {
    case RecordedEventKind::repositionDetected:
        event.kind = CareEvent::Kind::repositioningDetected;
        break;
    case RecordedEventKind::repositionLogged:
        event.kind = CareEvent::Kind::repositioningLogged;
        break;
    case RecordedEventKind::careLogConfirmed:
        event.kind = CareEvent::Kind::loggedConfirmed;
        // Empty when the caller knows of no logged turn before this record, so users of the event
        // have to check it.
        event.reference = lastLogged;
        break;
    case RecordedEventKind::careLogNotConfirmed:
        event.kind = CareEvent::Kind::loggedNotConfirmed;
        event.reference = lastLogged;
        break;
    case RecordedEventKind::careLogCarerConfirmed:
        event.kind = CareEvent::Kind::loggedCarerConfirmed;
        event.reference = lastLogged;
        break;
    case RecordedEventKind::careLogUndone:
        event.kind = CareEvent::Kind::loggedUndone;
        event.reference = lastLogged;
        break;
    case RecordedEventKind::careShortRelief:
        // A short relief is about one zone, so without a readable one the record says nothing
        // usable and is refused.
        if (!event.zone)
            return std::nullopt;
        event.kind = CareEvent::Kind::shortRelief;
        break;
    case RecordedEventKind::careCheckMat:
        event.kind = CareEvent::Kind::checkMat;
        break;
    case RecordedEventKind::careAlertReminder:
    case RecordedEventKind::careAlertAcknowledged: {
        // value(0) gives an empty string for an empty list, where indexing would run past its end.
        const std::optional<CareState> state = careStateNamed(details.parts.value(0));
        if (!state)
            return std::nullopt;
        // Both kinds store the state in the same way and share this code; only the resulting kind
        // differs.
        event.kind = *recorded == RecordedEventKind::careAlertReminder
                         ? CareEvent::Kind::alertReminder
                         : CareEvent::Kind::alertAcknowledged;
        event.state = *state;
        break;
    }
    case RecordedEventKind::careStationAcknowledged: {
        // "overdue; station=station1"
        const std::optional<CareState> state = careStateNamed(details.parts.value(0));
        const QString station = details.parts.value(1);
        // The station has to be the second part, with its prefix; a record with another part in
        // that place is refused.
        if (!state || !station.startsWith(QLatin1String("station=")))
            return std::nullopt;
        event.kind = CareEvent::Kind::stationAcknowledged;
        event.state = *state;
        event.note = station.mid(8);
        break;
    }
    case RecordedEventKind::careSkinCheck: {
        // "site=sacrum; reddened" or "site=sacrum; cleared"
        const QMap<QString, QString> parts = recordedDetailParts(detailText);
        event.site = skinSiteNamed(parts.value(QStringLiteral("site")));
        if (!event.site)
            return std::nullopt;
        event.kind = CareEvent::Kind::skinCheck;
        // Only an explicit "cleared" ends a finding: "site=sacrum" with neither word is read as
        // reddened.
        event.reddened = !parts.contains(QStringLiteral("cleared"));
        break;
    }
    case RecordedEventKind::careInterval: {
        // "<mode> <old> -> <new> min": the care log shows the change as it was made.
        const QStringList words = detailText.split(u' ', Qt::SkipEmptyParts);
        // The count is checked first because words[0], words[1] and words[3] are read without
        // further checks. "seated 60 -> 45 min" has five words and passes.
        const std::optional<PatientPostureMode> changed
            = words.size() < 4 ? std::nullopt : postureModeNamed(words[0]);
        if (!changed)
            return std::nullopt;
        event.kind = CareEvent::Kind::intervalChanged;
        // Replaces the mode given by the caller: the change belongs to the mode named in the text,
        // which need not be the one in force.
        event.mode = *changed;
        // toInt gives 0 for a word that is no number, so such a record is still returned, with an
        // interval of zero minutes.
        event.previousInterval = minutes(words[1].toInt());
        event.interval = minutes(words[3].toInt());
        break;
    }
    case RecordedEventKind::careState: {
        const QString change = details.parts.value(0);
        // Section 0 is the text before the arrow and section 1 the text after it. Without an arrow
        // section 1 is empty, so both names are checked before either is used.
        const std::optional<CareState> from
            = careStateNamed(change.section(QStringLiteral(" -> "), 0, 0));
        const std::optional<CareState> to
            = careStateNamed(change.section(QStringLiteral(" -> "), 1, 1));
        if (!from || !to)
            return std::nullopt;
        event.kind = CareEvent::Kind::stateChanged;
        event.previousState = *from;
        event.state = *to;
        break;
    }
    // Listed one by one instead of under a default, so that a new recorded kind can show up as a
    // compiler warning here.
    case RecordedEventKind::postureChanged:
    case RecordedEventKind::connectionLost:
    case RecordedEventKind::connectionBack:
    case RecordedEventKind::discardedData:
    case RecordedEventKind::languageChanged:
    case RecordedEventKind::note:
    case RecordedEventKind::carePlan:
        return std::nullopt;
    }
    return event;
}
