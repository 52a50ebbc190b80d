#pragma once
// qingli-memberd's settings: an INI file read once at start.

#include <array>
#include <cstddef>
#include <string>

namespace qingli::memberd {

struct ServerConfig {
    // [release]
    std::string latestVersion = "1.0";
    std::string updatePageUrl;
    std::string updaterUrl;
    std::string updateMust = "no";       // "yes" or "no"
    std::string minVersion;              // empty: every version may sign in
    std::string exitMessage;             // UTF-8
    // [ads]
    std::array<std::string, 11> ads;
    // [mail]
    std::string outbox;                  // empty: <data>/outbox
    std::string smtpUrl;                 // set: mail goes out over SMTP instead
    std::string smtpUser;
    std::string smtpPassword;
    std::string mailFrom = "qingli-memberd@localhost";
    std::string adminAddress = "admin@localhost";
    // [limits]
    int signinFailuresPerMinute = 5;
    int registrationsPerHour = 20;
    int contactsPerHour = 10;
    int passwordResetsPerHour = 5;
    std::size_t maxBodyBytes = 1024 * 1024;
    // [member]
    std::string passwordPrefix = "739";
    std::string passwordSuffix = "184";
    // [security]
    std::string keyFile;                 // empty: <data>/account.key
    unsigned long long pwhashOpsLimit = 0;  // 0: libsodium's interactive cost
    std::size_t pwhashMemLimit = 0;
    long long sessionIdleSeconds = 30LL * 24 * 3600;  // unused sessions end after this
    // [server]
    std::string publicUrl;               // base of reset links; empty: the listen address
    int threads = 64;
    std::string accessLog;               // empty: standard error
};

// Reads the file over the defaults. A missing file gives the defaults;
// throws std::runtime_error on a present but unreadable file, a bad number
// or a release version that is not a decimal number.
ServerConfig LoadServerConfig(const std::string& path);

}  // namespace qingli::memberd
