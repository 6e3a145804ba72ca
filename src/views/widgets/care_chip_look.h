#pragma once

#include "models/care_status.h"
#include "views/widgets/common/theme.h"

#include <QColor>
#include <QString>

// What the state chip shows: its icon, the catalog key of its words and its colour. Without
// current data the chip says so in grey before anything else, since no countdown state can be
// vouched for; further looks (a turn the mat contradicts) slot in beside it by priority.
struct CareChipLook
{
    enum class Kind { state, noData };
    Kind kind = Kind::state;
    QString icon;
    QString key;
    QColor color;

    bool operator==(const CareChipLook &) const = default;
};

// The state's colour: green, amber, orange, red or grey.
QColor careStateColor(CareState state, const Palette &palette);
// The chip's colour: the state's, or amber for an unconfirmed turn and orange for a mat to check
// (both have a text tone that reads on the white chip).
QColor careChipColor(const CareStatus &status, const Palette &palette);
CareChipLook careChipLook(const CareStatus &status, const Palette &palette);
