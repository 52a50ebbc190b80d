#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "settings.h"

namespace qingli {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("qingli-settings-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& text) {
        fs::create_directories(m_dir);
        const std::string path = (m_dir / "qingli.ini").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path m_dir;
};

TEST_F(SettingsFile, MissingFileGivesDefaults) {
    const Settings s = LoadSettings((m_dir / "absent.ini").string());
    EXPECT_EQ(s.memberServerBaseUrl, "http://127.0.0.1:8765");
    EXPECT_EQ(s.passwordPrefix, "739");
    EXPECT_EQ(s.passwordSuffix, "184");
}

TEST_F(SettingsFile, ReadsTheMemberSection) {
    const Settings s = LoadSettings(write(
        "; comment\r\n[other]\r\nserver_url = http://wrong/\r\n"
        "[member]\r\n  server_url =  https://member.example.com:8443/ \r\n"
        "password_prefix=123\r\n# comment\r\npassword_suffix = 456\r\nunknown = x\r\n"));
    EXPECT_EQ(s.memberServerBaseUrl, "https://member.example.com:8443");
    EXPECT_EQ(s.passwordPrefix, "123");
    EXPECT_EQ(s.passwordSuffix, "456");
}

TEST_F(SettingsFile, UnacceptableValuesKeepTheirDefaults) {
    for (const char* url : {"file:///etc/passwd", "ftp://host", "javascript:alert(1)", "http://",
                            "http://a b", "127.0.0.1:8765", ""}) {
        const Settings s = LoadSettings(write(std::string("[member]\nserver_url = ") + url +
                                              "\npassword_prefix = 12\npassword_suffix = abc\n"));
        EXPECT_EQ(s.memberServerBaseUrl, "http://127.0.0.1:8765") << url;
        EXPECT_EQ(s.passwordPrefix, "739");
        EXPECT_EQ(s.passwordSuffix, "184");
    }
    EXPECT_EQ(LoadSettings(write("[member]\nserver_url = HTTP://Host\n")).memberServerBaseUrl, "HTTP://Host");
}

TEST_F(SettingsFile, SaveThenLoadRoundTrips) {
    Settings s;
    s.memberServerBaseUrl = "http://10.0.0.2:9000";
    s.passwordPrefix = "001";
    s.passwordSuffix = "999";
    const std::string path = (m_dir / "sub" / "qingli.ini").string();
    ASSERT_TRUE(SaveSettings(path, s));
    const Settings back = LoadSettings(path);
    EXPECT_EQ(back.memberServerBaseUrl, s.memberServerBaseUrl);
    EXPECT_EQ(back.passwordPrefix, s.passwordPrefix);
    EXPECT_EQ(back.passwordSuffix, s.passwordSuffix);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(SettingsPath, ExplicitThenXdgThenHome) {
    ScopedEnv home("HOME", "/home/u");
    {
        ScopedEnv config("QINGLI_CONFIG", "/tmp/q.ini");
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
        EXPECT_EQ(DefaultSettingsPath(), "/tmp/q.ini");
    }
    ScopedEnv config("QINGLI_CONFIG", nullptr);
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
        EXPECT_EQ(DefaultSettingsPath(), "/xdg/qingli/qingli.ini");
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(DefaultSettingsPath(), "/home/u/.config/qingli/qingli.ini");
}

}  // namespace
}  // namespace qingli
