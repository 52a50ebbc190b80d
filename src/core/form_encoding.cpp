#include "form_encoding.h"

namespace qingli {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool DecodeComponent(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            if (i + 2 >= in.size()) return false;
            const int high = HexValue(in[i + 1]);
            const int low = HexValue(in[i + 2]);
            if (high < 0 || low < 0) return false;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return true;
}
}  // namespace

std::string EncodeFormValue(std::string_view value) {
    std::string out;
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        if (c == ' ') {
            out.push_back('+');
        } else if (IsAsciiAlnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHexDigits[c >> 4]);
            out.push_back(kHexDigits[c & 0x0F]);
        }
    }
    return out;
}

std::string EncodeFormBody(const FormFields& fields) {
    std::string body;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) body.push_back('&');
        body += fields[i].name;
        body.push_back('=');
        body += EncodeFormValue(fields[i].value);
    }
    if (fields.size() >= 2) body.push_back('&');
    return body;
}

bool DecodeFormBody(std::string_view body, FormFields& out) {
    out.clear();
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            FormField field;
            if (!DecodeComponent(pair.substr(0, eq), field.name)) return false;
            if (eq != std::string_view::npos &&
                !DecodeComponent(pair.substr(eq + 1), field.value))
                return false;
            out.push_back(std::move(field));
        }
        if (end == body.size()) break;
        start = end + 1;
    }
    return true;
}

}  // namespace qingli
