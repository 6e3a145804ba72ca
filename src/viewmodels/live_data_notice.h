#pragma once

#include <QString>

#include <optional>

class AppLocalizations;
class DashboardController;

// The notice the dashboard gives while the live data on show is not the patient's now: the
// built-in simulation runs, or no current reading (none yet, or none since a time). The banner
// shows it and assistive technology is told it, in the same words.
struct LiveDataNotice
{
    bool isSimulation;
    QString text;
};

// None while the data on show is current and real.
std::optional<LiveDataNotice> liveDataNotice(const DashboardController &controller,
                                             const AppLocalizations &l10n);
