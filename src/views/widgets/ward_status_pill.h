#pragma once

#include "services/ward/ward_transport.h"
#include "views/widgets/common/pills.h"

class AppLocalizations;

// The ward link's state in the header's status row: connected, still connecting, or why the ward
// cannot be reached. Never a dialog: the bedside works on without its ward.
class WardStatusPill final : public InfoPill
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WardStatusPill)

public:
    explicit WardStatusPill(const Theme &theme, QWidget *parent = nullptr);

    void refresh(bool connected, WardFault fault, const AppLocalizations &l10n);
    // The stored ward settings cannot be used, so this bed publishes nothing: said in the header
    // (the reason in the tooltip), since the station will only see the bed go quiet.
    void showUnusableSettings(const QString &reason, const AppLocalizations &l10n);
};
