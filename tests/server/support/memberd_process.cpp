#include "memberd_process.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sodium.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

MemberdProcess::MemberdProcess(const std::string& configText)
{
    std::string pattern = (fs::temp_directory_path() / "memberd-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    m_dataDir = m_root + "/data";
    // Tests hash member passwords at libsodium's lowest cost; everything
    // else is the test's own config.
    m_configPath = m_root + "/memberd.ini";
    std::ofstream(m_configPath) << "[security]\npwhash_opslimit = 1\npwhash_memlimit = 8192\n" << configText;
    try {
        start();
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
        throw;
    }
}

MemberdProcess::~MemberdProcess()
{
    if (m_pid > 0)
        stop(SIGTERM);
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void MemberdProcess::start()
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    const std::string logPath = m_root + "/server.log";
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        FILE* log = std::fopen(logPath.c_str(), "a");
        if (log)
            dup2(fileno(log), STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        const char* args[] = {QINGLI_MEMBERD_PATH, "--listen", "127.0.0.1:0", "--data", m_dataDir.c_str(),
                              "--config", m_configPath.c_str(), nullptr};
        execv(QINGLI_MEMBERD_PATH, const_cast<char* const*>(args));
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
        stop(SIGKILL);
        throw std::runtime_error("qingli-memberd did not start: \"" + line + "\"");
    }
    m_port = std::stoi(line.substr(prefix.size()));
    m_baseUrl = "http://127.0.0.1:" + std::to_string(m_port);
}

int MemberdProcess::stop(int signal)
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, signal);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

qingli::Settings MemberdProcess::settings() const
{
    qingli::Settings settings;
    settings.memberServerBaseUrl = m_baseUrl;
    return settings;
}

std::vector<std::string> MemberdProcess::outboxMails() const
{
    std::vector<fs::path> files;
    const fs::path outbox = fs::path(m_dataDir) / "outbox";
    if (fs::exists(outbox)) {
        for (const auto& entry : fs::directory_iterator(outbox)) {
            if (entry.path().extension() == ".eml")
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return fs::last_write_time(a) < fs::last_write_time(b);
    });
    std::vector<std::string> mails;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        mails.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return mails;
}

namespace {

std::string FromBase64(const std::string& text)
{
    std::string out(text.size(), '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          "\r\n ", &length, nullptr, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        throw std::runtime_error("mail body is not base64");
    out.resize(length);
    return out;
}

std::string HeaderValue(const std::string& headers, const std::string& name)
{
    const auto start = headers.find("\r\n" + name + ": ");
    if (start == std::string::npos)
        return {};
    auto end = start + 2;
    // A folded header goes on while the next line starts with a space.
    do
        end = headers.find("\r\n", end + 1);
    while (end != std::string::npos && end + 2 < headers.size() && headers[end + 2] == ' ');
    return headers.substr(start + 4 + name.size(), end - start - 4 - name.size());
}

}  // namespace

MailText ReadMail(const std::string& mail)
{
    const auto split = mail.find("\r\n\r\n");
    if (split == std::string::npos)
        throw std::runtime_error("mail without header end");
    const std::string headers = "\r\n" + mail.substr(0, split + 2);
    MailText text;
    text.to = HeaderValue(headers, "To");
    std::string subject = HeaderValue(headers, "Subject");
    for (std::size_t at = subject.find("=?UTF-8?B?"); at != std::string::npos; at = subject.find("=?UTF-8?B?", at)) {
        const auto end = subject.find("?=", at + 10);
        text.subject += FromBase64(subject.substr(at + 10, end - at - 10));
        at = end + 2;
    }
    text.body = FromBase64(mail.substr(split + 4));
    return text;
}
