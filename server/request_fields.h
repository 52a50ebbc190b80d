#pragma once
// Reading and checking the form fields of one member request. Every field a
// route uses is checked here before anything is looked up or stored.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qingli::memberd {

class RequestFields {
public:
    // False for a body that is not a form, or that names a field twice.
    bool parse(std::string_view body);

    // The field's bytes, or nothing when it was not sent.
    std::optional<std::string> get(const std::string& name) const;

private:
    std::unordered_map<std::string, std::string> m_fields;
};

// Even length, digits 0-9 and A-F in either case; empty when allowEmpty.
bool IsStrictHex(std::string_view text, bool allowEmpty = false);

// Uppercase form of a hex text (the form stored and sent back).
std::string UpperHex(std::string_view hex);

// 1 to 18 decimal digits without a leading zero.
bool IsDecimalId(std::string_view text);

// The member name as stored: the hex of the lower-cased name, whatever case
// the client used. Nothing when the field is not hex of 1 to 255 bytes.
std::optional<std::string> CanonicalMemberName(std::string_view field);

}  // namespace qingli::memberd
