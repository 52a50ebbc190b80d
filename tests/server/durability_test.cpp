// What a confirmed save survives: a crash, many clients at once, a clean
// stop. And what lies on disk.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>

#include "member_session.h"
#include "memberd_process.h"
#include "text_codec.h"

using namespace qingli;

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Durability, ASaveAnsweredOkSurvivesKill9)
{
    MemberdProcess server;
    const MemberContext context = JoinAndSignIn(server.settings(), "member01", "secret01");
    ASSERT_TRUE(SaveAccount(server.settings(), context, NewAccount("kept-user", "site-password", 7)).ok());
    EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);
    server.start();
    const auto lines = AccountLines(AccountsAtSignIn(server.settings(), "member01", "secret01"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(HexEncode("kept-user")), std::string::npos);
}

TEST(Durability, ConcurrentSavesLoseNothing)
{
    MemberdProcess server;
    const auto settings = server.settings();
    const MemberContext context = JoinAndSignIn(settings, "member01", "secret01");
    constexpr int Threads = 16;
    constexpr int SavesPerThread = 25;
    std::vector<std::vector<std::string>> ids(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < SavesPerThread; ++i) {
                const auto reply =
                    SaveAccount(settings, context, NewAccount("user-" + std::to_string(t) + "-" + std::to_string(i), "site-password", 7));
                ids[t].push_back(reply.ok() ? reply.newid : "refused");
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    std::set<std::string> distinct;
    for (const auto& list : ids)
        distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(Threads * SavesPerThread));
    EXPECT_EQ(distinct.count("refused"), 0u);
    EXPECT_EQ(AccountLines(AccountsAtSignIn(settings, "member01", "secret01")).size(),
              static_cast<std::size_t>(Threads * SavesPerThread));
}

TEST(Durability, SigtermStopsCleanly)
{
    MemberdProcess server;
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST(Durability, SecretsAreNotStoredInTheClear)
{
    MemberdProcess server;
    const MemberContext context = JoinAndSignIn(server.settings(), "member01", "secret01");
    ASSERT_TRUE(SaveAccount(server.settings(), context, NewAccount("visible-user-name", "site-password", 7)).ok());
    ASSERT_EQ(server.stop(SIGTERM), 0);

    const std::string key = server.dataDir() + "/account.key";
    struct stat st {};
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    std::string stored;
    for (const auto& entry : std::filesystem::directory_iterator(server.dataDir())) {
        if (entry.path().filename().string().rfind("members.sqlite", 0) == 0)
            stored += FileBytes(entry.path());
    }
    ASSERT_FALSE(stored.empty());
    for (const std::string& secret : {std::string("visible-user-name"), HexEncode("visible-user-name"),
                                     HexEncode("site-password"), context.password, context.logincode})
        EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
}

TEST(Durability, ABrokenConfigStopsTheStart)
{
    for (const char* config : {"[release]\nmin_version = 1.0.1\n", "[limits]\nmax_body_bytes = lots\n",
                               "[security]\nkey_file = /nonexistent-folder/key\n"})
        EXPECT_THROW(MemberdProcess server(config), std::runtime_error) << config;
}
