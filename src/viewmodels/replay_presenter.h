#pragma once

#include "core/clock_and_timers.h"
#include "models/reposition_monitor.h"
#include "services/recording/replay_session.h"
#include "viewmodels/dashboard_moment.h"
#include "viewmodels/replay_controller.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AppLocalizations;

// One mark of the replay's time line, worded; its colour is the view's to choose by kind.
struct ReplayTimeLineMark
{
    Timestamp time;
    ReplayMarkKind kind;
    QString text;
};

// The dashboard's replay mode without its widgets: the recorded session being played (through its
// ReplayController) and what the screen shows of the moment on show, worded in the screen's
// language: the panels' input, the banner, the time line's marks, and the note about the live
// patient that stays in sight while a recording is on show.
class ReplayPresenter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplayPresenter)

public:
    ReplayPresenter(std::unique_ptr<ReplaySession> session, std::shared_ptr<ClockAndTimers> clock,
                    QObject *parent = nullptr);

    // Session `sessionId` of the recordings in `folder`, at its start, paused; none when it cannot
    // be read, and `reason` (when given) then says why in `l10n`'s language. The reading times of
    // a long session are walked in the background, so that opening it never holds up the window.
    static std::unique_ptr<ReplayPresenter> open(const QString &folder, qint64 sessionId,
                                                 const ReplayContext &context,
                                                 std::shared_ptr<ClockAndTimers> clock,
                                                 const AppLocalizations &l10n,
                                                 QString *reason = nullptr);

    ReplayController &controller() const { return *m_controller; }
    const ReplaySession &session() const { return m_controller->session(); }

    // The moment on show, as the live view would show it; `noReading` stands in before the
    // session's first reading.
    DashboardMoment moment(const MatReading &noReading, HistoryWindow window,
                           const AppLocalizations &l10n) const;
    // The banner: the replayed date and time, and the read error when there was one.
    QString bannerText(const QLocale &locale) const;
    // The time line's marks worded in `locale`'s language, or none when the last call already
    // gave them in it (they do not change while playing).
    std::optional<QList<ReplayTimeLineMark>> timeLineMarksIfNew(const QLocale &locale);

    // What the live side needs from the carer while a recording is on show: an overdue turn, and
    // that the live mat is silent. Empty when neither.
    static QString liveAlertText(const CareStatus &live, bool liveHasCurrentData,
                                 std::optional<Timestamp> lastLiveReading,
                                 const AppLocalizations &l10n);

signals:
    // The position moved or the playing state changed: everything shown depends on it.
    void changed();

private:
    std::unique_ptr<ReplayController> m_controller;
    // The language the time line's marks were last worded in.
    QLocale::Language m_marksLanguage = QLocale::AnyLanguage;
};
