#pragma once

#include "models/body_position.h"
#include "models/load_metrics.h"
#include "models/timestamp.h"

#include <QList>

#include <chrono>
#include <optional>

// When a temperature asymmetry may be read at all. A twin that is cooler because the person lies
// on the other side, or because the sensor lost the skin, is not an early sign of inflammation:
// a pair is judged only with skin on both sensors (the zone each sits on carries load) and after
// the posture has stayed the same for a while, and a sensor far colder than its twin is "no
// contact", not asymmetry. Decision support, not a diagnosis.
enum class AsymmetryVerdict {
    notJudged, // a sensor is invalid, a zone has no load on it, or the posture is not settled
    noContact, // one sensor reads noContactDifference or more below its twin
    even,      // judged, below the threshold
    flagged,   // judged, at or above the threshold
};

struct GatedAsymmetry
{
    TemperatureAsymmetry pair;
    AsymmetryVerdict verdict = AsymmetryVerdict::notJudged;
    // noContact: the colder sensor.
    std::optional<int> coldIndex;
};

class AsymmetryGate final
{
public:
    // The cells under a sensor carry skin from this level on (the load figures' contact level).
    static constexpr int skinContactLevel = contactThreshold;
    // A skin sensor this much colder than its twin reads the room or the bedding, not skin.
    static constexpr double noContactDifference = 8.0;
    // Lying on one side warms that side's sensors for a while; a settled posture of this length
    // lets both sides reach their steady temperature.
    static constexpr std::chrono::minutes settledFor{15};

    // Feeds the posture the map shows, one reading after the other.
    void addReading(const MatReading &reading, PatientPostureMode mode, Timestamp now);
    // Whether the posture has stayed the same for `settledFor` at `now`.
    bool isSettled(Timestamp now) const;

    // Both pairs, thighs first.
    static QList<GatedAsymmetry> judge(const MatReading &reading, double threshold, bool settled);

private:
    std::optional<BodyPosition> m_position;
    Timestamp m_since{};
    PatientPostureMode m_mode = PatientPostureMode::supine;
};
