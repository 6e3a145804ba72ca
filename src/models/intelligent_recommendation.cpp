#include "models/intelligent_recommendation.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "models/mat_reading.h"
#include "models/posture_labels.h"

#include <algorithm>
#include <utility>

namespace {

// The texts of one rule: the title, action and message keys with the message's parameters.
struct RuleTexts
{
    QString titleKey;
    QString actionKey;
    QString messageKey;
    TextParams messageParams = {};
};

// Key of a posture-dependent text: "<stem>_seated" or "<stem>_supine".
QString postureKey(const char *stem, bool seated)
{
    return QLatin1StringView(stem)
           + (seated ? QLatin1StringView("_seated") : QLatin1StringView("_supine"));
}

IntelligentRecommendation build(RiskLevel level, const char *asset, const RuleTexts &texts,
                                const AppLocalizations &localizations)
{
    return IntelligentRecommendation(level, QLatin1StringView(asset),
                                     localizations.text(texts.titleKey),
                                     localizations.text(texts.actionKey),
                                     localizations.text(texts.messageKey, texts.messageParams));
}

} // namespace

IntelligentRecommendation::IntelligentRecommendation(RiskLevel level, QString imageAsset,
                                                     QString title, QString action, QString message)
    : m_level(level)
    , m_imageAsset(std::move(imageAsset))
    , m_title(std::move(title))
    , m_action(std::move(action))
    , m_message(std::move(message))
{}

IntelligentRecommendation
IntelligentRecommendation::fromReading(const MatReading &reading, bool sustainedHighPressure,
                                       const AppLocalizations &localizations,
                                       PatientPostureMode postureMode)
{
    // An all-zero reading divides by 1, so both shares are 0 and no side can dominate.
    const double denominator = std::max(reading.totalPressureSum(), 1.0);
    const double leftShare = reading.leftPressureSum() / denominator;
    const double rightShare = reading.rightPressureSum() / denominator;
    const int peak = reading.maxPressure();
    const bool leftDominant
            = peak > sideRuleMinimumPeak && leftShare > rightShare + lateralImbalanceMargin;
    const bool rightDominant
            = peak > sideRuleMinimumPeak && rightShare > leftShare + lateralImbalanceMargin;
    const QString zone = describeHotspotZone(reading, postureMode, localizations);
    const bool seated = postureMode == PatientPostureMode::seated;
    const QString zoneName = QStringLiteral("zone");

    // Skin that may show hyperemia outranks everything else.
    if (reading.clinicalHyperemiaCount() > 0) {
        return build(RiskLevel::high, skinCheckAsset,
                     {QStringLiteral("rec_skin_title"),
                      QStringLiteral("rec_skin_action"),
                      QStringLiteral("rec_skin_message"),
                      {{QStringLiteral("temperature"),
                        formatTemperature(MatReading::hyperemiaThreshold)},
                       {zoneName, zone}}},
                     localizations);
    }

    if (sustainedHighPressure) {
        return build(
                RiskLevel::high, pressureAlertAsset,
                {QStringLiteral("rec_prolonged_title"),
                 QStringLiteral("rec_prolonged_action"),
                 postureKey("rec_prolonged_message", seated),
                 {{QStringLiteral("threshold"), QString::number(MatReading::highPressureThreshold)},
                  {zoneName, zone}}},
                localizations);
    }

    const RiskLevel sideLevel = peak > sideRuleEscalationPeak ? RiskLevel::high : RiskLevel::medium;
    // An overloaded right side asks to turn toward the left, and the other way round.
    if (rightDominant) {
        return build(sideLevel, turnLeftAsset,
                     {postureKey("rec_right_title", seated), postureKey("rec_right_action", seated),
                      postureKey("rec_right_message", seated)},
                     localizations);
    }
    if (leftDominant) {
        return build(sideLevel, turnRightAsset,
                     {postureKey("rec_left_title", seated), postureKey("rec_left_action", seated),
                      postureKey("rec_left_message", seated)},
                     localizations);
    }

    if (peak > elevatedPressurePeak
        || reading.highPressurePointCount() >= elevatedPressurePointCount) {
        return build(RiskLevel::medium, pressureAlertAsset,
                     {QStringLiteral("rec_elevated_title"),
                      postureKey("rec_elevated_action", seated),
                      postureKey("rec_elevated_message", seated),
                      {{zoneName, zone}}},
                     localizations);
    }

    const bool hasClinicalTemperature = reading.validClinicalTemperatureSensorCount() > 0;
    if (hasClinicalTemperature && reading.averagePressure() < safeAveragePressure
        && reading.peakClinicalTemperature() < safeTemperature) {
        return build(RiskLevel::low, safeStateAsset,
                     {QStringLiteral("rec_safe_title"),
                      QStringLiteral("rec_safe_action"),
                      postureKey("rec_safe_message", seated),
                      {{QStringLiteral("temperature"), formatTemperature(safeTemperature)}}},
                     localizations);
    }

    if (hasClinicalTemperature) {
        return build(RiskLevel::medium, safeStateAsset,
                     {QStringLiteral("rec_monitor_title"), QStringLiteral("rec_monitor_action"),
                      postureKey("rec_monitor_message", seated)},
                     localizations);
    }

    // No valid clinical sensor: ask for the sensors to be checked, whatever the posture.
    return build(RiskLevel::medium, safeStateAsset,
                 {QStringLiteral("rec_wait_title"), QStringLiteral("rec_wait_action"),
                  reading.hasAnyPressureSignal() ? QStringLiteral("rec_wait_pressure")
                                                 : QStringLiteral("rec_wait_empty")},
                 localizations);
}
