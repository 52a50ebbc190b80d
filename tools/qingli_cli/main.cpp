// qingli-cli: the member service from a terminal.

#include <iostream>
#include <map>
#include <optional>

#include "cli_error.h"
#include "commands.h"

namespace {

using namespace qingli;
using namespace qingli::cli;

constexpr const char* kHelp = R"(usage: qingli-cli [--server URL] COMMAND [ARGS...]

Talks to the member server like the desktop tool does. Terminal texts are
UTF-8. Commands that need the member's session sign in first, with the
member password from $QINGLI_PASSWORD or asked on the terminal without echo
(never from the command line). Spaces are removed from the name and the
password, as the sign-in dialog does.

commands:
  sites                         list the 77 sites: row, key, name, category, home URL
  register NAME [--email ADDR]  register a new member (name and password at
                                least 6 bytes; the password is asked twice)
  sign-in NAME [--show-passwords]
                                sign in and print the version data, the chosen
                                sites and the accounts (id, site, user, enabled;
                                password, question and answer only with
                                --show-passwords)
  forgot-password EMAIL         ask the server to mail a password-reset link
  select-sites NAME KEY...      store the chosen sites in this order (keys or
                                display names)
  add-account NAME --site KEY --user USER [--question Q --answer A] [--disabled]
                                add a site account; its password comes from
                                $QINGLI_SITE_PASSWORD or is asked without echo
  edit-account NAME ID [--site KEY] [--user U] [--question Q] [--answer A]
               [--enable|--disabled]
                                change an account; unnamed fields stay; the
                                password changes only when $QINGLI_SITE_PASSWORD
                                is set
  delete-account NAME ID        delete an account
  import-accounts NAME FILE.csv add every row of a CSV file as a new account;
                                prints "row N: ok id=..." or "row N: error ..."
                                per row (N counts the rows after the header
                                from 1) and goes on after a bad row
  export-accounts NAME          print the accounts as CSV on stdout, passwords
                                included (a backup to keep safe; a warning goes
                                to stderr)
  contact NAME --title TITLE --text TEXT
                                send a message to the maker

CSV: UTF-8, comma separated, RFC 4180 quoting, header row
  site,user,password,question,answer,enabled
(enabled is yes or no; empty means yes; question and answer may be empty).

options:
  --server URL   member server base URL (default: the settings file,
                 $QINGLI_CONFIG or ~/.config/qingli/qingli.ini)
  --help         this text

exit status: 0 done, 1 refused or failed (the server's message or the
network message is printed), 2 wrong command line, 3 the server ended the
session.
)";

using Command = int (*)(CommandEnv&, const Args&);

const std::map<std::string, Command>& Commands() {
    static const std::map<std::string, Command> commands = {
        {"sites", RunSites},
        {"register", RunRegister},
        {"sign-in", RunSignIn},
        {"forgot-password", RunForgotPassword},
        {"select-sites", RunSelectSites},
        {"add-account", RunAddAccount},
        {"edit-account", RunEditAccount},
        {"delete-account", RunDeleteAccount},
        {"import-accounts", RunImportAccounts},
        {"export-accounts", RunExportAccounts},
        {"contact", RunContact},
    };
    return commands;
}

std::string CheckedServerUrl(std::string url) {
    const bool http = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!http || url.find_first_of(" \t\r\n") != std::string::npos)
        throw UsageError("--server needs an http:// or https:// URL");
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

int Run(int argc, char** argv) {
    std::optional<std::string> server;
    Args rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return ExitOk;
        }
        if (arg == "--server" || arg.rfind("--server=", 0) == 0) {
            if (arg == "--server" && i + 1 >= argc) throw UsageError("--server needs a URL");
            server = CheckedServerUrl(arg == "--server" ? argv[++i] : arg.substr(9));
            continue;
        }
        rest.push_back(arg);
    }
    if (rest.empty()) throw UsageError("no command given");
    const auto command = Commands().find(rest.front());
    if (command == Commands().end()) throw UsageError("unknown command " + rest.front());

    CommandEnv env{LoadSettings(DefaultSettingsPath()), {}, std::cout, std::cerr};
    if (server) env.settings.memberServerBaseUrl = *server;
    env.catalogue.BuildCatalogue();
    return command->second(env, Args(rest.begin() + 1, rest.end()));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const UsageError& error) {
        std::cout.flush();
        std::cerr << "qingli-cli: " << error.what() << "\n(qingli-cli --help lists the commands)\n";
        return error.exitCode();
    } catch (const CliError& error) {
        std::cout.flush();
        std::cerr << error.what() << '\n';
        return error.exitCode();
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "qingli-cli: " << error.what() << '\n';
        return ExitFailure;
    }
}
