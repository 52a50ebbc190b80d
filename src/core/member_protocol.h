#pragma once
// The member server protocol: six POST endpoints with ordered form fields,
// answered by tagged text. Request builders, the one sending function and the
// reply readers. Everything is bytes in the code page.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "form_encoding.h"
#include "member_context.h"
#include "settings.h"

namespace qingli {

namespace endpoint {
inline constexpr const char* SignIn = "/loginmember.php";
inline constexpr const char* Register = "/regmember.php";
inline constexpr const char* ForgotPassword = "/changepassword.php";
inline constexpr const char* SaveSelection = "/changesitting1.php";
inline constexpr const char* SaveAccount = "/useraccount.php";
inline constexpr const char* Contact = "/emailadmin.php";
}  // namespace endpoint

inline constexpr const char* NetworkProblemMessage = "网络连接出现问题，请重新尝试！";  // UTF-8

// Posts the fields to settings.memberServerBaseUrl + path with a fresh
// HttpClient and returns the reply body. Throws TransferError on every
// transport failure (no connection, time-out, redirect, non-2xx, too large).
std::string PostMemberForm(const Settings& settings, std::string_view path,
                           const FormFields& fields);

// ---- request builders (fields in wire order) ----
// Names and passwords are taken as the dialog cleaned them (spaces removed);
// the builders encode them with the settings' password prefix and suffix.
FormFields SignInRequest(const Settings& s, std::string_view typedName, std::string_view typedPassword);
FormFields RegisterRequest(const Settings& s, std::string_view typedName, std::string_view typedPassword,
                           std::string_view email);
FormFields ForgotPasswordRequest(std::string_view email);
FormFields SaveSelectionRequest(const MemberContext& c, std::string_view sitting1);

struct AccountSave {
    std::string userName, password, question, answer, siteKey;  // plain texts
    std::string id;      // empty for "new"
    std::string type;    // "new", "edit" or "delete"
    bool enabled = true;
};
// Empty question/answer are sent as HexEncode("null").
FormFields SaveAccountRequest(const MemberContext& c, const AccountSave& a);

struct ContactMessage {
    std::string biaoti, xingming, xingbie, nianling, chengshi, qq, email,
        dianhua, gongsi, zhiwu, neirong;  // plain texts, sent hex-encoded
};
FormFields ContactRequest(const MemberContext& c, const ContactMessage& m);

// ---- reply readers ----
struct CommonReply {
    std::string message;
    std::string stats;
    std::string openurl;
    bool ok() const { return stats == "ok"; }
    bool exit() const { return stats == "exit"; }
};

CommonReply ReadRegisterReply(std::string_view body);   // message, stats, openurl
CommonReply ReadSettingsReply(std::string_view body);   // message, stats

struct AccountSaveReply : CommonReply {
    std::string newid;
};
AccountSaveReply ReadAccountSaveReply(std::string_view body);

// Text after the first "message--" up to the following "--message".
std::string ReadForgotPasswordReply(std::string_view body);

struct SignInReply : CommonReply {
    std::string logincode, lastver, updataurl, updataexe, updatamust, setting, account;
    std::array<std::string, AdvertisementCount> ads;
};
SignInReply ReadSignInReply(std::string_view body);

// Step 1 of the sign-in reading order: stores lastver, updataurl, updataexe,
// setting, account and ads into the context (before stats is looked at).
void StoreSignInReplyValues(const SignInReply& reply, MemberContext& context);

// Step 5 on "ok": the encoded name and password just sent, and the logincode.
void CompleteSignIn(const FormFields& sentRequest, const SignInReply& reply, MemberContext& context);

class VersionFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a decimal number with "." as separator ("1.10" is 1.1): one or more
// ASCII digits, optionally followed by "." and more digits ("1." is 1).
// Throws VersionFormatError on anything else: "", ".5", "1.0.1", "-1",
// " 1.1", "1e3", "1,1". Independent of the C locale.
double ParseDecimalVersion(std::string_view text);

// lastver > programVersion as decimal numbers, compared exactly digit by
// digit (not as doubles); throws VersionFormatError.
bool IsNewerVersion(std::string_view lastver, std::string_view programVersion = ProgramVersion);

// Step 3 of the reading order: updatamust "yes", lastver not empty and newer.
// Throws VersionFormatError when lastver must be read and is not a number.
bool ShouldOfferUpdate(const SignInReply& reply);

}  // namespace qingli
