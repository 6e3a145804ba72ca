/*
 * Splits the mat's pressure cells into five body zones and links the skin sites a carer can mark
 * to those zones and to the positions that load them. Cell lookups read a table built at compile
 * time, and zone names come from the posture's hotspot keys by way of one sample cell per zone.
 * The site functions are plain mappings without state, in which the posture mode decides between
 * the lying and the seated position.
 */
#include "models/care_zones.h"

#include "models/mat_reading.h"
#include "models/posture_labels.h"

#include <algorithm>
#include <array>

namespace {

// The lambda runs during compilation, so a lookup costs one array read. With eight columns, cell
// 20 is row 2, column 4, which gives the right middle zone.
constexpr std::array<CareZone, MatReading::pressureCellCount> zoneTable = [] {
    std::array<CareZone, MatReading::pressureCellCount> table{};
    for (int cell = 0; cell < MatReading::pressureCellCount; ++cell) {
        const int row = cell / MatReading::columnCount;
        const bool left = cell % MatReading::columnCount <= 3;
        if (row <= 1)
            table[cell] = CareZone::sacral;
        else if (row <= 4)
            table[cell] = left ? CareZone::leftMiddle : CareZone::rightMiddle;
        else
            table[cell] = left ? CareZone::leftThigh : CareZone::rightThigh;
    }
    return table;
}();

// One cell inside each zone, for naming it with the posture's zone keys.
constexpr std::array<int, careZoneCount> zoneSampleCell = {0, 16, 20, 40, 44};

} // namespace

CareZone careZoneOfCell(int cellIndex)
{
    // Clamping comes before the cast, so a negative index cannot wrap to a huge one: -1 reads cell
    // 0 and 64 reads cell 63.
    return zoneTable[std::size_t(std::clamp(cellIndex, 0, MatReading::pressureCellCount - 1))];
}

QString careZoneKey(CareZone zone, PatientPostureMode mode)
{
    // The zone's numeric value is the index, so zoneSampleCell must keep the order of the CareZone
    // enumerators.
    return hotspotZoneKey(zoneSampleCell[std::size_t(zone)], mode);
}

bool isAlertState(CareState state)
{
    // A turn that is only due soon does not count as an alert, nor does a paused countdown.
    return state == CareState::overdue || state == CareState::severelyOverdue;
}

BodyPosition positionLoading(SkinSite site, PatientPostureMode mode)
{
    // Every mode other than seated gets the lying positions.
    const bool seated = mode == PatientPostureMode::seated;
    switch (site) {
    case SkinSite::sacrum:
        return seated ? BodyPosition::upright : BodyPosition::back;
    case SkinSite::left:
        return seated ? BodyPosition::leaningLeft : BodyPosition::leftSide;
    case SkinSite::right:
        return seated ? BodyPosition::leaningRight : BodyPosition::rightSide;
    }
    return BodyPosition::uncertain;
}

std::optional<SkinSite> siteLoadedBy(BodyPosition position)
{
    // Reverse of positionLoading: both the lying and the seated position of a site lead back to
    // it, so no mode is needed.
    switch (position) {
    case BodyPosition::back:
    case BodyPosition::upright:
        return SkinSite::sacrum;
    case BodyPosition::leftSide:
    case BodyPosition::leaningLeft:
        return SkinSite::left;
    case BodyPosition::rightSide:
    case BodyPosition::leaningRight:
        return SkinSite::right;
    default:
        return std::nullopt;
    }
}

CareZone siteZone(SkinSite site)
{
    switch (site) {
    case SkinSite::sacrum:
        return CareZone::sacral;
    case SkinSite::left:
        return CareZone::leftMiddle;
    case SkinSite::right:
        return CareZone::rightMiddle;
    }
    return CareZone::sacral;
}

QString skinSiteName(SkinSite site)
{
    switch (site) {
    case SkinSite::sacrum:
        return QStringLiteral("sacrum");
    case SkinSite::left:
        return QStringLiteral("left");
    case SkinSite::right:
        return QStringLiteral("right");
    }
    return QStringLiteral("sacrum");
}

std::optional<SkinSite> skinSiteNamed(QStringView name)
{
    // Comparing with skinSiteName keeps one spelling for writing and reading. The match is exact,
    // and a new site must be added to this list to be found.
    for (const SkinSite site : {SkinSite::sacrum, SkinSite::left, SkinSite::right})
        if (name == skinSiteName(site))
            return site;
    return std::nullopt;
}
