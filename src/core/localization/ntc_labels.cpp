/*
 * Builds the six sensor labels of a posture by asking AppLocalizations for one at a time, in
 * sensor order, so a list position equals the sensor index.
 */
#include "core/localization/ntc_labels.h"

namespace {

constexpr int sensorCount = 6;

} // namespace

QStringList ntcDisplayLabelsForMode(const AppLocalizations &l10n, PatientPostureMode mode)
{
    const bool seated = mode == PatientPostureMode::seated;
    QStringList labels;
    labels.reserve(sensorCount);
    // The index is 0-based while catalog keys count from 1: seated index 0 reads
    // "seated_ntc_short_1", and index 5 reads "seated_ntc_short_6", the ambient reference.
    for (int index = 0; index < sensorCount; ++index)
        labels.append(l10n.ntcShortLabel(seated, index));
    return labels;
}

QStringList ntcFullLabelsForMode(const AppLocalizations &l10n, PatientPostureMode mode)
{
    const bool seated = mode == PatientPostureMode::seated;
    QStringList labels;
    labels.reserve(sensorCount);
    for (int index = 0; index < sensorCount; ++index)
        labels.append(l10n.ntcFullLabel(seated, index));
    return labels;
}
