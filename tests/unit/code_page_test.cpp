#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "code_page.h"

namespace qingli {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(CodePage, ConvertsChineseAndEmojiBothWays) {
    const struct {
        const char* utf8;
        std::string local;
    } cases[] = {
        {"中文", "\xD6\xD0\xCE\xC4"},
        {"😀", "\x94\x39\xFC\x36"},  // outside the BMP: four-byte GB18030 form
        {"ascii 123", "ascii 123"},
        {"", ""},
        {"€", "\xA2\xE3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToLocal(c.utf8), c.local) << c.utf8;
        EXPECT_EQ(LocalToUtf8(c.local), c.utf8) << c.utf8;
        EXPECT_EQ(LocalToUtf8Lossy(c.local), c.utf8) << c.utf8;
    }
}

TEST(CodePage, EmbeddedNulAndLongTextsConvertWhole) {
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(Utf8ToLocal(withNul), withNul);
    std::string longText;
    for (int i = 0; i < 5000; ++i) longText += "青栎x";
    EXPECT_EQ(LocalToUtf8(Utf8ToLocal(longText)), longText);
}

TEST(CodePage, InvalidUtf8Throws) {
    for (const std::string bad : {"\xFF", "a\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8", "\xF4\x90\x80\x80",
                                  "\x80", "ok\xE4\xB8\xADtail\xC3"})
        EXPECT_THROW(Utf8ToLocal(bad), CodePageError) << bad;
    EXPECT_THROW(Utf8ToLocal("\xEE\x9E\x8D"), CodePageError);  // U+E78D: private use, no GB18030 form here
}

TEST(CodePage, InvalidGb18030ThrowsStrictAndIsReplacedLossy) {
    const struct {
        std::string local;
        std::string lossy;
    } cases[] = {
        {"A\x80" "B", "A" + kReplacement + "B"},
        {"\xFF", kReplacement},
        {"\xD6", kReplacement},                      // truncated at the end
        {"\x81\x20", kReplacement + " "},            // bad trail byte
        {"\x81\x30", kReplacement + "0"},            // truncated four-byte form
        {"\xD6\xD0\xFF\xCE\xC4", "中" + kReplacement + "文"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(LocalToUtf8(c.local), CodePageError);
        EXPECT_EQ(LocalToUtf8Lossy(c.local), c.lossy);
    }
}

TEST(CodePage, WorksFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ok] {
            bool good = true;
            for (int i = 0; i < 200; ++i)
                good = good && LocalToUtf8(Utf8ToLocal("青栎登陆器")) == "青栎登陆器";
            ok[t] = good;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

}  // namespace
}  // namespace qingli
