#pragma once
// The parts every route works with, owned by main() for the server's life.

#include <string>
#include <unordered_set>

namespace qingli::memberd {

struct ServerConfig;
class Store;
class PasswordHasher;
class AccountCipher;
class MailSink;
class RateLimiter;

struct ServerContext {
    const ServerConfig& config;
    Store& store;
    PasswordHasher& hasher;
    const AccountCipher& cipher;
    MailSink& mail;
    RateLimiter& limits;
    std::unordered_set<std::string> siteKeys;  // the catalogue's keys
    std::string publicUrl;                     // base of links in mails, no trailing "/"
};

}  // namespace qingli::memberd
