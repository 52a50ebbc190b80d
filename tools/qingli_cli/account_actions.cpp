#include "account_actions.h"

#include "cli_error.h"
#include "member_session.h"
#include "terminal.h"

namespace qingli::cli {

namespace {
constexpr const char* kEnterUserNameText = "请输入用户名";
constexpr const char* kEnterPasswordText = "请输入密码";
constexpr const char* kAnswerNeedsQuestionText = "似乎有问题答案的话必定有提示问题啊\n请输入提示问题或者删除问题答案！";
constexpr const char* kDuplicateAccountText = "已经存在用户名和密码相同的账号\n序号：";
constexpr const char* kNullWord = "null";

std::string WithoutNull(std::string text) {
    return text == kNullWord ? std::string() : text;
}

// The accounts that the account manager shows on the site's tab, in list
// order, with their ids.
struct SiteRows {
    std::vector<ShownAccount> rows;
    std::vector<std::string> ids;
};

SiteRows RowsOfSite(const AccountList& list, std::string_view siteKey) {
    SiteRows site;
    for (const std::string& line : list.lines()) {
        if (!IsReadableAccountLine(line)) continue;
        const AccountRecord record = ParseAccountLine(line);
        if (record.site_key == kNullWord || !SameSiteKey(record.site_key, siteKey)) continue;
        site.rows.push_back({WithoutNull(record.user_name), WithoutNull(record.password)});
        site.ids.push_back(record.id);
    }
    return site;
}

std::string LineOf(const AccountSave& save, const std::string& id) {
    AccountRecord record;
    record.id = id;
    record.user_name = save.userName;
    record.password = save.password;
    record.question = save.question.empty() ? kNullWord : save.question;
    record.answer = save.answer.empty() ? kNullWord : save.answer;
    record.site_key = save.siteKey;
    record.enabled = save.enabled ? "yes" : "no";
    return FormatAccountLine(record);
}

}  // namespace

std::string SiteKeyFromArgument(const SiteCatalogue& catalogue, std::string_view text) {
    if (!catalogue.RowOfKey(text).empty()) return std::string(text);
    const std::string key = catalogue.KeyOfDisplayName(FromTerminal(text, "the site"));
    if (key.empty()) throw CliError("unknown site: " + std::string(text) + " (see qingli-cli sites)");
    return key;
}

AccountSave AccountForEdit(const AccountList& list, std::string_view id) {
    for (const std::string& line : list.lines()) {
        if (!IsReadableAccountLine(line)) continue;
        const AccountRecord record = ParseAccountLine(line);
        if (record.id != id) continue;
        AccountSave save;
        save.id = record.id;
        save.userName = WithoutNull(record.user_name);
        save.password = WithoutNull(record.password);
        save.question = WithoutNull(record.question);
        save.answer = WithoutNull(record.answer);
        save.siteKey = record.site_key;
        save.enabled = record.enabled == "yes";
        return save;
    }
    throw CliError("no account with id " + std::string(id));
}

void CheckAccountRules(const AccountList& list, const AccountSave& save, bool checkDuplicates) {
    if (save.userName.empty()) throw CliError(kEnterUserNameText);
    if (save.password.empty()) throw CliError(kEnterPasswordText);
    if (!save.answer.empty() && save.question.empty()) throw CliError(kAnswerNeedsQuestionText);
    if (!checkDuplicates) return;
    const SiteRows site = RowsOfSite(list, save.siteKey);
    if (const auto hit = FindDuplicateAccount(site.rows, save.userName, save.password)) {
        throw CliError(std::string(kDuplicateAccountText) + std::to_string(*hit + 1) + " ID:" +
                       ToTerminal(site.ids[*hit]));
    }
}

std::string SaveAccount(MemberSession& session, AccountList& list, const AccountSave& save) {
    const AccountSaveReply reply =
        ReadAccountSaveReply(session.post(endpoint::SaveAccount, SaveAccountRequest(session.context(), save)));
    session.requireOk(reply, kSaveFailedText);
    if (save.type == "new") {
        list.AppendAccountLine(LineOf(save, reply.newid));
        return reply.newid;
    }
    if (save.type == "edit") {
        list.ReplaceAccountLines(save.id, LineOf(save, save.id));
    } else {
        list.RemoveAccountLines(save.id);
    }
    return save.id;
}

}  // namespace qingli::cli
