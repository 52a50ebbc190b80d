#pragma once
// The tool's settings file, shared by the desktop tool and qingli-cli.
// INI-style "key = value" lines under [member]: server_url, password_prefix,
// password_suffix. Lines starting with ";" or "#" are comments; other
// sections and unknown keys are ignored.

#include <string>

namespace qingli {

struct Settings {
    std::string memberServerBaseUrl = "http://127.0.0.1:8765";
    std::string passwordPrefix = "739";
    std::string passwordSuffix = "184";
};

// $XDG_CONFIG_HOME/qingli/qingli.ini, else ~/.config/qingli/qingli.ini.
// $QINGLI_CONFIG overrides the whole path.
std::string DefaultSettingsPath();

// Missing file: defaults. Unreadable lines are ignored, and so is a value
// that is not acceptable, which keeps its default: server_url must be an
// http:// or https:// URL without spaces (a trailing "/" is dropped), the
// prefix and suffix three decimal digits.
Settings LoadSettings(const std::string& path);

// Writes the file (creating its folder) through a temporary file renamed
// over it; returns false on failure.
bool SaveSettings(const std::string& path, const Settings& settings);

}  // namespace qingli
