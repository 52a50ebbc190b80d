#include "crypto.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qingli::memberd {

void InitCrypto()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

std::string RandomToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return hex;
}

std::string TokenDigest(std::string_view token)
{
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

bool SameSecret(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

PasswordHasher::PasswordHasher(unsigned long long opsLimit, std::size_t memLimit, int parallel)
    : m_opsLimit(opsLimit ? opsLimit : crypto_pwhash_OPSLIMIT_INTERACTIVE),
      m_memLimit(memLimit ? memLimit : crypto_pwhash_MEMLIMIT_INTERACTIVE),
      m_free(parallel > 0 ? parallel : 1)
{
    if (m_opsLimit < crypto_pwhash_OPSLIMIT_MIN)
        m_opsLimit = crypto_pwhash_OPSLIMIT_MIN;
    if (m_memLimit < crypto_pwhash_MEMLIMIT_MIN)
        m_memLimit = crypto_pwhash_MEMLIMIT_MIN;
    m_dummyHash = hash(RandomToken());
}

void PasswordHasher::acquire()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return m_free > 0; });
    --m_free;
}

void PasswordHasher::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_free;
    }
    m_wake.notify_one();
}

std::string PasswordHasher::hash(std::string_view password)
{
    char out[crypto_pwhash_STRBYTES];
    acquire();
    const int rc = crypto_pwhash_str(out, password.data(), password.size(), m_opsLimit, m_memLimit);
    release();
    if (rc != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool PasswordHasher::verify(const std::string& storedHash, std::string_view password)
{
    acquire();
    const int rc = crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size());
    release();
    return rc == 0;
}

void PasswordHasher::verifyNothing(std::string_view password)
{
    verify(m_dummyHash, password);
}

std::string OwnerContext(std::int64_t memberId)
{
    return "member:" + std::to_string(memberId);
}

AccountCipher AccountCipher::FromKeyFile(const std::string& path)
{
    AccountCipher cipher;
    cipher.m_key.resize(crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            throw std::runtime_error("cannot create key file " + path + ": " + std::strerror(errno));
        crypto_aead_xchacha20poly1305_ietf_keygen(reinterpret_cast<unsigned char*>(cipher.m_key.data()));
        const bool written = write(fd, cipher.m_key.data(), cipher.m_key.size())
                                 == static_cast<ssize_t>(cipher.m_key.size())
            && fsync(fd) == 0;
        close(fd);
        if (!written) {
            unlink(path.c_str());
            throw std::runtime_error("cannot write key file " + path);
        }
        return cipher;
    }
    if (fd < 0)
        throw std::runtime_error("cannot read key file " + path + ": " + std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
        std::fprintf(stderr, "warning: key file %s can be read by others than its owner\n", path.c_str());
    char extra;
    const bool ok = read(fd, cipher.m_key.data(), cipher.m_key.size()) == static_cast<ssize_t>(cipher.m_key.size())
        && read(fd, &extra, 1) == 0;
    close(fd);
    if (!ok)
        throw std::runtime_error("key file " + path + " must hold exactly 32 bytes");
    return cipher;
}

std::string AccountCipher::seal(std::string_view plain, std::string_view context) const
{
    constexpr std::size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    std::string sealed(nonceBytes + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, nonceBytes);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        out + nonceBytes, &length, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
        reinterpret_cast<const unsigned char*>(context.data()), context.size(), nullptr, out,
        reinterpret_cast<const unsigned char*>(m_key.data()));
    sealed.resize(nonceBytes + length);
    return sealed;
}

std::optional<std::string> AccountCipher::open(std::string_view sealed, std::string_view context) const
{
    constexpr std::size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    if (sealed.size() < nonceBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES)
        return std::nullopt;
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - nonceBytes - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr, in + nonceBytes,
            sealed.size() - nonceBytes, reinterpret_cast<const unsigned char*>(context.data()), context.size(),
            in, reinterpret_cast<const unsigned char*>(m_key.data()))
        != 0)
        return std::nullopt;
    plain.resize(length);
    return plain;
}

}  // namespace qingli::memberd
