#pragma once

#include "core/timestamp.h"
#include "views/widgets/replay_bar_mark.h"
#include "views/widgets/rounded_box.h"

#include <QList>
#include <QLocale>
#include <QString>

class ActionButton;
class AppLocalizations;
class ElidedLabel;
class QComboBox;
class QLabel;
class ReplaySlider;
class Theme;

// The replay's controls, shown under the banners while a recorded session is on show: the seek
// slider with the session's events, play and pause, the speed, the moment shown (date and time,
// and elapsed of total), a live care alert while one is raised, and "Back to live". The controls
// wrap onto more lines on narrow widths. Space plays and pauses from anywhere in the bar.
class ReplayBar final : public RoundedBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplayBar)

public:
    explicit ReplayBar(const Theme &theme, QWidget *parent = nullptr);

    // A new session: its span and its marks.
    void setTimeLine(Timestamp start, Timestamp end, QList<ReplayBarMark> marks);
    // The moment shown and the player's state; never emits seekRequested.
    void setState(Timestamp position, bool playing, int speed, const AppLocalizations &l10n);
    // A live care alert ("Live now: ..."); an empty text hides it.
    void setLiveAlert(const QString &text);
    QString liveAlertText() const;

    ActionButton *playButton() const { return m_play; }
    QComboBox *speedSelector() const { return m_speed; }
    ReplaySlider *slider() const { return m_slider; }
    QString timeText() const;
    QString elapsedText() const;
    ActionButton *backButton() const { return m_back; }

signals:
    void playToggled();
    void speedSelected(int speed);
    void seekRequested(Timestamp at);
    void backToLiveRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslate(const AppLocalizations &l10n);

    const Theme &m_theme;
    Timestamp m_start;
    Timestamp m_end;
    bool m_updating = false;
    QLocale::Language m_language = QLocale::AnyLanguage;
    ReplaySlider *m_slider;
    ActionButton *m_play;
    QComboBox *m_speed;
    QLabel *m_time;
    QLabel *m_elapsed;
    ElidedLabel *m_liveAlert;
    ActionButton *m_back;
};
