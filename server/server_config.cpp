#include "server_config.h"

#include <cerrno>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <sys/stat.h>

#include "member_protocol.h"

namespace qingli::memberd {
namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

unsigned long long ReadNumber(const std::string& key, const std::string& value)
{
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 18)
        throw std::runtime_error("config: " + key + " is not a number: " + value);
    return std::stoull(value);
}

}  // namespace

ServerConfig LoadServerConfig(const std::string& path)
{
    ServerConfig config;
    std::ifstream in(path);
    if (!in) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0 && errno == ENOENT)
            return config;
        throw std::runtime_error("config: cannot read " + path);
    }

    using Setter = std::function<void(const std::string&, const std::string&)>;
    const auto text = [](std::string& field) -> Setter {
        return [&field](const std::string&, const std::string& v) { field = v; };
    };
    const auto integer = [](int& field) -> Setter {
        return [&field](const std::string& k, const std::string& v) { field = static_cast<int>(ReadNumber(k, v)); };
    };
    const auto size = [](std::size_t& field) -> Setter {
        return [&field](const std::string& k, const std::string& v) { field = ReadNumber(k, v); };
    };
    std::map<std::string, Setter> setters = {
        {"release.latest_version", text(config.latestVersion)},
        {"release.update_page_url", text(config.updatePageUrl)},
        {"release.updater_url", text(config.updaterUrl)},
        {"release.update_must", text(config.updateMust)},
        {"release.min_version", text(config.minVersion)},
        {"release.exit_message", text(config.exitMessage)},
        {"mail.outbox", text(config.outbox)},
        {"mail.smtp_url", text(config.smtpUrl)},
        {"mail.smtp_user", text(config.smtpUser)},
        {"mail.smtp_password", text(config.smtpPassword)},
        {"mail.from", text(config.mailFrom)},
        {"mail.admin_address", text(config.adminAddress)},
        {"limits.signin_failures_per_minute", integer(config.signinFailuresPerMinute)},
        {"limits.registrations_per_hour", integer(config.registrationsPerHour)},
        {"limits.contacts_per_hour", integer(config.contactsPerHour)},
        {"limits.password_resets_per_hour", integer(config.passwordResetsPerHour)},
        {"limits.max_body_bytes", size(config.maxBodyBytes)},
        {"member.password_prefix", text(config.passwordPrefix)},
        {"member.password_suffix", text(config.passwordSuffix)},
        {"security.key_file", text(config.keyFile)},
        {"security.pwhash_opslimit",
         [&config](const std::string& k, const std::string& v) { config.pwhashOpsLimit = ReadNumber(k, v); }},
        {"security.pwhash_memlimit", size(config.pwhashMemLimit)},
        {"security.session_idle_seconds",
         [&config](const std::string& k, const std::string& v) {
             config.sessionIdleSeconds = static_cast<long long>(ReadNumber(k, v));
         }},
        {"server.public_url", text(config.publicUrl)},
        {"server.threads", integer(config.threads)},
        {"server.access_log", text(config.accessLog)},
    };
    for (int i = 0; i < 11; ++i)
        setters["ads.ad" + std::to_string(i + 1)] = text(config.ads[i]);

    std::string section;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = section + "." + Trim(line.substr(0, eq));
        const auto setter = setters.find(key);
        if (setter != setters.end())
            setter->second(key, Trim(line.substr(eq + 1)));
    }
    if (config.threads < 1)
        config.threads = 1;
    // A min_version that cannot be compared would send every tool away.
    for (const std::string* version : {&config.minVersion, &config.latestVersion}) {
        try {
            if (!version->empty())
                ParseDecimalVersion(*version);
        } catch (const VersionFormatError&) {
            throw std::runtime_error("config: [release] versions are decimal numbers like 1.1, not " + *version);
        }
    }
    return config;
}

}  // namespace qingli::memberd
