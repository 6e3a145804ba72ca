/*
 * Shows scenario chips under a title with a snapshot button, and turns presses into signals. One
 * static list of names drives the chips: the constructor makes a chip per name, a click emits that
 * name, and refresh() marks the chip whose name equals the mode the device reported. The click
 * handler here sets no mark; the mark follows when a later refresh() brings the new mode. Chips
 * and names are matched by index, so both lists must keep the same order and length.
 */
#include "views/widgets/mock_scenario_panel.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "views/widgets/common/action_button.h"
#include "views/widgets/common/box_painter.h"
#include "views/widgets/common/choice_chip.h"
#include "views/widgets/common/elided_label.h"
#include "views/widgets/common/flow_layout.h"
#include "views/widgets/common/material_icon.h"
#include "views/widgets/common/two_arrangement_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

MockScenarioPanel::MockScenarioPanel(const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_titleRow(new QWidget)
    , m_title(new ElidedLabel(QString(), theme.font(Theme::labelLarge, QFont::ExtraBold),
                              theme.palette().text, 2))
    , m_snapshot(new ActionButton(theme, ActionButton::Kind::outlined, QStringLiteral("camera"),
                                  QString()))
{
    m_title->setLineHeight(Theme::labelLarge.lineHeight);
    auto *titleLayout = new QHBoxLayout(m_titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(8);
    titleLayout->addWidget(
        new MaterialIcon(theme, QStringLiteral("science"), 18, theme.palette().orange), 0,
        Qt::AlignVCenter);
    titleLayout->addWidget(m_title, 1, Qt::AlignVCenter);

    // The heading decides on the panel's outer width; its items see it less border and padding.
    auto *heading = new QWidget;
    auto *headingLayout = new TwoArrangementLayout(heading);
    // The layout measures the heading, which is narrower than the panel by border and padding on
    // both sides: 430 - 2 * (1 + 14) = 400. Without the subtraction the row would start at a panel
    // width of 460, not at the 430 isHeadingRow() tests.
    headingLayout->setBreakpoint(headingRowBreakpoint - 2 * (border + padding));
    headingLayout->setColumns(
        {{ArrangementColumn::Sizing::flexible, 0}, {ArrangementColumn::Sizing::natural, 0}});
    headingLayout->setColumnGap(8);
    headingLayout->setStackGap(10);
    headingLayout->setRowAlignment(RowCrossAlignment::center);
    headingLayout->addWidget(m_titleRow, 0, 0, false);
    headingLayout->addWidget(m_snapshot, 1, 1, false);

    auto *chips = new QWidget;
    auto *chipLayout = new FlowLayout(8, 8, chips);
    for (const QString &name : scenarioNames()) {
        auto *chip = new ChoiceChip(theme, name);
        chip->setObjectName(name);
        chipLayout->addWidget(chip);
        m_chips.append(chip);
        // The name is captured by value, so the signal carries the scenario name and not the
        // translated chip text.
        connect(chip, &QAbstractButton::clicked, this,
                [this, name] { emit scenarioSelected(name); });
    }

    const int inset = border + padding;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(12);
    column->addWidget(heading);
    column->addWidget(chips);

    connect(m_snapshot, &QAbstractButton::clicked, this, &MockScenarioPanel::snapshotRequested);
}

// Each string serves as the chip's object name, the signal's argument, the input of mockModeKey()
// and the value compared with the reported mode, so changing one changes all four.
const QStringList &MockScenarioPanel::scenarioNames()
{
    static const QStringList names {QStringLiteral("empty"),   QStringLiteral("supine"),
                                    QStringLiteral("left"),    QStringLiteral("right"),
                                    QStringLiteral("hotspot"), QStringLiteral("rolling")};
    return names;
}

bool MockScenarioPanel::isHeadingRow(int panelWidth)
{
    return panelWidth >= headingRowBreakpoint;
}

void MockScenarioPanel::refresh(const std::optional<QString> &remoteMode,
                                const AppLocalizations &l10n, bool snapshotBusy)
{
    m_title->setText(l10n.text(QStringLiteral("mock_scenarios")));
    m_snapshot->setText(l10n.text(snapshotBusy ? QStringLiteral("snapshot_busy")
                                               : QStringLiteral("snapshot")));
    m_snapshot->setIconName(snapshotBusy ? QStringLiteral("hourglass_top")
                                         : QStringLiteral("camera"));
    // Disabling the button while busy blocks a second request; it comes back only with a refresh()
    // that passes false.
    m_snapshot->setEnabled(!snapshotBusy);
    m_snapshot->setAccessibleDescription(l10n.text(QStringLiteral("a11y_snapshot")));
    m_snapshot->updateGeometry();
    for (int i = 0; i < m_chips.size(); ++i) {
        const QString &name = scenarioNames().at(i);
        ChoiceChip *chip = m_chips.at(i);
        chip->setText(l10n.text(mockModeKey(name)));
        chip->setSpokenDescription(l10n.text(QStringLiteral("a11y_mock_scenario")));
        // Without a reported mode, or with a name not in the list, no chip stays marked.
        chip->setSelected(remoteMode.has_value() && *remoteMode == name);
        chip->updateGeometry();
    }
}

// Gives null for a name not in the list; indexOf() compares exactly, so case counts.
ChoiceChip *MockScenarioPanel::chip(const QString &name) const
{
    const qsizetype index = scenarioNames().indexOf(name);
    return index < 0 ? nullptr : m_chips.at(index);
}

std::optional<QString> MockScenarioPanel::selectedScenario() const
{
    for (int i = 0; i < m_chips.size(); ++i) {
        if (m_chips.at(i)->isSelected())
            return scenarioNames().at(i);
    }
    return std::nullopt;
}

void MockScenarioPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), outlinedSurfaceStyle(m_theme.palette(), 18, false));
}
