#pragma once
// The member's site accounts as received from the member server: one line
// per account, "id|hex(user)|hex(password)|hex(question)|hex(answer)|
// hex(site key)|hex(yes/no)", kept in step with confirmed saves.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qingli {

struct AccountRecord {
    std::string id;
    std::string user_name;
    std::string password;
    std::string question;  // "null" when none
    std::string answer;    // "null" when none
    std::string site_key;
    std::string enabled;   // "yes" / "no"
};

AccountRecord ParseAccountLine(std::string_view line);
std::string FormatAccountLine(const AccountRecord& record);
// Readable: not empty and at least seven "|"-separated fields.
bool IsReadableAccountLine(std::string_view line);

// Site keys are compared without regard to ASCII letter case.
bool SameSiteKey(std::string_view a, std::string_view b);

struct ShownAccount {  // one row of the account manager's grid for a site
    std::string user_name;
    std::string password;
};

class AccountList {
public:
    // Splits on "<a>" and drops the piece after the last one. Linear.
    void LoadAccountList(std::string_view payload);

    const std::vector<std::string>& lines() const { return m_lines; }

    std::vector<std::string> EnabledUserNames(std::string_view siteKey) const;
    std::vector<std::string> FindAccountFields(std::string_view siteKey, std::string_view userName) const;
    std::vector<std::string> AccountSiteKeys() const;  // first appearance, case-insensitive

    void AppendAccountLine(std::string line);
    void ReplaceAccountLines(std::string_view id, const std::string& line);
    void RemoveAccountLines(std::string_view id);

private:
    std::vector<std::string> m_lines;
};

// Position of the first row with equal user name and password, or none.
std::optional<std::size_t> FindDuplicateAccount(const std::vector<ShownAccount>& rows,
                                                std::string_view userName,
                                                std::string_view password);

}  // namespace qingli
