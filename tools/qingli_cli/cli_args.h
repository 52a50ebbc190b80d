#pragma once
// Command-line arguments of one command: positional words, flags and
// options with a value ("--site KEY" or "--site=KEY"). "--" ends options.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qingli::cli {

struct ArgSpec {
    std::set<std::string> flags;        // e.g. "--disabled"
    std::set<std::string> valueOptions; // e.g. "--site"
};

class ParsedArgs {
public:
    // Throws UsageError on an unknown option or a missing value.
    static ParsedArgs Parse(const std::vector<std::string>& args, const ArgSpec& known);

    const std::vector<std::string>& positional() const { return m_positional; }
    bool has(const std::string& flag) const { return m_flags.count(flag) != 0; }
    std::optional<std::string> value(const std::string& option) const;

    // Throws UsageError unless there are between min and max positional words.
    void expectPositional(std::size_t min, std::size_t max, const std::string& usage) const;

private:
    std::vector<std::string> m_positional;
    std::set<std::string> m_flags;
    std::map<std::string, std::string> m_values;
};

}  // namespace qingli::cli
