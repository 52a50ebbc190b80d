#include "mail_sink.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crypto.h"
#include "server_config.h"

namespace qingli::memberd {
namespace {

std::string Base64(std::string_view bytes)
{
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// RFC 2047 encoded words of at most 75 characters, split between UTF-8
// characters and folded onto continuation lines.
std::string EncodedWords(std::string_view utf8)
{
    std::string out;
    std::size_t start = 0;
    while (start < utf8.size() || out.empty()) {
        std::size_t end = std::min(start + 45, utf8.size());
        while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(utf8.substr(start, end - start)) + "?=";
        if (end == start)
            break;
        start = end;
    }
    return out;
}

std::string MailDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return text;
}

std::string DomainOf(const std::string& address)
{
    const auto at = address.rfind('@');
    return at == std::string::npos ? "localhost" : address.substr(at + 1);
}

class OutboxMailSink : public MailSink {
public:
    OutboxMailSink(std::string folder, std::string from) : m_folder(std::move(folder)), m_from(std::move(from))
    {
        if (mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw MailError("cannot create outbox " + m_folder + ": " + std::strerror(errno));
    }

    void send(const MailMessage& mail) override
    {
        const std::string text = FormatMail(mail, m_from);
        // Written under a temporary name and renamed, so a reader of the
        // folder never sees half a mail. The files may hold reset links.
        const std::string name = std::to_string(std::time(nullptr)) + "-" + RandomToken().substr(0, 16);
        const std::string partial = m_folder + "/." + name + ".tmp";
        const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw MailError("cannot write to outbox: " + std::string(std::strerror(errno)));
        const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
        close(fd);
        if (!ok || rename(partial.c_str(), (m_folder + "/" + name + ".eml").c_str()) != 0) {
            unlink(partial.c_str());
            throw MailError("cannot write to outbox");
        }
    }

private:
    std::string m_folder;
    std::string m_from;
};

class SmtpMailSink : public MailSink {
public:
    explicit SmtpMailSink(const ServerConfig& config) : m_config(config) {}

    void send(const MailMessage& mail) override
    {
        struct Upload {
            std::string text;
            std::size_t sent = 0;
        } upload{FormatMail(mail, m_config.mailFrom)};
        const auto reader = +[](char* buffer, size_t size, size_t count, void* user) -> size_t {
            auto* up = static_cast<Upload*>(user);
            const std::size_t n = std::min(size * count, up->text.size() - up->sent);
            std::memcpy(buffer, up->text.data() + up->sent, n);
            up->sent += n;
            return n;
        };
        CURL* curl = curl_easy_init();
        if (!curl)
            throw MailError("libcurl unavailable");
        curl_slist* recipients = curl_slist_append(nullptr, ("<" + mail.to + ">").c_str());
        const std::string from = "<" + m_config.mailFrom + ">";
        curl_easy_setopt(curl, CURLOPT_URL, m_config.smtpUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, reader);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        if (!m_config.smtpUser.empty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, m_config.smtpUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, m_config.smtpPassword.c_str());
        }
        const CURLcode rc = curl_easy_perform(curl);
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
        if (rc != CURLE_OK)
            throw MailError(std::string("smtp: ") + curl_easy_strerror(rc));
    }

private:
    const ServerConfig& m_config;
};

}  // namespace

bool IsPlainMailAddress(std::string_view address)
{
    if (address.empty() || address.size() > 254)
        return false;
    const auto at = address.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == address.size()
        || address.find('@', at + 1) != std::string_view::npos)
        return false;
    static constexpr std::string_view localExtra = ".!#$%&'*+/=?^_`{|}~-";
    for (std::size_t i = 0; i < address.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool ok = i == at || alnum || (i < at ? localExtra.find(c) != std::string_view::npos
                                                    : c == '.' || c == '-');
        if (!ok)
            return false;
    }
    return true;
}

std::string FormatMail(const MailMessage& mail, const std::string& from)
{
    std::string body;
    for (const char c : mail.body) {
        if (c == '\n')
            body += "\r\n";
        else if (c != '\r')
            body += c;
    }
    const std::string encoded = Base64(body);
    std::string text;
    text += "Date: " + MailDate() + "\r\n";
    text += "From: " + from + "\r\n";
    text += "To: " + mail.to + "\r\n";
    text += "Subject: " + EncodedWords(mail.subject) + "\r\n";
    text += "Message-ID: <" + RandomToken().substr(0, 32) + "@" + DomainOf(from) + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n\r\n";
    for (std::size_t i = 0; i < encoded.size(); i += 76)
        text += encoded.substr(i, 76) + "\r\n";
    return text;
}

std::unique_ptr<MailSink> MakeMailSink(const ServerConfig& config, const std::string& dataDir)
{
    if (!config.smtpUrl.empty())
        return std::make_unique<SmtpMailSink>(config);
    return std::make_unique<OutboxMailSink>(config.outbox.empty() ? dataDir + "/outbox" : config.outbox,
                                            config.mailFrom);
}

}  // namespace qingli::memberd
