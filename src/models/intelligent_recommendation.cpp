/*
 * Turns one mat reading into a single piece of advice for the caregiver. An ordered rule check
 * picks a rule and a risk level from the loads, temperatures and sustained-pressure flag, and a
 * second step maps the rule to a picture and catalog texts. The full advice and the short outcome
 * both go through the same decision and title lookup, so for equal inputs they agree on level and
 * title. Posture changes only the wording, never the rule chosen.
 */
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
    // Stays empty for rules whose message has no placeholders to fill.
    TextParams messageParams = {};
};

// Key of a posture-dependent text: "<stem>_seated" or "<stem>_supine".
QString postureKey(const char *stem, bool seated)
{
    // For example, "rec_right_title" with seated true gives "rec_right_title_seated", so a stem
    // needs both variants in the catalog.
    return QLatin1StringView(stem)
           + (seated ? QLatin1StringView("_seated") : QLatin1StringView("_supine"));
}

// Looks up all three texts at once. The result holds finished strings, so showing it in another
// language takes a new call to fromReading.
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

namespace {

// The rules in the order they are tried: the first that holds decides.
enum class Rule { skin, prolonged, rightDominant, leftDominant, elevated, safe, monitor, wait };

struct Decision
{
    Rule rule;
    RiskLevel level;
};

// Tries the rules from most to least urgent and returns at the first that holds. Reordering the
// checks changes the advice, since a reading can satisfy several of them.
Decision decide(const MatReading &reading, bool sustainedHighPressure)
{
    using R = IntelligentRecommendation;
    // An all-zero reading divides by 1, so both shares are 0 and no side can dominate.
    const double denominator = std::max(reading.totalPressureSum(), 1.0);
    // Shares make the comparison independent of the patient's weight. With 6000 on the left and
    // 4000 on the right of a total of 10000, the shares are 0.6 and 0.4; the gap of 0.2 exceeds
    // the 0.16 margin, so the left dominates if the peak is also above 1800.
    const double leftShare = reading.leftPressureSum() / denominator;
    const double rightShare = reading.rightPressureSum() / denominator;
    const int peak = reading.maxPressure();
    const bool leftDominant
            = peak > R::sideRuleMinimumPeak && leftShare > rightShare + R::lateralImbalanceMargin;
    const bool rightDominant
            = peak > R::sideRuleMinimumPeak && rightShare > leftShare + R::lateralImbalanceMargin;

    // Skin that may show hyperemia outranks everything else.
    if (reading.clinicalHyperemiaCount() > 0)
        return {Rule::skin, RiskLevel::high};
    // The streak spans several readings, so the caller has to supply it; this function sees only
    // the current one.
    if (sustainedHighPressure)
        return {Rule::prolonged, RiskLevel::high};
    // The comparison is strict: a peak of 3000 is still medium, 3001 is high.
    const RiskLevel sideLevel
            = peak > R::sideRuleEscalationPeak ? RiskLevel::high : RiskLevel::medium;
    // Both sides cannot dominate at once because the margin is positive, so the order of these two
    // checks does not matter.
    if (rightDominant)
        return {Rule::rightDominant, sideLevel};
    if (leftDominant)
        return {Rule::leftDominant, sideLevel};
    // Reached only when neither side dominates. A one-sided load with a peak of 3200 has already
    // returned as a high-risk side rule instead of this medium one.
    if (peak > R::elevatedPressurePeak
        || reading.highPressurePointCount() >= R::elevatedPressurePointCount)
        return {Rule::elevated, RiskLevel::medium};
    const bool hasClinicalTemperature = reading.validClinicalTemperatureSensorCount() > 0;
    // Both limits are exclusive: an average of exactly 900 or a peak temperature of exactly 37.2
    // falls through to monitor. Without a valid clinical sensor the temperature is not consulted,
    // so a low load alone never counts as safe.
    if (hasClinicalTemperature && reading.averagePressure() < R::safeAveragePressure
        && reading.peakClinicalTemperature() < R::safeTemperature)
        return {Rule::safe, RiskLevel::low};
    if (hasClinicalTemperature)
        return {Rule::monitor, RiskLevel::medium};
    // No valid clinical sensor: ask for the sensors to be checked, whatever the posture.
    return {Rule::wait, RiskLevel::medium};
}

// Shared by outcomeOf and fromReading, which keeps the key passed on and the title shown in step.
// Only the two side rules word their title by posture.
QString titleKey(Rule rule, bool seated)
{
    switch (rule) {
    case Rule::skin:
        return QStringLiteral("rec_skin_title");
    case Rule::prolonged:
        return QStringLiteral("rec_prolonged_title");
    case Rule::rightDominant:
        return postureKey("rec_right_title", seated);
    case Rule::leftDominant:
        return postureKey("rec_left_title", seated);
    case Rule::elevated:
        return QStringLiteral("rec_elevated_title");
    case Rule::safe:
        return QStringLiteral("rec_safe_title");
    case Rule::monitor:
        return QStringLiteral("rec_monitor_title");
    // Leaves the switch for the return below, which also gives the function a result for a value
    // outside the enumerators.
    case Rule::wait:
        break;
    }
    return QStringLiteral("rec_wait_title");
}

} // namespace

