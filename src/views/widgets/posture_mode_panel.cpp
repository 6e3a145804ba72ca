#include "views/widgets/posture_mode_panel.h"

#include "core/localization/app_localizations.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/max_width_layout.h"
#include "views/widgets/common/two_arrangement_layout.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int optionRadius = 14;
constexpr qreal optionBorderWidth = 1.4;
constexpr int optionPadding = 12;
constexpr int optionIconSize = 18;
constexpr int optionGap = 8;
constexpr int optionGapBetween = 6;

// The material "ease out" curve, cubic(0.25, 0.1, 0.25, 1.0).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    QColor color;
    color.setRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                  lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
    return color;
}

// The toggle's box: light fill, outline, corners rounded at 18.
class ToggleBox final : public QWidget
{
public:
    ToggleBox(const Theme &theme, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_theme(theme)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        BoxStyle style;
        style.fill = m_theme.palette().pageBackground;
        style.border = m_theme.palette().outline;
        style.radius = 18;
        paintBox(painter, QRectF(rect()), style);
    }

private:
    const Theme &m_theme;
};

} // namespace

// ---- PostureModeOption ----------------------------------------------------------------------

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
    for (QWidget *child :
         {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_label), m_checkBox})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *checkLayout = new QHBoxLayout(m_checkBox);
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

    m_animation->setDuration(PostureModePanel::selectionAnimationMs);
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
    QColor transparentPrimary = palette.primary;
    transparentPrimary.setAlpha(0);
    style.border = mix(transparentPrimary, palette.primary, m_progress);
    paintBox(painter, QRectF(rect()), style);

    if (underMouse() || isDown()) {
        QColor wash = palette.primary;
        wash.setAlphaF(isDown() ? 0.12f : 0.05f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), optionRadius, optionRadius);
    }
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette.primary, 2, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), optionRadius - 2,
                                optionRadius - 2);
    }
}

// ---- PostureModePanel -----------------------------------------------------------------------

PostureModePanel::PostureModePanel(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_title(new ElidedLabel(QString(), theme.font(Theme::titleMedium, QFont::ExtraBold),
                              theme.palette().text, 3))
    , m_description(new ElidedLabel(QString(), theme.font(Theme::bodyMedium),
                                    theme.palette().secondaryText, 6))
    , m_toggle(new ToggleBox(theme))
    , m_seated(new PostureModeOption(theme, QStringLiteral("event_seat")))
    , m_supine(new PostureModeOption(theme, QStringLiteral("airline_seat_flat")))
{
    m_title->setLineHeight(Theme::titleMedium.lineHeight);
    // Line height 1.4 times the font size.
    m_description->setLineHeight(qRound(Theme::bodyMedium.size * 1.4));

    auto *textBlock = new QWidget;
    auto *textLayout = new MaxWidthLayout(520, 4, textBlock);
    textLayout->addWidget(m_title);
    textLayout->addWidget(m_description);

    // The toggle decides on its own outer width; its items see that width less border and padding.
    auto *toggleLayout = new TwoArrangementLayout(m_toggle);
    const int inset = toggleBorder + togglePadding;
    toggleLayout->setContentsMargins(inset, inset, inset, inset);
    toggleLayout->setBreakpoint(toggleRowBreakpoint - 2 * inset);
    toggleLayout->setColumns({{}, {}});
    toggleLayout->setColumnGap(optionGapBetween);
    toggleLayout->setStackGap(optionGapBetween);
    toggleLayout->setRowAlignment(RowCrossAlignment::center);
    toggleLayout->addWidget(m_seated, 0, 0);
    toggleLayout->addWidget(m_supine, 1, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(17, 17, 17, 17);
    column->setSpacing(0);
    column->addWidget(textBlock);
    column->addSpacing(14);
    column->addWidget(m_toggle);

    connect(m_seated, &QAbstractButton::clicked, this,
            [this] { emit postureModeSelected(PatientPostureMode::seated); });
    connect(m_supine, &QAbstractButton::clicked, this,
            [this] { emit postureModeSelected(PatientPostureMode::supine); });

    m_supine->setSelected(true);
}

void PostureModePanel::refresh(PatientPostureMode mode, const AppLocalizations &l10n)
{
    m_mode = mode;
    m_title->setText(l10n.text(QStringLiteral("interpretation_mode")));
    m_description->setText(l10n.text(QStringLiteral("interpretation_description")));
    m_seated->setLabel(l10n.text(QStringLiteral("seated")));
    m_supine->setLabel(l10n.text(QStringLiteral("supine")));
    m_seated->setSpokenDescription(l10n.text(QStringLiteral("a11y_posture_seated")));
    m_supine->setSpokenDescription(l10n.text(QStringLiteral("a11y_posture_supine")));
    m_seated->setSelected(mode == PatientPostureMode::seated);
    m_supine->setSelected(mode == PatientPostureMode::supine);
}

bool PostureModePanel::isToggleRow(int toggleWidth)
{
    return toggleWidth >= toggleRowBreakpoint;
}

PostureModeOption *PostureModePanel::option(PatientPostureMode mode) const
{
    return mode == PatientPostureMode::seated ? m_seated : m_supine;
}

void PostureModePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), outlinedSurfaceStyle(m_theme.palette(), 20, false));
}
