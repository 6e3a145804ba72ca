/*
 * Maps a care status to the icon, text key and colour of its chip, with missing data taking
 * precedence over the schedule state.
 */
#include "views/widgets/care_chip_look.h"

#include "models/care_texts.h"

QColor careStateColor(CareState state, const Palette &palette)
{
    switch (state) {
    case CareState::onSchedule:
        return palette.green;
    case CareState::dueSoon:
        return palette.amber;
    case CareState::overdue:
        return palette.orange;
    case CareState::severelyOverdue:
        return palette.red;
    case CareState::paused:
        return palette.secondaryText;
    }
    // Reached only by a value outside the enumerators, which then looks like paused.
    return palette.secondaryText;
}

QColor careChipColor(const CareStatus &status, const Palette &palette)
{
    // Unconfirmed and check-mat override the schedule colour, so an overdue turn of kind
    // unconfirmed gives amber, not orange.
    switch (careChipKind(status)) {
    case CareChipKind::unconfirmed:
        return palette.amber;
    case CareChipKind::checkMat:
        return palette.orange;
    case CareChipKind::countdown:
        break;
    }
    return careStateColor(status.state, palette);
}

CareChipLook careChipLook(const CareStatus &status, const Palette &palette)
{
    if (status.unverified)
        return {CareChipLook::Kind::noData, QStringLiteral("cloud_off"),
                QStringLiteral("care_state_no_data"), palette.secondaryText};
    return {CareChipLook::Kind::state, careChipIcon(status), careChipKey(status),
            careChipColor(status, palette)};
}
