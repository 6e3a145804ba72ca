#pragma once

#include "core/localization/app_localizations.h"
#include "models/enums.h"
#include "services/recording/recording_types.h"

#include <QString>

#include <optional>

// The words of a shift report: recorded events told in the report's language, never by their
// stored names, and counted texts in their singular or plural form.

// `<base>_one` or `<base>_other` for `count` as the language counts (French takes 0 as singular),
// with `{count}` set.
QString countedText(const AppLocalizations &l10n, const QString &base, qint64 count,
                    TextParams params = {});

// A recorded event in words for the care log (its zone keys name the posture themselves); none
// for events that are not about the patient's care (language changes). Simulated events say so.
std::optional<QString> reportEventText(const RecordedEvent &event, const AppLocalizations &l10n);

// "Lying down · turn every 2 h".
QString carePlanText(PatientPostureMode mode, std::chrono::minutes interval,
                     const AppLocalizations &l10n);
