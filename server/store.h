#pragma once
// What qingli-memberd keeps: members, sessions, site selections, sealed site
// accounts and password-reset tokens. One interface, so the storage engine
// can change without touching the routes. Secrets arrive here already hashed
// or sealed; a Store never sees a plain password, token or account field.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qingli::memberd {

using MemberId = std::int64_t;
using AccountId = std::int64_t;

struct MemberRecord {
    MemberId id = 0;
    std::string name;          // the encoded member name (uppercase hex)
    std::string passwordHash;  // argon2id string
    std::string email;
};

struct SealedAccount {
    AccountId id = 0;
    std::string sealed;        // nonce || ciphertext of the six account fields
};

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every method is safe to call from many threads at once, and every method
// that changes something has reached the disk when it returns.
class Store {
public:
    virtual ~Store() = default;

    // False when the name is taken (nothing changes).
    virtual bool createMember(const std::string& name, const std::string& passwordHash,
                              const std::string& email, std::int64_t now) = 0;
    virtual std::optional<MemberRecord> findMember(const std::string& name) = 0;
    // Members whose e-mail address equals `email`, ignoring ASCII case.
    virtual std::vector<MemberRecord> findMembersByEmail(const std::string& email) = 0;

    virtual void createSession(MemberId member, const std::string& tokenDigest, std::int64_t now) = 0;
    // Forgets sessions unused for maxIdle seconds and reset tokens past
    // their time.
    virtual void purgeExpired(std::int64_t now, std::int64_t maxIdle) = 0;
    // The member when `name` owns a session with this digest used within
    // maxIdle seconds; marks the session used.
    virtual std::optional<MemberId> liveSession(const std::string& name, const std::string& tokenDigest,
                                                std::int64_t now, std::int64_t maxIdle) = 0;

    virtual void saveSelection(MemberId member, const std::string& sitting1) = 0;
    virtual std::optional<std::string> selection(MemberId member) = 0;

    virtual AccountId addAccount(MemberId member, const std::string& sealed) = 0;
    // False when the member has no account with this id (nothing changes).
    virtual bool replaceAccount(MemberId member, AccountId id, const std::string& sealed) = 0;
    virtual bool deleteAccount(MemberId member, AccountId id) = 0;
    // In creation order.
    virtual std::vector<SealedAccount> accounts(MemberId member) = 0;

    virtual void createResetToken(MemberId member, const std::string& tokenDigest, std::int64_t expiresAt) = 0;
    // The member of a token that has not expired and was not used.
    virtual std::optional<MemberId> resetTokenMember(const std::string& tokenDigest, std::int64_t now) = 0;
    // In one step: checks the token, sets the new password hash, removes the
    // token and every session of the member. False when the token is not live.
    virtual bool resetPassword(const std::string& tokenDigest, std::int64_t now,
                               const std::string& passwordHash) = 0;
};

}  // namespace qingli::memberd
