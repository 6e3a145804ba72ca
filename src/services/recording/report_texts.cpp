#include "services/recording/report_texts.h"

#include "models/care_texts.h"
#include "models/body_position.h"
#include "models/reposition_monitor.h"
#include "services/recording/recorded_care.h"

#include <QStringList>

using namespace std::chrono;

namespace {

QString postureWords(PatientPostureMode mode, const AppLocalizations &l10n)
{
    return l10n.text(mode == PatientPostureMode::seated ? QStringLiteral("seated")
                                                        : QStringLiteral("supine"));
}

std::optional<PatientPostureMode> modeNamed(QStringView name)
{
    if (name == u"seated")
        return PatientPostureMode::seated;
    if (name == u"supine")
        return PatientPostureMode::supine;
    return std::nullopt;
}

// A zone's words from its recorded catalog key; the key names the posture itself.
QString zoneWords(const QString &key, const AppLocalizations &l10n)
{
    if (!key.startsWith(QLatin1String("zone_")))
        return l10n.text(QStringLiteral("report_unknown_zone"));
    const QString words = l10n.text(key);
    return words == key ? l10n.text(QStringLiteral("report_unknown_zone")) : words;
}

QString positionWords(const QString &name, const AppLocalizations &l10n)
{
    const std::optional<BodyPosition> position = bodyPositionNamed(name);
    return l10n.text(bodyPositionKey(position.value_or(BodyPosition::uncertain)));
}

// The countdown state a recorded name stands for, in the report's words.
QString stateWords(const QString &name, const AppLocalizations &l10n)
{
    static const QStringList known = {QStringLiteral("on_schedule"), QStringLiteral("due_soon"),
                                      QStringLiteral("overdue"), QStringLiteral("severely_overdue"),
                                      QStringLiteral("paused")};
    if (!known.contains(name))
        return l10n.text(QStringLiteral("report_state_unknown"));
    return l10n.text(QStringLiteral("report_state_") + name);
}

QString skinSiteWords(const QString &name, const AppLocalizations &l10n)
{
    if (name == QLatin1String("sacrum") || name == QLatin1String("left")
        || name == QLatin1String("right"))
        return l10n.text(QStringLiteral("skin_site_") + name);
    return l10n.text(QStringLiteral("report_unknown_zone"));
}

} // namespace

QString countedText(const AppLocalizations &l10n, const QString &base, qint64 count,
                    TextParams params)
{
    const bool french = l10n.languageCode() == QLatin1String("fr");
    const bool singular = count == 1 || (french && count == 0);
    params.prepend({QStringLiteral("count"), count});
    return l10n.text(base + (singular ? QStringLiteral("_one") : QStringLiteral("_other")), params);
}

QString carePlanText(PatientPostureMode mode, minutes interval, const AppLocalizations &l10n)
{
    return l10n.text(QStringLiteral("report_plan_value"),
                     {{QStringLiteral("posture"), postureWords(mode, l10n)},
                      {QStringLiteral("interval"), formatInterval(interval)}});
}

