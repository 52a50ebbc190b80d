// Every member endpoint through the tool's own client against the real
// server: what a member gets, and what is refused.

#include <gtest/gtest.h>

#include "code_page.h"
#include "member_encoding.h"
#include "member_session.h"
#include "memberd_process.h"
#include "site_catalogue.h"
#include "smtp_capture.h"
#include "text_codec.h"

using namespace qingli;

namespace {

std::string Key(int row)
{
    return SiteDefinitions().at(row).key;
}

std::string Line(const std::string& id, const AccountSave& a)
{
    return id + "|" + HexEncode(a.userName) + "|" + HexEncode(a.password) + "|"
        + HexEncode(a.question.empty() ? "null" : a.question) + "|" + HexEncode(a.answer.empty() ? "null" : a.answer)
        + "|" + HexEncode(a.siteKey) + "|" + HexEncode(a.enabled ? "yes" : "no");
}

}  // namespace

TEST(MemberEndpoints, SignInGivesReleaseAdsAndAnEmptyMemberState)
{
    MemberdProcess server(
        "[release]\nlatest_version = 1.2\nupdate_page_url = http://example.invalid/update\n"
        "updater_url = http://example.invalid/updater.exe\nupdate_must = yes\n"
        "[ads]\nad1 = http://ads.invalid/one\nad10 = http://ads.invalid/ten\nad11 = http://ads.invalid/eleven\n");
    const auto joined = Register(server.settings(), "member01", "secret01", "member01@example.org");
    EXPECT_TRUE(joined.ok());
    EXPECT_EQ(joined.message, "");

    MemberContext context;
    const auto reply = SignIn(server.settings(), "member01", "secret01", &context);
    ASSERT_TRUE(reply.ok()) << Utf8Message(reply.message);
    EXPECT_EQ(reply.logincode.size(), 64u);
    EXPECT_EQ(reply.lastver, "1.2");
    EXPECT_EQ(reply.updataurl, "http://example.invalid/update");
    EXPECT_EQ(reply.updataexe, "http://example.invalid/updater.exe");
    EXPECT_EQ(reply.updatamust, "yes");
    EXPECT_EQ(reply.setting, "");
    EXPECT_EQ(reply.account, "");
    EXPECT_EQ(reply.ads[0], "http://ads.invalid/one");
    EXPECT_EQ(reply.ads[1], "");
    EXPECT_EQ(reply.ads[9], "http://ads.invalid/ten");
    EXPECT_EQ(reply.ads[10], "http://ads.invalid/eleven");
    EXPECT_EQ(context.logincode, reply.logincode);
    EXPECT_EQ(context.username, EncodeMemberName("member01"));

    // Every sign-in opens a session of its own.
    const auto again = SignIn(server.settings(), "member01", "secret01");
    EXPECT_TRUE(again.ok());
    EXPECT_NE(again.logincode, reply.logincode);
}

TEST(MemberEndpoints, NamesDifferingInAsciiCaseAreOneMember)
{
    MemberdProcess server;
    ASSERT_TRUE(Register(server.settings(), "Alice01", "secret01").ok());
    const auto twice = Register(server.settings(), "aLICE01", "another1");
    EXPECT_FALSE(twice.ok());
    EXPECT_EQ(Utf8Message(twice.message), "该用户名已经被注册了，请换一个用户名！");
    EXPECT_TRUE(SignIn(server.settings(), "ALICE01", "SECRET01").ok());  // passwords are lower-cased too
    EXPECT_FALSE(SignIn(server.settings(), "alice01", "another1").ok());

    // A name in the code page (two-byte characters) works the same way.
    const std::string chinese = Utf8ToLocal("青栎会员Ab");
    ASSERT_TRUE(Register(server.settings(), chinese, "secret01").ok());
    EXPECT_TRUE(SignIn(server.settings(), Utf8ToLocal("青栎会员aB"), "secret01").ok());
}

TEST(MemberEndpoints, WrongPasswordAndUnknownNameAreRefusedAlike)
{
    MemberdProcess server;
    ASSERT_TRUE(Register(server.settings(), "member01", "secret01").ok());
    const auto wrongPassword = SignIn(server.settings(), "member01", "secret02");
    const auto unknownName = SignIn(server.settings(), "member02", "secret01");
    EXPECT_FALSE(wrongPassword.ok());
    EXPECT_EQ(wrongPassword.logincode, "");
    EXPECT_EQ(Utf8Message(wrongPassword.message), "用户名或密码错误！");
    EXPECT_EQ(wrongPassword.message, unknownName.message);
    EXPECT_EQ(wrongPassword.stats, unknownName.stats);
}

