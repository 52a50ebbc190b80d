#include "text_codec.h"

namespace qingli {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string HexEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char byte : text) {
        out.push_back(kHexDigits[byte >> 4]);
        out.push_back(kHexDigits[byte & 0x0F]);
    }
    return out;
}

std::string HexDecode(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i]);
        if (high < 0) break;
        const int low = HexDigitValue(hex[i + 1]);
        if (low < 0) break;
        out.push_back(static_cast<char>(high * 16 + low));
    }
    return out;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) break;
        pieces.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string TextBefore(std::string_view marker, std::string_view text) {
    if (marker.empty()) return std::string(text);
    const std::size_t found = text.find(marker);
    if (found == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, found));
}

std::string TextAfter(std::string_view marker, std::string_view text) {
    if (marker.empty()) return std::string();
    const std::size_t found = text.find(marker);
    if (found == std::string_view::npos) return std::string();
    return std::string(text.substr(found + marker.size()));
}

bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

std::string ExtractTag(std::string_view reply, std::string_view name) {
    const std::string opening = "<" + std::string(name) + "--";
    const std::string closing = "--" + std::string(name) + ">";
    const std::size_t open = reply.find(opening);
    if (open == std::string_view::npos) return std::string();
    const std::string_view rest = reply.substr(open + opening.size());
    const std::size_t close = rest.find(closing);
    return std::string(close == std::string_view::npos ? rest : rest.substr(0, close));
}

}  // namespace qingli
