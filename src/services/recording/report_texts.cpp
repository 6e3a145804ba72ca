/*
 * Turns recorded events into sentences in the report's language. reportEventText() picks a catalog
 * key by the event's stored kind and fills it with values taken from the details text, while the
 * small helpers translate stored names of zones, positions, states and skin sites. Names that
 * cannot be read get a general wording instead of being printed as stored. Nothing is kept between
 * calls: the result depends only on the event and the localizations passed in.
 */
#include "services/recording/report_texts.h"

#include "models/care_texts.h"
#include "models/body_position.h"
#include "models/reposition_monitor.h"
#include "services/recording/recorded_care.h"

#include <QStringList>

using namespace std::chrono;

namespace {

// Used by carePlanText(), where the posture is a value of its own; the event sentences take
// postureInText() instead.
QString postureWords(PatientPostureMode mode, const AppLocalizations &l10n)
{
    return l10n.text(mode == PatientPostureMode::seated ? QStringLiteral("seated")
                                                        : QStringLiteral("supine"));
}

// A zone's words from its recorded name; the name tells the posture too.
QString zoneWords(const QString &name, const AppLocalizations &l10n)
{
    // The lookup gives a pair, and both halves are needed to form the key. A name that matches no
    // zone becomes "unknown zone" in the report's language.
    const auto zone = careZoneNamed(name);
    return zone ? l10n.text(careZoneKey(zone->first, zone->second))
                : l10n.text(QStringLiteral("report_unknown_zone"));
}

// A position that cannot be read is worded like one recorded as uncertain, so the sentence about
// the move stays complete.
QString positionWords(const QString &name, const AppLocalizations &l10n)
{
    const std::optional<BodyPosition> position = bodyPositionNamed(name);
    return l10n.text(bodyPositionKey(position.value_or(BodyPosition::uncertain)));
}

// The countdown state a recorded name stands for, in the report's words.
QString stateWords(const QString &name, const AppLocalizations &l10n)
{
    const std::optional<CareState> state = careStateNamed(name);
    if (!state)
        return l10n.text(QStringLiteral("report_state_unknown"));
    // The key is built from the state's name, so each care state needs its own "report_state_"
    // entry in the catalog, and a new state needs a new one.
    return l10n.text(QStringLiteral("report_state_") + careStateName(*state));
}

// The name is compared with the known sites before it becomes part of a key, so "left" gives
// "skin_site_left" while an unexpected name cannot produce a key that the catalog lacks.
QString skinSiteWords(const QString &name, const AppLocalizations &l10n)
{
    if (name == QLatin1String("sacrum") || name == QLatin1String("left")
        || name == QLatin1String("right"))
        return l10n.text(QStringLiteral("skin_site_") + name);
    return l10n.text(QStringLiteral("report_unknown_zone"));
}

} // namespace

// `base` is a key without its ending; the catalog must hold both the "_one" and the "_other" form
// of it.
QString countedText(const AppLocalizations &l10n, const QString &base, qint64 count,
                    TextParams params)
{
    const bool french = l10n.languageCode() == QLatin1String("fr");
    // French uses the singular for zero as well: a count of 0 picks "_one" in French and "_other"
    // in other languages, and 1 picks "_one" in both.
    const bool singular = count == 1 || (french && count == 0);
    // `params` is a copy, so adding the count leaves the caller's list as it was. The sentence can
    // then use {count} without each caller passing it.
    params.prepend({QStringLiteral("count"), count});
    return l10n.text(base + (singular ? QStringLiteral("_one") : QStringLiteral("_other")), params);
}

QString carePlanText(PatientPostureMode mode, minutes interval, const AppLocalizations &l10n)
{
    return l10n.text(QStringLiteral("report_plan_value"),
                     {{QStringLiteral("posture"), postureWords(mode, l10n)},
                      {QStringLiteral("interval"), formatInterval(interval)}});
}

