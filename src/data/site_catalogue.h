#pragma once
// The built-in table of the 77 supported websites in seven categories, with
// where each site's tab lives in the main window during this run.

#include <string>
#include <string_view>
#include <vector>

namespace qingli {

struct MemberContext;

struct SiteRecord {
    std::string tabSlot = "-1";      // 0: index among site tabs created this run
    std::string key;                 // 1: the site's domain name
    std::string displayName;         // 2
    std::string tabPosition = "-1";  // 3: index among shown top-level tabs
    std::string openedFlag = "no";   // 4: "yes" once the tab exists
    std::string categoryIndex;       // 5: "0".."6"
    std::string homeUrl;             // 6
};

// Fixed data of one row (display names in UTF-8 in the source, converted to
// the code page when the catalogue is built).
struct SiteDefinition {
    const char* key;
    const char* displayNameUtf8;
    int category;
    const char* homeUrl;
};
const std::vector<SiteDefinition>& SiteDefinitions();  // the 77 rows in order
const std::vector<std::string>& SiteCategoryNamesUtf8();  // the 7 names

// All texts below are bytes in the code page. Lookups scan from row 0; the
// first exact match wins; getters give "" and setters do nothing on no match.
class SiteCatalogue {
public:
    void BuildCatalogue();  // fills categories and the 77 records

    const std::vector<SiteRecord>& records() const { return m_records; }
    const std::vector<std::string>& categories() const { return m_categories; }

    std::string RowOfKey(std::string_view key) const;
    std::string DisplayNameOfKey(std::string_view key) const;
    std::string KeyOfDisplayName(std::string_view displayName) const;
    std::string TabSlotOfKey(std::string_view key) const;
    std::string TabPositionOfKey(std::string_view key) const;
    std::string OpenedFlagOfKey(std::string_view key) const;
    std::string HomeUrlOfKey(std::string_view key) const;
    void SetTabSlot(std::string_view value, std::string_view key);
    void SetTabPosition(std::string_view value, std::string_view key);
    void SetOpenedFlag(std::string_view value, std::string_view key);
    std::string TabSlotAtPosition(std::string_view position) const;
    std::string KeyAtPosition(std::string_view position) const;
    std::string DisplayNameOfSlot(std::string_view slot) const;

    // Display names of a category's rows, in row order.
    std::vector<std::string> DisplayNamesOfCategory(int category) const;

private:
    std::vector<std::string> m_categories;
    std::vector<SiteRecord> m_records;
};

// The member's chosen keys joined by "|" from the settings payload's
// setting_sitting1, or the keys of rows 0, 1 and 2 when that is empty.
std::string ReadSiteSelection(const SiteCatalogue& catalogue, std::string_view settingPayload);

}  // namespace qingli
