#pragma once
// A real qingli-memberd child process on 127.0.0.1 with a port of its own
// choosing, a fresh data folder and an optional config file.

#include <string>
#include <sys/types.h>
#include <vector>

#include "settings.h"

class MemberdProcess {
public:
    // Writes the config text (after a cheap password-hash cost) and starts
    // the server; throws std::runtime_error when it does not come up.
    explicit MemberdProcess(const std::string& configText = {});
    ~MemberdProcess();
    MemberdProcess(const MemberdProcess&) = delete;
    MemberdProcess& operator=(const MemberdProcess&) = delete;

    // Starts again on the same data folder and config (new port).
    void start();
    // Sends the signal and waits; returns the exit status (or 128 + signal).
    int stop(int signal);

    const std::string& baseUrl() const { return m_baseUrl; }
    int port() const { return m_port; }
    const std::string& dataDir() const { return m_dataDir; }
    qingli::Settings settings() const;

    // Whole texts of the mails in the outbox, oldest first.
    std::vector<std::string> outboxMails() const;

private:
    std::string m_root;
    std::string m_dataDir;
    std::string m_configPath;
    std::string m_baseUrl;
    int m_port = 0;
    pid_t m_pid = -1;
};

// The decoded body and subject of an RFC 5322 mail as the server writes it.
struct MailText {
    std::string to;
    std::string subject;  // UTF-8
    std::string body;     // UTF-8
};
MailText ReadMail(const std::string& mail);
