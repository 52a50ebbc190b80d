// Commands about the member: the site list, registration, sign-in, the
// forgotten password, the site selection and the message to the maker.

#include <ostream>

#include "account_actions.h"
#include "account_list.h"
#include "cli_args.h"
#include "cli_error.h"
#include "commands.h"
#include "member_encoding.h"
#include "member_session.h"
#include "terminal.h"
#include "text_codec.h"

namespace qingli::cli {

namespace {
constexpr const char* kNameTooShortText = "用户名至少需要6位字符！";
constexpr const char* kPasswordTooShortText = "密码至少需要6位字符！";
constexpr const char* kPasswordsDifferText = "两次输入密码不一致！";
constexpr const char* kChooseOneSiteText = "您至少要选择一个网站吧！";
constexpr const char* kEnterTitleText = "请输入一下标题啊，谢谢！";
constexpr const char* kEnterContentText = "请输入一下内容啊，谢谢！";
constexpr const char* kMessageSentText = "您的信息已经发给作者，谢谢！";
constexpr std::size_t kMinimumLength = 6;  // bytes in the code page
}  // namespace

int RunSites(CommandEnv& env, const Args& args) {
    ParsedArgs::Parse(args, {}).expectPositional(0, 0, "sites");
    const auto& records = env.catalogue.records();
    for (std::size_t row = 0; row < records.size(); ++row) {
        const SiteRecord& r = records[row];
        const std::string& category = env.catalogue.categories().at(std::stoul(r.categoryIndex));
        env.out << row << '\t' << r.key << '\t' << ToTerminal(r.displayName) << '\t' << ToTerminal(category)
                << '\t' << r.homeUrl << '\n';
    }
    return ExitOk;
}

int RunRegister(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed = ParsedArgs::Parse(args, {{}, {"--email"}});
    parsed.expectPositional(1, 1, "register NAME [--email ADDR]");
    const std::string name = CleanMemberName(parsed.positional()[0]);
    if (name.size() < kMinimumLength) throw CliError(kNameTooShortText);

    const bool fromEnvironment = HasEnvironment(kMemberPasswordVariable);
    const std::string typed = ReadSecret(kMemberPasswordVariable, "New member password: ");
    const std::string password = RemoveSpaces(FromTerminal(typed, "the password"));
    if (password.size() < kMinimumLength) throw CliError(kPasswordTooShortText);
    if (!fromEnvironment) {
        // As in the registration dialog: the repeat is compared as typed.
        const std::string repeat = FromTerminal(ReadSecret(kMemberPasswordVariable, "Repeat the password: "),
                                                "the password");
        if (repeat != password) throw CliError(kPasswordsDifferText);
    }
    const std::string email = FromTerminal(parsed.value("--email").value_or(""), "the e-mail address");

    MemberSession session(env.settings, env.out);
    const CommonReply reply = ReadRegisterReply(
        session.post(endpoint::Register, RegisterRequest(env.settings, name, password, email)));
    session.printServerMessage(reply.message);
    session.handleOpeningReply(reply, "registration refused by the member server");
    env.out << "registered " << ToTerminal(name) << '\n';
    return ExitOk;
}

int RunSignIn(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed = ParsedArgs::Parse(args, {{"--show-passwords"}, {}});
    parsed.expectPositional(1, 1, "sign-in NAME [--show-passwords]");
    const bool showSecrets = parsed.has("--show-passwords");
    MemberSession session = SignInMember(env.settings, env.out, parsed.positional()[0]);
    const MemberContext& c = session.context();

    env.out << "lastver\t" << ToTerminal(c.lastver) << '\n'
            << "updataurl\t" << ToTerminal(c.updataurl) << '\n'
            << "updataexe\t" << ToTerminal(c.updataexe) << '\n'
            << "updatamust\t" << ToTerminal(session.updatamust()) << '\n';

    env.out << "sites:\n";
    for (const std::string& key : SplitText(ReadSiteSelection(env.catalogue, c.setting), "|"))
        env.out << "  " << ToTerminal(key) << '\t' << ToTerminal(env.catalogue.DisplayNameOfKey(key)) << '\n';

    AccountList list;
    list.LoadAccountList(c.account);
    env.out << "accounts:\n";
    for (const std::string& line : list.lines()) {
        if (!IsReadableAccountLine(line)) continue;
        const AccountRecord a = ParseAccountLine(line);
        env.out << "  " << ToTerminal(a.id) << '\t' << ToTerminal(a.site_key) << '\t' << ToTerminal(a.user_name)
                << '\t' << ToTerminal(a.enabled);
        if (showSecrets)
            env.out << '\t' << ToTerminal(a.password) << '\t' << ToTerminal(a.question) << '\t'
                    << ToTerminal(a.answer);
        env.out << '\n';
    }
    return ExitOk;
}

int RunForgotPassword(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed = ParsedArgs::Parse(args, {});
    parsed.expectPositional(1, 1, "forgot-password EMAIL");
    const std::string email = FromTerminal(parsed.positional()[0], "the e-mail address");
    if (email.empty()) throw UsageError("usage: qingli-cli forgot-password EMAIL");
    MemberSession session(env.settings, env.out);
    // The answer is shown even when it is empty.
    env.out << ToTerminal(ReadForgotPasswordReply(
                   session.post(endpoint::ForgotPassword, ForgotPasswordRequest(email))))
            << '\n';
    return ExitOk;
}

int RunSelectSites(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed = ParsedArgs::Parse(args, {});
    parsed.expectPositional(1, SIZE_MAX, "select-sites NAME KEY...");
    if (parsed.positional().size() < 2) throw CliError(kChooseOneSiteText);
    std::vector<std::string> keys;
    for (std::size_t i = 1; i < parsed.positional().size(); ++i) {
        const std::string key = SiteKeyFromArgument(env.catalogue, parsed.positional()[i]);
        for (const std::string& chosen : keys)
            if (chosen == key) throw CliError(ToTerminal(env.catalogue.DisplayNameOfKey(key)) + " 之前就已经选用了哦！");
        keys.push_back(key);
    }
    std::string selection;
    for (const std::string& key : keys) selection += (selection.empty() ? "" : "|") + key;

    MemberSession session = SignInMember(env.settings, env.out, parsed.positional()[0]);
    session.requireOk(ReadSettingsReply(session.post(endpoint::SaveSelection,
                                                     SaveSelectionRequest(session.context(), selection))),
                      kSaveFailedText);
    env.out << "sites saved: " << selection << '\n';
    return ExitOk;
}

int RunContact(CommandEnv& env, const Args& args) {
    const ParsedArgs parsed = ParsedArgs::Parse(args, {{}, {"--title", "--text"}});
    parsed.expectPositional(1, 1, "contact NAME --title TITLE --text TEXT");
    ContactMessage message;
    message.biaoti = FromTerminal(parsed.value("--title").value_or(""), "the title");
    if (message.biaoti.empty()) throw CliError(kEnterTitleText);
    std::string text = parsed.value("--text").value_or("");
    // The desktop tool sends its lines separated by CR LF.
    std::string withCrLf;
    for (char ch : text) {
        if (ch == '\n' && (withCrLf.empty() || withCrLf.back() != '\r')) withCrLf.push_back('\r');
        withCrLf.push_back(ch);
    }
    message.neirong = FromTerminal(withCrLf, "the text");
    if (message.neirong.empty()) throw CliError(kEnterContentText);

    MemberSession session = SignInMember(env.settings, env.out, parsed.positional()[0]);
    session.post(endpoint::Contact, ContactRequest(session.context(), message));  // reply not read
    env.out << kMessageSentText << '\n';
    return ExitOk;
}

}  // namespace qingli::cli
