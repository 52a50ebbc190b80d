#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "member_encoding.h"
#include "member_protocol.h"
#include "text_codec.h"

namespace qingli {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs AsPairs(const FormFields& fields) {
    Pairs pairs;
    for (const FormField& f : fields) pairs.emplace_back(f.name, f.value);
    return pairs;
}

MemberContext SignedInContext() {
    MemberContext c;
    c.username = "616263";
    c.password = "3733393631363236333138340";
    c.logincode = "tok en+1";
    return c;
}

TEST(MemberRequests, FieldsInWireOrder) {
    Settings settings;
    settings.passwordPrefix = "111";
    settings.passwordSuffix = "222";
    const std::string name = EncodeMemberName("LiLei");
    const std::string password = EncodeMemberPassword("Pw", "111", "222");

    EXPECT_EQ(AsPairs(SignInRequest(settings, "LiLei", "Pw")),
              (Pairs{{"username", name}, {"password", password}, {"programver", "1.0"}}));
    EXPECT_EQ(AsPairs(RegisterRequest(settings, "LiLei", "Pw", "Li@Example.com")),
              (Pairs{{"username", name}, {"password", password}, {"emailaddress", "Li@Example.com"},
                     {"programver", "1.0"}}));
    EXPECT_EQ(AsPairs(ForgotPasswordRequest(" a@b.c ")),
              (Pairs{{"emailaddress", " a@b.c "}, {"programver", "1.0"}}));

    const MemberContext c = SignedInContext();
    const Pairs session{{"username", c.username}, {"password", c.password}, {"programver", "1.0"},
                        {"logincode", c.logincode}};
    Pairs selection = session;
    selection.emplace_back("sitting1", "a.com|b.cn");
    EXPECT_EQ(AsPairs(SaveSelectionRequest(c, "a.com|b.cn")), selection);
}

TEST(MemberRequests, AccountSaveHexesTheAccountFields) {
    const MemberContext c = SignedInContext();
    AccountSave a;
    a.userName = "Bob";
    a.password = "pw";
    a.siteKey = "tianya.cn";
    a.id = "17";
    a.type = "edit";
    a.enabled = false;
    Pairs expected{{"username", c.username}, {"password", c.password}, {"programver", "1.0"},
                   {"logincode", c.logincode},
                   {"a_username", "426F62"}, {"a_password", "7077"},
                   {"a_question", HexEncode("null")}, {"a_answer", HexEncode("null")},
                   {"a_acc_site", HexEncode("tianya.cn")}, {"a_id", "17"}, {"a_type", "edit"},
                   {"a_acc_use", HexEncode("no")}};
    EXPECT_EQ(AsPairs(SaveAccountRequest(c, a)), expected);

    a.question = "Q";
    a.answer = "A";
    a.id.clear();
    a.type = "new";
    a.enabled = true;
    expected[6].second = "51";
    expected[7].second = "41";
    expected[9].second = "";
    expected[10].second = "new";
    expected[11].second = HexEncode("yes");
    EXPECT_EQ(AsPairs(SaveAccountRequest(c, a)), expected);
}

TEST(MemberRequests, ContactSendsOnlyNameAndHexTexts) {
    const MemberContext c = SignedInContext();
    ContactMessage m;
    m.biaoti = "Hi";
    m.neirong = "line1\r\nline2";
    m.qq = " 1 ";
    const Pairs expected{{"username", c.username}, {"biaoti", "4869"}, {"xingming", ""},
                         {"xingbie", ""}, {"nianling", ""}, {"chengshi", ""}, {"qq", "203120"},
                         {"email", ""}, {"dianhua", ""}, {"gongsi", ""}, {"zhiwu", ""},
                         {"neirong", HexEncode("line1\r\nline2")}};
    EXPECT_EQ(AsPairs(ContactRequest(c, m)), expected);
}

TEST(MemberReplies, SignInReplyReadsEveryTag) {
    std::string body =
        "<message--hello--message><stats--ok--stats><openurl--http://x/--openurl>"
        "<logincode--LC--logincode><lastver--1.1--lastver><updataurl--U--updataurl>"
        "<updataexe--E--updataexe><updatamust--yes--updatamust>"
        "<setting--<setting_sitting1--a.com|b.cn--setting_sitting1>--setting>"
        "<account--l1<a>l2<a>--account>";
    for (int i = 11; i >= 1; --i)  // ad10 and ad11 before ad1 on purpose
        body += "<ad" + std::to_string(i) + "--u" + std::to_string(i) + "--ad" + std::to_string(i) + ">";

    const SignInReply r = ReadSignInReply(body);
    EXPECT_EQ(r.message, "hello");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.openurl, "http://x/");
    EXPECT_EQ(r.logincode, "LC");
    EXPECT_EQ(r.lastver, "1.1");
    EXPECT_EQ(r.updataurl, "U");
    EXPECT_EQ(r.updataexe, "E");
    EXPECT_EQ(r.updatamust, "yes");
    EXPECT_EQ(r.setting, "<setting_sitting1--a.com|b.cn--setting_sitting1>");
    EXPECT_EQ(r.account, "l1<a>l2<a>");
    for (int i = 0; i < AdvertisementCount; ++i) EXPECT_EQ(r.ads[i], "u" + std::to_string(i + 1));

    const SignInReply sparse = ReadSignInReply("<ad2--two--ad2>");
    EXPECT_EQ(sparse.ads[0], "");
    EXPECT_EQ(sparse.ads[1], "two");
    EXPECT_FALSE(sparse.ok());
}

