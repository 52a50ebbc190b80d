// Commands about the member's site accounts: add, edit, delete, and CSV
// import and export.

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "account_actions.h"
#include "account_csv.h"
#include "cli_args.h"
#include "cli_error.h"
#include "code_page.h"
#include "commands.h"
#include "member_session.h"
#include "terminal.h"

namespace qingli::cli {

namespace {

constexpr const char* kSitePasswordVariable = "QINGLI_SITE_PASSWORD";
constexpr std::size_t kMaxImportBytes = 16u * 1024 * 1024;

std::string OptionalLocal(const ParsedArgs& parsed, const std::string& option, std::string fallback) {
    const auto value = parsed.value(option);
    return value ? FromTerminal(*value, option) : fallback;
}

AccountList AccountsOf(const MemberSession& session) {
    AccountList list;
    list.LoadAccountList(session.context().account);
    return list;
}

void PrintSaved(std::ostream& out, const std::string& what, const std::string& id) {
    out << what << " id=" << ToTerminal(id) << '\n';
}

std::string ReadImportFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw CliError("cannot open " + path);
    std::string text;
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (text.size() > kMaxImportBytes) throw CliError(path + " is larger than 16 MiB");
    }
    if (file.bad()) throw CliError("cannot read " + path);
    return text;
}

// Column index of each known header name, or an error for a bad header.
struct CsvColumns {
    int site = -1, user = -1, password = -1, question = -1, answer = -1, enabled = -1;
};

CsvColumns ReadHeader(const CsvRecord& header) {
    if (!header.error.empty()) throw CliError("header row: " + header.error);
    CsvColumns columns;
    int* slots[] = {&columns.site, &columns.user, &columns.password, &columns.question, &columns.answer,
                    &columns.enabled};
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        std::string name = header.fields[i];
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t known = 0;
        while (known < kAccountCsvColumns.size() && kAccountCsvColumns[known] != name) ++known;
        if (known == kAccountCsvColumns.size()) throw CliError("header row: unknown column \"" + header.fields[i] + "\"");
        if (*slots[known] >= 0) throw CliError("header row: column " + name + " appears twice");
        *slots[known] = static_cast<int>(i);
    }
    if (columns.site < 0 || columns.user < 0 || columns.password < 0)
        throw CliError("header row: needs at least the columns site, user and password");
    return columns;
}

std::string Cell(const CsvRecord& record, int column) {
    if (column < 0) return {};
    if (static_cast<std::size_t>(column) >= record.fields.size()) return {};
    return record.fields[static_cast<std::size_t>(column)];
}

bool ParseEnabled(const std::string& text) {
    if (text.empty() || text == "yes") return true;
    if (text == "no") return false;
    throw CliError("enabled must be yes or no, not \"" + text + "\"");
}

AccountSave AccountFromRow(const SiteCatalogue& catalogue, const CsvRecord& record, const CsvColumns& columns) {
    if (!record.error.empty()) throw CliError(record.error);
    if (record.fields.size() > kAccountCsvColumns.size()) throw CliError("more fields than columns");
    AccountSave save;
    save.type = "new";
    save.siteKey = SiteKeyFromArgument(catalogue, Cell(record, columns.site));
    save.userName = FromTerminal(Cell(record, columns.user), "user");
    save.password = FromTerminal(Cell(record, columns.password), "password");
    save.question = FromTerminal(Cell(record, columns.question), "question");
    save.answer = FromTerminal(Cell(record, columns.answer), "answer");
    save.enabled = ParseEnabled(Cell(record, columns.enabled));
    return save;
}

bool IsBlank(const CsvRecord& record) {
    return record.error.empty() && record.fields.size() == 1 && record.fields[0].empty();
}

}  // namespace

int RunAddAccount(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed =
        ParsedArgs::Parse(args, {{"--disabled"}, {"--site", "--user", "--question", "--answer"}});
    parsed.expectPositional(1, 1, "add-account NAME --site KEY --user USER [--question Q --answer A] [--disabled]");
    if (!parsed.value("--site") || !parsed.value("--user"))
        throw UsageError("usage: qingli-cli add-account NAME --site KEY --user USER [--question Q --answer A] [--disabled]");

    AccountSave save;
    save.type = "new";
    save.siteKey = SiteKeyFromArgument(env.catalogue, *parsed.value("--site"));
    save.userName = OptionalLocal(parsed, "--user", "");
    save.question = OptionalLocal(parsed, "--question", "");
    save.answer = OptionalLocal(parsed, "--answer", "");
    save.enabled = !parsed.has("--disabled");
    if (save.userName.empty()) CheckAccountRules(AccountList(), save, false);  // before asking for secrets
    save.password = FromTerminal(ReadSecret(kSitePasswordVariable, "Site password: "), "the site password");
    CheckAccountRules(AccountList(), save, false);

    MemberSession session = SignInMember(env.settings, env.out, parsed.positional()[0]);
    AccountList list = AccountsOf(session);
    CheckAccountRules(list, save, true);
    PrintSaved(env.out, "added", SaveAccount(session, list, save));
    return ExitOk;
}

