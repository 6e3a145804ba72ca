#pragma once

#include "models/enums.h"

#include <QString>

class AppLocalizations;
class MatReading;

// One piece of advice for the caregiver, derived from a single reading by a fixed, ordered rule
// list: the first rule that holds decides the risk level, the texts and the picture.
class IntelligentRecommendation final
{
public:
    // Pictures among the application assets.
    static constexpr const char *skinCheckAsset = "assets/revisar_piel.png";
    static constexpr const char *pressureAlertAsset = "assets/alerta_presion.png";
    static constexpr const char *turnLeftAsset = "assets/girar_izq.png";
    static constexpr const char *turnRightAsset = "assets/girar_der.png";
    static constexpr const char *safeStateAsset = "assets/estado_seguro.png";

    // A side can be dominant only when some cell is above this value.
    static constexpr int sideRuleMinimumPeak = 1800;
    // One side's share of the total load must exceed the other's by more than this.
    static constexpr double lateralImbalanceMargin = 0.16;
    // A dominant side is high risk above this peak, medium otherwise.
    static constexpr int sideRuleEscalationPeak = 3000;
    static constexpr int elevatedPressurePeak = 3100;
    static constexpr int elevatedPressurePointCount = 2;
    static constexpr double safeAveragePressure = 900.0;
    static constexpr double safeTemperature = 37.2;

    IntelligentRecommendation(RiskLevel level, QString imageAsset, QString title, QString action,
                              QString message);

    // `sustainedHighPressure` is true when the last three or more consecutive readings each had
    // a high-pressure point.
    static IntelligentRecommendation fromReading(const MatReading &reading,
                                                 bool sustainedHighPressure,
                                                 const AppLocalizations &localizations,
                                                 PatientPostureMode postureMode);

    // Which rule holds, without its texts: the level and the title's catalog key. For callers that
    // pass the advice on to be worded elsewhere (the ward), at a fraction of the cost.
    struct Outcome
    {
        RiskLevel level;
        QString titleKey;
        bool operator==(const Outcome &) const = default;
    };
    static Outcome outcomeOf(const MatReading &reading, bool sustainedHighPressure,
                             PatientPostureMode postureMode);

    RiskLevel level() const { return m_level; }
    RiskLevel riskLevel() const { return m_level; }
    // Path of the picture among the application assets ("assets/....png").
    const QString &imageAsset() const { return m_imageAsset; }
    const QString &title() const { return m_title; }
    const QString &action() const { return m_action; }
    // The explanation with its placeholders filled in.
    const QString &message() const { return m_message; }

    bool operator==(const IntelligentRecommendation &) const = default;

private:
    RiskLevel m_level;
    QString m_imageAsset;
    QString m_title;
    QString m_action;
    QString m_message;
};
