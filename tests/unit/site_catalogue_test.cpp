// The built-in site table, its lookups and the reading of the member's
// site selection from the settings payload.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "code_page.h"
#include "site_catalogue.h"

namespace qingli {
namespace {

class SiteCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { catalogue.BuildCatalogue(); }
    static std::string Local(const char* utf8) { return Utf8ToLocal(utf8); }
    SiteCatalogue catalogue;
};

TEST_F(SiteCatalogueTest, HoldsSeventySevenRowsInSevenConsecutiveCategories) {
    const auto& records = catalogue.records();
    ASSERT_EQ(records.size(), 77u);

    const std::vector<std::string> expectedCategories = {"SNS社区", "婚恋", "大型门户网站", "游戏",
                                                         "女性网", "分类信息网", "商务信息网"};
    ASSERT_EQ(catalogue.categories().size(), expectedCategories.size());
    for (std::size_t i = 0; i < expectedCategories.size(); ++i)
        EXPECT_EQ(catalogue.categories()[i], Local(expectedCategories[i].c_str())) << i;

    // category index -> {first row, count}
    const std::map<std::string, std::pair<std::size_t, std::size_t>> expected = {
        {"0", {0, 17}}, {"1", {17, 12}}, {"2", {29, 8}}, {"3", {37, 10}},
        {"4", {47, 12}}, {"5", {59, 11}}, {"6", {70, 7}},
    };
    for (const auto& [category, range] : expected) {
        for (std::size_t row = range.first; row < range.first + range.second; ++row)
            EXPECT_EQ(records[row].categoryIndex, category) << "row " << row;
        EXPECT_EQ(catalogue.DisplayNamesOfCategory(std::stoi(category)).size(), range.second) << category;
    }
}

TEST_F(SiteCatalogueTest, DisplayNamesAreExactAndInRowOrder) {
    const std::vector<const char*> names = {
        "开心网", "人人网", "天涯社区", "猫扑社区", "西祠胡同", "19楼", "51.com", "中国同学录", "粉丝网",
        "聚友网", "同楼网", "三人行", "人和网", "职内网", "亿聚网", "梦境网", "若邻网",
        "世纪佳缘", "百合网", "真爱网", "爱情公寓", "知己网", "速配网", "嫁我网", "易缘网", "江南情缘",
        "绝对100", "赛客网", "爱在这儿",
        "新浪网", "QQ网", "凤凰网", "搜狐网", "环球网", "网易", "百度网", "中华网",
        "太平洋游戏网", "游侠网", "网游服务网", "游民星空", "游戏基地", "联众世界", "多玩游戏", "游久网",
        "52pk游戏网", "电玩巴士",
        "瑞丽女性网", "太平洋女性网", "女友网", "花花女性网", "爱美网", "闺蜜网", "空姐网", "装点网",
        "悦己网", "乐蜂网", "薄荷女人网", "爱丽女性网",
        "中国分类信息", "快点吧", "58同城", "易登网", "去114", "赶集网", "列表网", "百姓网", "51同城网",
        "今题网", "网络114",
        "阿里巴巴", "百纳网", "易龙网", "久久信息网", "慧聪网", "一比多", "铭万网",
    };
    ASSERT_EQ(names.size(), catalogue.records().size());
    for (std::size_t row = 0; row < names.size(); ++row)
        EXPECT_EQ(catalogue.records()[row].displayName, Local(names[row])) << "row " << row;
}

TEST_F(SiteCatalogueTest, KeysAndNamesAreUniqueAndRowSixIsNamedByItsKey) {
    std::set<std::string> keys, names;
    for (const SiteRecord& record : catalogue.records()) {
        EXPECT_TRUE(keys.insert(record.key).second) << "duplicate key " << record.key;
        EXPECT_TRUE(names.insert(record.displayName).second) << "duplicate name of " << record.key;
    }
    EXPECT_EQ(catalogue.records()[6].displayName, catalogue.records()[6].key);
}

TEST_F(SiteCatalogueTest, KeysAreLowerCaseDomainsAndHomeUrlsPlainHttp) {
    for (std::size_t row = 0; row < catalogue.records().size(); ++row) {
        const SiteRecord& record = catalogue.records()[row];
        SCOPED_TRACE("row " + std::to_string(row) + " " + record.key);
        EXPECT_NE(record.key.find('.'), std::string::npos);
        for (char c : record.key)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') << c;

        const std::string prefix = "http://";
        ASSERT_EQ(record.homeUrl.compare(0, prefix.size(), prefix), 0);
        const std::string host = record.homeUrl.substr(prefix.size());
        EXPECT_EQ(host.find('/'), std::string::npos);
        if (row == 57 || row == 72) {
            // A subdomain of the key other than www.
            const std::string sub = host.substr(0, host.size() - record.key.size());
            EXPECT_EQ(host.substr(host.size() - record.key.size() - 1), "." + record.key);
            EXPECT_NE(sub, "www.");
        } else {
            EXPECT_TRUE(host == record.key || host == "www." + record.key);
        }
    }
}

TEST_F(SiteCatalogueTest, RecordsStartWithoutTabs) {
    for (const SiteRecord& record : catalogue.records()) {
        EXPECT_EQ(record.tabSlot, "-1");
        EXPECT_EQ(record.tabPosition, "-1");
        EXPECT_EQ(record.openedFlag, "no");
    }
}

TEST_F(SiteCatalogueTest, LookupsGoBetweenKeyNameRowAndUrl) {
    const std::string key = catalogue.KeyOfDisplayName(Local("网易"));
    EXPECT_EQ(key, catalogue.records()[34].key);
    EXPECT_EQ(catalogue.DisplayNameOfKey(key), Local("网易"));
    EXPECT_EQ(catalogue.RowOfKey(key), "34");
    EXPECT_EQ(catalogue.HomeUrlOfKey(key), catalogue.records()[34].homeUrl);
    EXPECT_EQ(catalogue.RowOfKey(catalogue.records()[0].key), "0");
    EXPECT_EQ(catalogue.RowOfKey(catalogue.records()[76].key), "76");
}

TEST_F(SiteCatalogueTest, UnknownTextsGiveEmptyAndSettersChangeNothing) {
    const std::vector<SiteRecord> before = catalogue.records();
    for (const char* unknown : {"", "no-such-site.example", "163.COM", "-1"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(catalogue.RowOfKey(unknown), "");
        EXPECT_EQ(catalogue.DisplayNameOfKey(unknown), "");
        EXPECT_EQ(catalogue.TabSlotOfKey(unknown), "");
        EXPECT_EQ(catalogue.TabPositionOfKey(unknown), "");
        EXPECT_EQ(catalogue.OpenedFlagOfKey(unknown), "");
        EXPECT_EQ(catalogue.HomeUrlOfKey(unknown), "");
        EXPECT_EQ(catalogue.KeyOfDisplayName(unknown), "");
        catalogue.SetTabSlot("5", unknown);
        catalogue.SetTabPosition("5", unknown);
        catalogue.SetOpenedFlag("yes", unknown);
    }
    for (std::size_t row = 0; row < before.size(); ++row) {
        EXPECT_EQ(catalogue.records()[row].tabSlot, before[row].tabSlot);
        EXPECT_EQ(catalogue.records()[row].tabPosition, before[row].tabPosition);
        EXPECT_EQ(catalogue.records()[row].openedFlag, before[row].openedFlag);
    }
}

TEST_F(SiteCatalogueTest, TabPlacesFollowTheSetters) {
    EXPECT_EQ(catalogue.TabSlotAtPosition("0"), "");
    EXPECT_EQ(catalogue.KeyAtPosition("0"), "");
    EXPECT_EQ(catalogue.DisplayNameOfSlot("0"), "");

    // Two sites opened in the order 网易, 开心网; then 开心网 moved to the front.
    const std::string netease = catalogue.records()[34].key;
    const std::string kaixin = catalogue.records()[0].key;
    catalogue.SetTabSlot("0", netease);
    catalogue.SetTabPosition("0", netease);
    catalogue.SetOpenedFlag("yes", netease);
    catalogue.SetTabSlot("1", kaixin);
    catalogue.SetTabPosition("1", kaixin);
    catalogue.SetOpenedFlag("yes", kaixin);

    EXPECT_EQ(catalogue.TabSlotAtPosition("0"), "0");
    EXPECT_EQ(catalogue.TabSlotAtPosition("1"), "1");
    EXPECT_EQ(catalogue.KeyAtPosition("0"), netease);
    EXPECT_EQ(catalogue.DisplayNameOfSlot("1"), Local("开心网"));
    EXPECT_EQ(catalogue.OpenedFlagOfKey(netease), "yes");
    EXPECT_EQ(catalogue.TabSlotAtPosition("2"), "");

    catalogue.SetTabPosition("-1", netease);
    catalogue.SetTabPosition("0", kaixin);
    EXPECT_EQ(catalogue.TabSlotAtPosition("0"), "1");
    EXPECT_EQ(catalogue.KeyAtPosition("0"), kaixin);
    EXPECT_EQ(catalogue.TabSlotAtPosition("1"), "");
    EXPECT_EQ(catalogue.TabSlotOfKey(netease), "0");
    EXPECT_EQ(catalogue.TabPositionOfKey(netease), "-1");
}

TEST_F(SiteCatalogueTest, ReadSiteSelectionTakesTheInnerTagOrTheFirstThreeKeys) {
    const auto& r = catalogue.records();
    const std::string firstThree = r[0].key + "|" + r[1].key + "|" + r[2].key;
    struct Case {
        std::string payload;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", firstThree},
        {"nothing tagged here", firstThree},
        {"<setting_sitting1----setting_sitting1>", firstThree},
        {"<setting_sitting1--" + r[34].key + "|" + r[0].key + "--setting_sitting1>", r[34].key + "|" + r[0].key},
        {"x<setting_sitting1--" + r[5].key + "--setting_sitting1>y", r[5].key},
        // Without the closing tag the selection runs to the end of the payload.
        {"<setting_sitting1--" + r[3].key + "|" + r[4].key, r[3].key + "|" + r[4].key},
        // The first inner tag wins.
        {"<setting_sitting1--" + r[7].key + "--setting_sitting1><setting_sitting1--" + r[8].key +
             "--setting_sitting1>",
         r[7].key},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadSiteSelection(catalogue, c.payload), c.expected) << c.payload;
}

}  // namespace
}  // namespace qingli
