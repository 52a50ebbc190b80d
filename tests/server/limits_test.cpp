// Rate limits, session expiry and the minimum program version.

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "code_page.h"
#include "member_session.h"
#include "memberd_process.h"
#include "site_catalogue.h"
#include "text_codec.h"

using namespace qingli;

TEST(Limits, FailedSignInsLockTheNameAndTheClient)
{
    MemberdProcess server("[limits]\nsignin_failures_per_minute = 3\n");
    const auto settings = server.settings();
    ASSERT_TRUE(Register(settings, "member01", "secret01").ok());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Utf8Message(SignIn(settings, "member01", "wrong-pass").message), "用户名或密码错误！");
    // Locked: even the right password is refused until the minute is over,
    // for this name and for this client address.
    const auto locked = SignIn(settings, "member01", "secret01");
    EXPECT_FALSE(locked.ok());
    EXPECT_EQ(Utf8Message(locked.message), "登录失败次数太多，请一分钟后再试！");
    EXPECT_FALSE(SignIn(settings, "MEMBER01", "secret01").ok());
}

TEST(Limits, RegistrationsContactsAndResetsPerHour)
{
    MemberdProcess server("[limits]\nregistrations_per_hour = 2\ncontacts_per_hour = 2\npassword_resets_per_hour = 2\n");
    const auto settings = server.settings();
    ASSERT_TRUE(Register(settings, "member01", "secret01", "m1@example.org").ok());
    ASSERT_TRUE(Register(settings, "member02", "secret02").ok());
    const auto third = Register(settings, "member03", "secret03");
    EXPECT_FALSE(third.ok());
    EXPECT_EQ(Utf8Message(third.message), "操作太频繁了，请稍后再试！");
    EXPECT_FALSE(SignIn(settings, "member03", "secret03").ok());

    MemberContext context;
    ASSERT_TRUE(SignIn(settings, "member01", "secret01", &context).ok());
    ContactMessage message;
    message.biaoti = "title";
    message.neirong = "text";
    std::vector<std::string> stats;
    for (int i = 0; i < 3; ++i)
        stats.push_back(ExtractTag(PostMemberForm(settings, endpoint::Contact, ContactRequest(context, message)), "stats"));
    EXPECT_EQ(stats, (std::vector<std::string>{"ok", "ok", "no"}));
    EXPECT_EQ(server.outboxMails().size(), 2u);

    std::vector<std::string> resets;
    for (const char* address : {"m1@example.org", "other@example.org", "m1@example.org"}) {
        resets.push_back(Utf8Message(ReadForgotPasswordReply(
            PostMemberForm(settings, endpoint::ForgotPassword, ForgotPasswordRequest(address)))));
    }
    EXPECT_EQ(resets[0], resets[1]);
    EXPECT_EQ(resets[2], "操作太频繁了，请稍后再试！");
    EXPECT_EQ(server.outboxMails().size(), 3u);  // one reset mail, for the member's address
}

TEST(Limits, AnUnusedSessionExpires)
{
    MemberdProcess server("[security]\nsession_idle_seconds = 1\n");
    const auto settings = server.settings();
    const MemberContext context = JoinAndSignIn(settings, "member01", "secret01");
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const std::string selection = SiteDefinitions()[2].key;
    const auto reply =
        ReadSettingsReply(PostMemberForm(settings, endpoint::SaveSelection, SaveSelectionRequest(context, selection)));
    EXPECT_FALSE(reply.ok());
    EXPECT_EQ(Utf8Message(reply.message), "登录已经失效，请重新启动登陆器并登录！");
    EXPECT_EQ(SignIn(settings, "member01", "secret01").setting, "");
}

TEST(Limits, ProgramsOlderThanTheMinimumVersionAreToldToExit)
{
    MemberdProcess server("[release]\nmin_version = 1.1\nexit_message = 请下载新版本的登陆器！\n");
    const auto settings = server.settings();
    const auto joined = Register(settings, "member01", "secret01");
    EXPECT_TRUE(joined.exit());
    EXPECT_EQ(Utf8Message(joined.message), "请下载新版本的登陆器！");
    const auto reply = SignIn(settings, "member01", "secret01");
    EXPECT_TRUE(reply.exit());
    EXPECT_EQ(reply.logincode, "");
}