// None means that the event has no place in the report, which applies to language changes only.
// Kinds that are not recognised still get a general sentence.
std::optional<QString> reportEventText(const RecordedEvent &event, const AppLocalizations &l10n)
{
    // Parsed once for the kinds that store named parts. Kinds that store plain text, such as
    // posture changes and notes, read event.details directly.
    const QMap<QString, QString> parts = recordedDetailParts(event.details);
    const QString &kind = event.kind;
    // Shared by the four kinds that settle or undo a logged turn. If the part is missing, the
    // value is an empty string.
    const TextParams logged{{QStringLiteral("logged"), parts.value(QStringLiteral("logged_at"))}};
    auto text = [&l10n](const char *key, const TextParams &params = {}) {
        return l10n.text(QString::fromLatin1(key), params);
    };
    QString words;
    if (kind == recordedEventName(RecordedEventKind::languageChanged)) {
        return std::nullopt;
    } else if (kind == recordedEventName(RecordedEventKind::repositionDetected)) {
        // Only the presence of the part counts, not its value. It is tested first, so an emptied
        // mat wins over a move even if both positions are recorded; a move needs both "from" and
        // "to", otherwise just the zone is named.
        if (parts.contains(QStringLiteral("mat_empty")))
            words = text("report_event_turn_detected_empty");
        else if (parts.contains(QStringLiteral("from")) && parts.contains(QStringLiteral("to")))
            words = text("report_event_turn_detected_move",
                         {{QStringLiteral("from"), positionWords(parts.value(QStringLiteral("from")), l10n)},
                          {QStringLiteral("to"), positionWords(parts.value(QStringLiteral("to")), l10n)},
                          {QStringLiteral("zone"), zoneWords(parts.value(QStringLiteral("zone")), l10n)}});
        else
            words = text("report_event_turn_detected",
                         {{QStringLiteral("zone"), zoneWords(parts.value(QStringLiteral("zone")), l10n)}});
    } else if (kind == recordedEventName(RecordedEventKind::repositionLogged)) {
        words = text("report_event_turn_logged");
    } else if (kind == recordedEventName(RecordedEventKind::careLogConfirmed)) {
        words = text("report_event_log_confirmed", logged);
    } else if (kind == recordedEventName(RecordedEventKind::careLogNotConfirmed)) {
        words = text("report_event_log_not_confirmed", logged);
    } else if (kind == recordedEventName(RecordedEventKind::careLogCarerConfirmed)) {
        words = text("report_event_log_carer_confirmed", logged);
    } else if (kind == recordedEventName(RecordedEventKind::careLogUndone)) {
        words = text("report_event_log_undone", logged);
    } else if (kind == recordedEventName(RecordedEventKind::careState)) {
        // Takes the text before the first separator and from it the part after the arrow, so "a ->
        // b" gives "b". The report names only the state entered, not the one left.
        const QString change = event.details.section(recordedDetailSeparator, 0, 0);
        words = stateWords(change.section(QStringLiteral(" -> "), 1).trimmed(), l10n);
    } else if (kind == recordedEventName(RecordedEventKind::careAlertReminder)) {
        // Here the first part is the state itself, with no arrow to split at; acknowledgements
        // below are stored the same way.
        words = text("report_event_reminder",
                     {{QStringLiteral("state"),
                       stateWords(event.details.section(recordedDetailSeparator, 0, 0), l10n)}});
    } else if (kind == recordedEventName(RecordedEventKind::careAlertAcknowledged)) {
        words = text("report_event_acknowledged",
                     {{QStringLiteral("state"),
                       stateWords(event.details.section(recordedDetailSeparator, 0, 0), l10n)}});
    } else if (kind == recordedEventName(RecordedEventKind::careCheckMat)) {
        words = text("report_event_check_mat");
    } else if (kind == recordedEventName(RecordedEventKind::careShortRelief)) {
        // Whole minutes only, rounded down: 150 s is told as 2 and 45 s as 0. A missing or
        // unreadable value also gives 0.
        const qint64 relief = parts.value(QStringLiteral("relief_s")).toLongLong();
        words = countedText(l10n, QStringLiteral("report_event_short_relief"), relief / 60,
                            {{QStringLiteral("zone"), zoneWords(parts.value(QStringLiteral("zone")), l10n)}});
    } else if (kind == recordedEventName(RecordedEventKind::careInterval)) {
        // The words are taken by place: posture first, old minutes second, new minutes fourth.
        // From "p 120 x 90" come the old interval 120 and the new one 90; the third word is
        // skipped.
        const QStringList w = event.details.split(u' ', Qt::SkipEmptyParts);
        const std::optional<PatientPostureMode> changed
            = w.isEmpty() ? std::nullopt : postureModeNamed(w[0]);
        // The size is checked before w[1] and w[3] are used, since reading past the end of the
        // list is not allowed. A shorter or unreadable record gets the general sentence.
        if (w.size() < 4 || !changed)
            words = text("report_event_other");
        else
            words = text("report_event_interval",
                         {{QStringLiteral("posture"), postureInText(*changed, l10n)},
                          {QStringLiteral("old"), formatInterval(minutes(w[1].toInt()))},
                          {QStringLiteral("new"), formatInterval(minutes(w[3].toInt()))}});
    } else if (kind == recordedEventName(RecordedEventKind::carePlan)) {
        const std::optional<PatientPostureMode> planned
            = postureModeNamed(parts.value(QStringLiteral("mode")));
        // Both intervals are told, whichever posture applies. A missing number reads as 0 and does
        // not stop the sentence; only an unreadable mode does.
        const int supine = parts.value(QStringLiteral("supine_min")).toInt();
        const int seated = parts.value(QStringLiteral("seated_min")).toInt();
        if (!planned)
            words = text("report_event_other");
        else
            words = text("report_event_plan",
                         {{QStringLiteral("posture"), postureInText(*planned, l10n)},
                          {QStringLiteral("supine"), formatInterval(minutes(supine))},
                          {QStringLiteral("seated"), formatInterval(minutes(seated))}});
    } else if (kind == recordedEventName(RecordedEventKind::careSkinCheck)) {
        const QString site = skinSiteWords(parts.value(QStringLiteral("site")), l10n);
        // The part's presence alone marks the redness as gone; without it the check is reported as
        // reddened.
        words = parts.contains(QStringLiteral("cleared"))
                    ? text("report_event_skin_cleared", {{QStringLiteral("site"), site}})
                    : text("report_event_skin_reddened", {{QStringLiteral("site"), site}});
    } else if (kind == recordedEventName(RecordedEventKind::postureChanged)) {
        // The whole details text is the posture's name here, unlike the plan above, which keeps it
        // in a "mode" part.
        const std::optional<PatientPostureMode> changed = postureModeNamed(event.details);
        words = changed ? text("report_event_posture", {{QStringLiteral("posture"), postureInText(*changed, l10n)}})
                        : text("report_event_other");
    } else if (kind == recordedEventName(RecordedEventKind::connectionLost)) {
        // The recorded error is quoted as stored, untranslated; without one, a shorter sentence
        // avoids an empty reason.
        words = event.details.isEmpty()
                    ? text("report_event_link_lost")
                    : text("report_event_link_lost_because", {{QStringLiteral("error"), event.details}});
    } else if (kind == recordedEventName(RecordedEventKind::connectionBack)) {
        words = text("report_event_link_back");
    } else if (kind == recordedEventName(RecordedEventKind::discardedData)) {
        // A missing count reads as 0, and countedText() then picks the form for zero in the
        // report's language.
        words = countedText(l10n, QStringLiteral("report_event_discarded"),
                            parts.value(QStringLiteral("count")).toLongLong());
    } else if (kind == recordedEventName(RecordedEventKind::note)) {
        words = text("care_event_note", {{QStringLiteral("note"), event.details}});
    } else {
        // A kind a later version added: kept, never shown by its stored name.
        words = text("report_event_other");
    }
    // Added after the sentence is complete, so it applies to any kind, the general sentence
    // included. Notes are left out because their details are free text, in which a part of that
    // name may be just words somebody typed.
    if (parts.contains(QStringLiteral("simulated"))
        && kind != recordedEventName(RecordedEventKind::note))
        words += QStringLiteral(" ") + text("report_simulated");
    return words;
}
