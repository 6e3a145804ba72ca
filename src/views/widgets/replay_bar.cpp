#include "views/widgets/replay_bar.h"

#include "core/localization/app_localizations.h"
#include "models/care_texts.h"
#include "core/utils/formatters.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/theme.h"
#include "viewmodels/replay_controller.h"

#include <QComboBox>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QMouseEvent>
#include <QStylePainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace std::chrono;

namespace {

BoxStyle barStyle(const Theme &theme)
{
    BoxStyle style;
    style.fill = theme.palette().surface;
    style.border = theme.palette().primary;
    style.borderWidth = 1.5;
    style.radius = 14;
    return style;
}

qint64 secondsBetween(Timestamp from, Timestamp to)
{
    return to <= from ? 0 : duration_cast<seconds>(to - from).count();
}

} // namespace

double replayFraction(Timestamp at, Timestamp start, Timestamp end)
{
    if (end <= start)
        return 0.0;
    const double fraction = double((at - start).count()) / double((end - start).count());
    return std::clamp(fraction, 0.0, 1.0);
}

int replayMarkX(double fraction, int grooveLeft, int grooveWidth)
{
    return grooveLeft + int(std::lround(std::clamp(fraction, 0.0, 1.0) * (grooveWidth - 1)));
}

int replaySliderValueAt(int x, int grooveLeft, int grooveWidth, int maximum)
{
    if (grooveWidth <= 1 || maximum <= 0)
        return 0;
    const double fraction
        = std::clamp(double(x - grooveLeft) / double(grooveWidth - 1), 0.0, 1.0);
    return int(std::lround(fraction * maximum));
}

// ---- ReplaySlider ----

ReplaySlider::ReplaySlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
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
    setRange(0, int(secondsBetween(start, end)));
    update();
}

QRect ReplaySlider::grooveRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option,
                                                 QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option,
                                                 QStyle::SC_SliderHandle, this);
    // The handle's centre travels from half a handle inside one end to half a handle inside the
    // other: a mark sits where the handle's centre would be at that moment.
    const int half = handle.width() / 2;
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
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option,
                                                 QStyle::SC_SliderHandle, this);
    if (event->button() == Qt::LeftButton && !handle.contains(event->position().toPoint())) {
        const QRect track = grooveRect();
        setValue(replaySliderValueAt(event->position().toPoint().x(), track.left(), track.width(),
                                     maximum()));
        // The handle is now under the pointer: the press grabs it, so a drag goes on from here.
    }
    QSlider::mousePressEvent(event);
}

// ---- ReplayBar ----

ReplayBar::ReplayBar(const Theme &theme, QWidget *parent)
    : RoundedBox(barStyle(theme), parent)
    , m_theme(theme)
    , m_slider(new ReplaySlider)
    , m_play(new ActionButton(theme, ActionButton::Kind::filled, QStringLiteral("play_arrow"),
                              QString()))
    , m_speed(new QComboBox)
    , m_time(new QLabel)
    , m_elapsed(new QLabel)
    , m_liveAlert(new ElidedLabel(QString(), theme.font(Theme::titleSmall, QFont::DemiBold),
                                  theme.palette().redText, 3))
    , m_back(new ActionButton(theme, ActionButton::Kind::outlined, QStringLiteral("sensors"),
                              QString()))
{
    setObjectName(QStringLiteral("replayBar"));
    m_slider->setObjectName(QStringLiteral("replaySlider"));
    m_play->setObjectName(QStringLiteral("replayPlay"));
    m_speed->setObjectName(QStringLiteral("replaySpeed"));
    m_back->setObjectName(QStringLiteral("replayBackToLive"));
    m_liveAlert->setObjectName(QStringLiteral("replayLiveAlert"));
    for (int speed : ReplayController::speeds)
        m_speed->addItem(QString(), speed);
    m_speed->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_speed->setFont(theme.font(Theme::labelLarge));

    m_time->setFont(theme.font(Theme::titleSmall, QFont::DemiBold));
    m_elapsed->setFont(theme.font(Theme::bodySmall));
    QPalette secondary = m_elapsed->palette();
    secondary.setColor(QPalette::WindowText, theme.palette().secondaryText);
    m_elapsed->setPalette(secondary);
    auto *timeBlock = new QWidget;
    auto *timeColumn = new QVBoxLayout(timeBlock);
    timeColumn->setContentsMargins(0, 0, 0, 0);
    timeColumn->setSpacing(0);
    timeColumn->addWidget(m_time);
    timeColumn->addWidget(m_elapsed);
    m_liveAlert->setLineHeight(Theme::titleSmall.lineHeight);
    m_liveAlert->hide();

    auto *controls = new QWidget;
    auto *flow = new FlowLayout(12, 8, controls);
    flow->setCrossAlignment(FlowCrossAlignment::center);
    flow->addWidget(m_play);
    flow->addWidget(m_speed);
    flow->addWidget(timeBlock);
    flow->addWidget(m_back);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(m_liveAlert);
    column->addWidget(m_slider);
    column->addWidget(controls);

    connect(m_play, &QAbstractButton::clicked, this, &ReplayBar::playToggled);
    connect(m_back, &QAbstractButton::clicked, this, &ReplayBar::backToLiveRequested);
    connect(m_speed, &QComboBox::activated, this,
            [this](int index) { emit speedSelected(m_speed->itemData(index).toInt()); });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_updating)
            emit seekRequested(m_start + seconds(value));
    });
}

