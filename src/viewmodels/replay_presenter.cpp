/*
 * Prepares what a replay screen shows from one playback controller and its session. Both
 * controller signals are merged into one, after which the moment and the banner can be asked for
 * again; they are worked out afresh on each call. The time line's marks are worded again just when
 * the language differs from the last call. The note about the live patient is built from its
 * arguments alone and needs no replay.
 */
#include "viewmodels/replay_presenter.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "models/care_texts.h"

#include <QDateTime>
#include <QStringList>

ReplayPresenter::ReplayPresenter(std::unique_ptr<ReplaySession> session,
                                 std::shared_ptr<ClockAndTimers> clock, QObject *parent)
    : QObject(parent)
    , m_controller(std::make_unique<ReplayController>(std::move(session), std::move(clock)))
{
    // A tick that reaches the end of the session emits both signals, so `changed` then comes twice
    // in a row.
    connect(m_controller.get(), &ReplayController::positionChanged, this,
            &ReplayPresenter::changed);
    connect(m_controller.get(), &ReplayController::stateChanged, this, &ReplayPresenter::changed);
}

std::unique_ptr<ReplayPresenter> ReplayPresenter::open(const QString &folder, qint64 sessionId,
                                                       const ReplayContext &context,
                                                       std::shared_ptr<ClockAndTimers> clock,
                                                       const AppLocalizations &l10n,
                                                       QString *reason)
{
    // This is the reason given for an empty folder, for which no session is tried.
    ReplayOpenError error = ReplayOpenError::noRecordings;
    std::unique_ptr<ReplaySession> session;
    if (!folder.isEmpty())
        session = ReplaySession::open(folder, sessionId, context, &error, false);
    if (!session) {
        // `reason` is written on failure alone; after success it still holds what the caller put
        // there.
        if (reason)
            *reason = l10n.text(replayOpenErrorKey(error));
        return nullptr;
    }
    return std::make_unique<ReplayPresenter>(std::move(session), std::move(clock));
}

DashboardMoment ReplayPresenter::moment(const MatReading &noReading, HistoryWindow window,
                                        const AppLocalizations &l10n) const
{
    const ReplaySession &replayed = session();
    return dashboardMoment({.reading = replayed.reading() ? *replayed.reading() : noReading,
                            .isReading = replayed.reading().has_value(),
                            .highPressureStreak = replayed.highPressureStreak(),
                            .postureMode = replayed.postureMode(),
                            .history = replayed.history(),
                            .historyWindow = window,
                            .hasCurrentData = replayed.hasCurrentData()},
                           l10n);
}

QString ReplayPresenter::bannerText(const QLocale &locale) const
{
    const AppLocalizations l10n(locale);
    const Timestamp at = m_controller->position();
    // QDateTime counts in milliseconds, so anything finer is dropped here. The date is taken in
    // local time, and can therefore differ from the UTC date around midnight.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count(),
        Qt::LocalTime);
    QString text
        = l10n.text(QStringLiteral("replay_banner"),
                    {{QStringLiteral("datetime"), locale.toString(local.date(), QLocale::LongFormat)
                                                      + QStringLiteral(" ") + formatTime(at)}});
    // The error goes on a line of its own below the date and time, which stay in sight.
    if (!m_controller->isHealthy())
        text += u'\n' + l10n.text(QStringLiteral("replay_error_read"));
    return text;
}

std::optional<QList<ReplayTimeLineMark>> ReplayPresenter::timeLineMarksIfNew(const QLocale &locale)
{
    // Nothing returned means "keep the marks you have", while an empty list means the session has
    // none. Only the language is compared, so going from German (Germany) to German (Austria) does
    // not word them again.
    if (locale.language() == m_marksLanguage)
        return std::nullopt;
    m_marksLanguage = locale.language();
    const AppLocalizations l10n(locale);
    const ReplaySession &replayed = session();
    QList<ReplayTimeLineMark> marks;
    for (const ReplayMark &mark : replayed.marks()) {
        QString text;
        switch (mark.kind) {
        // These kinds get their words from the mark's care event after the switch; without one,
        // the text stays empty.
        case ReplayMarkKind::turn:
        case ReplayMarkKind::careAlert:
        case ReplayMarkKind::care:
            break;
        case ReplayMarkKind::connectionLost:
            text = l10n.text(QStringLiteral("report_event_connection_lost"));
            break;
        case ReplayMarkKind::connectionBack:
            text = l10n.text(QStringLiteral("report_event_connection_back"));
            break;
        case ReplayMarkKind::posture:
            // The posture is looked up at the mark's own time, not at the position on show.
            // Anything but seated is worded as supine.
            text = l10n.text(QStringLiteral("replay_mark_posture"),
                             {{QStringLiteral("posture"),
                               l10n.text(replayed.postureAt(mark.time) == PatientPostureMode::seated
                                             ? QStringLiteral("seated")
                                             : QStringLiteral("supine"))}});
            break;
        }
        // A care event's words replace whatever the switch chose.
        if (mark.care)
            text = careEventText(*mark.care, l10n);
        marks.append(ReplayTimeLineMark{mark.time, mark.kind, text});
    }
    return marks;
}

QString ReplayPresenter::liveAlertText(const CareStatus &live, bool liveHasCurrentData,
                                       std::optional<Timestamp> lastLiveReading,
                                       const AppLocalizations &l10n)
{
    // The header says the mat is silent too, but the header may be out of view.
    QStringList parts;
    // The two parts are independent: an overdue turn on a silent mat gives both, joined by the
    // dot, and with neither the result is an empty string. The alert is worded first, then set
    // into the surrounding sentence as its value.
    if (isAlertState(live.state)) {
        const QString alert = l10n.text(live.state == CareState::severelyOverdue
                                            ? QStringLiteral("care_notify_severely_overdue")
                                            : QStringLiteral("care_notify_overdue"));
        parts << l10n.text(QStringLiteral("replay_live_alert"), {{QStringLiteral("alert"), alert}});
    }
    if (!liveHasCurrentData) {
        parts << (lastLiveReading
                      ? l10n.text(QStringLiteral("replay_live_no_data"),
                                  {{QStringLiteral("time"), formatTime(*lastLiveReading)}})
                      : l10n.text(QStringLiteral("replay_live_no_data_yet")));
    }
    return parts.join(QStringLiteral(" · "));
}
