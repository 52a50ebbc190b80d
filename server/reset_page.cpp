#include "reset_page.h"

#include <ctime>
#include <httplib.h>

#include "code_page.h"
#include "crypto.h"
#include "member_encoding.h"
#include "request_fields.h"
#include "server_config.h"
#include "text_codec.h"

namespace qingli::memberd {
namespace {

constexpr const char* PageTitle = "重新设置会员密码";
constexpr const char* InvalidLinkText = "这个链接无效或者已经过期，请在登陆器里重新申请。";
constexpr const char* MismatchText = "两次输入密码不一致！";
constexpr const char* TooShortText = "密码至少需要6位字符！";
constexpr const char* BadTextText = "密码里有无法识别的字符，请换一个密码。";
constexpr const char* DoneText = "密码已经重新设置好了，请用新密码登录登陆器。";
constexpr std::size_t MinimumPasswordBytes = 6;

std::string Page(const std::string& content)
{
    return std::string("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width\"><title>")
        + PageTitle + "</title></head>\n<body><h1>" + PageTitle + "</h1>\n" + content + "\n</body></html>\n";
}

// token: 64 hex digits, checked by the caller, so safe inside the page.
std::string FormPage(const std::string& token, const std::string& notice)
{
    return Page((notice.empty() ? "" : "<p><strong>" + notice + "</strong></p>\n")
                + "<form method=\"post\" action=\"" + ResetPagePath + "\" accept-charset=\"utf-8\">\n"
                  "<input type=\"hidden\" name=\"token\" value=\"" + token + "\">\n"
                  "<p><label>新密码：<input type=\"password\" name=\"password\" autocomplete=\"new-password\">"
                  "</label></p>\n"
                  "<p><label>再输入一次：<input type=\"password\" name=\"password2\" autocomplete=\"new-password\">"
                  "</label></p>\n"
                  "<p><button type=\"submit\">设置新密码</button></p>\n</form>");
}

void Reply(httplib::Response& response, int status, const std::string& html)
{
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_content(html, "text/html; charset=utf-8");
}

bool ValidTokenText(const std::string& token)
{
    return token.size() == 64 && IsStrictHex(token);
}

void ShowForm(ServerContext& context, const httplib::Request& request, httplib::Response& response)
{
    const std::string token = LowerAsciiBytes(request.get_param_value("token"));
    if (!ValidTokenText(token)
        || !context.store.resetTokenMember(TokenDigest(token), static_cast<std::int64_t>(std::time(nullptr))))
        return Reply(response, 404, Page(std::string("<p>") + InvalidLinkText + "</p>"));
    Reply(response, 200, FormPage(token, ""));
}

void SetPassword(ServerContext& context, const httplib::Request& request, httplib::Response& response)
{
    RequestFields fields;
    if (!fields.parse(request.body))
        return Reply(response, 400, Page(std::string("<p>") + InvalidLinkText + "</p>"));
    std::string token = LowerAsciiBytes(fields.get("token").value_or(request.get_param_value("token")));
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (!ValidTokenText(token) || !context.store.resetTokenMember(TokenDigest(token), now))
        return Reply(response, 404, Page(std::string("<p>") + InvalidLinkText + "</p>"));

    // The password goes through the same cleaning and encoding as in the
    // tool's dialogs, so the tool's next sign-in sends exactly this.
    const std::string first = fields.get("password").value_or("");
    const std::string second = fields.get("password2").value_or("");
    std::string typed;
    try {
        typed = RemoveSpaces(Utf8ToLocal(first));
    } catch (const CodePageError&) {
        return Reply(response, 400, FormPage(token, BadTextText));
    }
    if (first != second)
        return Reply(response, 400, FormPage(token, MismatchText));
    if (typed.size() < MinimumPasswordBytes)
        return Reply(response, 400, FormPage(token, TooShortText));
    const std::string encoded =
        EncodeMemberPassword(typed, context.config.passwordPrefix, context.config.passwordSuffix);
    if (!context.store.resetPassword(TokenDigest(token), now, context.hasher.hash(encoded)))
        return Reply(response, 404, Page(std::string("<p>") + InvalidLinkText + "</p>"));
    Reply(response, 200, Page(std::string("<p>") + DoneText + "</p>"));
}

}  // namespace

MailMessage ResetMail(const ServerContext& context, const MemberRecord& member, const std::string& email,
                      const std::string& token)
{
    const std::string name = LocalToUtf8Lossy(HexDecode(member.name));
    const std::string link = context.publicUrl + ResetPagePath + "?token=" + token;
    return {email, std::string("青栎登陆器：") + PageTitle,
            "您好！\n\n有人（希望是您本人）为会员“" + name
                + "”申请了重新设置密码。请在一小时内打开下面的链接，设置新的密码：\n\n" + link
                + "\n\n这个链接只能使用一次。如果这不是您的申请，请忽略这封邮件，您的密码不会改变。\n"};
}

void InstallResetPage(httplib::Server& server, ServerContext& context)
{
    const auto guarded = [&context](auto handler) {
        return [&context, handler](const httplib::Request& request, httplib::Response& response) {
            try {
                handler(context, request, response);
            } catch (const std::exception&) {
                Reply(response, 500, Page("<p>服务器出现问题，请稍后再试！</p>"));
            }
        };
    };
    server.Get(ResetPagePath, guarded(ShowForm));
    server.Post(ResetPagePath, guarded(SetPassword));
}

}  // namespace qingli::memberd
