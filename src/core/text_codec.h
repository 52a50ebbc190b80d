#pragma once
// Byte-text operations every member exchange and stored record rests on.
// A "text" is a std::string of bytes in the tool's code page (GB18030);
// lengths, positions and hexadecimal forms count bytes.

#include <string>
#include <string_view>
#include <vector>

namespace qingli {

// Uppercase hexadecimal, two digits per byte, high nibble first.
std::string HexEncode(std::string_view text);

// Reads pairs of hex digits (either case) until the first non-digit or the
// end; an unpaired trailing digit is dropped. Never fails.
std::string HexDecode(std::string_view hex);

// Splits on every occurrence of separator; always returns at least one
// element (the final rest, possibly empty). An empty separator never occurs.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// The part before the first occurrence of marker, or the whole text.
std::string TextBefore(std::string_view marker, std::string_view text);

// The part after the first occurrence of marker, or the empty text.
std::string TextAfter(std::string_view marker, std::string_view text);

// True when text begins with prefix, ASCII letters compared without case
// ("HTTP/" and "http/", "Content-Length:" and "content-length:").
bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix);

// Value between "<name--" and the following "--name>"; empty when the opening
// tag is missing, the rest of the reply when the closing tag is missing.
std::string ExtractTag(std::string_view reply, std::string_view name);

}  // namespace qingli
