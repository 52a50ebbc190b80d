#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page.h"
#include "text_codec.h"

namespace qingli {
namespace {

using Pieces = std::vector<std::string>;

TEST(HexCodec, EncodesUppercaseHighNibbleFirst) {
    EXPECT_EQ(HexEncode(std::string("\x00\x7F\xC4\xE3", 4)), "007FC4E3");
    EXPECT_EQ(HexEncode(""), "");
}

TEST(HexCodec, DecodesAsFarAsItCanBeRead) {
    const struct {
        const char* hex;
        std::string bytes;
    } cases[] = {
        {"6a6B", "\x6A\x6B"},
        {"4142434", "ABC"},  // unpaired trailing digit dropped
        {"41:42", "A"},      // stops at the first non-digit
        {"4G42", ""},        // non-digit inside the first pair
        {"", ""},
        {"4", ""},
        {"00ff", std::string("\x00\xFF", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(HexDecode(c.hex), c.bytes) << c.hex;
}

TEST(HexCodec, RoundTripsEveryByteAndChineseText) {
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<char>(b));
    EXPECT_EQ(HexDecode(HexEncode(allBytes)), allBytes);
    const std::string chinese = Utf8ToLocal("青栎登陆器 abc");
    EXPECT_EQ(HexEncode(chinese).size(), 2 * chinese.size());
    EXPECT_EQ(HexDecode(HexEncode(chinese)), chinese);
}

TEST(SplitText, FollowsTheSeparatorRules) {
    const struct {
        std::string text, separator;
        Pieces pieces;
    } cases[] = {
        {"a|b|", "|", {"a", "b", ""}},
        {"", "|", {""}},
        {"x<a>y<a>", "<a>", {"x", "y", ""}},
        {"abc", "|", {"abc"}},
        {"a||b", "|", {"a", "", "b"}},
        {"|a", "|", {"", "a"}},
        {"a|b", "", {"a|b"}},  // an empty separator never occurs
        {"a<a<a>b", "<a>", {"a<a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitText(c.text, c.separator), c.pieces) << c.text;
}

TEST(SplitText, SplitsExactlyAtAnyOffset) {
    for (std::size_t offset : {255u, 256u, 300u, 65536u, 70000u}) {
        const std::string head(offset, 'x');
        EXPECT_EQ(SplitText(head + "<a>tail", "<a>"), (Pieces{head, "tail"})) << offset;
    }
}

TEST(Markers, TextBeforeAndAfterTheFirstOccurrence) {
    EXPECT_EQ(TextBefore("--", "a--b--c"), "a");
    EXPECT_EQ(TextAfter("--", "a--b--c"), "b--c");
    EXPECT_EQ(TextBefore("#", "abc"), "abc");  // missing: whole text
    EXPECT_EQ(TextAfter("#", "abc"), "");      // missing: empty
    EXPECT_EQ(TextBefore("", "abc"), "abc");   // empty marker counts as missing
    EXPECT_EQ(TextAfter("", "abc"), "");
    EXPECT_EQ(TextAfter("c", "abc"), "");
    EXPECT_EQ(TextBefore("a", "abc"), "");
    EXPECT_TRUE(StartsWithAsciiNoCase("Content-Length: 5", "content-length:"));
    EXPECT_TRUE(StartsWithAsciiNoCase("http/1.0", "HTTP/"));
    EXPECT_FALSE(StartsWithAsciiNoCase("HTTP", "HTTP/"));
}

TEST(ExtractTag, ReadsTheFirstTaggedValue) {
    const struct {
        const char* reply;
        const char* name;
        const char* value;
    } cases[] = {
        {"<stats--ok--stats>", "stats", "ok"},
        {"head<stats--ok", "stats", "ok"},               // no closing tag: rest of reply
        {"ok--stats>", "stats", ""},                     // no opening tag: empty
        {"<stats--ok--stats><stats--no--stats>", "stats", "ok"},
        {"<stats----stats>", "stats", ""},
        {"--stats><stats--ok--stats>", "stats", "ok"},   // closing tag must follow the opening
        {"<STATS--ok--STATS>", "stats", ""},             // names are case-sensitive
        {"<ad10--ten--ad10><ad1--one--ad1>", "ad1", "one"},
        {"<ad1--one--ad1><ad10--ten--ad10><ad11--eleven--ad11>", "ad10", "ten"},
        {"<ad11--eleven--ad11>", "ad1", ""},
        {"<setting--<setting_sitting1--a|b--setting_sitting1>--setting>", "setting",
         "<setting_sitting1--a|b--setting_sitting1>"},
        {"<setting--<setting_sitting1--a|b--setting_sitting1>--setting>", "setting_sitting1", "a|b"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractTag(c.reply, c.name), c.value) << c.reply;
}

}  // namespace
}  // namespace qingli
