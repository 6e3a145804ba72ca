#pragma once

#include "models/enums.h"
#include "models/load_metrics.h"
#include "views/widgets/common/card_panel.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class AppLocalizations;
class ElidedLabel;
class InfoPill;
class MatReading;
class ShareBar;
class Theme;

// The centre of pressure in words: the side it is shifted to, in whole cm (halves away from
// zero) from the mat's middle line, and its distance from the sacral edge; "no contact" without
// one.
QString describeCentreOfPressure(const std::optional<CentreOfPressure> &centre,
                                 const AppLocalizations &l10n);

// The catalog key of a load zone's name for a posture, as the hotspot zone names it.
QString loadZoneKey(LoadZone zone, PatientPostureMode postureMode);

// How the load of the newest reading is shared: contact area, the left/right balance as a bar,
// the centre of pressure in words and each body zone's share with the share over the bony
// prominences. Decision support; the card says so.
class LoadDistributionCard final : public CardPanel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadDistributionCard)

public:
    explicit LoadDistributionCard(const Theme &theme, QWidget *parent = nullptr);

    void refresh(const MatReading &reading, PatientPostureMode postureMode,
                 const AppLocalizations &l10n);

private:
    struct ZoneRow
    {
        ElidedLabel *name = nullptr;
        ShareBar *bar = nullptr;
        ElidedLabel *percent = nullptr;
    };

    const Theme &m_theme;
    InfoPill *m_contactPill;
    ElidedLabel *m_balanceHeading;
    ElidedLabel *m_leftText;
    ElidedLabel *m_rightText;
    ShareBar *m_balanceBar;
    ElidedLabel *m_centreHeading;
    ElidedLabel *m_centreText;
    ElidedLabel *m_zonesHeading;
    QList<ZoneRow> m_zones;
    ElidedLabel *m_bonyText;
};
