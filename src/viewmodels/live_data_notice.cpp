/*
 * Chooses one notice or none from the controller's state. The simulation is tested first, so its
 * banner appears even while current data is arriving.
 */
#include "viewmodels/live_data_notice.h"

#include "core/localization/app_localizations.h"
#include "core/utils/formatters.h"
#include "viewmodels/dashboard_controller.h"

std::optional<LiveDataNotice> liveDataNotice(const DashboardController &controller,
                                             const AppLocalizations &l10n)
{
    if (controller.isSimulating())
        return LiveDataNotice{true, l10n.text(QStringLiteral("simulation_banner"))};
    if (controller.hasCurrentData())
        return std::nullopt;
    // The time decides the wording: data that stopped is named with its last time, data that never
    // came is not.
    const std::optional<Timestamp> last = controller.lastReadingTime();
    return LiveDataNotice{false, last ? l10n.text(QStringLiteral("no_data_since"),
                                                  {{QStringLiteral("time"), formatTime(*last)}})
                                      : l10n.text(QStringLiteral("no_data_yet"))};
}
