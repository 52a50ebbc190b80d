#include "member_encoding.h"

#include "text_codec.h"

namespace qingli {

std::string LowerAsciiBytes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x41 && byte <= 0x5A) c = static_cast<char>(byte + 0x20);
    }
    return out;
}

std::string EncodeMemberName(std::string_view name) {
    return HexEncode(LowerAsciiBytes(name));
}

std::string EncodeMemberPassword(std::string_view password, std::string_view prefix,
                                 std::string_view suffix) {
    std::string inner(prefix);
    inner += HexEncode(LowerAsciiBytes(password));
    inner += suffix;
    return HexEncode(inner);
}

std::string RemoveSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

}  // namespace qingli
