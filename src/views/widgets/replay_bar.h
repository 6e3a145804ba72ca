#pragma once

#include "models/timestamp.h"
#include "views/widgets/rounded_box.h"

#include <QColor>
#include <QList>
#include <QSlider>
#include <QString>

class ActionButton;
class AppLocalizations;
class ElidedLabel;
class QComboBox;
class QLabel;
class Theme;

// A recorded event marked on the replay's time line.
struct ReplayBarMark
{
    Timestamp time;
    QColor color;
    QString text;
};

// Where a moment lies on a session's time line, 0 at the start and 1 at the end; and the pixel
// column of that fraction on a groove.
double replayFraction(Timestamp at, Timestamp start, Timestamp end);
int replayMarkX(double fraction, int grooveLeft, int grooveWidth);
// The slider value (0..maximum) at pixel column `x` of a groove: the inverse of replayMarkX,
// clamped to the ends.
int replaySliderValueAt(int x, int grooveLeft, int grooveWidth, int maximum);

// The replay's seek slider: one step per second of the session; the recorded events are painted
// as short coloured strokes across the groove, and pointing at one names it in a tooltip.
class ReplaySlider final : public QSlider
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplaySlider)

public:
    // A mark answers the pointer this far to either side.
    static constexpr int markHitRadius = 4;

    explicit ReplaySlider(QWidget *parent = nullptr);

    void setTimeLine(Timestamp start, Timestamp end, QList<ReplayBarMark> marks);
    const QList<ReplayBarMark> &marks() const { return m_marks; }
    // The groove's extent along the slider, where fraction 0 and 1 of the time line lie.
    QRect grooveRect() const;
    int markX(const ReplayBarMark &mark) const;
    // The index of the mark nearest to `x` within the hit radius, or -1.
    int markAt(int x) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    // A click on the groove seeks to the moment under the pointer (not a page towards it) and
    // the handle then follows a drag from there.
    void mousePressEvent(QMouseEvent *event) override;

private:
    Timestamp m_start;
    Timestamp m_end;
    QList<ReplayBarMark> m_marks;
};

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
