#pragma once
// The qingli-cli commands. Each takes the words after its name and returns
// the exit code, or throws CliError.

#include <iosfwd>
#include <string>
#include <vector>

#include "settings.h"
#include "site_catalogue.h"

namespace qingli::cli {

struct CommandEnv {
    Settings settings;
    SiteCatalogue catalogue;  // built
    std::ostream& out;
    std::ostream& err;
};

using Args = std::vector<std::string>;

int RunSites(CommandEnv& env, const Args& args);
int RunRegister(CommandEnv& env, const Args& args);
int RunSignIn(CommandEnv& env, const Args& args);
int RunForgotPassword(CommandEnv& env, const Args& args);
int RunSelectSites(CommandEnv& env, const Args& args);
int RunContact(CommandEnv& env, const Args& args);
int RunAddAccount(CommandEnv& env, const Args& args);
int RunEditAccount(CommandEnv& env, const Args& args);
int RunDeleteAccount(CommandEnv& env, const Args& args);
int RunImportAccounts(CommandEnv& env, const Args& args);
int RunExportAccounts(CommandEnv& env, const Args& args);

}  // namespace qingli::cli
