#pragma once

#include "models/enums.h"
#include "views/widgets/common/pills.h"

class AppLocalizations;

// The risk level of a recommendation as a pill: a circle icon and "{level} risk" in the level's
// colour (green, orange or red).
class RiskBadge final : public InfoPill
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RiskBadge)

public:
    RiskBadge(const Theme &theme, RiskLevel level, const AppLocalizations &l10n,
              QWidget *parent = nullptr);

    void setLevel(RiskLevel level, const AppLocalizations &l10n);
    RiskLevel level() const { return m_level; }

private:
    RiskLevel m_level;
};
