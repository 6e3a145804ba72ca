/*
 * Lays out the replay's controls and turns the user's input into signals; playing and seeking
 * happen elsewhere. setTimeLine has to come before setState, because positions and elapsed times
 * are measured from the stored start and end. The controls are built without texts, which setState
 * fills in, calling retranslate first when the language differs. m_updating is raised around the
 * slider changes made by these two methods, so that they do not come back as seek requests.
 */
#include "views/widgets/replay_bar.h"

#include "core/localization/app_localizations.h"
#include "models/care_texts.h"
#include "core/utils/formatters.h"
#include "views/widgets/common/accessible_value.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/replay_slider.h"
#include "viewmodels/replay_controller.h"

#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace std::chrono;

namespace {

// Fill and border are copied out of the current palette. RoundedBox maps them to the new palette
// on a theme change, so this style is needed only at construction.
BoxStyle barStyle(const Theme &theme)
{
    BoxStyle style;
    style.fill = theme.palette().surface;
    style.border = theme.palette().primary;
    style.borderWidth = 1.5;
    style.radius = 14;
    return style;
}

} // namespace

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
    // Each item carries its speed as data and has no text yet: retranslate words it, while
    // speedSelected and setState go by the data. The order of the items can therefore change
    // without touching either.
    for (int speed : ReplayController::speeds)
        m_speed->addItem(QString(), speed);
    m_speed->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_speed->setFont(theme.font(Theme::labelLarge));

    m_time->setFont(theme.font(Theme::titleSmall, QFont::DemiBold));
    m_elapsed->setFont(theme.font(Theme::bodySmall));
    QPalette secondary = m_elapsed->palette();
    secondary.setColor(QPalette::WindowText, theme.palette().secondaryText);
    m_elapsed->setPalette(secondary);
    // Both time labels sit in one child widget, so the flow layout wraps them as a unit and never
    // parts the elapsed time from the moment.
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
    // activated fires for a choice by the user and not for setCurrentIndex, so the speed that
    // setState selects is not sent back as a request. This is why the selector needs no m_updating
    // check.
    connect(m_speed, &QComboBox::activated, this,
            [this](int index) { emit speedSelected(m_speed->itemData(index).toInt()); });
    // valueChanged also fires when code moves the slider, hence the flag. The value counts seconds
    // from the session's start: 90 in a session that began at 10:00:00 asks for 10:01:30.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_updating)
            emit seekRequested(m_start + seconds(value));
    });
}

void ReplayBar::setTimeLine(Timestamp start, Timestamp end, QList<ReplayBarMark> marks)
{
    m_start = start;
    m_end = end;
    // A shorter session can force the slider's old value down: at 500, with a new span of 300
    // seconds, it moves to 300 and emits valueChanged. The flag keeps that from going out as a
    // seek.
    m_updating = true;
    m_slider->setTimeLine(start, end, std::move(marks));
    m_updating = false;
}

// Sets the texts that depend on the language alone. The play button's text and name also depend on
// whether the replay is playing, so setState sets them on each call.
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
    // m_language starts as AnyLanguage, so the first call with a real language fills in the texts.
    // Later calls skip this work until the language changes. Only the language is compared: a
    // switch between two territories of one language does not count.
    if (l10n.locale().language() != m_language)
        retranslate(l10n);
    m_updating = true;
    // A position before the start gives 0, and one past the end is held at the slider's maximum by
    // its range.
    m_slider->setValue(int(replaySecondsBetween(m_start, position)));
    m_updating = false;
    m_play->setText(l10n.text(playing ? QStringLiteral("replay_pause")
                                      : QStringLiteral("replay_play")));
    m_play->setIconName(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    m_play->setAccessibleName(m_play->text());
    // A speed that is not on offer gives -1 and leaves the selection as it was.
    const int index = m_speed->findData(speed);
    if (index >= 0 && index != m_speed->currentIndex())
        m_speed->setCurrentIndex(index);

    // The date is taken in local time, so in a session that runs past midnight it changes at the
    // local midnight.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        duration_cast<milliseconds>(position.time_since_epoch()).count(), Qt::LocalTime);
    const QString time = l10n.locale().toString(local.date(), QLocale::ShortFormat)
                         + QStringLiteral(" ") + formatTime(position);
    const QString elapsed
        = l10n.text(QStringLiteral("replay_elapsed"),
                    {{QStringLiteral("elapsed"),
                      formatCountdown(seconds(replaySecondsBetween(m_start, position)))},
                     {QStringLiteral("total"),
                      formatCountdown(seconds(replaySecondsBetween(m_start, m_end)))}});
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
    // Nothing is done when the text is the same and the visibility already fits it: hidden with an
    // empty text, or shown with a non-empty one.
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
    // A key that the focused child does not use passes up to its parent, which is how Space
    // pressed on the slider arrives here. With a modifier held, it goes on to the base class
    // instead.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit playToggled();
        event->accept();
        return;
    }
    RoundedBox::keyPressEvent(event);
}
