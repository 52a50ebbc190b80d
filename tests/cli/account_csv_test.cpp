// Reading and writing the account CSV of import-accounts and export-accounts.

#include <gtest/gtest.h>

#include "account_csv.h"

namespace qingli::cli {
namespace {

using Fields = std::vector<std::string>;

TEST(AccountCsvTest, ParsesQuotingLineEndsAndBadRecords) {
    struct Case {
        std::string text;
        std::vector<Fields> fields;
        std::vector<bool> bad;
    };
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"a,b\n", {{"a", "b"}}, {false}},
        {"\xEF\xBB\xBFsite,user\r\nx,y", {{"site", "user"}, {"x", "y"}}, {false, false}},
        {"\"a,1\",\"say \"\"hi\"\"\",\"two\nlines\"\n", {{"a,1", "say \"hi\"", "two\nlines"}}, {false}},
        {"a,,\n", {{"a", "", ""}}, {false}},
        {"\n", {{""}}, {false}},
        {"\"ok\"x,b\nc,d\n", {{"okx", "b"}, {"c", "d"}}, {true, false}},
        {"a\"b,c\nd\n", {{"a\"b", "c"}, {"d"}}, {true, false}},
        {"a,\"never closed\nb,c\n", {{"a", "never closed\nb,c\n"}}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<CsvRecord> records = ParseCsv(c.text);
        ASSERT_EQ(records.size(), c.fields.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].error.empty(), !c.bad[i]) << i;
            if (!c.bad[i]) {
                EXPECT_EQ(records[i].fields, c.fields[i]) << i;
            }
        }
    }
}

TEST(AccountCsvTest, FormattedRecordsReadBackUnchanged) {
    const Fields fields = {"plain", "with,comma", "with \"quote\"", "two\r\nlines", " padded ", "", "张三"};
    const std::string line = FormatCsvRecord(fields);
    EXPECT_EQ(line.substr(0, 6), "plain,");
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    const std::vector<CsvRecord> records = ParseCsv(line + line);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields, fields);
    EXPECT_EQ(records[1].fields, fields);
}

}  // namespace
}  // namespace qingli::cli
