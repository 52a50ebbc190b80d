#include "process_runner.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qingli::test {

namespace {

constexpr int kServerStartLimitMs = 20000;

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const char* secret : {"QINGLI_PASSWORD", "QINGLI_SITE_PASSWORD"}) merged.erase(secret);
    for (const auto& [name, value] : overrides) merged[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// fork + exec in a new session with stdin from /dev/null and the given
// descriptors as stdout and stderr (-1 keeps this process's own).
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> environment, int outFd, int errFd,
            const std::vector<int>& closeInChild) {
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> envp = Pointers(environment);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    if (outFd >= 0) dup2(outFd, STDOUT_FILENO);
    if (errFd >= 0) dup2(errFd, STDERR_FILENO);
    for (int fd : closeInChild) close(fd);
    execve(args[0], args.data(), envp.data());
    _exit(127);
}

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string BinDir() {
    if (const char* dir = std::getenv("QINGLI_BIN_DIR")) return dir;
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         int timeoutMs) {
    ProcessResult result;
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    const pid_t pid = Spawn(argv, ChildEnvironment(env), outPipe[1], errPipe[1], {outPipe[0], errPipe[0]});
    close(outPipe[1]);
    close(errPipe[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = killed ? -1 : ExitCodeOf(status);
    return result;
}

MemberDaemon::~MemberDaemon() {
    stop();
}

bool MemberDaemon::start() {
    char dirTemplate[] = "/tmp/qingli-cli-test-XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        m_error = "no temporary folder";
        return false;
    }
    m_dataDir = dirTemplate;
    int outPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        m_error = "no pipe";
        return false;
    }
    m_pid = Spawn({BinDir() + "/qingli-memberd", "--listen", "127.0.0.1:0", "--data", m_dataDir},
                  ChildEnvironment({}), outPipe[1], -1, {outPipe[0]});
    close(outPipe[1]);
    m_outFd = outPipe[0];

    const std::string marker = "listening on ";
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerStartLimitMs);
    for (;;) {
        const std::size_t at = output.find(marker);
        const std::size_t end = at == std::string::npos ? std::string::npos : output.find('\n', at);
        if (end != std::string::npos) {
            m_baseUrl = output.substr(at + marker.size(), end - at - marker.size());
            while (!m_baseUrl.empty() && (m_baseUrl.back() == '\r' || m_baseUrl.back() == ' ')) m_baseUrl.pop_back();
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{m_outFd, POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            m_error = "no listening line from qingli-memberd; output: " + output;
            stop();
            return false;
        }
        char buffer[1024];
        const ssize_t got = read(m_outFd, buffer, sizeof buffer);
        if (got <= 0) {
            m_error = "qingli-memberd ended; output: " + output;
            stop();
            return false;
        }
        output.append(buffer, static_cast<std::size_t>(got));
    }
    // Keep the pipe drained so that later output never blocks the server.
    m_drain = std::thread([fd = m_outFd] {
        char buffer[1024];
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
    });
    return true;
}

void MemberDaemon::stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) usleep(100 * 1000);
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    if (m_drain.joinable()) m_drain.join();
    if (m_outFd >= 0) {
        close(m_outFd);
        m_outFd = -1;
    }
    if (!m_dataDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dataDir, ignored);
        m_dataDir.clear();
    }
}

std::string UnusedBaseUrl() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace qingli::test
