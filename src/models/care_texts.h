#pragma once

#include "core/localization/app_localizations.h"
#include "models/reposition_monitor.h"

#include <QString>

#include <chrono>

// A length as "H:MM:SS" (hours not padded, never negative: the sign is the caller's words).
QString formatCountdown(std::chrono::seconds length);
// A zone's time under pressure: "MM:SS" below an hour, "H:MM:SS" from an hour on.
QString formatPressureTime(std::chrono::seconds length);
// Local time of day as "HH:MM".
QString formatClockTime(Timestamp at);
// An interval choice: "45 min", "2 h", "1 h 15 min".
QString formatInterval(std::chrono::minutes interval);

QString careStateKey(CareState state);

// A posture mode in the middle of a sentence ("lying down"), where the mode's own name, a title
// ("Lying down"), would read as a stray capital.
QString postureInText(PatientPostureMode mode, const AppLocalizations &l10n);

// What the state chip stands for. A condition that makes a reassuring countdown state untrue
// takes the chip's place; the overdue states are never hidden behind one.
enum class CareChipKind {
    countdown,   // the countdown's state as it is
    unconfirmed, // the last logged turn was not confirmed by the mat, nor by the carer's second step
    checkMat     // the cells read empty under warm skin sensors
};
CareChipKind careChipKind(const CareStatus &status);
QString careChipKey(const CareStatus &status);
QString careChipIcon(const CareStatus &status);
// Material icon ligature of a state: the chip never relies on colour alone.
QString careStateIcon(CareState state);
// "1:24:10 until next turn", "Overdue by 0:12:30" or, while nobody is on the mat, "paused".
QString careCountdownText(const CareStatus &status, const AppLocalizations &l10n);
// How the last turn became known, or that none is recorded yet.
QString lastTurnText(const std::optional<LastTurn> &turn, PatientPostureMode mode,
                     const AppLocalizations &l10n);
// The warnings under the countdown that come from the model: a turn onto a zone relieved too
// briefly, a mat that reads empty under warm skin. Empty when none applies.
QStringList careModelNotices(const CareStatus &status, const AppLocalizations &l10n);
// A skin site in words ("sacrum", "left side", ...).
QString skinSiteText(SkinSite site, const AppLocalizations &l10n);
// The next-side suggestion, worded as a suggestion ("Suggestion: left side next, relieved the
// longest (2:10:00)"), or that every site is marked reddened; empty when there is none.
QString nextSideText(const CareStatus &status, const AppLocalizations &l10n);
// One line of the care log (without its time stamp).
QString careEventText(const CareEvent &event, const AppLocalizations &l10n);
