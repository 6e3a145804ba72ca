#pragma once

#include "core/localization/app_localizations.h"
#include "viewmodels/ward_station.h"

#include <QString>
#include <QStringList>

#include <chrono>

// The finished, localized texts of the station's tiles, header and care log. Times of a bed are
// shown as the bed sent them (its clock, its time zone); ages are the station's.

// "10:42": the time of day in the time's own offset from UTC.
QString stationTimeText(const QDateTime &time);
// "12 s", "4 min", "2 h 05 min".
QString stationAgeText(std::chrono::seconds age);

// How urgent a tile looks: its colour family, never the only sign (the chip has words and icon).
enum class StationTone { alert, severe, warning, offline, calm, paused };

struct StationTileTexts
{
    QString label;
    QString countdown;
    // The figure inside the countdown ("0:42:00"), so that it can stay large when the words
    // around it must go small; empty when there is none.
    QString countdownFigure;
    QString chip;
    QString chipIcon;
    StationTone tone = StationTone::calm;
    QString posture;
    QString lastTurn;
    QString risk; // empty without current data
    QString data;
    // Marks that change how far the tile can be trusted: simulated or replay, stale, two beds
    // with one ID, a clock far off.
    QStringList marks;
    // "Escalated", "Acknowledged" or empty.
    QString alertMark;
    bool notLive = false; // simulated or replay: never looks like a live patient

    bool operator==(const StationTileTexts &) const = default;
};

StationTileTexts stationTileTexts(const StationBedView &bed, const AppLocalizations &l10n);

struct StationHeaderTexts
{
    QString title;
    // Per group, in StationGroup order: its name; the count is shown beside it.
    QStringList groupNames;
    QString broker;
    bool brokerProblem = false;
    QString escalation; // empty when none
    QString ignored;    // empty when none
};

StationHeaderTexts stationHeaderTexts(const WardStation &station, const AppLocalizations &l10n);

QString stationLogText(const StationLogEntry &entry, PatientPostureMode mode,
                       const AppLocalizations &l10n);
QString stationNoticeText(const StationAlertNotice &notice, const AppLocalizations &l10n);
QString stationAlertLevelText(WardAlertLevel level, const AppLocalizations &l10n);
