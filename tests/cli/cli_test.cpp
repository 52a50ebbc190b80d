// qingli-cli as a member uses it: the real program against a real member
// server on 127.0.0.1:0 (and against a port where nothing listens).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "process_runner.h"

namespace qingli::test {
namespace {

constexpr const char* kNetworkProblem = "网络连接出现问题，请重新尝试！";
using Env = std::map<std::string, std::string>;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(line);
    while (std::getline(in, piece, separator)) pieces.push_back(piece);
    return pieces;
}

ProcessResult Cli(const std::string& server, std::vector<std::string> args, Env env = {}) {
    args.insert(args.begin(), {BinDir() + "/qingli-cli", "--server", server});
    env.emplace("QINGLI_CONFIG", "/nonexistent/qingli.ini");
    return RunProgram(args, env);
}

std::string Describe(const ProcessResult& r) {
    return "exit " + std::to_string(r.exitCode) + "\nstdout:\n" + r.out + "stderr:\n" + r.err;
}

TEST(CliTest, CommandLineMistakesAndTheSiteList) {
    const std::string nowhere = UnusedBaseUrl();
    EXPECT_EQ(Cli(nowhere, {"--help"}).exitCode, 0);
    EXPECT_NE(Cli(nowhere, {"--help"}).out.find("import-accounts"), std::string::npos);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"no-such-command"}, {"sign-in"}, {"add-account", "member1", "--user", "u"},
             {"edit-account", "member1", "7", "--enable", "--disabled"}, {"sites", "--bogus"}}) {
        const ProcessResult r = Cli(nowhere, args);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
    }
    EXPECT_EQ(RunProgram({BinDir() + "/qingli-cli", "--server", "ftp://x", "sites"}).exitCode, 2);

    const ProcessResult sites = Cli(nowhere, {"sites"});
    ASSERT_EQ(sites.exitCode, 0) << Describe(sites);
    const std::vector<std::string> rows = Lines(sites.out);
    ASSERT_EQ(rows.size(), 77u);
    EXPECT_EQ(rows[0], "0\tkaixin001.com\t开心网\tSNS社区\thttp://www.kaixin001.com");
    EXPECT_EQ(rows[34], "34\t163.com\t网易\t大型门户网站\thttp://www.163.com");
    EXPECT_EQ(Split(rows[76], '\t').size(), 5u);
}

