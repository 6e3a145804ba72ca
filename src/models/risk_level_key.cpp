/*
 * Turns a risk level into text with one switch case per named level.
 */
#include "models/risk_level_key.h"

QString riskLevelKey(RiskLevel level)
{
    switch (level) {
    case RiskLevel::low:
        return QStringLiteral("risk_low");
    case RiskLevel::medium:
        return QStringLiteral("risk_medium");
    case RiskLevel::high:
        return QStringLiteral("risk_high");
    }
    // Reached only by a value outside the cases above, which then reads as medium.
    return QStringLiteral("risk_medium");
}