TEST(MemberEndpoints, RegistrationRefusalsCreateNoMember)
{
    MemberdProcess server;
    const struct {
        const char* name;
        const char* password;
        const char* email;
        const char* message;
    } cases[] = {
        {"short", "secret01", "", "用户名至少需要6位字符！"},
        {"member01", "short", "", "密码至少需要6位字符！"},
        {"member02", "secret01", "not an address", "邮箱地址格式不正确！"},
        {"member03", "secret01", "a@b.example\r\nBcc: x@y.example", "邮箱地址格式不正确！"},
    };
    for (const auto& c : cases) {
        const auto reply = Register(server.settings(), c.name, c.password, c.email);
        EXPECT_FALSE(reply.ok()) << c.name;
        EXPECT_EQ(Utf8Message(reply.message), c.message) << c.name;
        EXPECT_FALSE(SignIn(server.settings(), c.name, c.password).ok()) << c.name;
    }
}

TEST(MemberEndpoints, SiteSelectionIsReturnedInTheSettingsPayload)
{
    MemberdProcess server;
    const auto settings = server.settings();
    const MemberContext context = JoinAndSignIn(settings, "member01", "secret01");
    const std::string chosen = Key(34) + "|" + Key(0);
    const auto saved = ReadSettingsReply(
        PostMemberForm(settings, endpoint::SaveSelection, SaveSelectionRequest(context, chosen)));
    ASSERT_TRUE(saved.ok()) << Utf8Message(saved.message);

    for (const std::string& refused : {Key(1) + "|nosuchsite.example", Key(1) + "|" + Key(1), std::string(),
                                      Key(1) + "|", std::string("' OR 1=1 --")}) {
        const auto reply = ReadSettingsReply(
            PostMemberForm(settings, endpoint::SaveSelection, SaveSelectionRequest(context, refused)));
        EXPECT_FALSE(reply.ok()) << refused;
        EXPECT_EQ(Utf8Message(reply.message), "不支持的网站！") << refused;
    }

    const auto reply = SignIn(settings, "member01", "secret01");
    EXPECT_EQ(reply.setting, "<setting_sitting1--" + chosen + "--setting_sitting1>");
    SiteCatalogue catalogue;
    catalogue.BuildCatalogue();
    EXPECT_EQ(ReadSiteSelection(catalogue, reply.setting), chosen);
}

TEST(MemberEndpoints, AccountsAreAddedEditedAndDeletedInCreationOrder)
{
    MemberdProcess server;
    const auto settings = server.settings();
    const MemberContext context = JoinAndSignIn(settings, "member01", "secret01");

    AccountSave first = NewAccount("first-user", "first-pass", 0);
    AccountSave second = NewAccount(Utf8ToLocal("第二个用户"), "second-pass", 5);
    second.question = "0";
    second.answer = Utf8ToLocal("答案");
    second.enabled = false;
    AccountSave third = NewAccount("x'); DELETE FROM accounts; --", "third-pass", 76);
    std::vector<std::string> ids;
    for (const auto* account : {&first, &second, &third}) {
        const auto reply = SaveAccount(settings, context, *account);
        ASSERT_TRUE(reply.ok()) << Utf8Message(reply.message);
        ASSERT_FALSE(reply.newid.empty());
        EXPECT_EQ(reply.newid.find_first_not_of("0123456789"), std::string::npos) << reply.newid;
        ids.push_back(reply.newid);
    }
    EXPECT_EQ(AccountsAtSignIn(settings, "member01", "secret01"),
              Line(ids[0], first) + "<a>" + Line(ids[1], second) + "<a>" + Line(ids[2], third) + "<a>");

    first.type = "edit";
    first.id = ids[0];
    first.password = "changed-pass";
    first.siteKey = Key(3);
    ASSERT_TRUE(SaveAccount(settings, context, first).ok());
    second.type = "delete";
    second.id = ids[1];
    ASSERT_TRUE(SaveAccount(settings, context, second).ok());
    EXPECT_EQ(AccountLines(AccountsAtSignIn(settings, "member01", "secret01")),
              (std::vector<std::string>{Line(ids[0], first), Line(ids[2], third)}));

    // Gone is gone: a second delete or an edit of it is refused.
    for (const char* type : {"delete", "edit"}) {
        second.type = type;
        const auto reply = SaveAccount(settings, context, second);
        EXPECT_FALSE(reply.ok());
        EXPECT_EQ(Utf8Message(reply.message), "该账号不存在！");
    }
}