TEST(MemberReplies, StatusIsExactAndCaseSensitive) {
    const struct {
        const char* body;
        bool ok;
        bool exit;
    } cases[] = {
        {"<stats--ok--stats>", true, false},
        {"<stats--ok", true, false},              // closing tag missing at the end
        {"<stats--ok\r\n", false, false},         // trailing text joins the value
        {"<stats--ok --stats>", false, false},
        {"<stats--OK--stats>", false, false},
        {"<stats--ok\n--stats>", false, false},
        {"<stats--exit--stats>", false, true},
        {"no tags at all", false, false},
        {"ok--stats>", false, false},
    };
    for (const auto& c : cases) {
        const CommonReply r = ReadSettingsReply(c.body);
        EXPECT_EQ(r.ok(), c.ok) << c.body;
        EXPECT_EQ(r.exit(), c.exit) << c.body;
    }
}

TEST(MemberReplies, OtherEndpointsReadTheirTags) {
    const CommonReply reg = ReadRegisterReply("<message--m--message><stats--exit--stats><openurl--o--openurl>");
    EXPECT_EQ(reg.message, "m");
    EXPECT_TRUE(reg.exit());
    EXPECT_EQ(reg.openurl, "o");
    EXPECT_EQ(ReadSettingsReply("<openurl--o--openurl>").openurl, "");  // not read there

    const AccountSaveReply save = ReadAccountSaveReply("<stats--ok--stats><newid--42--newid>");
    EXPECT_TRUE(save.ok());
    EXPECT_EQ(save.newid, "42");
    EXPECT_EQ(save.message, "");

    EXPECT_EQ(ReadForgotPasswordReply("<message--sent--message>"), "sent");
    EXPECT_EQ(ReadForgotPasswordReply("xx message--bare--message yy"), "bare");
    EXPECT_EQ(ReadForgotPasswordReply("nothing"), "");
}

TEST(MemberContextUpdate, StoresValuesFirstAndCredentialsOnlyOnCompletion) {
    MemberContext context;
    context.ads[3] = "old";
    const SignInReply failed = ReadSignInReply(
        "<stats--no--stats><logincode--L--logincode><lastver--2.0--lastver><setting--S--setting>"
        "<account--A--account><updataurl--U--updataurl><updataexe--E--updataexe><ad1--a--ad1>");
    StoreSignInReplyValues(failed, context);
    EXPECT_EQ(context.lastver, "2.0");
    EXPECT_EQ(context.setting, "S");
    EXPECT_EQ(context.account, "A");
    EXPECT_EQ(context.updataurl, "U");
    EXPECT_EQ(context.updataexe, "E");
    EXPECT_EQ(context.ads[0], "a");
    EXPECT_EQ(context.ads[3], "");  // replaced whole
    EXPECT_EQ(context.username, "");
    EXPECT_EQ(context.logincode, "");

    const Settings settings;
    const FormFields sent = SignInRequest(settings, "Name", "pw");
    CompleteSignIn(sent, failed, context);
    EXPECT_EQ(context.username, EncodeMemberName("name"));
    EXPECT_EQ(context.password, EncodeMemberPassword("pw"));
    EXPECT_EQ(context.logincode, "L");
}

TEST(Versions, DecimalNumbersOnly) {
    const struct {
        const char* text;
        double value;
    } good[] = {{"1.0", 1.0}, {"1.10", 1.1}, {"1.01", 1.01}, {"2", 2.0}, {"1.", 1.0}, {"010.50", 10.5}};
    for (const auto& c : good) EXPECT_DOUBLE_EQ(ParseDecimalVersion(c.text), c.value) << c.text;
    for (const char* bad : {"", ".5", "1.0.1", "-1", "+1", " 1.1", "1.1 ", "1e3", "1,1", "abc", "."})
        EXPECT_THROW(ParseDecimalVersion(bad), VersionFormatError) << bad;
}

TEST(Versions, ComparedAsNumbers) {
    const struct {
        const char* lastver;
        bool newer;
    } cases[] = {
        {"1.0", false}, {"1.00", false}, {"1", false}, {"1.01", true}, {"1.1", true},
        {"0.9", false}, {"2", true}, {"10.0", true}, {"01.0", false},
        {"1.0000000000000000000001", true},  // beyond a double's precision
    };
    for (const auto& c : cases) EXPECT_EQ(IsNewerVersion(c.lastver), c.newer) << c.lastver;
    EXPECT_FALSE(IsNewerVersion("1.10", "1.9"));  // 1.10 is 1.1
    EXPECT_TRUE(IsNewerVersion("1.9", "1.10"));
}

TEST(Versions, UpdateOfferedOnlyWhenAskedAndNewer) {
    SignInReply r;
    r.updatamust = "yes";
    r.lastver = "1.0";
    EXPECT_FALSE(ShouldOfferUpdate(r));
    r.lastver = "1.01";
    EXPECT_TRUE(ShouldOfferUpdate(r));
    r.lastver = "1.0.1";
    EXPECT_THROW(ShouldOfferUpdate(r), VersionFormatError);
    r.lastver = "";
    EXPECT_FALSE(ShouldOfferUpdate(r));
    r.lastver = "1.0.1";
    r.updatamust = "Yes";
    EXPECT_FALSE(ShouldOfferUpdate(r));  // not asked: never read, never fails
}

}  // namespace
}  // namespace qingli
