#include "member_protocol.h"

#include <charconv>

#include "http_client.h"
#include "member_encoding.h"
#include "text_codec.h"

namespace qingli {

namespace {

constexpr const char* kNullText = "null";  // an optional account text left empty

const std::string& FieldValue(const FormFields& fields, std::string_view name) {
    for (const FormField& field : fields)
        if (field.name == name) return field.value;
    static const std::string empty;
    return empty;
}

// The four fields that open every request of a signed-in member.
FormFields SessionFields(const MemberContext& c) {
    return {{"username", c.username},
            {"password", c.password},
            {"programver", ProgramVersion},
            {"logincode", c.logincode}};
}

CommonReply ReadCommon(std::string_view body, bool withOpenUrl) {
    CommonReply reply;
    reply.message = ExtractTag(body, "message");
    reply.stats = ExtractTag(body, "stats");
    if (withOpenUrl) reply.openurl = ExtractTag(body, "openurl");
    return reply;
}

// A decimal number as the version texts use it: digits, then optionally one
// "." and more digits. Splits it into its integer and fraction digits without
// leading resp. trailing zeros, so that two numbers compare exactly.
struct DecimalParts {
    std::string whole;
    std::string fraction;
};

DecimalParts SplitDecimal(std::string_view text) {
    const std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    const auto allDigits = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction))
        throw VersionFormatError("not a decimal version number: \"" + std::string(text) + "\"");
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    return {std::string(whole), std::string(fraction)};
}

}  // namespace

std::string PostMemberForm(const Settings& settings, std::string_view path, const FormFields& fields) {
    HttpClient client;
    return client.postForm(settings.memberServerBaseUrl + std::string(path), fields);
}

FormFields SignInRequest(const Settings& s, std::string_view typedName, std::string_view typedPassword) {
    return {{"username", EncodeMemberName(typedName)},
            {"password", EncodeMemberPassword(typedPassword, s.passwordPrefix, s.passwordSuffix)},
            {"programver", ProgramVersion}};
}

FormFields RegisterRequest(const Settings& s, std::string_view typedName, std::string_view typedPassword,
                           std::string_view email) {
    return {{"username", EncodeMemberName(typedName)},
            {"password", EncodeMemberPassword(typedPassword, s.passwordPrefix, s.passwordSuffix)},
            {"emailaddress", std::string(email)},
            {"programver", ProgramVersion}};
}

FormFields ForgotPasswordRequest(std::string_view email) {
    return {{"emailaddress", std::string(email)}, {"programver", ProgramVersion}};
}

FormFields SaveSelectionRequest(const MemberContext& c, std::string_view sitting1) {
    FormFields fields = SessionFields(c);
    fields.push_back({"sitting1", std::string(sitting1)});
    return fields;
}

FormFields SaveAccountRequest(const MemberContext& c, const AccountSave& a) {
    FormFields fields = SessionFields(c);
    fields.push_back({"a_username", HexEncode(a.userName)});
    fields.push_back({"a_password", HexEncode(a.password)});
    fields.push_back({"a_question", HexEncode(a.question.empty() ? kNullText : a.question)});
    fields.push_back({"a_answer", HexEncode(a.answer.empty() ? kNullText : a.answer)});
    fields.push_back({"a_acc_site", HexEncode(a.siteKey)});
    fields.push_back({"a_id", a.id});
    fields.push_back({"a_type", a.type});
    fields.push_back({"a_acc_use", HexEncode(a.enabled ? "yes" : "no")});
    return fields;
}

FormFields ContactRequest(const MemberContext& c, const ContactMessage& m) {
    FormFields fields{{"username", c.username}};
    const std::pair<const char*, const std::string*> texts[] = {
        {"biaoti", &m.biaoti},   {"xingming", &m.xingming}, {"xingbie", &m.xingbie},
        {"nianling", &m.nianling}, {"chengshi", &m.chengshi}, {"qq", &m.qq},
        {"email", &m.email},     {"dianhua", &m.dianhua},   {"gongsi", &m.gongsi},
        {"zhiwu", &m.zhiwu},     {"neirong", &m.neirong}};
    for (const auto& [name, text] : texts) fields.push_back({name, HexEncode(*text)});
    return fields;
}

CommonReply ReadRegisterReply(std::string_view body) {
    return ReadCommon(body, true);
}

CommonReply ReadSettingsReply(std::string_view body) {
    return ReadCommon(body, false);
}

AccountSaveReply ReadAccountSaveReply(std::string_view body) {
    AccountSaveReply reply;
    static_cast<CommonReply&>(reply) = ReadCommon(body, false);
    reply.newid = ExtractTag(body, "newid");
    return reply;
}

std::string ReadForgotPasswordReply(std::string_view body) {
    return TextBefore("--message", TextAfter("message--", body));
}

SignInReply ReadSignInReply(std::string_view body) {
    SignInReply reply;
    static_cast<CommonReply&>(reply) = ReadCommon(body, true);
    reply.logincode = ExtractTag(body, "logincode");
    reply.lastver = ExtractTag(body, "lastver");
    reply.updataurl = ExtractTag(body, "updataurl");
    reply.updataexe = ExtractTag(body, "updataexe");
    reply.updatamust = ExtractTag(body, "updatamust");
    reply.setting = ExtractTag(body, "setting");
    reply.account = ExtractTag(body, "account");
    for (int i = 0; i < AdvertisementCount; ++i)
        reply.ads[i] = ExtractTag(body, "ad" + std::to_string(i + 1));
    return reply;
}

void StoreSignInReplyValues(const SignInReply& reply, MemberContext& context) {
    context.lastver = reply.lastver;
    context.updataurl = reply.updataurl;
    context.updataexe = reply.updataexe;
    context.setting = reply.setting;
    context.account = reply.account;
    context.ads = reply.ads;
}

void CompleteSignIn(const FormFields& sentRequest, const SignInReply& reply, MemberContext& context) {
    context.username = FieldValue(sentRequest, "username");
    context.password = FieldValue(sentRequest, "password");
    context.logincode = reply.logincode;
}

double ParseDecimalVersion(std::string_view text) {
    SplitDecimal(text);  // validates
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw VersionFormatError("version number out of range: \"" + std::string(text) + "\"");
    return value;
}

bool IsNewerVersion(std::string_view lastver, std::string_view programVersion) {
    const DecimalParts latest = SplitDecimal(lastver);
    const DecimalParts running = SplitDecimal(programVersion);
    if (latest.whole.size() != running.whole.size()) return latest.whole.size() > running.whole.size();
    if (latest.whole != running.whole) return latest.whole > running.whole;
    return latest.fraction > running.fraction;  // digit strings without trailing zeros
}

bool ShouldOfferUpdate(const SignInReply& reply) {
    if (reply.updatamust != "yes" || reply.lastver.empty()) return false;
    return IsNewerVersion(reply.lastver);
}

}  // namespace qingli
