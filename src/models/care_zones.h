#pragma once

#include "models/body_position.h"
#include "models/enums.h"

#include <QString>
#include <QStringView>

#include <optional>

// The five body zones the repositioning figures are kept for, in display order: the sacral band
// (rows 0-1, full width), the left and right middle band (rows 2-4) and the left and right thigh
// band (rows 5-7), the halves split 4 + 4 as in hotspotZoneKey.
enum class CareZone { sacral, leftMiddle, rightMiddle, leftThigh, rightThigh };
inline constexpr int careZoneCount = 5;

// The zone of a pressure cell (row-major 0..63).
CareZone careZoneOfCell(int cellIndex);
// Catalog key naming a zone in a posture mode ("zone_sacrum", "zone_left_ischium", ...).
QString careZoneKey(CareZone zone, PatientPostureMode mode);

// The skin sites a carer can mark reddened after a skin check, each with the positions that load
// it: the back (seated: upright) loads the sacrum, the left side (leaning left) the left hip, the
// right side (leaning right) the right hip.
enum class SkinSite { sacrum, left, right };
inline constexpr int skinSiteCount = 3;
// The position that loads `site` in `mode`.
BodyPosition positionLoading(SkinSite site, PatientPostureMode mode);
// The site a position loads; none for a position that loads none of them on its own.
std::optional<SkinSite> siteLoadedBy(BodyPosition position);
// The zone whose load stands for the site: the sacral band, the left or right middle band (hip).
CareZone siteZone(SkinSite site);
// Its stable name in the record: "sacrum", "left", "right".
QString skinSiteName(SkinSite site);
std::optional<SkinSite> skinSiteNamed(QStringView name);

// Where the turn countdown stands. `paused` is an empty mat: nobody to turn.
enum class CareState { onSchedule, dueSoon, overdue, severelyOverdue, paused };

bool isAlertState(CareState state);
