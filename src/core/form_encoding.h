#pragma once
// application/x-www-form-urlencoded bodies exactly as the member server
// has always received them.

#include <string>
#include <string_view>
#include <vector>

namespace qingli {

struct FormField {
    std::string name;   // sent as it stands, never encoded
    std::string value;  // bytes in the code page
};
using FormFields = std::vector<FormField>;

// A space becomes "+", ASCII letters and digits stay, every other byte is
// "%XX" with uppercase digits.
std::string EncodeFormValue(std::string_view value);

// name=value pairs in order joined by "&"; with two or more fields one more
// "&" follows the last pair. An empty value is sent as "name=".
std::string EncodeFormBody(const FormFields& fields);

// The reverse, for the member server: splits on "&", then "=", decodes "+"
// and %XX. Empty pieces (the trailing "&") are skipped. Malformed escapes
// make the whole body invalid (returns false).
bool DecodeFormBody(std::string_view body, FormFields& out);

}  // namespace qingli
