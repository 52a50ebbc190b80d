#pragma once
// A member reply body: "<name--value--name>" pieces in code-page bytes.

#include <string>
#include <string_view>

namespace qingli::memberd {

class TagReply {
public:
    // value: bytes in the code page, written unchanged.
    TagReply& add(std::string_view name, std::string_view value);
    // A fixed text of this program, written in UTF-8 in the source.
    TagReply& message(std::string_view utf8);

    const std::string& body() const { return m_body; }

    static TagReply Ok() { return TagReply().add("stats", "ok"); }
    // stats "no" and the message: every refusal looks like this.
    static TagReply Refusal(std::string_view utf8Message);

private:
    std::string m_body;
};

}  // namespace qingli::memberd
