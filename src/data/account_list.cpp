#include "account_list.h"

#include <algorithm>
#include <array>

#include "member_encoding.h"
#include "text_codec.h"

namespace qingli {

namespace {

constexpr std::size_t kFieldCount = 7;
constexpr std::string_view kFieldSeparator = "|";
constexpr std::string_view kLineTerminator = "<a>";

enum Field : std::size_t { Id = 0, UserName = 1, Password = 2, Question = 3, Answer = 4, SiteKey = 5, Enabled = 6 };

// The first seven "|"-separated pieces of a line without copying; a line
// with fewer pieces leaves the rest empty. Returns the number found (at most 7).
std::size_t SplitFields(std::string_view line, std::array<std::string_view, kFieldCount>& fields) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < kFieldCount) {
        const std::size_t found = line.find(kFieldSeparator, start);
        if (found == std::string_view::npos) {
            fields[count++] = line.substr(start);
            break;
        }
        fields[count++] = line.substr(start, found - start);
        start = found + kFieldSeparator.size();
    }
    for (std::size_t i = count; i < kFieldCount; ++i) fields[i] = {};
    return count;
}

// Field 0 of a line as it stands (the whole line when it holds no "|").
std::string_view IdOfLine(std::string_view line) {
    return line.substr(0, line.find(kFieldSeparator));
}

// Calls visit(fields) for every readable line of the list, in list order.
template <typename Visit>
void ForEachReadable(const std::vector<std::string>& lines, Visit visit) {
    std::array<std::string_view, kFieldCount> fields;
    for (const std::string& line : lines) {
        if (line.empty() || SplitFields(line, fields) < kFieldCount) continue;
        visit(fields);
    }
}

}  // namespace

AccountRecord ParseAccountLine(std::string_view line) {
    std::array<std::string_view, kFieldCount> fields;
    SplitFields(line, fields);
    AccountRecord record;
    record.id = std::string(fields[Id]);
    record.user_name = HexDecode(fields[UserName]);
    record.password = HexDecode(fields[Password]);
    record.question = HexDecode(fields[Question]);
    record.answer = HexDecode(fields[Answer]);
    record.site_key = HexDecode(fields[SiteKey]);
    record.enabled = HexDecode(fields[Enabled]);
    return record;
}

std::string FormatAccountLine(const AccountRecord& record) {
    std::string line = record.id;
    for (const std::string* field : {&record.user_name, &record.password, &record.question, &record.answer,
                                     &record.site_key, &record.enabled}) {
        line += kFieldSeparator;
        line += HexEncode(*field);
    }
    return line;
}

bool SameSiteKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerAsciiBytes(a) == LowerAsciiBytes(b);
}

bool IsReadableAccountLine(std::string_view line) {
    std::array<std::string_view, kFieldCount> fields;
    return !line.empty() && SplitFields(line, fields) == kFieldCount;
}

void AccountList::LoadAccountList(std::string_view payload) {
    // Every line is followed by "<a>"; whatever follows the last "<a>" is
    // dropped, so an empty payload gives no lines.
    m_lines = SplitText(payload, kLineTerminator);
    m_lines.pop_back();
}

std::vector<std::string> AccountList::EnabledUserNames(std::string_view siteKey) const {
    std::vector<std::string> names;
    ForEachReadable(m_lines, [&](const auto& fields) {
        if (HexDecode(fields[SiteKey]) == siteKey && HexDecode(fields[Enabled]) == "yes")
            names.push_back(HexDecode(fields[UserName]));
    });
    return names;
}

std::vector<std::string> AccountList::FindAccountFields(std::string_view siteKey, std::string_view userName) const {
    std::vector<std::string> result;
    ForEachReadable(m_lines, [&](const auto& fields) {
        if (HexDecode(fields[SiteKey]) != siteKey) return;
        std::string name = HexDecode(fields[UserName]);
        if (name != userName) return;
        result.push_back(std::move(name));
        result.push_back(HexDecode(fields[Password]));
        result.push_back(HexDecode(fields[Question]));
        result.push_back(HexDecode(fields[Answer]));
    });
    return result;
}

std::vector<std::string> AccountList::AccountSiteKeys() const {
    std::vector<std::string> keys;
    ForEachReadable(m_lines, [&](const auto& fields) {
        std::string key = HexDecode(fields[SiteKey]);
        const bool known = std::any_of(keys.begin(), keys.end(),
                                       [&](const std::string& k) { return SameSiteKey(k, key); });
        if (!known) keys.push_back(std::move(key));
    });
    return keys;
}

void AccountList::AppendAccountLine(std::string line) {
    m_lines.push_back(std::move(line));
}

void AccountList::ReplaceAccountLines(std::string_view id, const std::string& line) {
    for (std::string& existing : m_lines) {
        if (IdOfLine(existing) == id) existing = line;
    }
}

void AccountList::RemoveAccountLines(std::string_view id) {
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                 [&](const std::string& line) { return IdOfLine(line) == id; }),
                  m_lines.end());
}

std::optional<std::size_t> FindDuplicateAccount(const std::vector<ShownAccount>& rows, std::string_view userName,
                                                std::string_view password) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].user_name == userName && rows[i].password == password) return i;
    }
    return std::nullopt;
}

}  // namespace qingli
