#pragma once
// The terminal boundary of qingli-cli: everything the user types or reads is
// UTF-8, everything inside is the code page. Secrets come from an environment
// variable or a prompt without echo on /dev/tty, never from the command line.

#include <string>
#include <string_view>

namespace qingli::cli {

// UTF-8 from the terminal -> code page. Throws CliError naming `what` when
// the text is not valid UTF-8.
std::string FromTerminal(std::string_view utf8, std::string_view what);

// Code page -> UTF-8 for printing; invalid bytes become U+FFFD.
std::string ToTerminal(std::string_view local);

// The value of the environment variable when it is set, else one line read
// from /dev/tty with echo off after printing the prompt there. Throws
// CliError when neither is available. Returns UTF-8 as typed.
std::string ReadSecret(const char* environmentVariable, std::string_view prompt);

// Whether the environment variable is set (even to an empty text).
bool HasEnvironment(const char* environmentVariable);

}  // namespace qingli::cli