std::optional<QString> reportEventText(const RecordedEvent &event, const AppLocalizations &l10n)
{
    const QMap<QString, QString> parts = recordedDetailParts(event.details);
    const QString &kind = event.kind;
    const TextParams logged{{QStringLiteral("logged"), parts.value(QStringLiteral("logged_at"))}};
    auto text = [&l10n](const char *key, const TextParams &params = {}) {
        return l10n.text(QString::fromLatin1(key), params);
    };
    QString words;
    if (kind == QLatin1String("language_changed")) {
        return std::nullopt;
    } else if (kind == QLatin1String("reposition_detected")) {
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
    } else if (kind == QLatin1String("reposition_logged")) {
        words = text("report_event_turn_logged");
    } else if (kind == QLatin1String("care_log_confirmed")) {
        words = text("report_event_log_confirmed", logged);
    } else if (kind == QLatin1String("care_log_not_confirmed")) {
        words = text("report_event_log_not_confirmed", logged);
    } else if (kind == QLatin1String("care_log_carer_confirmed")) {
        words = text("report_event_log_carer_confirmed", logged);
    } else if (kind == QLatin1String("care_log_undone")) {
        words = text("report_event_log_undone", logged);
    } else if (kind == QLatin1String("care_state")) {
        const QString change = event.details.section(QStringLiteral("; "), 0, 0);
        words = stateWords(change.section(QStringLiteral(" -> "), 1).trimmed(), l10n);
    } else if (kind == QLatin1String("care_alert_reminder")) {
        words = text("report_event_reminder",
                     {{QStringLiteral("state"), stateWords(event.details.section(QStringLiteral("; "), 0, 0), l10n)}});
    } else if (kind == QLatin1String("care_alert_acknowledged")) {
        words = text("report_event_acknowledged",
                     {{QStringLiteral("state"), stateWords(event.details.section(QStringLiteral("; "), 0, 0), l10n)}});
    } else if (kind == QLatin1String("care_check_mat")) {
        words = text("report_event_check_mat");
    } else if (kind == QLatin1String("care_short_relief")) {
        const qint64 relief = parts.value(QStringLiteral("relief_s")).toLongLong();
        words = countedText(l10n, QStringLiteral("report_event_short_relief"), relief / 60,
                            {{QStringLiteral("zone"), zoneWords(parts.value(QStringLiteral("zone")), l10n)}});
    } else if (kind == QLatin1String("care_interval")) {
        const QStringList w = event.details.split(u' ', Qt::SkipEmptyParts);
        const std::optional<PatientPostureMode> changed = w.isEmpty() ? std::nullopt : modeNamed(w[0]);
        if (w.size() < 4 || !changed)
            words = text("report_event_other");
        else
            words = text("report_event_interval",
                         {{QStringLiteral("posture"), postureInText(*changed, l10n)},
                          {QStringLiteral("old"), formatInterval(minutes(w[1].toInt()))},
                          {QStringLiteral("new"), formatInterval(minutes(w[3].toInt()))}});
    } else if (kind == QLatin1String("care_plan")) {
        const std::optional<PatientPostureMode> planned = modeNamed(parts.value(QStringLiteral("mode")));
        const int supine = parts.value(QStringLiteral("supine_min")).toInt();
        const int seated = parts.value(QStringLiteral("seated_min")).toInt();
        if (!planned)
            words = text("report_event_other");
        else
            words = text("report_event_plan",
                         {{QStringLiteral("posture"), postureInText(*planned, l10n)},
                          {QStringLiteral("supine"), formatInterval(minutes(supine))},
                          {QStringLiteral("seated"), formatInterval(minutes(seated))}});
    } else if (kind == QLatin1String("care_skin_check")) {
        const QString site = skinSiteWords(parts.value(QStringLiteral("site")), l10n);
        words = parts.contains(QStringLiteral("cleared"))
                    ? text("report_event_skin_cleared", {{QStringLiteral("site"), site}})
                    : text("report_event_skin_reddened", {{QStringLiteral("site"), site}});
    } else if (kind == QLatin1String("posture_changed")) {
        const std::optional<PatientPostureMode> changed = modeNamed(event.details);
        words = changed ? text("report_event_posture", {{QStringLiteral("posture"), postureInText(*changed, l10n)}})
                        : text("report_event_other");
    } else if (kind == QLatin1String("connection_lost")) {
        words = event.details.isEmpty()
                    ? text("report_event_link_lost")
                    : text("report_event_link_lost_because", {{QStringLiteral("error"), event.details}});
    } else if (kind == QLatin1String("connection_back")) {
        words = text("report_event_link_back");
    } else if (kind == QLatin1String("discarded_data")) {
        words = countedText(l10n, QStringLiteral("report_event_discarded"),
                            parts.value(QStringLiteral("count")).toLongLong());
    } else if (kind == QLatin1String("note")) {
        words = text("care_event_note", {{QStringLiteral("note"), event.details}});
    } else {
        // A kind a later version added: kept, never shown by its stored name.
        words = text("report_event_other");
    }
    if (parts.contains(QStringLiteral("simulated")) && kind != QLatin1String("note"))
        words += QStringLiteral(" ") + text("report_simulated");
    return words;
}
