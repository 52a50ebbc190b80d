// The member's account lines: loading the payload, the readers the sign-in
// and the manager use, and the changes applied after confirmed saves.

#include <gtest/gtest.h>

#include "account_list.h"
#include "text_codec.h"

namespace qingli {
namespace {

std::string Line(const std::string& id, const std::string& user, const std::string& password,
                 const std::string& site, const std::string& enabled = "yes", const std::string& question = "null",
                 const std::string& answer = "null") {
    return FormatAccountLine({id, user, password, question, answer, site, enabled});
}

std::string Payload(const std::vector<std::string>& lines) {
    std::string payload;
    for (const std::string& line : lines) payload += line + "<a>";
    return payload;
}

using Texts = std::vector<std::string>;

TEST(AccountLineTest, FormatsAndParsesTheSevenFields) {
    const AccountRecord record{"17", "张三", "pw|1", "0", "null", "renren.com", "no"};
    const std::string line = FormatAccountLine(record);
    EXPECT_EQ(line, "17|" + HexEncode("张三") + "|" + HexEncode("pw|1") + "|30|6E756C6C|" +
                        HexEncode("renren.com") + "|6E6F");
    const AccountRecord back = ParseAccountLine(line);
    EXPECT_EQ(back.id, "17");
    EXPECT_EQ(back.user_name, "张三");
    EXPECT_EQ(back.password, "pw|1");
    EXPECT_EQ(back.question, "0");
    EXPECT_EQ(back.answer, "null");
    EXPECT_EQ(back.site_key, "renren.com");
    EXPECT_EQ(back.enabled, "no");
    EXPECT_EQ(HexEncode("yes"), "796573");

    // Fields after the seventh are ignored; missing ones are empty.
    EXPECT_EQ(ParseAccountLine(line + "|EXTRA").enabled, "no");
    EXPECT_EQ(ParseAccountLine("9|6162").user_name, "ab");
    EXPECT_EQ(ParseAccountLine("9|6162").site_key, "");
}

TEST(AccountLineTest, ReadableMeansNonEmptyWithSevenFields) {
    struct Case {
        std::string line;
        bool readable;
    };
    const std::vector<Case> cases = {
        {"", false},        {"1|2|3|4|5|6", false}, {"1|2|3|4|5|6|7", true},
        {"||||||", true},   {"1|2|3|4|5|6|7|8", true}, {"garbage", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsReadableAccountLine(c.line), c.readable) << c.line;
}

TEST(AccountListTest, LoadKeepsLinesFollowedByTheTerminator) {
    const std::string a = Line("1", "a", "p", "renren.com");
    const std::string b = Line("2", "b", "p", "renren.com");
    struct Case {
        std::string payload;
        Texts lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {a + "<a>" + b + "<a>", {a, b}},
        {a + "<a>" + b, {a}},  // text after the final terminator is dropped
        {b, {}},
        {"<a>", {""}},
        {a + "<a><a>" + b + "<a>", {a, "", b}},
    };
    for (const Case& c : cases) {
        AccountList list;
        list.AppendAccountLine("left over from before");
        list.LoadAccountList(c.payload);
        EXPECT_EQ(list.lines(), c.lines) << c.payload;
    }
}

class AccountListReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.LoadAccountList(Payload({
            Line("1", "alice", "pw-old", "renren.com", "no"),            // disabled, same name as line 3
            "broken|line",                                               // unreadable, stays
            Line("2", "alice", "pw-new", "renren.com", "yes", "0", "a0"),
            Line("3", "bob", "pw-bob", "RENREN.com", "yes"),             // key in other case
            "",                                                          // empty, stays
            Line("4", "carol", "pw-carol", "163.com", "yes", "null", "null"),
            Line("5", "dave", "pw-dave", "renren.com", "yes"),
        }));
    }
    AccountList list;
};

TEST_F(AccountListReadersTest, EnabledUserNamesListsEnabledAccountsOfTheSite) {
    EXPECT_EQ(list.EnabledUserNames("renren.com"), (Texts{"alice", "dave"}));
    EXPECT_EQ(list.EnabledUserNames("RENREN.com"), (Texts{"bob"}));
    EXPECT_EQ(list.EnabledUserNames("163.com"), (Texts{"carol"}));
    EXPECT_EQ(list.EnabledUserNames("tianya.cn"), Texts{});
}

TEST_F(AccountListReadersTest, FindAccountFieldsReturnsFourTextsPerMatchIgnoringTheFlag) {
    // The disabled account comes first, so it supplies the sign-in data.
    EXPECT_EQ(list.FindAccountFields("renren.com", "alice"),
              (Texts{"alice", "pw-old", "null", "null", "alice", "pw-new", "0", "a0"}));
    EXPECT_EQ(list.FindAccountFields("163.com", "carol"), (Texts{"carol", "pw-carol", "null", "null"}));
    EXPECT_EQ(list.FindAccountFields("renren.com", "bob"), Texts{});
    EXPECT_EQ(list.FindAccountFields("renren.com", "ALICE"), Texts{});
    EXPECT_EQ(list.FindAccountFields("163.com", "alice"), Texts{});
}

TEST_F(AccountListReadersTest, AccountSiteKeysInFirstAppearanceIgnoringCase) {
    EXPECT_EQ(list.AccountSiteKeys(), (Texts{"renren.com", "163.com"}));
}

TEST_F(AccountListReadersTest, ChangesKeepUnreadableLinesAndOrder) {
    const std::size_t before = list.lines().size();
    list.AppendAccountLine(Line("6", "erin", "pw", "renren.com"));
    EXPECT_EQ(list.lines().size(), before + 1);
    EXPECT_EQ(list.EnabledUserNames("renren.com"), (Texts{"alice", "dave", "erin"}));

    // An edit that moves an account to another site keeps its place.
    list.ReplaceAccountLines("5", Line("5", "dave", "pw-dave", "163.com"));
    EXPECT_EQ(list.EnabledUserNames("renren.com"), (Texts{"alice", "erin"}));
    EXPECT_EQ(list.EnabledUserNames("163.com"), (Texts{"carol", "dave"}));
    EXPECT_EQ(ParseAccountLine(list.lines()[6]).site_key, "163.com");

    list.RemoveAccountLines("2");
    EXPECT_EQ(list.FindAccountFields("renren.com", "alice"), (Texts{"alice", "pw-old", "null", "null"}));
    EXPECT_EQ(list.lines()[1], "broken|line");
    EXPECT_EQ(list.lines()[3], "");
    EXPECT_EQ(list.lines().size(), before);
}

TEST(AccountListTest, ReplaceAndRemoveActOnEveryLineWithTheId) {
    AccountList list;
    const std::string first = Line("7", "a", "p", "renren.com");
    const std::string other = Line("8", "b", "p", "renren.com");
    const std::string second = Line("7", "c", "p", "163.com");
    list.LoadAccountList(Payload({first, other, second, "7", "70|x|x|x|x|x|x"}));

    const std::string replacement = Line("7", "new", "p", "tianya.cn");
    list.ReplaceAccountLines("7", replacement);
    EXPECT_EQ(list.lines(), (Texts{replacement, other, replacement, replacement, "70|x|x|x|x|x|x"}));

    list.RemoveAccountLines("7");
    EXPECT_EQ(list.lines(), (Texts{other, "70|x|x|x|x|x|x"}));

    list.RemoveAccountLines("no-such-id");
    list.ReplaceAccountLines("no-such-id", replacement);
    EXPECT_EQ(list.lines(), (Texts{other, "70|x|x|x|x|x|x"}));
}

TEST(AccountListTest, FindDuplicateAccountGivesTheFirstRowWithSameNameAndPassword) {
    const std::vector<ShownAccount> rows = {{"a", "1"}, {"b", "2"}, {"a", "2"}, {"a", "2"}};
    EXPECT_EQ(FindDuplicateAccount(rows, "a", "2"), std::optional<std::size_t>(2));
    EXPECT_EQ(FindDuplicateAccount(rows, "a", "1"), std::optional<std::size_t>(0));
    EXPECT_EQ(FindDuplicateAccount(rows, "b", "1"), std::nullopt);
    EXPECT_EQ(FindDuplicateAccount({}, "a", "1"), std::nullopt);
}

}  // namespace
}  // namespace qingli