void ReplayBar::setTimeLine(Timestamp start, Timestamp end, QList<ReplayBarMark> marks)
{
    m_start = start;
    m_end = end;
    m_updating = true;
    m_slider->setTimeLine(start, end, std::move(marks));
    m_updating = false;
}

void ReplayBar::retranslate(const AppLocalizations &l10n)
{
    m_language = l10n.locale().language();
    setAccessibleName(l10n.text(QStringLiteral("replay_bar_name")));
    m_play->setAccessibleDescription(l10n.text(QStringLiteral("replay_play_description")));
    for (int i = 0; i < m_speed->count(); ++i)
        m_speed->setItemText(i, l10n.text(QStringLiteral("replay_speed_option"),
                                          {{QStringLiteral("speed"), m_speed->itemData(i)}}));
    m_speed->setAccessibleName(l10n.text(QStringLiteral("replay_speed_name")));
    m_speed->setAccessibleDescription(l10n.text(QStringLiteral("replay_speed_description")));
    m_slider->setAccessibleName(l10n.text(QStringLiteral("replay_slider_name")));
    m_slider->setAccessibleDescription(l10n.text(QStringLiteral("replay_slider_description")));
    m_time->setAccessibleName(l10n.text(QStringLiteral("replay_time_name")));
    m_back->setText(l10n.text(QStringLiteral("replay_back_to_live")));
    m_back->setAccessibleName(m_back->text());
    m_back->setAccessibleDescription(l10n.text(QStringLiteral("replay_back_description")));
}

void ReplayBar::setState(Timestamp position, bool playing, int speed, const AppLocalizations &l10n)
{
    if (l10n.locale().language() != m_language)
        retranslate(l10n);
    m_updating = true;
    m_slider->setValue(int(secondsBetween(m_start, position)));
    m_updating = false;
    m_play->setText(l10n.text(playing ? QStringLiteral("replay_pause")
                                      : QStringLiteral("replay_play")));
    m_play->setIconName(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    m_play->setAccessibleName(m_play->text());
    const int index = m_speed->findData(speed);
    if (index >= 0 && index != m_speed->currentIndex())
        m_speed->setCurrentIndex(index);

    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        duration_cast<milliseconds>(position.time_since_epoch()).count(), Qt::LocalTime);
    const QString time = l10n.locale().toString(local.date(), QLocale::ShortFormat)
                         + QStringLiteral(" ") + formatTime(position);
    const QString elapsed = l10n.text(
        QStringLiteral("replay_elapsed"),
        {{QStringLiteral("elapsed"), formatCountdown(seconds(secondsBetween(m_start, position)))},
         {QStringLiteral("total"), formatCountdown(seconds(secondsBetween(m_start, m_end)))}});
    if (m_time->text() != time)
        m_time->setText(time);
    if (m_elapsed->text() != elapsed)
        m_elapsed->setText(elapsed);
    // Both are read as figures: what they are, then the moment and how far into the session.
    setAccessibleValue(m_time, l10n.text(QStringLiteral("replay_time_name")),
                       time + QStringLiteral(", ") + elapsed);
    setAccessibleValue(m_elapsed, l10n.text(QStringLiteral("a11y_replay_elapsed")), elapsed);
}

void ReplayBar::setLiveAlert(const QString &text)
{
    if (text == m_liveAlert->text() && m_liveAlert->isHidden() == text.isEmpty())
        return;
    m_liveAlert->setText(text);
    m_liveAlert->setAccessibleName(text);
    m_liveAlert->setAccessibleDescription(text);
    m_liveAlert->setVisible(!text.isEmpty());
}

QString ReplayBar::liveAlertText() const
{
    return m_liveAlert->isHidden() ? QString() : m_liveAlert->text();
}

QString ReplayBar::timeText() const
{
    return m_time->text();
}

QString ReplayBar::elapsedText() const
{
    return m_elapsed->text();
}

void ReplayBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit playToggled();
        event->accept();
        return;
    }
    RoundedBox::keyPressEvent(event);
}
