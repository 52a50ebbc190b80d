// The forgotten password: a one-time link by mail, a page behind it, and a
// new password that the tool's next sign-in matches.

#include <gtest/gtest.h>
#include <httplib.h>

#include "code_page.h"
#include "form_encoding.h"
#include "member_session.h"
#include "memberd_process.h"

using namespace qingli;

namespace {

std::string AskForReset(const Settings& settings, const std::string& address)
{
    return Utf8Message(
        ReadForgotPasswordReply(PostMemberForm(settings, endpoint::ForgotPassword, ForgotPasswordRequest(address))));
}

// The link of the one reset mail, split into path-with-query and token.
std::string LinkIn(const MailText& mail)
{
    const auto start = mail.body.find("http://");
    return mail.body.substr(start, mail.body.find_first_of("\r\n", start) - start);
}

httplib::Result PostNewPassword(int port, const std::string& token, const std::string& first,
                                const std::string& second)
{
    httplib::Client client("127.0.0.1", port);
    const std::string body =
        EncodeFormBody({{"token", token}, {"password", first}, {"password2", second}});
    return client.Post("/resetpassword.php", body, "application/x-www-form-urlencoded");
}

}  // namespace

TEST(ResetPassword, TheMailedLinkSetsAPasswordTheToolSignsInWith)
{
    MemberdProcess server;
    const auto settings = server.settings();
    ASSERT_TRUE(Register(settings, "member01", "secret01", "Member01@Example.org").ok());
    ASSERT_TRUE(Register(settings, "member02", "secret02", "other@example.org").ok());

    const std::string toMember = AskForReset(settings, "member01@example.org");
    const std::string toStranger = AskForReset(settings, "nobody@example.org");
    EXPECT_EQ(toMember, toStranger);
    EXPECT_NE(toMember, "");
    const auto mails = server.outboxMails();
    ASSERT_EQ(mails.size(), 1u);
    const MailText mail = ReadMail(mails[0]);
    EXPECT_EQ(mail.to, "member01@example.org");
    EXPECT_EQ(mail.body.find("secret01"), std::string::npos);

    const std::string link = LinkIn(mail);
    const std::string prefix = server.baseUrl() + "/resetpassword.php?token=";
    ASSERT_EQ(link.rfind(prefix, 0), 0u) << link;
    const std::string token = link.substr(prefix.size());
    ASSERT_EQ(token.size(), 64u);

    httplib::Client client("127.0.0.1", server.port());
    const auto page = client.Get(("/resetpassword.php?token=" + token).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("name=\"password2\""), std::string::npos);
    EXPECT_EQ(client.Get(("/resetpassword.php?token=" + std::string(64, 'a')).c_str())->status, 404);

    // Refusals keep the old password and the link.
    EXPECT_EQ(PostNewPassword(server.port(), token, "new pass 1", "new pass 2")->status, 400);
    EXPECT_EQ(PostNewPassword(server.port(), token, "a b c", "a b c")->status, 400);
    EXPECT_TRUE(SignIn(settings, "member01", "secret01").ok());

    // Spaces go and case does not count, as in the tool's dialogs.
    const std::string chosen = "新密码 Ab 12";
    const auto done = PostNewPassword(server.port(), token, chosen, chosen);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200);
    EXPECT_FALSE(SignIn(settings, "member01", "secret01").ok());
    EXPECT_TRUE(SignIn(settings, "member01", Utf8ToLocal("新密码ab12")).ok());
    EXPECT_TRUE(SignIn(settings, "member02", "secret02").ok());

    // The link works once.
    EXPECT_EQ(PostNewPassword(server.port(), token, "another99", "another99")->status, 404);
    EXPECT_TRUE(SignIn(settings, "member01", Utf8ToLocal("新密码ab12")).ok());
}

TEST(ResetPassword, AResetEndsTheMembersSessions)
{
    MemberdProcess server;
    const auto settings = server.settings();
    const MemberContext context = JoinAndSignIn(settings, "member01", "secret01", "m@example.org");
    AskForReset(settings, "m@example.org");
    const MailText mail = ReadMail(server.outboxMails().at(0));
    const std::string link = LinkIn(mail);
    const std::string token = link.substr(link.find("token=") + 6);
    ASSERT_EQ(PostNewPassword(server.port(), token, "fresh-pass", "fresh-pass")->status, 200);

    EXPECT_FALSE(SaveAccount(settings, context, NewAccount("user", "pass", 0)).ok());
}