TEST(MemberEndpoints, AMemberCannotTouchAnotherMembersAccounts)
{
    MemberdProcess server;
    const auto settings = server.settings();
    const MemberContext alice = JoinAndSignIn(settings, "alice01", "secret01");
    const MemberContext bob = JoinAndSignIn(settings, "bob0001", "secret02");
    AccountSave account = NewAccount("alice-user", "alice-pass", 0);
    const auto created = SaveAccount(settings, alice, account);
    ASSERT_TRUE(created.ok());
    const std::string before = AccountsAtSignIn(settings, "alice01", "secret01");

    account.id = created.newid;
    for (const char* type : {"edit", "delete"}) {
        account.type = type;
        account.userName = "taken-over";
        EXPECT_FALSE(SaveAccount(settings, bob, account).ok()) << type;
    }
    // Bob's logincode under Alice's name is no session at all.
    MemberContext mixed = alice;
    mixed.logincode = bob.logincode;
    account.type = "delete";
    const auto reply = SaveAccount(settings, mixed, account);
    EXPECT_FALSE(reply.ok());
    EXPECT_EQ(Utf8Message(reply.message), "登录已经失效，请重新启动登陆器并登录！");

    EXPECT_EQ(AccountsAtSignIn(settings, "alice01", "secret01"), before);
    EXPECT_EQ(AccountsAtSignIn(settings, "bob0001", "secret02"), "");
}

TEST(MemberEndpoints, ContactMailsTheDecodedFieldsToTheAdmin)
{
    MemberdProcess server("[mail]\nadmin_address = maker@example.org\n");
    const auto settings = server.settings();
    const MemberContext context = JoinAndSignIn(settings, "member01", "secret01");
    ContactMessage message;
    message.biaoti = Utf8ToLocal("请支持新网站");
    message.qq = "12345";
    message.neirong = Utf8ToLocal("第一行\r\n第二行");
    const std::string body = PostMemberForm(settings, endpoint::Contact, ContactRequest(context, message));
    EXPECT_EQ(ExtractTag(body, "stats"), "ok");

    const auto mails = server.outboxMails();
    ASSERT_EQ(mails.size(), 1u);
    const MailText mail = ReadMail(mails[0]);
    EXPECT_EQ(mail.to, "maker@example.org");
    EXPECT_NE(mail.subject.find("请支持新网站"), std::string::npos) << mail.subject;
    EXPECT_NE(mail.body.find("member01"), std::string::npos);
    EXPECT_NE(mail.body.find("QQ：12345"), std::string::npos);
    EXPECT_NE(mail.body.find("第一行\r\n第二行"), std::string::npos) << mail.body;

    // Only members can write; a stranger's message goes nowhere.
    MemberContext stranger = context;
    stranger.username = EncodeMemberName("stranger1");
    const std::string refused = PostMemberForm(settings, endpoint::Contact, ContactRequest(stranger, message));
    EXPECT_NE(ExtractTag(refused, "stats"), "ok");
    EXPECT_EQ(server.outboxMails().size(), 1u);
}

TEST(MemberEndpoints, MailCanGoOutOverSmtp)
{
    SmtpCapture smtp;
    MemberdProcess server("[mail]\nsmtp_url = smtp://127.0.0.1:" + std::to_string(smtp.port())
                          + "\nfrom = memberd@example.org\nadmin_address = maker@example.org\n");
    const auto settings = server.settings();
    const MemberContext context = JoinAndSignIn(settings, "member01", "secret01");
    ContactMessage message;
    message.biaoti = Utf8ToLocal("标题");
    message.neirong = Utf8ToLocal("内容");
    PostMemberForm(settings, endpoint::Contact, ContactRequest(context, message));

    const auto mails = smtp.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "<memberd@example.org>");
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"<maker@example.org>"});
    const MailText mail = ReadMail(mails[0].data);
    EXPECT_NE(mail.subject.find("标题"), std::string::npos);
    EXPECT_NE(mail.body.find("内容"), std::string::npos);
    EXPECT_TRUE(server.outboxMails().empty());
}
