/*
 * Keeps a pill's localized label and its colour in step with one risk level. The constructor gives
 * the base an empty label and then calls setLevel, so the first text is made the same way as later
 * ones.
 */
#include "views/widgets/risk_badge.h"

#include "core/localization/app_localizations.h"
#include "core/utils/visual_mappers.h"
#include "models/risk_level_key.h"

RiskBadge::RiskBadge(const Theme &theme, RiskLevel level, const AppLocalizations &l10n,
                     QWidget *parent)
    : InfoPill(theme, QStringLiteral("circle"), QString(), riskColor(level), parent)
    , m_level(level)
{
    setLevel(level, l10n);
}

// The localization is not stored here, so a new language needs another call, for which level()
// gives the current level.
void RiskBadge::setLevel(RiskLevel level, const AppLocalizations &l10n)
{
    m_level = level;
    const QString label = l10n.text(QStringLiteral("risk"),
                                    {{QStringLiteral("level"), l10n.text(riskLevelKey(level))}});
    set(QStringLiteral("circle"), label, riskColor(level));
}
