#pragma once

#include "models/enums.h"
#include "models/reposition_monitor.h"
#include "views/widgets/care_chip_look.h"
#include "views/widgets/common/theme.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <array>
#include <chrono>
#include <deque>

class ActionButton;
class CareZoneTile;
class AppLocalizations;
class ElidedLabel;
class FitLabel;
class FlowLayout;
class InfoPill;
class QComboBox;
class QGridLayout;
class QLabel;
class QListWidget;
class QMenu;
class RiskBadge;

// The repositioning strip under the header: the recommendation's risk and action in one line, the
// turn countdown and its state, how the last turn happened, the "Repositioned" and "Acknowledge"
// buttons, the interval for the current posture, time at pressure per zone, the care log and the
// decision-support note. Keeps no state of its own: everything comes in through refresh calls.
class CareStrip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CareStrip)

public:
    // Below this width the zone tiles stack in one column.
    static constexpr int zoneRowBreakpoint = 720;
    static constexpr int padding = 16;

    explicit CareStrip(const Theme &theme, QWidget *parent = nullptr);

    static int zoneColumns(int width);
    // Whether Acknowledge keeps its place in the button row while hidden: only where it shares a
    // line with the button before or the box after it. Alone on a line, the kept place would be an
    // empty row; there it moves to the end of the row instead, so that coming and going it moves
    // none of the buttons a carer aims at.
    static bool keepsAcknowledgePlace(int rowWidth, int repositionedWidth, int acknowledgeWidth,
                                      int nextWidth, int spacing);
    bool isAcknowledgePlaceKept() const { return m_acknowledgePlaceKept; }
    // Whether the countdown can be vouched for: current data and a known last turn. Otherwise it
    // is drawn in grey and the notice says why.
    static bool isCountdownVerified(const CareStatus &status);

    void refresh(const CareStatus &status, const AppLocalizations &l10n);
    void setRecommendation(RiskLevel level, const QString &actionTitle,
                           const AppLocalizations &l10n);
    // No advice while the mat's data is not current: the last advice is not the patient's now.
    void setNoCurrentAdvice(const AppLocalizations &l10n);
    // The advice echoed: its action title (or the no-data text) and whether the risk badge shows.
    QString adviceText() const;
    // The captions that tell the turning schedule from the pressure risk.
    QString scheduleCaption() const;
    QString pressureCaption() const;
    bool isRiskShown() const;
    // The care log's lines, today's events newest first; only read while the log is open.
    void setEvents(const std::deque<CareEvent> &events, Timestamp now,
                   const AppLocalizations &l10n);
    bool isLogOpen() const;
    void setLogOpen(bool open);

    // Off while a recorded session is on show: the buttons and the interval act on the patient
    // now, never from a replayed moment. Their descriptions then say so.
    void setActionsEnabled(bool enabled);
    bool areActionsEnabled() const { return m_actionsEnabled; }

    QString countdownText() const;
    QString stateText() const;
    QString lastTurnLine() const;
    QString noticeText() const;
    CareChipLook chip() const { return m_chip; }
    // What the strip's text is painted on: the surface, or the alert's tint of it.
    QColor fillColor() const;
    QColor countdownColor() const;
    bool isAlertLook() const { return m_alertLook; }
    InfoPill *stateChip() const { return m_stateChip; }
    // The parts a carer must see on the first screen, for layout tests.
    const QWidget *chipWidget() const;
    const QWidget *countdownWidget() const;
    const QWidget *lastTurnWidget() const;
    ActionButton *repositionedButton() const { return m_repositioned; }
    ActionButton *acknowledgeButton() const { return m_acknowledge; }
    // Shown while the last logged turn stands unconfirmed by the mat: the carer's second step.
    ActionButton *confirmUnseenButton() const { return m_confirmUnseen; }
    // Shown while the last logged turn can still be taken back.
    ActionButton *undoButton() const { return m_undo; }
    ActionButton *logButton() const { return m_logButton; }
    // Writes a note into the recording; hidden while nothing records.
    ActionButton *noteButton() const { return m_noteButton; }
    QComboBox *intervalSelector() const { return m_interval; }
    // The carer's skin check: one checkable entry per site, checked while marked reddened.
    ActionButton *skinCheckButton() const { return m_skinButton; }
    QMenu *skinCheckMenu() const { return m_skinMenu; }
    // The next-side suggestion line (and the sites marked reddened); empty when hidden.
    QString suggestionText() const;
    // Stands in for the selector while a recorded session is on show: the interval the replayed
    // moment is measured against, as plain words rather than a greyed box that looks broken.
    QLabel *intervalValue() const { return m_intervalValue; }
    QListWidget *logList() const { return m_log; }
    CareZoneTile *zoneTile(CareZone zone) const { return m_tiles[std::size_t(zone)]; }

signals:
    void repositionedClicked();
    void acknowledgeClicked();
    void confirmUnseenClicked();
    void undoClicked();
    void intervalSelected(std::chrono::minutes interval);
    void logToggled(bool open);
    void noteRequested();
    void skinCheckToggled(SkinSite site, bool reddened);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrangeTiles(int columns);
    void placeAcknowledge();

    const Theme &m_theme;
    QColor m_accent;
    bool m_alertLook = false;
    bool m_actionsEnabled = true;
    bool m_acknowledgePlaceKept = true;
    int m_tileColumns = -1;
    CareState m_state = CareState::onSchedule;
    CareChipLook m_chip;

    ElidedLabel *m_scheduleCaption;
    ElidedLabel *m_pressureCaption;
    RiskBadge *m_risk;
    ElidedLabel *m_action;
    InfoPill *m_stateChip;
    FitLabel *m_countdown;
    ElidedLabel *m_notice;
    ElidedLabel *m_lastTurn;
    ActionButton *m_repositioned;
    ActionButton *m_acknowledge;
    ActionButton *m_confirmUnseen;
    ActionButton *m_undo;
    FlowLayout *m_controls;
    QWidget *m_intervalBox;
    QLabel *m_intervalLabel;
    QComboBox *m_interval;
    QLabel *m_intervalValue;
    ActionButton *m_logButton;
    ActionButton *m_noteButton;
    ActionButton *m_skinButton;
    QMenu *m_skinMenu;
    ElidedLabel *m_suggestion;
    ElidedLabel *m_zonesTitle;
    QGridLayout *m_tileGrid;
    std::array<CareZoneTile *, careZoneCount> m_tiles{};
    ElidedLabel *m_note;
    QListWidget *m_log;
};
