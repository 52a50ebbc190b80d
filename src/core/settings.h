#pragma once
// The tool's settings file, shared by the desktop tool and qingli-cli.
// INI-style "key = value" lines under [member]; unknown keys are kept out.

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

// Missing file: defaults. Unreadable lines are ignored.
Settings LoadSettings(const std::string& path);

// Writes the file (creating its folder); returns false on failure.
bool SaveSettings(const std::string& path, const Settings& settings);

}  // namespace qingli
