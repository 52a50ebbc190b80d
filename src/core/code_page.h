#pragma once
// Conversion between UTF-8 (widgets, pages, terminals) and the tool's code
// page GB18030 (everything else). The only place that calls iconv.

#include <stdexcept>
#include <string>
#include <string_view>

namespace qingli {

class CodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict: throws CodePageError on input that is not valid UTF-8 (overlong
// forms, surrogates and truncated sequences included). GB18030 covers all of
// Unicode; the C library leaves only 24 private-use code points (among
// U+E78D..U+E864) without a form, and those throw too.
std::string Utf8ToLocal(std::string_view utf8);

// Strict: throws CodePageError on bytes that are not valid GB18030.
std::string LocalToUtf8(std::string_view local);

// Lenient form for showing outside text (server messages, page titles):
// each invalid byte becomes U+FFFD; never throws, never truncates.
std::string LocalToUtf8Lossy(std::string_view local);

}  // namespace qingli
