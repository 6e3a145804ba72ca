/*
 * Judges left-right temperature differences in the light of posture and contact. addReading()
 * tracks since when position and mode have been unchanged, isSettled() turns that into a yes or
 * no, and judge() takes such an answer as an argument instead of consulting the tracked posture.
 */
#include "models/asymmetry_gate.h"

#include "models/mat_reading.h"

#include <algorithm>
#include <array>

namespace {

// The cells each clinical sensor of a pair sits over: NTC1/NTC2 the left and right thigh bands
// (rows 5-7), NTC3/NTC4 the left and right middle bands (rows 2-4); halves split 4 + 4.
struct Area
{
    int firstRow;
    int lastRow;
    int firstColumn;
};
// Indexed by sensor, so the order matters: entry 1 covers rows 5 to 7 and columns 4 to 7.
constexpr std::array<Area, 4> sensorAreas = {{{5, 7, 0}, {5, 7, 4}, {2, 4, 0}, {2, 4, 4}}};

int areaPeak(const MatReading &reading, int sensor)
{
    if (sensor < 0 || sensor >= int(sensorAreas.size()))
        return 0;
    const Area &area = sensorAreas[std::size_t(sensor)];
    const QList<int> &cells = reading.pressures();
    int peak = 0;
    for (int row = area.firstRow; row <= area.lastRow; ++row)
        for (int column = area.firstColumn; column < area.firstColumn + 4; ++column) {
            // Cells are stored row by row; those past the end of a short list are skipped.
            const int index = row * MatReading::columnCount + column;
            if (index < cells.size())
                peak = std::max(peak, cells[index]);
        }
    return peak;
}

} // namespace

void AsymmetryGate::addReading(const MatReading &reading, PatientPostureMode mode, Timestamp now)
{
    const BodyPosition position = PositionRules::classify(reading, mode);
    // Only a change restarts the clock. The mode is compared too, so switching it starts a new
    // wait even if the position stays the same.
    if (!m_position || *m_position != position || mode != m_mode) {
        m_position = position;
        m_mode = mode;
        m_since = now;
    }
}

bool AsymmetryGate::isSettled(Timestamp now) const
{
    // An uncertain or empty map is no settled posture.
    return m_position && *m_position != BodyPosition::uncertain
           && *m_position != BodyPosition::empty && now - m_since >= settledFor;
}

QList<GatedAsymmetry> AsymmetryGate::judge(const MatReading &reading, double threshold,
                                           bool settled)
{
    QList<GatedAsymmetry> result;
    for (const TemperatureAsymmetry &pair : temperatureAsymmetries(reading, threshold)) {
        GatedAsymmetry gated{pair, AsymmetryVerdict::notJudged, std::nullopt};
        if (pair.difference) {
            const double left = reading.temperatures()[pair.leftIndex];
            const double right = reading.temperatures()[pair.rightIndex];
            // Tested before posture and pressure, so a difference this large is reported even
            // while unsettled.
            if (*pair.difference >= noContactDifference) {
                gated.verdict = AsymmetryVerdict::noContact;
                // The colder side is named as the one without contact.
                gated.coldIndex = left < right ? pair.leftIndex : pair.rightIndex;
            } else if (settled && areaPeak(reading, pair.leftIndex) >= skinContactLevel
                       && areaPeak(reading, pair.rightIndex) >= skinContactLevel) {
                // Reached only with enough pressure over both sensors; otherwise the pair stays
                // notJudged.
                gated.verdict
                    = pair.isFlagged() ? AsymmetryVerdict::flagged : AsymmetryVerdict::even;
            }
        }
        result.append(gated);
    }
    return result;
}
