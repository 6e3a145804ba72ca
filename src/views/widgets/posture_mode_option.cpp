/*
 * Draws a selectable button with an icon, a label and a check mark, and fades its box between a
 * plain and a selected look. A change of selection goes through selectionChanged(), which switches
 * the check mark and the text colours at once and lets the animation move m_progress between 0 and
 * 1. paintEvent() mixes fill and border from m_progress, then adds the hover or press wash and the
 * focus outline. m_progress is the only link between animation and painting.
 */
#include "views/widgets/posture_mode_option.h"

#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/theme.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int optionRadius = 14;
constexpr qreal optionBorderWidth = 1.4;
constexpr int optionPadding = 12;
constexpr int optionIconSize = 18;
constexpr int optionGap = 8;

// The material "ease out" curve, cubic(0.25, 0.1, 0.25, 1.0).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point has to be (1, 1), where an easing curve ends.
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Blends all four channels, alpha too: from alpha 1.0 to 0.1, t = 0.5 gives 0.55.
QColor mix(const QColor &from, const QColor &to, qreal t)
{
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    QColor color;
    color.setRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                  lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
    return color;
}

} // namespace

PostureModeOption::PostureModeOption(const Theme &theme, const QString &iconName, QWidget *parent)
    : SelectorButton(parent)
    , m_theme(theme)
    , m_icon(new MaterialIcon(theme, iconName, optionIconSize, theme.palette().secondaryText))
    , m_label(new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::Bold),
                              theme.palette().text, 2))
    , m_checkBox(new QWidget)
    , m_animation(new QVariantAnimation(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_label->setLineHeight(Theme::labelLarge.lineHeight);
    m_label->setHorizontalAlignment(Qt::AlignHCenter);
    // Mouse events pass through the children to the button, so a press on the icon or text counts
    // as a press on the option.
    for (QWidget *child :
         {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_label), m_checkBox})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *checkLayout = new QHBoxLayout(m_checkBox);
    // The gap before the check mark belongs to its box, so it disappears with the box when hidden.
    checkLayout->setContentsMargins(optionGap, 0, 0, 0);
    checkLayout->addWidget(
        new MaterialIcon(theme, QStringLiteral("check"), optionIconSize, theme.palette().primary));
    m_checkBox->hide();

    // The border is drawn inside the padding, so the option keeps its size in both looks.
    const int inset = optionPadding + 1;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(optionGap);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addWidget(m_checkBox, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_animation->setDuration(selectionAnimationMs);
    m_animation->setEasingCurve(easeOut());
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant &value) {
                         m_progress = value.toReal();
                         update();
                     });
    applyColors();
}

void PostureModeOption::setLabel(const QString &label)
{
    m_label->setText(label);
    setSpokenName(label);
}

QString PostureModeOption::label() const
{
    return m_label->text();
}

bool PostureModeOption::isCheckShown() const
{
    return !m_checkBox->isHidden();
}

void PostureModeOption::selectionChanged()
{
    const bool selected = isSelected();
    m_checkBox->setVisible(selected);
    applyColors();
    // Stopped first, since a running animation would overwrite the value set below. A visible
    // option starts from the current m_progress: deselected at 0.6, it fades from 0.6 to 0 without
    // a jump. A hidden one takes the end value directly.
    m_animation->stop();
    if (isVisible()) {
        m_animation->setStartValue(m_progress);
        m_animation->setEndValue(selected ? 1.0 : 0.0);
        m_animation->start();
    } else {
        m_progress = selected ? 1.0 : 0.0;
    }
}

void PostureModeOption::applyColors()
{
    const Palette &palette = m_theme.palette();
    m_icon->setColor(isSelected() ? palette.primary : palette.secondaryText);
    m_label->setColor(isSelected() ? palette.primary : palette.text);
}

void PostureModeOption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Palette &palette = m_theme.palette();
    QColor selectedFill = palette.primary;
    selectedFill.setAlphaF(0.1f);
    // The plain look is white; the selected look is a 10 % wash of primary over the toggle.
    BoxStyle style;
    style.radius = optionRadius;
    style.borderWidth = optionBorderWidth;
    style.fill = mix(palette.surface, selectedFill, m_progress);
    // Primary with alpha 0 and not Qt::transparent, which is black: this way only the opacity
    // changes during the fade, not the hue.
    QColor transparentPrimary = palette.primary;
    transparentPrimary.setAlpha(0);
    style.border = mix(transparentPrimary, palette.primary, m_progress);
    paintBox(painter, QRectF(rect()), style);

    // Press wins over hover, 12 % against 5 %, and is laid over the mixed fill.
    if (underMouse() || isDown()) {
        QColor wash = palette.primary;
        wash.setAlphaF(isDown() ? 0.12f : 0.05f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), optionRadius, optionRadius);
    }
    // Drawn 2 pixels inside the edge with the radius cut from 14 to 12, so the outline runs
    // parallel to the border.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette.primary, 2, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), optionRadius - 2,
                                optionRadius - 2);
    }
}
