#pragma once
// Every secret of qingli-memberd passes through here: member password
// hashes (argon2id), session and reset tokens, and the sealing of stored
// site accounts (XChaCha20-Poly1305). libsodium only.

#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qingli::memberd {

// Must run once before anything else here; throws when libsodium fails.
void InitCrypto();

// 32 random bytes as 64 lowercase hex digits (logincodes, reset tokens).
std::string RandomToken();

// What is stored of a token: a BLAKE2b digest in hex. Tokens are random
// and long, so no salt or slow hash is needed.
std::string TokenDigest(std::string_view token);

// Constant-time comparison of two equally long texts.
bool SameSecret(std::string_view a, std::string_view b);

// argon2id through crypto_pwhash_str. At most `parallel` hashes run at
// once, so a burst of sign-ins cannot take all the memory.
class PasswordHasher {
public:
    // opsLimit/memLimit 0: libsodium's interactive cost.
    PasswordHasher(unsigned long long opsLimit, std::size_t memLimit, int parallel);

    std::string hash(std::string_view password);
    bool verify(const std::string& storedHash, std::string_view password);
    // Spends the same work as verify() for a member name that does not exist.
    void verifyNothing(std::string_view password);

private:
    void acquire();
    void release();

    unsigned long long m_opsLimit;
    std::size_t m_memLimit;
    int m_free;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_dummyHash;
};

// The associated data that binds sealed account fields to their member, so
// a sealed row moved to another member does not open.
std::string OwnerContext(std::int64_t memberId);

// Seals and opens stored account fields with one server key.
class AccountCipher {
public:
    // Reads the 32-byte key file, or creates it (mode 0600) when it does not
    // exist. Throws std::runtime_error on a key file of the wrong size or an
    // I/O failure.
    static AccountCipher FromKeyFile(const std::string& path);

    // nonce || ciphertext, bound to `context` (the owner) as associated data.
    std::string seal(std::string_view plain, std::string_view context) const;
    std::optional<std::string> open(std::string_view sealed, std::string_view context) const;

private:
    std::string m_key;
};

}  // namespace qingli::memberd
