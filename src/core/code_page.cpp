#include "code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace qingli {

namespace {

constexpr const char* kLocalCodePage = "GB18030";
constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One conversion descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much of the input as is valid. Returns the number of input
    // bytes consumed; it is less than the input's size when an invalid or
    // incomplete sequence starts there.
    std::size_t convert(std::string_view in, std::string& out) {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw CodePageError("iconv cannot convert between UTF-8 and GB18030");
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // initial state
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (error == E2BIG) continue;
            break;  // EILSEQ or EINVAL: invalid or truncated sequence at inPtr
        }
        return in.size() - inLeft;
    }

private:
    iconv_t m_cd;
};

Converter& ToLocal() {
    thread_local Converter converter(kLocalCodePage, "UTF-8");
    return converter;
}

Converter& ToUtf8() {
    thread_local Converter converter("UTF-8", kLocalCodePage);
    return converter;
}

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF. Checked here so that the result does not depend on
// how lenient the C library's decoder is. Returns the offset of the first
// bad byte, or npos.
std::size_t FindInvalidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (i + length > size) return i;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return i;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return i;
        i += length;
    }
    return std::string_view::npos;
}

}  // namespace

std::string Utf8ToLocal(std::string_view utf8) {
    const std::size_t bad = FindInvalidUtf8(utf8);
    if (bad != std::string_view::npos)
        throw CodePageError("invalid UTF-8 at byte " + std::to_string(bad));
    std::string out;
    out.reserve(utf8.size());
    const std::size_t done = ToLocal().convert(utf8, out);
    if (done != utf8.size())
        throw CodePageError("character at byte " + std::to_string(done) +
                            " has no GB18030 form");
    return out;
}

std::string LocalToUtf8(std::string_view local) {
    std::string out;
    out.reserve(local.size() + local.size() / 2);
    const std::size_t done = ToUtf8().convert(local, out);
    if (done != local.size())
        throw CodePageError("invalid GB18030 at byte " + std::to_string(done));
    return out;
}

std::string LocalToUtf8Lossy(std::string_view local) {
    std::string out;
    out.reserve(local.size() + local.size() / 2);
    try {
        while (!local.empty()) {
            const std::size_t done = ToUtf8().convert(local, out);
            if (done == local.size()) break;
            out += kReplacementCharacter;
            local.remove_prefix(done + 1);
        }
    } catch (const CodePageError&) {
        // iconv itself is unusable: keep the ASCII bytes, replace the rest.
        for (unsigned char c : local) {
            if (c < 0x80) out.push_back(static_cast<char>(c));
            else out += kReplacementCharacter;
        }
    }
    return out;
}

}  // namespace qingli
