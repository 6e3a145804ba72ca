/*
 * Maps the ward link's state to the pill's icon, text and colour, and passes matching words to the
 * tooltip and to screen readers. The caller pushes each state in, and the latest call decides what
 * the pill shows.
 */
#include "views/widgets/ward_status_pill.h"

#include "core/localization/app_localizations.h"
#include "viewmodels/ward_texts.h"
#include "views/widgets/common/theme.h"

// Starts as an orange cloud_sync without text, since the wording needs the localizations that
// refresh receives.
WardStatusPill::WardStatusPill(const Theme &theme, QWidget *parent)
    : InfoPill(theme, QStringLiteral("cloud_sync"), QString(), theme.palette().orange, parent)
{
    setObjectName(QStringLiteral("wardStatus"));
}

void WardStatusPill::refresh(bool connected, WardFault fault, const AppLocalizations &l10n)
{
    const Palette &palette = theme().palette();
    const QString text = wardStatusText(connected, fault, l10n);
    // A fault outranks the connection: connected with a fault set gives the red cloud_off, not
    // green.
    if (connected && fault == WardFault::none)
        set(QStringLiteral("cloud_done"), text, palette.green);
    else if (fault == WardFault::none)
        set(QStringLiteral("cloud_sync"), text, palette.orange);
    else
        set(QStringLiteral("cloud_off"), text, palette.red);
    setAccessibleName(text);
    setToolTip(text);
}

void WardStatusPill::showUnusableSettings(const QString &reason, const AppLocalizations &l10n)
{
    const QString text = l10n.text(QStringLiteral("ward_settings_unusable"));
    set(QStringLiteral("cloud_off"), text, theme().palette().red);
    setAccessibleName(text);
    setAccessibleDescription(reason);
    setToolTip(reason);
}
