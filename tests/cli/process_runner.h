#pragma once
// Child processes for the command-line tests: one run of a program with its
// output collected, and a real qingli-memberd on 127.0.0.1:0.

#include <map>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace qingli::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when killed or not started
    std::string out;
    std::string err;
};

// Runs the program without a controlling terminal (so it can never wait on
// a prompt) and with the QINGLI_* secrets of this process removed; env adds
// or replaces variables. Killed after timeoutMs.
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                         int timeoutMs = 30000);

// The folder of the built programs: $QINGLI_BIN_DIR, else this test's folder.
std::string BinDir();

class MemberDaemon {
public:
    MemberDaemon() = default;
    ~MemberDaemon();
    MemberDaemon(const MemberDaemon&) = delete;
    MemberDaemon& operator=(const MemberDaemon&) = delete;

    // Starts qingli-memberd with a fresh data folder and waits for its
    // "listening on" line; false with error() when it does not come up.
    bool start();
    void stop();
    const std::string& baseUrl() const { return m_baseUrl; }
    const std::string& error() const { return m_error; }

private:
    pid_t m_pid = -1;
    int m_outFd = -1;
    std::thread m_drain;
    std::string m_dataDir;
    std::string m_baseUrl;
    std::string m_error;
};

// A base URL on 127.0.0.1 where nothing listens (a port just released).
std::string UnusedBaseUrl();

}  // namespace qingli::test
