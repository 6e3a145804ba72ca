#pragma once

#include "views/widgets/common/theme.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class ActionButton;
class AppLocalizations;
class ChoiceChip;
class ElidedLabel;

// Remote control of a device that plays test data: one chip per scenario and a Snapshot button.
// It changes nothing by itself: a chip marks the scenario the device reports, and a tap only asks
// for the device to switch.
class MockScenarioPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockScenarioPanel)

public:
    // A panel at least this wide puts the Snapshot button at the right end of the title row.
    static constexpr int headingRowBreakpoint = 430;
    static constexpr int border = 1;
    static constexpr int padding = 14;

    explicit MockScenarioPanel(const Theme &theme, QWidget *parent = nullptr);

    // The scenario names the device knows, in the order the panel offers them.
    static const QStringList &scenarioNames();
    // Whether a panel `panelWidth` wide shows its heading in one row.
    static bool isHeadingRow(int panelWidth);

    // `snapshotBusy`: a snapshot was asked for and its answer is awaited; the button says so and
    // takes no second press meanwhile.
    void refresh(const std::optional<QString> &remoteMode, const AppLocalizations &l10n,
                 bool snapshotBusy = false);

    ChoiceChip *chip(const QString &name) const;
    ActionButton *snapshotButton() const { return m_snapshot; }
    QWidget *titleRow() const { return m_titleRow; }
    // The scenario whose chip is marked, if any.
    std::optional<QString> selectedScenario() const;

signals:
    void scenarioSelected(const QString &name);
    void snapshotRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme &m_theme;
    QWidget *m_titleRow;
    ElidedLabel *m_title;
    ActionButton *m_snapshot;
    QList<ChoiceChip *> m_chips;
};
