#pragma once
// How member names and passwords travel and are stored on the member server.

#include <string>
#include <string_view>

namespace qingli {

// Byte-wise lower-casing: 0x41..0x5A get 0x20 added, every other byte is
// kept (also a trail byte of a double-byte character). Not locale-aware.
std::string LowerAsciiBytes(std::string_view text);

// HexEncode(LowerAsciiBytes(name)).
std::string EncodeMemberName(std::string_view name);

// HexEncode(prefix + HexEncode(LowerAsciiBytes(password)) + suffix).
// With three-digit prefix and suffix, n bytes give 4n + 12 digits.
std::string EncodeMemberPassword(std::string_view password,
                                 std::string_view prefix = "739",
                                 std::string_view suffix = "184");

// Removes every space byte (0x20), as the member dialogs do with typed names.
std::string RemoveSpaces(std::string_view text);

}  // namespace qingli
