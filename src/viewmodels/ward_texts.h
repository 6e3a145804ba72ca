#pragma once

#include "core/localization/app_localizations.h"
#include "services/ward/ward_config.h"
#include "services/ward/ward_transport.h"

#include <QString>

// The finished, localized texts of a ward configuration problem and of the link's state, for the
// command line, the log and the header's ward indicator.
QString wardProblemText(const WardConfigProblem &problem, const AppLocalizations &l10n);
// `connected`: the link is up; a fault with it is a refusal while connected (the broker no longer
// takes this bed's messages). A fault of none while not connected is the first connection still
// being made.
QString wardStatusText(bool connected, WardFault fault, const AppLocalizations &l10n);
QString wardFaultText(WardFault fault, const AppLocalizations &l10n);
