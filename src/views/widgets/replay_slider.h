#pragma once

#include "core/timestamp.h"
#include "views/widgets/replay_bar_mark.h"

#include <QList>
#include <QRect>
#include <QSlider>

// Where a moment lies on a session's time line, 0 at the start and 1 at the end; and the pixel
// column of that fraction on a groove.
double replayFraction(Timestamp at, Timestamp start, Timestamp end);
int replayMarkX(double fraction, int grooveLeft, int grooveWidth);
// The slider value (0..maximum) at pixel column `x` of a groove: the inverse of replayMarkX,
// clamped to the ends.
int replaySliderValueAt(int x, int grooveLeft, int grooveWidth, int maximum);
// Whole seconds from `from` to `to`, 0 when `to` is not later: the slider's steps.
qint64 replaySecondsBetween(Timestamp from, Timestamp to);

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
