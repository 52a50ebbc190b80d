#pragma once
// Member requests as the tool makes them (core builders, PostMemberForm and
// reply readers), plus raw posts for what the tool never sends.

#include <string>
#include <vector>

#include "member_context.h"
#include "member_protocol.h"
#include "settings.h"

// Registers and signs in; throws std::runtime_error when either is refused.
qingli::MemberContext JoinAndSignIn(const qingli::Settings& settings, const std::string& name,
                                    const std::string& password, const std::string& email = {});

// Sign-in as the dialog does it: the reply, and on "ok" the filled context.
qingli::SignInReply SignIn(const qingli::Settings& settings, const std::string& name, const std::string& password,
                           qingli::MemberContext* context = nullptr);

qingli::CommonReply Register(const qingli::Settings& settings, const std::string& name, const std::string& password,
                             const std::string& email = {});

// A "new" account save on the catalogue's site of that row, enabled, with
// no question or answer.
qingli::AccountSave NewAccount(const std::string& user, const std::string& password, int siteRow);

qingli::AccountSaveReply SaveAccount(const qingli::Settings& settings, const qingli::MemberContext& context,
                                     const qingli::AccountSave& account);

// The account lines of a payload, without their "<a>".
std::vector<std::string> AccountLines(const std::string& payload);

// The account payload the member gets at a fresh sign-in.
std::string AccountsAtSignIn(const qingli::Settings& settings, const std::string& name, const std::string& password);

// A reply message as UTF-8 (the server sends GB18030).
std::string Utf8Message(const std::string& localMessage);

struct RawReply {
    int status = 0;
    std::string body;
};
// A POST with this exact body, as application/x-www-form-urlencoded.
RawReply RawPost(int port, const std::string& path, const std::string& body);
