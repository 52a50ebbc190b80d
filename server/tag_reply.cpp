#include "tag_reply.h"

#include "code_page.h"

namespace qingli::memberd {

TagReply& TagReply::add(std::string_view name, std::string_view value)
{
    m_body.append("<").append(name).append("--").append(value).append("--").append(name).append(">");
    return *this;
}

TagReply& TagReply::message(std::string_view utf8)
{
    return add("message", Utf8ToLocal(utf8));
}

TagReply TagReply::Refusal(std::string_view utf8Message)
{
    return TagReply().message(utf8Message).add("stats", "no");
}

}  // namespace qingli::memberd
