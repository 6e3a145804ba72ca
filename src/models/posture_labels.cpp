/*
 * Turns a pressure cell into the catalog key of the body zone above it, and a reading into that
 * zone's localized name. The cell index is split into row and column, the row picks a band, and
 * the posture mode and the mat half pick the wording within it. The functions keep no state
 * between calls apart from a constant list of long names.
 */
#include "models/posture_labels.h"

#include "models/mat_reading.h"

#include <QStringList>

namespace {

enum class BodyBand { sacral, middle, thigh };

// Rows are not range-checked: a negative row falls into the sacral band and a row past the last
// one into the thigh band.
BodyBand bandOfRow(int row)
{
    if (row <= 1)
        return BodyBand::sacral;
    if (row <= 4)
        return BodyBand::middle;
    return BodyBand::thigh;
}

} // namespace

// Cell 35 is row 4, column 3, so it lies in the middle band on the left: the left ischium when
// seated, the left pelvis otherwise.
QString hotspotZoneKey(int cellIndex, PatientPostureMode mode)
{
    const int row = cellIndex / MatReading::columnCount;
    const int column = cellIndex % MatReading::columnCount;
    // The zone halves split the mat 4 + 4; the side sums of a reading leave the centre out.
    const bool left = column <= 3;
    const bool seated = mode == PatientPostureMode::seated;

    switch (bandOfRow(row)) {
    case BodyBand::sacral:
        return seated ? QStringLiteral("zone_sacrum_coccyx") : QStringLiteral("zone_sacrum");
    case BodyBand::middle:
        if (seated)
            return left ? QStringLiteral("zone_left_ischium")
                        : QStringLiteral("zone_right_ischium");
        return left ? QStringLiteral("zone_left_pelvis") : QStringLiteral("zone_right_pelvis");
    case BodyBand::thigh:
        if (seated)
            return left ? QStringLiteral("zone_left_thigh") : QStringLiteral("zone_right_thigh");
        return left ? QStringLiteral("zone_left_posterior_thigh")
                    : QStringLiteral("zone_right_posterior_thigh");
    }
    // Reached only if the band matches none of the cases.
    return QStringLiteral("zone_no_reading");
}

QString shortZoneKey(const QString &zoneKey)
{
    static const QStringList longNames = {
        QStringLiteral("zone_left_pelvis"), QStringLiteral("zone_right_pelvis"),
        QStringLiteral("zone_left_posterior_thigh"), QStringLiteral("zone_right_posterior_thigh")};
    return longNames.contains(zoneKey) ? zoneKey + QStringLiteral("_short") : QString();
}

QString describeHotspotZone(const MatReading &reading, PatientPostureMode mode,
                            const AppLocalizations &localizations)
{
    // With no load there is no meaningful hotspot, so this is settled before the index is used.
    if (!reading.hasAnyPressureSignal())
        return localizations.text(QStringLiteral("zone_no_reading"));
    return localizations.text(hotspotZoneKey(reading.hotspotIndex(), mode));
}
