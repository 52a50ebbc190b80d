#include "fixture_sites.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qingli::test {

namespace {
FixtureSites* g_sites = nullptr;
}

FixtureSites* fixtureSites() { return g_sites; }
void setFixtureSites(FixtureSites* sites) { g_sites = sites; }

std::string binDir() {
    if (const char* dir = std::getenv("QINGLI_BIN_DIR"); dir && *dir) return dir;
    char path[PATH_MAX] = {};
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string self(path, n > 0 ? static_cast<size_t>(n) : 0);
    auto slash = self.rfind('/');
    return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

void prepareBrowserEnvironment() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::getuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

FixtureSites::~FixtureSites() { stop(); }

bool FixtureSites::start(std::string* error) {
    const std::string program = binDir() + "/qingli-fixture-sites";
    int out[2];
    if (::pipe(out) != 0) {
        *error = "pipe failed";
        return false;
    }
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid < 0) {
        *error = "fork failed";
        return false;
    }
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(program.c_str(), program.c_str(), "--port", "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* reader = ::fdopen(out[0], "r");
    char line[256] = {};
    const bool got = std::fgets(line, sizeof(line), reader) != nullptr;
    std::fclose(reader);  // the server writes nothing more to stdout
    if (!got || std::sscanf(line, "listening on http://127.0.0.1:%d", &m_port) != 1) {
        *error = "no port from " + program;
        stop();
        return false;
    }
    return true;
}

void FixtureSites::stop() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

BrowserArgv::BrowserArgv(int argc, char** argv, int port) {
    m_args.emplace_back(argc > 0 ? argv[0] : "test");
    m_args.emplace_back("--webEngineArgs");
    m_args.emplace_back("--host-resolver-rules=MAP * 127.0.0.1:" + std::to_string(port));
    m_args.emplace_back("--no-sandbox");
    for (auto& arg : m_args) m_pointers.push_back(arg.data());
    m_pointers.push_back(nullptr);
    m_argc = static_cast<int>(m_args.size());
}

}  // namespace qingli::test
