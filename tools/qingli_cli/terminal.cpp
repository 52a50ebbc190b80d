#include "terminal.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "cli_error.h"
#include "code_page.h"

namespace qingli::cli {

std::string FromTerminal(std::string_view utf8, std::string_view what) {
    try {
        return Utf8ToLocal(utf8);
    } catch (const CodePageError&) {
        throw CliError(std::string(what) + " is not valid UTF-8");
    }
}

std::string ToTerminal(std::string_view local) {
    return LocalToUtf8Lossy(local);
}

bool HasEnvironment(const char* environmentVariable) {
    return std::getenv(environmentVariable) != nullptr;
}

namespace {

// Restores the terminal's echo whatever happens while reading.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd) {
        if (tcgetattr(fd, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            m_active = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (m_active) tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

}  // namespace

std::string ReadSecret(const char* environmentVariable, std::string_view prompt) {
    if (const char* value = std::getenv(environmentVariable)) return value;

    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw CliError(std::string("no terminal to ask on: set ") + environmentVariable);
    std::string line;
    {
        EchoOff echoOff(fd);
        if (write(fd, prompt.data(), prompt.size()) < 0) {
            close(fd);
            throw CliError("cannot write to the terminal");
        }
        char c;
        ssize_t got;
        while ((got = read(fd, &c, 1)) == 1 && c != '\n') {
            if (c != '\r') line.push_back(c);
        }
        if (got < 0) {
            close(fd);
            throw CliError("cannot read from the terminal");
        }
    }
    close(fd);
    return line;
}

}  // namespace qingli::cli
