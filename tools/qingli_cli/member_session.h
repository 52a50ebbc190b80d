#pragma once
// One member's conversation with the member server for one qingli-cli run:
// the requests, the reading of their replies in the order the desktop tool
// uses, and the MemberContext that a successful sign-in leaves.

#include <iosfwd>
#include <string>
#include <string_view>

#include "member_context.h"
#include "member_protocol.h"
#include "settings.h"

namespace qingli::cli {

class MemberSession {
public:
    MemberSession(Settings settings, std::ostream& out);

    const Settings& settings() const { return m_settings; }
    const MemberContext& context() const { return m_context; }
    const std::string& updatamust() const { return m_updatamust; }

    // Posts a request; any transport failure becomes CliError with the
    // network-problem text.
    std::string post(std::string_view path, const FormFields& fields);

    // Signs in with the name and password as typed (UTF-8; spaces removed
    // here). Prints the server's message, an update notice and openurl;
    // throws CliError on refusal, "exit" or failure.
    void signIn(std::string_view nameUtf8, std::string_view passwordUtf8);

    // Prints a reply's message when it is not empty (CR shown as a line break).
    void printServerMessage(std::string_view messageLocal);

    // Settings and account replies: message first, then stats "ok" or
    // CliError with failureTextUtf8.
    void requireOk(const CommonReply& reply, std::string_view failureTextUtf8);

    // Sign-in and registration replies: message, openurl, then "ok",
    // "exit" (CliError with ExitServerEnd) or refusal (CliError).
    void handleOpeningReply(const CommonReply& reply, std::string_view refusalTextUtf8);

private:
    Settings m_settings;
    std::ostream& m_out;
    MemberContext m_context;
    std::string m_updatamust;
};

inline constexpr const char* kMemberPasswordVariable = "QINGLI_PASSWORD";

// What a refused settings or account save tells the member.
inline constexpr const char* kSaveFailedText = "保存设置失败，请重新尝试！";

// Signs the member in with the password from $QINGLI_PASSWORD or a prompt
// without echo.
MemberSession SignInMember(const Settings& settings, std::ostream& out, std::string_view nameUtf8);

// Removes spaces from a typed member name and checks it is not empty;
// returns it in the code page.
std::string CleanMemberName(std::string_view nameUtf8);

}  // namespace qingli::cli
