#include "app_state.h"

#include <memory>

namespace qingli {

namespace {
std::unique_ptr<AppState>& holder() {
    static std::unique_ptr<AppState> state = std::make_unique<AppState>();
    return state;
}
}  // namespace

void AppState::ReadSettings() {
    siteSelection = ReadSiteSelection(catalogue, context.setting);
    accounts.LoadAccountList(context.account);
}

AppState& appState() { return *holder(); }

void resetAppState() {
    const Settings kept = holder()->settings;
    holder() = std::make_unique<AppState>();
    holder()->settings = kept;
}

}  // namespace qingli
