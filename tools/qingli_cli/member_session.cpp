#include "member_session.h"

#include <ostream>

#include "cli_error.h"
#include "http_client.h"
#include "member_encoding.h"
#include "terminal.h"

namespace qingli::cli {

namespace {
constexpr const char* kEnterNameText = "请输入用户名！";
constexpr const char* kEnterPasswordText = "请输入密码！";
constexpr const char* kSignInRefusedText = "sign-in refused by the member server";
}  // namespace

MemberSession::MemberSession(Settings settings, std::ostream& out) : m_settings(std::move(settings)), m_out(out) {}

std::string MemberSession::post(std::string_view path, const FormFields& fields) {
    try {
        return PostMemberForm(m_settings, path, fields);
    } catch (const TransferError&) {
        throw CliError(NetworkProblemMessage);
    }
}

void MemberSession::printServerMessage(std::string_view messageLocal) {
    if (messageLocal.empty()) return;
    std::string text = ToTerminal(messageLocal);
    for (char& c : text) {
        if (c == '\r') c = '\n';
    }
    m_out << text << '\n';
}

void MemberSession::requireOk(const CommonReply& reply, std::string_view failureTextUtf8) {
    printServerMessage(reply.message);
    if (!reply.ok()) throw CliError(std::string(failureTextUtf8));
}

void MemberSession::handleOpeningReply(const CommonReply& reply, std::string_view refusalTextUtf8) {
    if (!reply.openurl.empty()) m_out << "open in a browser: " << ToTerminal(reply.openurl) << '\n';
    if (reply.exit()) throw CliError("the member server ended the session", ExitServerEnd);
    if (!reply.ok()) throw CliError(std::string(refusalTextUtf8));
}

std::string CleanMemberName(std::string_view nameUtf8) {
    std::string name = RemoveSpaces(FromTerminal(nameUtf8, "the member name"));
    if (name.empty()) throw CliError(kEnterNameText);
    return name;
}

void MemberSession::signIn(std::string_view nameUtf8, std::string_view passwordUtf8) {
    const std::string name = CleanMemberName(nameUtf8);
    const std::string password = RemoveSpaces(FromTerminal(passwordUtf8, "the password"));
    if (password.empty()) throw CliError(kEnterPasswordText);

    const FormFields request = SignInRequest(m_settings, name, password);
    const SignInReply reply = ReadSignInReply(post(endpoint::SignIn, request));
    StoreSignInReplyValues(reply, m_context);
    m_updatamust = reply.updatamust;
    printServerMessage(reply.message);
    bool offerUpdate = false;
    try {
        offerUpdate = ShouldOfferUpdate(reply);
    } catch (const VersionFormatError&) {
        throw CliError(NetworkProblemMessage);
    }
    if (offerUpdate) {
        m_out << "a newer version is available: " << ToTerminal(reply.lastver);
        if (!reply.updataurl.empty()) m_out << " (" << ToTerminal(reply.updataurl) << ")";
        m_out << '\n';
    }
    handleOpeningReply(reply, kSignInRefusedText);
    CompleteSignIn(request, reply, m_context);
}

MemberSession SignInMember(const Settings& settings, std::ostream& out, std::string_view nameUtf8) {
    CleanMemberName(nameUtf8);  // refuse an empty name before asking for the password
    const std::string password = ReadSecret(kMemberPasswordVariable, "Member password: ");
    MemberSession session(settings, out);
    session.signIn(nameUtf8, password);
    return session;
}

}  // namespace qingli::cli
