#include "sqlite_store.h"

#include <sqlite3.h>

namespace qingli::memberd {
namespace {

// Each entry moves the schema from version i to i + 1. Append only.
const char* const Migrations[] = {
    R"(CREATE TABLE members(
           id INTEGER PRIMARY KEY,
           name TEXT NOT NULL UNIQUE,
           password_hash TEXT NOT NULL,
           email TEXT NOT NULL,
           created_at INTEGER NOT NULL);
       CREATE INDEX members_email ON members(email COLLATE NOCASE);
       CREATE TABLE sessions(
           token_digest TEXT PRIMARY KEY,
           member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,
           last_used INTEGER NOT NULL);
       CREATE INDEX sessions_member ON sessions(member_id);
       CREATE TABLE selections(
           member_id INTEGER PRIMARY KEY REFERENCES members(id) ON DELETE CASCADE,
           sitting1 TEXT NOT NULL);
       CREATE TABLE accounts(
           id INTEGER PRIMARY KEY AUTOINCREMENT,
           member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,
           sealed BLOB NOT NULL);
       CREATE INDEX accounts_member ON accounts(member_id, id);
       CREATE TABLE reset_tokens(
           token_digest TEXT PRIMARY KEY,
           member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,
           expires_at INTEGER NOT NULL);)",
    R"(CREATE INDEX sessions_last_used ON sessions(last_used);
       CREATE INDEX reset_tokens_expires ON reset_tokens(expires_at);)",
};

}  // namespace

class SqliteStore::Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw StoreError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& text)
    {
        check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindBlob(int index, const std::string& bytes)
    {
        check(sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, std::int64_t value)
    {
        check(sqlite3_bind_int64(m_stmt, index, value));
        return *this;
    }
    // True while a row is available.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw StoreError(std::string("sqlite step: ") + sqlite3_errmsg(m_db));
    }
    // Runs a statement that returns no rows; gives the number of changed rows.
    int run()
    {
        step();
        return sqlite3_changes(m_db);
    }
    std::int64_t integer(int column) { return sqlite3_column_int64(m_stmt, column); }
    std::string text(int column)
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)))
                    : std::string();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw StoreError(std::string("sqlite bind: ") + sqlite3_errmsg(m_db));
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

SqliteStore::SqliteStore(const std::string& path, bool fullSync)
{
    if (sqlite3_open_v2(path.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        const std::string error = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw StoreError("cannot open database " + path + ": " + error);
    }
    try {
        sqlite3_busy_timeout(m_db, 5000);
        execute("PRAGMA journal_mode=WAL");
        execute(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
        execute("PRAGMA foreign_keys=ON");
        migrate();
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
}

SqliteStore::~SqliteStore()
{
    sqlite3_close(m_db);
}

void SqliteStore::execute(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError("sqlite: " + text);
    }
}

int SqliteStore::schemaVersion()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement version(m_db, "PRAGMA user_version");
    version.step();
    return static_cast<int>(version.integer(0));
}

void SqliteStore::migrate()
{
    const int known = static_cast<int>(std::size(Migrations));
    int version = 0;
    {
        Statement current(m_db, "PRAGMA user_version");
        current.step();
        version = static_cast<int>(current.integer(0));
    }
    if (version > known)
        throw StoreError("the database is newer than this program (schema " + std::to_string(version) + ")");
    for (; version < known; ++version) {
        execute("BEGIN IMMEDIATE");
        try {
            execute(Migrations[version]);
            execute(("PRAGMA user_version=" + std::to_string(version + 1)).c_str());
            execute("COMMIT");
        } catch (...) {
            execute("ROLLBACK");
            throw;
        }
    }
}

bool SqliteStore::createMember(const std::string& name, const std::string& passwordHash, const std::string& email,
                               std::int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement insert(m_db,
                     "INSERT INTO members(name, password_hash, email, created_at) VALUES(?1, ?2, ?3, ?4) "
                     "ON CONFLICT(name) DO NOTHING");
    insert.bind(1, name).bind(2, passwordHash).bind(3, email).bind(4, now);
    return insert.run() == 1;
}

std::optional<MemberRecord> SqliteStore::findMember(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, "SELECT id, name, password_hash, email FROM members WHERE name = ?1");
    query.bind(1, name);
    if (!query.step())
        return std::nullopt;
    return MemberRecord{query.integer(0), query.text(1), query.text(2), query.text(3)};
}

std::vector<MemberRecord> SqliteStore::findMembersByEmail(const std::string& email)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db,
                    "SELECT id, name, password_hash, email FROM members WHERE email = ?1 COLLATE NOCASE "
                    "ORDER BY id");
    query.bind(1, email);
    std::vector<MemberRecord> members;
    while (query.step())
        members.push_back({query.integer(0), query.text(1), query.text(2), query.text(3)});
    return members;
}

void SqliteStore::createSession(MemberId member, const std::string& tokenDigest, std::int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement insert(m_db, "INSERT INTO sessions(token_digest, member_id, last_used) VALUES(?1, ?2, ?3)");
    insert.bind(1, tokenDigest).bind(2, member).bind(3, now).run();
}

