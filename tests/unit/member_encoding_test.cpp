#include <gtest/gtest.h>

#include <string>

#include "code_page.h"
#include "form_encoding.h"
#include "member_encoding.h"
#include "text_codec.h"

namespace qingli {
namespace {

TEST(MemberEncoding, NameIsHexOfByteWiseLowerCase) {
    const struct {
        std::string name;
        const char* encoded;
    } cases[] = {
        {"Abc", "616263"},
        {"ABC", "616263"},
        {"a-Z@", "612D7A40"},
        {"\x81\x41", "8161"},      // GBK trail byte in A..Z is lowered too
        {"\xD6\xD0", "D6D0"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeMemberName(c.name), c.encoded) << c.name;
    EXPECT_EQ(EncodeMemberName(RemoveSpaces(" Li Lei ")), EncodeMemberName("lilei"));
}

TEST(MemberEncoding, PasswordWrapsHexInPrefixAndSuffix) {
    // HexEncode("739" + "616263" + "184")
    EXPECT_EQ(EncodeMemberPassword("AbC"), "373339363136323633313834");
    EXPECT_EQ(EncodeMemberPassword("abc", "000", "999"), HexEncode("000616263999"));
    for (const std::string password : {"", "x", "Secret12", "\xC7\xE0\xEB\xB5"}) {
        const std::string encoded = EncodeMemberPassword(password);
        EXPECT_EQ(encoded.size(), 4 * password.size() + 12) << password;
        EXPECT_EQ(HexDecode(encoded), "739" + HexEncode(LowerAsciiBytes(password)) + "184");
    }
}

TEST(FormEncoding, BodyBytesAreExact) {
    const struct {
        FormFields fields;
        const char* body;
    } cases[] = {
        {{}, ""},
        {{{"a", "1"}}, "a=1"},  // a single field has no trailing "&"
        {{{"a", "x y"}, {"b", ""}}, "a=x+y&b=&"},
        {{{"e", "a.b-c_d*e~f@g"}}, "e=a%2Eb%2Dc%5Fd%2Ae%7Ef%40g"},
        {{{"z", "+&=%/"}}, "z=%2B%26%3D%25%2F"},
        {{{"n", "\xD6\xD0\r\n"}}, "n=%D6%D0%0D%0A"},
        {{{"raw name", "v"}, {"k", "\xFF"}}, "raw name=v&k=%FF&"},  // names are not encoded
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeFormBody(c.fields), c.body) << c.body;
    EXPECT_EQ(EncodeFormBody({{"k", std::string("\x00\xFF", 2)}}), "k=%00%FF");
}

TEST(FormEncoding, DecodeReversesEncode) {
    const FormFields fields{{"username", "616263"}, {"text", Utf8ToLocal("中 文+&=")}, {"empty", ""}};
    FormFields decoded;
    ASSERT_TRUE(DecodeFormBody(EncodeFormBody(fields), decoded));
    ASSERT_EQ(decoded.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(decoded[i].name, fields[i].name);
        EXPECT_EQ(decoded[i].value, fields[i].value);
    }
    for (const char* bad : {"a=%4", "a=%", "a=%G1", "a=1&b=%zz"})
        EXPECT_FALSE(DecodeFormBody(bad, decoded)) << bad;
}

}  // namespace
}  // namespace qingli
