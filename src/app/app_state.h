#pragma once
// The run's module-level state: settings, member context, catalogue,
// selection, account list and the shared "yes"/"no" flags. One instance per
// process, reached through appState(); tests reset it between cases.

#include <string>

#include "account_list.h"
#include "member_context.h"
#include "settings.h"
#include "site_catalogue.h"

namespace qingli {

struct AppState {
    Settings settings;
    MemberContext context;
    SiteCatalogue catalogue;
    std::string siteSelection;  // keys joined by "|"
    AccountList accounts;
    std::string StartingUp = "yes";
    std::string PopupAllowed = "no";

    // ReadSettings: the selection from context.setting and the account list
    // from context.account.
    void ReadSettings();
};

AppState& appState();
void resetAppState();  // tests only: a fresh state with the same settings

}  // namespace qingli
