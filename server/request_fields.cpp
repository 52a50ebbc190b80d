#include "request_fields.h"

#include "form_encoding.h"
#include "member_encoding.h"
#include "text_codec.h"

namespace qingli::memberd {

bool RequestFields::parse(std::string_view body)
{
    FormFields fields;
    if (!DecodeFormBody(body, fields))
        return false;
    m_fields.clear();
    for (auto& field : fields) {
        if (!m_fields.emplace(std::move(field.name), std::move(field.value)).second)
            return false;
    }
    return true;
}

std::optional<std::string> RequestFields::get(const std::string& name) const
{
    const auto found = m_fields.find(name);
    if (found == m_fields.end())
        return std::nullopt;
    return found->second;
}

bool IsStrictHex(std::string_view text, bool allowEmpty)
{
    if (text.empty())
        return allowEmpty;
    if (text.size() % 2 != 0)
        return false;
    for (const char c : text) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit)
            return false;
    }
    return true;
}

std::string UpperHex(std::string_view hex)
{
    std::string upper(hex);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool IsDecimalId(std::string_view text)
{
    if (text.empty() || text.size() > 18 || text[0] == '0')
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::optional<std::string> CanonicalMemberName(std::string_view field)
{
    if (!IsStrictHex(field) || field.size() > 2 * 255)
        return std::nullopt;
    return EncodeMemberName(HexDecode(field));
}

}  // namespace qingli::memberd