IntelligentRecommendation::Outcome
IntelligentRecommendation::outcomeOf(const MatReading &reading, bool sustainedHighPressure,
                                     PatientPostureMode postureMode)
{
    // Stops at keys: no catalog lookup, zone description or number formatting takes place here.
    const Decision decision = decide(reading, sustainedHighPressure);
    return {decision.level, titleKey(decision.rule, postureMode == PatientPostureMode::seated)};
}

IntelligentRecommendation
IntelligentRecommendation::fromReading(const MatReading &reading, bool sustainedHighPressure,
                                       const AppLocalizations &localizations,
                                       PatientPostureMode postureMode)
{
    const Decision decision = decide(reading, sustainedHighPressure);
    const bool seated = postureMode == PatientPostureMode::seated;
    const QString zoneName = QStringLiteral("zone");
    // Called only by the rules whose message names a zone, so the others skip the work of
    // describing it. It captures by reference and must not outlive this call.
    const auto zone = [&] { return describeHotspotZone(reading, postureMode, localizations); };
    const QString title = titleKey(decision.rule, seated);

    switch (decision.rule) {
    case Rule::skin:
        // The temperature in this message is the fixed hyperemia threshold, not the measured
        // value.
        return build(decision.level, skinCheckAsset,
                     {title, QStringLiteral("rec_skin_action"), QStringLiteral("rec_skin_message"),
                      {{QStringLiteral("temperature"),
                        formatTemperature(MatReading::hyperemiaThreshold)},
                       {zoneName, zone()}}},
                     localizations);
    case Rule::prolonged:
        return build(
                decision.level, pressureAlertAsset,
                {title, QStringLiteral("rec_prolonged_action"),
                 postureKey("rec_prolonged_message", seated),
                 {{QStringLiteral("threshold"), QString::number(MatReading::highPressureThreshold)},
                  {zoneName, zone()}}},
                localizations);
    // An overloaded right side asks to turn toward the left, and the other way round.
    case Rule::rightDominant:
        // The picture shows the direction to turn, so its side is the opposite of the one in the
        // rule and text keys.
        return build(decision.level, turnLeftAsset,
                     {title, postureKey("rec_right_action", seated),
                      postureKey("rec_right_message", seated)},
                     localizations);
    case Rule::leftDominant:
        return build(decision.level, turnRightAsset,
                     {title, postureKey("rec_left_action", seated),
                      postureKey("rec_left_message", seated)},
                     localizations);
    case Rule::elevated:
        return build(decision.level, pressureAlertAsset,
                     {title, postureKey("rec_elevated_action", seated),
                      postureKey("rec_elevated_message", seated),
                      {{zoneName, zone()}}},
                     localizations);
    case Rule::safe:
        // Shows the same safeTemperature limit that decide compares with, so changing the constant
        // changes rule and text together.
        return build(decision.level, safeStateAsset,
                     {title, QStringLiteral("rec_safe_action"),
                      postureKey("rec_safe_message", seated),
                      {{QStringLiteral("temperature"), formatTemperature(safeTemperature)}}},
                     localizations);
    case Rule::monitor:
        // Uses the same picture as the safe rule although the level is medium; level and texts set
        // the two apart.
        return build(decision.level, safeStateAsset,
                     {title, QStringLiteral("rec_monitor_action"),
                      postureKey("rec_monitor_message", seated)},
                     localizations);
    case Rule::wait:
        break;
    }
    // The wait advice has two explanations, chosen by whether the mat registers any pressure
    // signal; title and action are the same for both.
    return build(decision.level, safeStateAsset,
                 {title, QStringLiteral("rec_wait_action"),
                  reading.hasAnyPressureSignal() ? QStringLiteral("rec_wait_pressure")
                                                 : QStringLiteral("rec_wait_empty")},
                 localizations);
}
