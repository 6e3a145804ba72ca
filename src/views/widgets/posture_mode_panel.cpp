/*
 * Builds the card that asks which posture applies: a title, a description and a boxed toggle with
 * two options. Control runs one way. A click is only reported through postureModeSelected, and the
 * new choice shows once the owner calls refresh with it. The same refresh stores the mode, fills
 * in all texts and sets the selection of both options. The toggle's layout works on inner widths
 * while isToggleRow takes the outer width, so both derive from the same breakpoint constant.
 */
#include "views/widgets/posture_mode_panel.h"

#include "core/localization/app_localizations.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/max_width_layout.h"
#include "views/widgets/common/theme.h"
#include "views/widgets/common/two_arrangement_layout.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int optionGapBetween = 6;

// The toggle's box: light fill, outline, corners rounded at 18.
class ToggleBox final : public QWidget
{
public:
    // The theme is kept by reference and read at every paint, so it must outlive the box.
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

// The labels start empty and get their texts from refresh. The theme is stored by reference for
// paintEvent and must outlive the panel.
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
    // 1 of border plus 4 of padding gives 5 on each side. The margins keep the options clear of
    // the outline that ToggleBox paints along its own edge.
    const int inset = toggleBorder + togglePadding;
    toggleLayout->setContentsMargins(inset, inset, inset, inset);
    // Both insets come off: 390 - 2 * 5 = 380, the width left for the options in a toggle 390
    // wide. Changing the border or padding constants keeps this in step with isToggleRow.
    toggleLayout->setBreakpoint(toggleRowBreakpoint - 2 * inset);
    toggleLayout->setColumns({{}, {}});
    toggleLayout->setColumnGap(optionGapBetween);
    toggleLayout->setStackGap(optionGapBetween);
    toggleLayout->setRowAlignment(RowCrossAlignment::center);
    toggleLayout->addWidget(m_seated, 0, 0);
    toggleLayout->addWidget(m_supine, 1, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(17, 17, 17, 17);
    // No automatic spacing, so the 14 added below is the whole gap between text and toggle.
    column->setSpacing(0);
    column->addWidget(textBlock);
    column->addSpacing(14);
    column->addWidget(m_toggle);

    // Neither handler touches m_mode; postureMode() keeps its old value until refresh is called.
    connect(m_seated, &QAbstractButton::clicked, this,
            [this] { emit postureModeSelected(PatientPostureMode::seated); });
    connect(m_supine, &QAbstractButton::clicked, this,
            [this] { emit postureModeSelected(PatientPostureMode::supine); });

    // Agrees with the initial m_mode, so option and postureMode() match before the first refresh.
    m_supine->setSelected(true);
}

// Texts are set again on every call, so a change of language takes the same path as a change of
// mode.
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

// Expects the outer width, border and padding included: 390 gives a row, 389 a stack.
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
