#include "member_session.h"

#include <httplib.h>
#include <stdexcept>

#include "code_page.h"
#include "site_catalogue.h"
#include "text_codec.h"

qingli::CommonReply Register(const qingli::Settings& settings, const std::string& name, const std::string& password,
                             const std::string& email)
{
    const auto request = qingli::RegisterRequest(settings, name, password, email);
    return qingli::ReadRegisterReply(qingli::PostMemberForm(settings, qingli::endpoint::Register, request));
}

qingli::SignInReply SignIn(const qingli::Settings& settings, const std::string& name, const std::string& password,
                           qingli::MemberContext* context)
{
    const auto request = qingli::SignInRequest(settings, name, password);
    const auto reply = qingli::ReadSignInReply(qingli::PostMemberForm(settings, qingli::endpoint::SignIn, request));
    if (context) {
        qingli::StoreSignInReplyValues(reply, *context);
        if (reply.ok())
            qingli::CompleteSignIn(request, reply, *context);
    }
    return reply;
}

qingli::MemberContext JoinAndSignIn(const qingli::Settings& settings, const std::string& name,
                                    const std::string& password, const std::string& email)
{
    const auto joined = Register(settings, name, password, email);
    if (!joined.ok())
        throw std::runtime_error("registration refused: " + Utf8Message(joined.message));
    qingli::MemberContext context;
    const auto reply = SignIn(settings, name, password, &context);
    if (!reply.ok())
        throw std::runtime_error("sign-in refused: " + Utf8Message(reply.message));
    return context;
}

qingli::AccountSave NewAccount(const std::string& user, const std::string& password, int siteRow)
{
    qingli::AccountSave save;
    save.userName = user;
    save.password = password;
    save.siteKey = qingli::SiteDefinitions().at(siteRow).key;
    save.type = "new";
    return save;
}

qingli::AccountSaveReply SaveAccount(const qingli::Settings& settings, const qingli::MemberContext& context,
                                     const qingli::AccountSave& account)
{
    const auto request = qingli::SaveAccountRequest(context, account);
    return qingli::ReadAccountSaveReply(qingli::PostMemberForm(settings, qingli::endpoint::SaveAccount, request));
}

std::vector<std::string> AccountLines(const std::string& payload)
{
    std::vector<std::string> lines = qingli::SplitText(payload, "<a>");
    lines.pop_back();  // the rest after the last "<a>"
    return lines;
}

std::string AccountsAtSignIn(const qingli::Settings& settings, const std::string& name, const std::string& password)
{
    const auto reply = SignIn(settings, name, password);
    if (!reply.ok())
        throw std::runtime_error("sign-in refused: " + Utf8Message(reply.message));
    return reply.account;
}

std::string Utf8Message(const std::string& localMessage)
{
    return qingli::LocalToUtf8Lossy(localMessage);
}

RawReply RawPost(int port, const std::string& path, const std::string& body)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    const auto result = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
    if (!result)
        throw std::runtime_error("raw post failed: " + httplib::to_string(result.error()));
    return {result->status, result->body};
}
