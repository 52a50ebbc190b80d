#pragma once
// Where qingli-memberd's mail goes: an outbox folder with one RFC 5322 file
// per mail (the default), or an SMTP server through libcurl.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qingli::memberd {

struct ServerConfig;

struct MailMessage {
    std::string to;       // a plain address (IsPlainMailAddress)
    std::string subject;  // UTF-8
    std::string body;     // UTF-8, lines separated by "\n"
};

class MailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// local@domain made of the usual address characters only, at most 254
// bytes: nothing that could break out of a mail header.
bool IsPlainMailAddress(std::string_view address);

// The whole mail as RFC 5322 text with CR LF line ends: UTF-8 subject as an
// encoded word, body base64-encoded.
std::string FormatMail(const MailMessage& mail, const std::string& from);

class MailSink {
public:
    virtual ~MailSink() = default;
    // Throws MailError when the mail could not be handed on.
    virtual void send(const MailMessage& mail) = 0;
};

// smtp_url set: SMTP; otherwise the outbox folder (created, mode 0700).
std::unique_ptr<MailSink> MakeMailSink(const ServerConfig& config, const std::string& dataDir);

}  // namespace qingli::memberd
