#pragma once
// How a qingli-cli command ends early: a text for stderr (UTF-8) and the
// process exit code.

#include <stdexcept>
#include <string>

namespace qingli::cli {

enum ExitCode : int {
    ExitOk = 0,
    ExitFailure = 1,    // refused by the server, network problem, bad input
    ExitUsage = 2,      // wrong command line
    ExitServerEnd = 3,  // the server answered "exit"
};

class CliError : public std::runtime_error {
public:
    CliError(const std::string& messageUtf8, int exitCode = ExitFailure)
        : std::runtime_error(messageUtf8), m_exitCode(exitCode) {}
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

class UsageError : public CliError {
public:
    explicit UsageError(const std::string& messageUtf8) : CliError(messageUtf8, ExitUsage) {}
};

}  // namespace qingli::cli
