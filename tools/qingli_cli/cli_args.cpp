#include "cli_args.h"

#include "cli_error.h"

namespace qingli::cli {

ParsedArgs ParsedArgs::Parse(const std::vector<std::string>& args, const ArgSpec& known) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            parsed.m_positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (known.flags.count(name)) {
            if (equals != std::string::npos) throw UsageError("option " + name + " takes no value");
            parsed.m_flags.insert(name);
        } else if (known.valueOptions.count(name)) {
            if (equals != std::string::npos) {
                parsed.m_values[name] = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                parsed.m_values[name] = args[++i];
            } else {
                throw UsageError("option " + name + " needs a value");
            }
        } else {
            throw UsageError("unknown option " + name);
        }
    }
    return parsed;
}

std::optional<std::string> ParsedArgs::value(const std::string& option) const {
    const auto found = m_values.find(option);
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

void ParsedArgs::expectPositional(std::size_t min, std::size_t max, const std::string& usage) const {
    if (m_positional.size() < min || m_positional.size() > max) throw UsageError("usage: qingli-cli " + usage);
}

}  // namespace qingli::cli
