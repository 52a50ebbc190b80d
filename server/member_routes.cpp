#include "member_routes.h"

#include <chrono>
#include <ctime>
#include <httplib.h>
#include <iostream>

#include "code_page.h"
#include "crypto.h"
#include "mail_sink.h"
#include "member_encoding.h"
#include "member_protocol.h"
#include "rate_limiter.h"
#include "request_fields.h"
#include "reset_page.h"
#include "server_config.h"
#include "store.h"
#include "text_codec.h"

namespace qingli::memberd {
namespace {

constexpr const char* MalformedMessage = "请求数据不完整或格式不正确，操作没有执行！";
constexpr const char* SignInFailedMessage = "用户名或密码错误！";
constexpr const char* SignInLockedMessage = "登录失败次数太多，请一分钟后再试！";
constexpr const char* TooManyMessage = "操作太频繁了，请稍后再试！";
constexpr const char* NameTakenMessage = "该用户名已经被注册了，请换一个用户名！";
constexpr const char* NameTooShortMessage = "用户名至少需要6位字符！";
constexpr const char* PasswordTooShortMessage = "密码至少需要6位字符！";
constexpr const char* EmailInvalidMessage = "邮箱地址格式不正确！";
constexpr const char* SessionInvalidMessage = "登录已经失效，请重新启动登陆器并登录！";
constexpr const char* UnknownSiteMessage = "不支持的网站！";
constexpr const char* UnknownAccountMessage = "该账号不存在！";
constexpr const char* UnknownMemberMessage = "该用户不存在！";
constexpr const char* ResetMailedMessage =
    "如果该邮箱是某位会员注册时填写的邮箱，重新设置密码的链接已经发送到该邮箱，请在一小时内打开。";
constexpr const char* ContactSentMessage = "您的信息已经发给作者，谢谢！";
constexpr const char* InternalErrorMessage = "服务器出现问题，请稍后再试！";

constexpr std::int64_t ResetTokenSeconds = 3600;
constexpr std::size_t MinimumTypedLength = 6;

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// A text of the config file (UTF-8) in the code page; kept unchanged when it
// is not UTF-8.
std::string ConfigText(const std::string& utf8)
{
    try {
        return Utf8ToLocal(utf8);
    } catch (const CodePageError&) {
        return utf8;
    }
}

// The program that sent programver is older than [release] min_version.
bool ProgramTooOld(const ServerConfig& config, const std::string& programver)
{
    if (config.minVersion.empty())
        return false;
    try {
        return IsNewerVersion(config.minVersion, programver);
    } catch (const VersionFormatError&) {
        return true;  // not a version this server knows how to compare
    }
}

TagReply ExitReply(const ServerConfig& config)
{
    return TagReply().add("message", ConfigText(config.exitMessage)).add("stats", "exit");
}

// The encoded password as stored: uppercase hex of at most 4 KiB.
std::optional<std::string> EncodedPassword(const std::optional<std::string>& field)
{
    if (!field || !IsStrictHex(*field) || field->size() > 4096)
        return std::nullopt;
    return UpperHex(*field);
}

// The typed password inside an encoded one, when the encoding is the one
// this server's prefix and suffix describe.
std::optional<std::string> TypedPassword(const ServerConfig& config, const std::string& encoded)
{
    const std::string inner = HexDecode(encoded);
    const auto& prefix = config.passwordPrefix;
    const auto& suffix = config.passwordSuffix;
    if (inner.size() < prefix.size() + suffix.size() || inner.compare(0, prefix.size(), prefix) != 0
        || inner.compare(inner.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string hex = inner.substr(prefix.size(), inner.size() - prefix.size() - suffix.size());
    if (!IsStrictHex(hex))
        return std::nullopt;
    return HexDecode(hex);
}

std::string AccountPayload(ServerContext& context, MemberId member)
{
    std::string payload;
    for (const auto& account : context.store.accounts(member)) {
        const auto fields = context.cipher.open(account.sealed, OwnerContext(member));
        if (!fields) {
            std::cerr << "account " << account.id << " cannot be opened with this key; left out\n";
            continue;
        }
        payload += std::to_string(account.id) + "|" + *fields + "<a>";
    }
    return payload;
}

// The member a settings or account request speaks for: a valid username
// with a live logincode of that member.
std::optional<MemberId> Authenticate(ServerContext& context, const RequestFields& fields)
{
    const auto name = CanonicalMemberName(fields.get("username").value_or(""));
    const auto code = fields.get("logincode");
    if (!name || !code || code->size() != 64 || !IsStrictHex(*code))
        return std::nullopt;
    return context.store.liveSession(*name, TokenDigest(LowerAsciiBytes(*code)), Now(),
                                        context.config.sessionIdleSeconds);
}

bool ValidSelection(const ServerContext& context, const std::string& sitting1)
{
    std::unordered_set<std::string> seen;
    for (const auto& key : SplitText(sitting1, "|")) {
        if (!context.siteKeys.count(key) || !seen.insert(key).second)
            return false;
    }
    return true;
}

// Runs a handler: malformed forms are refused before it, and no exception
// leaves it as anything but a message.
template <typename Handler>
void Answer(const httplib::Request& request, httplib::Response& response, Handler handler)
{
    RequestFields fields;
    TagReply reply;
    try {
        reply = fields.parse(request.body) ? handler(fields, request.remote_addr) : TagReply::Refusal(MalformedMessage);
    } catch (const std::exception& error) {
        std::cerr << request.path << ": " << error.what() << "\n";
        reply = TagReply::Refusal(InternalErrorMessage);
        response.status = 500;
    }
    response.set_content(reply.body(), "text/plain; charset=GB18030");
}

}  // namespace

void MemberRoutes::install(httplib::Server& server)
{
    const auto bind = [&](const char* path, auto method) {
        server.Post(path, [this, method](const httplib::Request& request, httplib::Response& response) {
            Answer(request, response, [this, method](const RequestFields& fields, const std::string& client) {
                return method(this, fields, client);
            });
        });
    };
    bind(endpoint::SignIn, [](MemberRoutes* r, const RequestFields& f, const std::string& c) { return r->signIn(f, c); });
    bind(endpoint::Register,
         [](MemberRoutes* r, const RequestFields& f, const std::string& c) { return r->registerMember(f, c); });
    bind(endpoint::ForgotPassword,
         [](MemberRoutes* r, const RequestFields& f, const std::string& c) { return r->forgotPassword(f, c); });
    bind(endpoint::SaveSelection,
         [](MemberRoutes* r, const RequestFields& f, const std::string&) { return r->saveSelection(f); });
    bind(endpoint::SaveAccount,
         [](MemberRoutes* r, const RequestFields& f, const std::string&) { return r->saveAccount(f); });
    bind(endpoint::Contact, [](MemberRoutes* r, const RequestFields& f, const std::string& c) { return r->contact(f, c); });
    InstallResetPage(server, m_context);
}

TagReply MemberRoutes::signIn(const RequestFields& fields, const std::string& client)
{
    const auto name = CanonicalMemberName(fields.get("username").value_or(""));
    const auto password = EncodedPassword(fields.get("password"));
    const auto programver = fields.get("programver");
    if (!name || !password || !programver)
        return TagReply::Refusal(MalformedMessage);
    const ServerConfig& config = m_context.config;
    if (ProgramTooOld(config, *programver))
        return ExitReply(config);

    const std::string nameKey = "signin-name:" + *name;
    const std::string clientKey = "signin-client:" + client;
    const auto window = std::chrono::minutes(1);
    if (!m_context.limits.allows(nameKey, config.signinFailuresPerMinute, window)
        || !m_context.limits.allows(clientKey, config.signinFailuresPerMinute, window))
        return TagReply::Refusal(SignInLockedMessage);

    const auto member = m_context.store.findMember(*name);
    bool verified = false;
    if (member)
        verified = m_context.hasher.verify(member->passwordHash, *password);
    else
        m_context.hasher.verifyNothing(*password);
    if (!verified) {
        m_context.limits.record(nameKey);
        m_context.limits.record(clientKey);
        return TagReply::Refusal(SignInFailedMessage);
    }

    const std::string logincode = RandomToken();
    m_context.store.purgeExpired(Now(), config.sessionIdleSeconds);
    m_context.store.createSession(member->id, TokenDigest(logincode), Now());
    const auto selection = m_context.store.selection(member->id);
    TagReply reply = TagReply::Ok();
    reply.add("logincode", logincode)
        .add("lastver", ConfigText(config.latestVersion))
        .add("updataurl", ConfigText(config.updatePageUrl))
        .add("updataexe", ConfigText(config.updaterUrl))
        .add("updatamust", config.updateMust)
        .add("setting", selection ? TagReply().add("setting_sitting1", *selection).body() : std::string())
        .add("account", AccountPayload(m_context, member->id));
    for (std::size_t i = 0; i < config.ads.size(); ++i)
        reply.add("ad" + std::to_string(i + 1), ConfigText(config.ads[i]));
    return reply;
}

TagReply MemberRoutes::registerMember(const RequestFields& fields, const std::string& client)
{
    const auto name = CanonicalMemberName(fields.get("username").value_or(""));
    const auto password = EncodedPassword(fields.get("password"));
    const auto email = fields.get("emailaddress");
    const auto programver = fields.get("programver");
    if (!name || !password || !email || !programver)
        return TagReply::Refusal(MalformedMessage);
    const ServerConfig& config = m_context.config;
    if (ProgramTooOld(config, *programver))
        return ExitReply(config);
    const auto typed = TypedPassword(config, *password);
    if (!typed)
        return TagReply::Refusal(MalformedMessage);
    if (HexDecode(*name).size() < MinimumTypedLength)
        return TagReply::Refusal(NameTooShortMessage);
    if (typed->size() < MinimumTypedLength)
        return TagReply::Refusal(PasswordTooShortMessage);
    if (!email->empty() && !IsPlainMailAddress(*email))
        return TagReply::Refusal(EmailInvalidMessage);
    if (!m_context.limits.take("register-client:" + client, config.registrationsPerHour, std::chrono::hours(1)))
        return TagReply::Refusal(TooManyMessage);
    if (m_context.store.findMember(*name))
        return TagReply::Refusal(NameTakenMessage);
    if (!m_context.store.createMember(*name, m_context.hasher.hash(*password), *email, Now()))
        return TagReply::Refusal(NameTakenMessage);
    return TagReply::Ok();
}

TagReply MemberRoutes::forgotPassword(const RequestFields& fields, const std::string& client)
{
    const auto email = fields.get("emailaddress");
    if (!email)
        return TagReply::Refusal(MalformedMessage);
    if (!IsPlainMailAddress(*email))
        return TagReply::Refusal(EmailInvalidMessage);
    const int limit = m_context.config.passwordResetsPerHour;
    if (!m_context.limits.take("reset-client:" + client, limit, std::chrono::hours(1))
        || !m_context.limits.take("reset-email:" + LowerAsciiBytes(*email), limit, std::chrono::hours(1)))
        return TagReply::Refusal(TooManyMessage);

    for (const auto& member : m_context.store.findMembersByEmail(*email)) {
        const std::string token = RandomToken();
        m_context.store.createResetToken(member.id, TokenDigest(token), Now() + ResetTokenSeconds);
        try {
            m_context.mail.send(ResetMail(m_context, member, *email, token));
        } catch (const MailError& error) {
            // Said to the log only: the reply must not tell members apart.
            std::cerr << "reset mail not sent: " << error.what() << "\n";
        }
    }
    return TagReply::Ok().message(ResetMailedMessage);
}

TagReply MemberRoutes::saveSelection(const RequestFields& fields)
{
    const auto sitting1 = fields.get("sitting1");
    if (!sitting1 || !fields.get("programver"))
        return TagReply::Refusal(MalformedMessage);
    const auto member = Authenticate(m_context, fields);
    if (!member)
        return TagReply::Refusal(SessionInvalidMessage);
    if (!ValidSelection(m_context, *sitting1))
        return TagReply::Refusal(UnknownSiteMessage);
    m_context.store.saveSelection(*member, *sitting1);
    return TagReply::Ok();
}

TagReply MemberRoutes::saveAccount(const RequestFields& fields)
{
    static const char* const HexFields[] = {"a_username", "a_password", "a_question", "a_answer", "a_acc_site",
                                            "a_acc_use"};
    std::string line;  // fields 1 to 6 of the account line
    for (const char* name : HexFields) {
        const auto value = fields.get(name);
        if (!value || !IsStrictHex(*value) || value->size() > 2048)
            return TagReply::Refusal(MalformedMessage);
        line += (line.empty() ? "" : "|") + UpperHex(*value);
    }
    const auto type = fields.get("a_type");
    const auto id = fields.get("a_id");
    const std::string enabled = HexDecode(*fields.get("a_acc_use"));
    if (!type || !id || !fields.get("programver") || (enabled != "yes" && enabled != "no"))
        return TagReply::Refusal(MalformedMessage);
    const bool isNew = *type == "new";
    if (!isNew && *type != "edit" && *type != "delete")
        return TagReply::Refusal(MalformedMessage);
    if (isNew ? !id->empty() : !IsDecimalId(*id))
        return TagReply::Refusal(MalformedMessage);
    if (!m_context.siteKeys.count(HexDecode(*fields.get("a_acc_site"))))
        return TagReply::Refusal(UnknownSiteMessage);

    const auto member = Authenticate(m_context, fields);
    if (!member)
        return TagReply::Refusal(SessionInvalidMessage);
    if (isNew) {
        const AccountId newId = m_context.store.addAccount(*member, m_context.cipher.seal(line, OwnerContext(*member)));
        return TagReply::Ok().add("newid", std::to_string(newId));
    }
    const AccountId accountId = std::stoll(*id);
    const bool done = *type == "edit"
        ? m_context.store.replaceAccount(*member, accountId, m_context.cipher.seal(line, OwnerContext(*member)))
        : m_context.store.deleteAccount(*member, accountId);
    return done ? TagReply::Ok() : TagReply::Refusal(UnknownAccountMessage);
}

TagReply MemberRoutes::contact(const RequestFields& fields, const std::string& client)
{
    static const std::pair<const char*, const char*> ContactFields[] = {
        {"biaoti", "标题"},   {"xingming", "姓名"}, {"xingbie", "性别"}, {"nianling", "年龄"},
        {"chengshi", "城市"}, {"qq", "QQ"},        {"email", "邮箱"},   {"dianhua", "电话"},
        {"gongsi", "公司"},   {"zhiwu", "职务"},    {"neirong", "详细信息"},
    };
    const auto name = CanonicalMemberName(fields.get("username").value_or(""));
    std::string title;
    std::string body;
    for (const auto& [field, label] : ContactFields) {
        const auto value = fields.get(field);
        if (!name || !value || !IsStrictHex(*value, true))
            return TagReply::Refusal(MalformedMessage);
        const std::string text = LocalToUtf8Lossy(HexDecode(*value));
        if (field == ContactFields[0].first)
            title = text;
        body += std::string(label) + "：" + (std::string(field) == "neirong" ? "\n" : "") + text + "\n";
    }
    if (!m_context.store.findMember(*name))
        return TagReply::Refusal(UnknownMemberMessage);
    if (!m_context.limits.take("contact-client:" + client, m_context.config.contactsPerHour, std::chrono::hours(1)))
        return TagReply::Refusal(TooManyMessage);

    const std::string memberName = LocalToUtf8Lossy(HexDecode(*name));
    m_context.mail.send({m_context.config.adminAddress, "联系作者：" + title,
                         "会员：" + memberName + "\n\n" + body});
    return TagReply::Ok().message(ContactSentMessage);
}

}  // namespace qingli::memberd