TEST(CliTest, DeadServerAndMissingSecrets) {
    const std::string nowhere = UnusedBaseUrl();
    ProcessResult r = Cli(nowhere, {"sign-in", "member1"}, {{"QINGLI_PASSWORD", "secret1"}});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_NE(r.err.find(kNetworkProblem), std::string::npos) << Describe(r);

    r = Cli(nowhere, {"forgot-password", "a@example.com"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_NE(r.err.find(kNetworkProblem), std::string::npos) << Describe(r);

    // No password in the environment and no terminal to ask on.
    r = Cli(nowhere, {"sign-in", "member1"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_NE(r.err.find("QINGLI_PASSWORD"), std::string::npos) << Describe(r);

    // Checked before anything is sent.
    r = Cli(nowhere, {"sign-in", "   "}, {{"QINGLI_PASSWORD", "secret1"}});
    EXPECT_NE(r.err.find("请输入用户名！"), std::string::npos) << Describe(r);
    r = Cli(nowhere, {"select-sites", "member1", "no-such-site.example"}, {{"QINGLI_PASSWORD", "secret1"}});
    EXPECT_NE(r.err.find("unknown site"), std::string::npos) << Describe(r);
    r = Cli(nowhere, {"register", "abc", "--email", "a@example.com"}, {{"QINGLI_PASSWORD", "secret1"}});
    EXPECT_NE(r.err.find("用户名至少需要6位字符！"), std::string::npos) << Describe(r);
}

class CliServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(BinDir() + "/qingli-memberd")) return;
        server = std::make_unique<MemberDaemon>();
        if (!server->start()) startError = server->error();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        if (!server) GTEST_SKIP() << "qingli-memberd is not built";
        ASSERT_TRUE(startError.empty()) << startError;
    }

    ProcessResult Run(std::vector<std::string> args, Env env = {}) {
        env.emplace("QINGLI_PASSWORD", password);
        return Cli(server->baseUrl(), std::move(args), env);
    }

    // Registers a member of its own for the test.
    void Register(const std::string& memberName) {
        name = memberName;
        std::string mailbox = name;
        mailbox.erase(std::remove(mailbox.begin(), mailbox.end(), ' '), mailbox.end());
        const ProcessResult r = Run({"register", name, "--email", mailbox + "@example.com"});
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
    }

    // The accounts of a sign-in: one vector of tab-separated fields each.
    std::vector<std::vector<std::string>> Accounts(bool withPasswords = false) {
        std::vector<std::string> args = {"sign-in", name};
        if (withPasswords) args.push_back("--show-passwords");
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        std::vector<std::vector<std::string>> accounts;
        bool inAccounts = false;
        for (const std::string& line : Lines(r.out)) {
            if (line == "accounts:") inAccounts = true;
            else if (inAccounts && line.rfind("  ", 0) == 0) accounts.push_back(Split(line.substr(2), '\t'));
        }
        return accounts;
    }

    std::string IdOf(const ProcessResult& r) {
        const std::size_t at = r.out.find("id=");
        return at == std::string::npos ? "" : r.out.substr(at + 3, r.out.find('\n', at) - at - 3);
    }

    static inline std::unique_ptr<MemberDaemon> server;
    static inline std::string startError;
    std::string name;
    std::string password = "secret 123";
};

TEST_F(CliServerTest, RegisterSignInAndChooseSites) {
    Register("Cli Member");  // the space is removed, the capitals only change the case
    ProcessResult r = Run({"sign-in", "climember"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_NE(r.out.find("lastver\t"), std::string::npos);
    EXPECT_NE(r.out.find("updatamust\t"), std::string::npos);
    EXPECT_NE(r.out.find("sites:\n  kaixin001.com\t开心网\n  renren.com\t人人网\n  tianya.cn\t天涯社区\naccounts:\n"),
              std::string::npos)
        << r.out;

    r = Run({"select-sites", "climember", "163.com", "开心网"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    r = Run({"sign-in", "climember"});
    EXPECT_NE(r.out.find("sites:\n  163.com\t网易\n  kaixin001.com\t开心网\naccounts:"), std::string::npos) << r.out;

    r = Run({"select-sites", "climember", "163.com", "163.com"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("之前就已经选用了哦！"), std::string::npos) << Describe(r);

    r = Run({"sign-in", "climember"}, {{"QINGLI_PASSWORD", "wrong password"}});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.out.find("accounts:"), std::string::npos);
}

TEST_F(CliServerTest, AddEditAndDeleteAccounts) {
    Register("accountmember");
    const Env sitePassword = {{"QINGLI_SITE_PASSWORD", "site-pw"}};
    ProcessResult r = Run({"add-account", name, "--site", "renren.com", "--user", "张三", "--question", "0"},
                          sitePassword);
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const std::string first = IdOf(r);
    ASSERT_FALSE(first.empty()) << r.out;

    r = Run({"add-account", name, "--site", "人人网", "--user", "张三"}, sitePassword);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("已经存在用户名和密码相同的账号\n序号：1 ID:" + first), std::string::npos) << Describe(r);

    r = Run({"add-account", name, "--site", "renren.com", "--user", "李四", "--answer", "a", "--disabled"},
            sitePassword);
    EXPECT_NE(r.err.find("似乎有问题答案的话必定有提示问题啊"), std::string::npos) << Describe(r);

    r = Run({"add-account", name, "--site", "163.com", "--user", "wang", "--disabled"}, sitePassword);
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const std::string second = IdOf(r);

    EXPECT_EQ(Accounts(), (std::vector<std::vector<std::string>>{{first, "renren.com", "张三", "yes"},
                                                                  {second, "163.com", "wang", "no"}}));
    EXPECT_EQ(Accounts(true)[0], (std::vector<std::string>{first, "renren.com", "张三", "yes", "site-pw", "0", "null"}));

    // Moving to a site with an equal account is refused; the rest is kept.
    r = Run({"edit-account", name, second, "--user", "张三"}, sitePassword);
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    r = Run({"edit-account", name, second, "--site", "renren.com"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("已经存在用户名和密码相同的账号"), std::string::npos) << Describe(r);
    r = Run({"edit-account", name, second, "--site", "tianya.cn", "--enable"}, {{"QINGLI_SITE_PASSWORD", "new-pw"}});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(Accounts(true)[1], (std::vector<std::string>{second, "tianya.cn", "张三", "yes", "new-pw", "null", "null"}));

    r = Run({"delete-account", name, first});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(Accounts(), (std::vector<std::vector<std::string>>{{second, "tianya.cn", "张三", "yes"}}));
    r = Run({"delete-account", name, first});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no account with id"), std::string::npos) << Describe(r);
}

TEST_F(CliServerTest, ImportGoesOnAfterBadRowsAndExportReadsBack) {
    Register("importmember");
    const std::string csvPath = std::filesystem::temp_directory_path() / ("qingli-import-" + std::to_string(getpid()) + ".csv");
    {
        std::ofstream csv(csvPath, std::ios::binary);
        csv << "site,user,password,question,answer,enabled\r\n"
               "renren.com,alice,pw1,,,yes\r\n"
               "no-such-site.example,bob,pw2,,,yes\r\n"
               "163.com,\"carol, jr\",\"p\"\"w3\",你的宠物,小白,no\r\n"
               "renren.com,alice,pw1,,,\r\n"
               "tianya.cn,dave,pw4,,answer only,yes\r\n"
               "tianya.cn,erin,pw5,,,maybe\r\n"
               "\r\n"
               "网易,frank,pw6,,,\r\n";
    }
    ProcessResult r = Run({"import-accounts", name, csvPath});
    std::filesystem::remove(csvPath);
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[0].rfind("row 1: ok id=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("row 2: error unknown site", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("row 3: ok id=", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("row 4: error 已经存在用户名和密码相同的账号", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("row 5: error 似乎有问题答案", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("row 6: error enabled must be yes or no", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6].rfind("row 8: ok id=", 0), 0u) << lines[6];

    r = Run({"export-accounts", name});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_NE(r.err.find("warning"), std::string::npos);
    EXPECT_EQ(r.out,
              "site,user,password,question,answer,enabled\r\n"
              "renren.com,alice,pw1,,,yes\r\n"
              "163.com,\"carol, jr\",\"p\"\"w3\",你的宠物,小白,no\r\n"
              "163.com,frank,pw6,,,yes\r\n");
}

TEST_F(CliServerTest, ContactAndForgottenPassword) {
    Register("contactmember");
    ProcessResult r = Run({"contact", name, "--title", "新网站", "--text", "请支持\n一个新网站"});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_NE(r.out.find("您的信息已经发给作者，谢谢！"), std::string::npos);
    r = Run({"contact", name, "--title", "", "--text", "x"});
    EXPECT_NE(r.err.find("请输入一下标题啊，谢谢！"), std::string::npos) << Describe(r);

    r = Run({"forgot-password", name + "@example.com"});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
}

}  // namespace
}  // namespace qingli::test
