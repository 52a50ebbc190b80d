#pragma once
// The Store in one SQLite file: WAL journal, full sync on every commit, one
// connection serialised by a mutex, versioned migrations, parameters only.

#include <mutex>
#include <string>

#include "store.h"

struct sqlite3;

namespace qingli::memberd {

class SqliteStore : public Store {
public:
    // Opens or creates the database and brings its schema up to date.
    // Throws StoreError. fullSync false is for filling a fresh database in
    // bulk only (benchmarks): a crash may then lose the last commits.
    explicit SqliteStore(const std::string& path, bool fullSync = true);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool createMember(const std::string& name, const std::string& passwordHash, const std::string& email,
                      std::int64_t now) override;
    std::optional<MemberRecord> findMember(const std::string& name) override;
    std::vector<MemberRecord> findMembersByEmail(const std::string& email) override;
    void createSession(MemberId member, const std::string& tokenDigest, std::int64_t now) override;
    void purgeExpired(std::int64_t now, std::int64_t maxIdle) override;
    std::optional<MemberId> liveSession(const std::string& name, const std::string& tokenDigest,
                                        std::int64_t now, std::int64_t maxIdle) override;
    void saveSelection(MemberId member, const std::string& sitting1) override;
    std::optional<std::string> selection(MemberId member) override;
    AccountId addAccount(MemberId member, const std::string& sealed) override;
    bool replaceAccount(MemberId member, AccountId id, const std::string& sealed) override;
    bool deleteAccount(MemberId member, AccountId id) override;
    std::vector<SealedAccount> accounts(MemberId member) override;
    void createResetToken(MemberId member, const std::string& tokenDigest, std::int64_t expiresAt) override;
    std::optional<MemberId> resetTokenMember(const std::string& tokenDigest, std::int64_t now) override;
    bool resetPassword(const std::string& tokenDigest, std::int64_t now, const std::string& passwordHash) override;

    // The schema version the file is at (for tests and diagnostics).
    int schemaVersion();

private:
    class Statement;
    void execute(const char* sql);
    void migrate();

    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
};

}  // namespace qingli::memberd