void SqliteStore::purgeExpired(std::int64_t now, std::int64_t maxIdle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    execute("BEGIN IMMEDIATE");
    try {
        Statement sessions(m_db, "DELETE FROM sessions WHERE last_used < ?1");
        sessions.bind(1, now - maxIdle).run();
        Statement tokens(m_db, "DELETE FROM reset_tokens WHERE expires_at <= ?1");
        tokens.bind(1, now).run();
        execute("COMMIT");
    } catch (...) {
        execute("ROLLBACK");
        throw;
    }
}

std::optional<MemberId> SqliteStore::liveSession(const std::string& name, const std::string& tokenDigest,
                                                 std::int64_t now, std::int64_t maxIdle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db,
                    "SELECT s.member_id, s.last_used FROM sessions s JOIN members m ON m.id = s.member_id "
                    "WHERE s.token_digest = ?1 AND m.name = ?2");
    query.bind(1, tokenDigest).bind(2, name);
    if (!query.step())
        return std::nullopt;
    const MemberId member = query.integer(0);
    const std::int64_t lastUsed = query.integer(1);
    if (lastUsed < now - maxIdle) {
        Statement remove(m_db, "DELETE FROM sessions WHERE token_digest = ?1");
        remove.bind(1, tokenDigest).run();
        return std::nullopt;
    }
    // Idle time is counted in minutes; saves within one minute cost no write.
    if (now - lastUsed >= 60) {
        Statement touch(m_db, "UPDATE sessions SET last_used = ?1 WHERE token_digest = ?2");
        touch.bind(1, now).bind(2, tokenDigest).run();
    }
    return member;
}

void SqliteStore::saveSelection(MemberId member, const std::string& sitting1)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement upsert(m_db,
                     "INSERT INTO selections(member_id, sitting1) VALUES(?1, ?2) "
                     "ON CONFLICT(member_id) DO UPDATE SET sitting1 = excluded.sitting1");
    upsert.bind(1, member).bind(2, sitting1).run();
}

std::optional<std::string> SqliteStore::selection(MemberId member)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, "SELECT sitting1 FROM selections WHERE member_id = ?1");
    query.bind(1, member);
    if (!query.step())
        return std::nullopt;
    return query.text(0);
}

AccountId SqliteStore::addAccount(MemberId member, const std::string& sealed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement insert(m_db, "INSERT INTO accounts(member_id, sealed) VALUES(?1, ?2)");
    insert.bind(1, member).bindBlob(2, sealed).run();
    return sqlite3_last_insert_rowid(m_db);
}

bool SqliteStore::replaceAccount(MemberId member, AccountId id, const std::string& sealed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement update(m_db, "UPDATE accounts SET sealed = ?1 WHERE id = ?2 AND member_id = ?3");
    return update.bindBlob(1, sealed).bind(2, id).bind(3, member).run() == 1;
}

bool SqliteStore::deleteAccount(MemberId member, AccountId id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement remove(m_db, "DELETE FROM accounts WHERE id = ?1 AND member_id = ?2");
    return remove.bind(1, id).bind(2, member).run() == 1;
}

std::vector<SealedAccount> SqliteStore::accounts(MemberId member)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, "SELECT id, sealed FROM accounts WHERE member_id = ?1 ORDER BY id");
    query.bind(1, member);
    std::vector<SealedAccount> result;
    while (query.step())
        result.push_back({query.integer(0), query.text(1)});
    return result;
}

void SqliteStore::createResetToken(MemberId member, const std::string& tokenDigest, std::int64_t expiresAt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement insert(m_db, "INSERT INTO reset_tokens(token_digest, member_id, expires_at) VALUES(?1, ?2, ?3)");
    insert.bind(1, tokenDigest).bind(2, member).bind(3, expiresAt).run();
}

std::optional<MemberId> SqliteStore::resetTokenMember(const std::string& tokenDigest, std::int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, "SELECT member_id FROM reset_tokens WHERE token_digest = ?1 AND expires_at > ?2");
    query.bind(1, tokenDigest).bind(2, now);
    if (!query.step())
        return std::nullopt;
    return query.integer(0);
}

bool SqliteStore::resetPassword(const std::string& tokenDigest, std::int64_t now, const std::string& passwordHash)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    execute("BEGIN IMMEDIATE");
    try {
        MemberId member = 0;
        {
            Statement query(m_db, "SELECT member_id FROM reset_tokens WHERE token_digest = ?1 AND expires_at > ?2");
            query.bind(1, tokenDigest).bind(2, now);
            if (query.step())
                member = query.integer(0);
        }
        if (member == 0) {
            execute("ROLLBACK");
            return false;
        }
        Statement update(m_db, "UPDATE members SET password_hash = ?1 WHERE id = ?2");
        update.bind(1, passwordHash).bind(2, member).run();
        Statement tokens(m_db, "DELETE FROM reset_tokens WHERE member_id = ?1 OR expires_at <= ?2");
        tokens.bind(1, member).bind(2, now).run();
        Statement sessions(m_db, "DELETE FROM sessions WHERE member_id = ?1");
        sessions.bind(1, member).run();
        execute("COMMIT");
        return true;
    } catch (...) {
        execute("ROLLBACK");
        throw;
    }
}

}  // namespace qingli::memberd