int RunEditAccount(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed = ParsedArgs::Parse(
        args, {{"--enable", "--disabled"}, {"--site", "--user", "--question", "--answer"}});
    parsed.expectPositional(2, 2,
                            "edit-account NAME ID [--site KEY] [--user U] [--question Q] [--answer A] "
                            "[--enable|--disabled]");
    if (parsed.has("--enable") && parsed.has("--disabled")) throw UsageError("--enable and --disabled exclude each other");
    const std::string id = FromTerminal(parsed.positional()[1], "the id");
    std::string newSite;
    if (const auto site = parsed.value("--site")) newSite = SiteKeyFromArgument(env.catalogue, *site);
    std::string newPassword;
    const bool passwordGiven = HasEnvironment(kSitePasswordVariable);
    if (passwordGiven) newPassword = FromTerminal(ReadSecret(kSitePasswordVariable, ""), "the site password");

    MemberSession session = SignInMember(env.settings, env.out, parsed.positional()[0]);
    AccountList list = AccountsOf(session);
    AccountSave save = AccountForEdit(list, id);
    const std::string originSite = save.siteKey;
    save.type = "edit";
    if (!newSite.empty()) save.siteKey = newSite;
    save.userName = OptionalLocal(parsed, "--user", save.userName);
    save.question = OptionalLocal(parsed, "--question", save.question);
    save.answer = OptionalLocal(parsed, "--answer", save.answer);
    if (passwordGiven) save.password = newPassword;
    if (parsed.has("--enable")) save.enabled = true;
    if (parsed.has("--disabled")) save.enabled = false;
    // Only a move to another site is checked for an equal account there.
    CheckAccountRules(list, save, !SameSiteKey(originSite, save.siteKey));
    PrintSaved(env.out, "changed", SaveAccount(session, list, save));
    return ExitOk;
}

int RunDeleteAccount(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed = ParsedArgs::Parse(args, {});
    parsed.expectPositional(2, 2, "delete-account NAME ID");
    const std::string id = FromTerminal(parsed.positional()[1], "the id");
    MemberSession session = SignInMember(env.settings, env.out, parsed.positional()[0]);
    AccountList list = AccountsOf(session);
    AccountSave save = AccountForEdit(list, id);
    save.type = "delete";
    CheckAccountRules(list, save, false);
    PrintSaved(env.out, "deleted", SaveAccount(session, list, save));
    return ExitOk;
}

int RunImportAccounts(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed = ParsedArgs::Parse(args, {});
    parsed.expectPositional(2, 2, "import-accounts NAME FILE.csv");
    const std::vector<CsvRecord> records = ParseCsv(ReadImportFile(parsed.positional()[1]));
    if (records.empty()) throw CliError(parsed.positional()[1] + " is empty: it needs a header row");
    const CsvColumns columns = ReadHeader(records[0]);

    MemberSession session = SignInMember(env.settings, env.out, parsed.positional()[0]);
    AccountList list = AccountsOf(session);
    int failed = 0;
    for (std::size_t row = 1; row < records.size(); ++row) {
        if (IsBlank(records[row])) continue;
        try {
            const AccountSave save = AccountFromRow(env.catalogue, records[row], columns);
            CheckAccountRules(list, save, true);
            env.out << "row " << row << ": ok id=" << ToTerminal(SaveAccount(session, list, save)) << '\n';
        } catch (const CliError& error) {
            ++failed;
            std::string text = error.what();
            for (char& c : text)
                if (c == '\n') c = ' ';
            env.out << "row " << row << ": error " << text << '\n';
        }
    }
    if (failed > 0) throw CliError(std::to_string(failed) + " row(s) not imported");
    return ExitOk;
}

int RunExportAccounts(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed = ParsedArgs::Parse(args, {});
    parsed.expectPositional(1, 1, "export-accounts NAME");
    MemberSession session = SignInMember(env.settings, env.err, parsed.positional()[0]);
    const AccountList list = AccountsOf(session);
    env.err << "warning: the export holds the site passwords in plain text; keep it safe\n";

    env.out << FormatCsvRecord(kAccountCsvColumns);
    std::size_t row = 0;
    for (const std::string& line : list.lines()) {
        if (!IsReadableAccountLine(line)) continue;
        ++row;
        const AccountRecord record = ParseAccountLine(line);
        bool lossy = false;
        auto text = [&lossy](const std::string& local) {
            try {
                return LocalToUtf8(local);
            } catch (const CodePageError&) {
                lossy = true;
                return ToTerminal(local);
            }
        };
        auto optional = [&text](const std::string& local) { return text(local == "null" ? "" : local); };
        env.out << FormatCsvRecord({text(record.site_key), text(record.user_name), text(record.password),
                                    optional(record.question), optional(record.answer),
                                    record.enabled == "yes" ? "yes" : "no"});
        if (lossy) env.err << "warning: row " << row << " holds bytes outside the code page; they were replaced\n";
    }
    return ExitOk;
}

}  // namespace qingli::cli
