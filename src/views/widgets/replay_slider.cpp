/*
 * Converts between moments of a session, slider values in whole seconds and pixel columns, and
 * builds the painting, tooltips and clicks on those conversions. setTimeLine sets the span, the
 * marks and the range together. Marks and clicks both use the track from grooveRect, so a click on
 * a mark's column seeks to about that mark's moment. The free functions take plain numbers and
 * times and need no widget.
 */
#include "views/widgets/replay_slider.h"

#include "core/utils/formatters.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace std::chrono;

qint64 replaySecondsBetween(Timestamp from, Timestamp to)
{
    // Part seconds are cut off, so 90.9 seconds count as 90. The 0 for a reversed span keeps the
    // slider's maximum from going below its minimum.
    return to <= from ? 0 : duration_cast<seconds>(to - from).count();
}

double replayFraction(Timestamp at, Timestamp start, Timestamp end)
{
    // An empty span would divide by zero below, so every moment in it counts as its start.
    if (end <= start)
        return 0.0;
    const double fraction = double((at - start).count()) / double((end - start).count());
    return std::clamp(fraction, 0.0, 1.0);
}

int replayMarkX(double fraction, int grooveLeft, int grooveWidth)
{
    // The last column is grooveWidth - 1 from the first. With the left at 10 and a width of 101,
    // fraction 0.5 gives column 60 and 1.0 gives column 110.
    return grooveLeft + int(std::lround(std::clamp(fraction, 0.0, 1.0) * (grooveWidth - 1)));
}

int replaySliderValueAt(int x, int grooveLeft, int grooveWidth, int maximum)
{
    // A groove one column wide would divide by zero below, and an empty session has only the value
    // 0.
    if (grooveWidth <= 1 || maximum <= 0)
        return 0;
    // With the left at 10, a width of 101 and a maximum of 600, column 60 gives 0.5 and so the
    // value 300. Column 5, left of the groove, is held at 0.
    const double fraction = std::clamp(double(x - grooveLeft) / double(grooveWidth - 1), 0.0, 1.0);
    return int(std::lround(fraction * maximum));
}

ReplaySlider::ReplaySlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    // Steps are in seconds: an arrow key moves 10 seconds, Page Up and Page Down move 5 minutes.
    setSingleStep(10);
    setPageStep(300);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(28);
}

void ReplaySlider::setTimeLine(Timestamp start, Timestamp end, QList<ReplayBarMark> marks)
{
    m_start = start;
    m_end = end;
    m_marks = std::move(marks);
    // The span is stored first because setRange can move the value and emit valueChanged, and a
    // listener may then ask for mark positions.
    setRange(0, int(replaySecondsBetween(start, end)));
    // With an unchanged range setRange has nothing to redraw, yet the marks may be different ones.
    update();
}

QRect ReplaySlider::grooveRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove
        = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle
        = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre travels from half a handle inside one end to half a handle inside the
    // other: a mark sits where the handle's centre would be at that moment.
    const int half = handle.width() / 2;
    // A groove 200 wide with a handle 20 wide gives a track that begins 10 further in and is 180
    // wide. At least one column is kept when the handle is as wide as the groove.
    return QRect(groove.left() + half, groove.top(), std::max(1, groove.width() - 2 * half),
                 groove.height());
}

int ReplaySlider::markX(const ReplayBarMark &mark) const
{
    const QRect track = grooveRect();
    return replayMarkX(replayFraction(mark.time, m_start, m_end), track.left(), track.width());
}

int ReplaySlider::markAt(int x) const
{
    int best = -1;
    // One more than the radius, so a mark 4 pixels away is still found and one 5 away is not. The
    // strict comparison below keeps the earlier of two equally near marks.
    int bestDistance = markHitRadius + 1;
    for (int i = 0; i < m_marks.size(); ++i) {
        const int distance = std::abs(markX(m_marks[i]) - x);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void ReplaySlider::paintEvent(QPaintEvent *)
{
    // Groove, then the marks, then the handle: the handle must stay visible over a busy stretch.
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove;
    painter.drawComplexControl(QStyle::CC_Slider, option);
    const QRect track = grooveRect();
    const int centre = track.center().y();
    // Marks are painted in list order, so where two share a column the later one covers the
    // earlier.
    for (const ReplayBarMark &mark : std::as_const(m_marks))
        painter.fillRect(QRect(markX(mark) - 1, centre - 7, 2, 14), mark.color);
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    painter.drawComplexControl(QStyle::CC_Slider, option);
}

bool ReplaySlider::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = markAt(help->pos().x());
        if (index < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Every mark within reach, in time order: events often come in pairs.
        QStringList lines;
        // Reach is measured from the nearest mark, not from the pointer: with the pointer at 100
        // and marks at 104 and 108, both are listed. The lines follow the list's order, so they
        // read in time order when setTimeLine was given sorted marks.
        const int x = markX(m_marks[index]);
        for (const ReplayBarMark &mark : std::as_const(m_marks))
            if (std::abs(markX(mark) - x) <= markHitRadius)
                lines << formatTime(mark.time) + QStringLiteral("  ") + mark.text;
        QToolTip::showText(help->globalPos(), lines.join(u'\n'), this);
        return true;
    }
    return QSlider::event(event);
}

void ReplaySlider::mousePressEvent(QMouseEvent *event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle
        = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // A press on the handle itself sets no value here: centring the handle on the pointer would
    // shift the moment before any drag.
    if (event->button() == Qt::LeftButton && !handle.contains(event->position().toPoint())) {
        const QRect track = grooveRect();
        setValue(replaySliderValueAt(event->position().toPoint().x(), track.left(), track.width(),
                                     maximum()));
        // The handle is now under the pointer: the press grabs it, so a drag goes on from here.
    }
    QSlider::mousePressEvent(event);
}
