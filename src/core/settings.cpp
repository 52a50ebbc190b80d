#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "text_codec.h"

namespace qingli {

namespace {

constexpr std::string_view kSection = "member";
constexpr std::string_view kServerUrlKey = "server_url";
constexpr std::string_view kPrefixKey = "password_prefix";
constexpr std::string_view kSuffixKey = "password_suffix";

std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// An http or https origin: scheme, then a host (with an optional port),
// no spaces or control characters. A trailing "/" is dropped so that the
// endpoint paths join without a double slash. Empty when not acceptable.
std::string AcceptBaseUrl(std::string_view url) {
    std::size_t schemeLength = 0;
    if (StartsWithAsciiNoCase(url, "http://")) schemeLength = 7;
    else if (StartsWithAsciiNoCase(url, "https://")) schemeLength = 8;
    else return {};
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return {};
    while (url.size() > schemeLength && url.back() == '/') url.remove_suffix(1);
    if (url.size() == schemeLength) return {};
    return std::string(url);
}

// The member server applies a prefix and suffix of three decimal digits.
bool IsThreeDigits(std::string_view text) {
    if (text.size() != 3) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

void ApplySetting(std::string_view key, std::string_view value, Settings& settings) {
    if (key == kServerUrlKey) {
        std::string url = AcceptBaseUrl(value);
        if (!url.empty()) settings.memberServerBaseUrl = std::move(url);
    } else if (key == kPrefixKey) {
        if (IsThreeDigits(value)) settings.passwordPrefix = std::string(value);
    } else if (key == kSuffixKey) {
        if (IsThreeDigits(value)) settings.passwordSuffix = std::string(value);
    }
}

}  // namespace

std::string DefaultSettingsPath() {
    if (const char* path = std::getenv("QINGLI_CONFIG"); path && *path) return path;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/qingli/qingli.ini";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/qingli/qingli.ini";
}

Settings LoadSettings(const std::string& path) {
    Settings settings;
    std::ifstream in(path, std::ios::binary);
    if (!in) return settings;
    std::string line;
    bool inMember = false;
    while (std::getline(in, line)) {
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == ';' || text.front() == '#') continue;
        if (text.front() == '[') {
            inMember = text.back() == ']' && Trim(text.substr(1, text.size() - 2)) == kSection;
            continue;
        }
        const std::size_t eq = text.find('=');
        if (!inMember || eq == std::string_view::npos) continue;
        ApplySetting(Trim(text.substr(0, eq)), Trim(text.substr(eq + 1)), settings);
    }
    return settings;
}

bool SaveSettings(const std::string& path, const Settings& settings) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    if (error) return false;

    std::ostringstream text;
    text << '[' << kSection << "]\n"
         << kServerUrlKey << " = " << settings.memberServerBaseUrl << '\n'
         << kPrefixKey << " = " << settings.passwordPrefix << '\n'
         << kSuffixKey << " = " << settings.passwordSuffix << '\n';

    // Written beside the target and renamed over it, so that a failed write
    // never leaves half a file.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text.str();
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace qingli
