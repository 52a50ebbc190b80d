#pragma once
// A small SMTP receiver on 127.0.0.1 that keeps what it is sent, for the
// server's SMTP mail path. Plain SMTP, no authentication.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CapturedMail {
    std::string from;                     // MAIL FROM argument
    std::vector<std::string> recipients;  // RCPT TO arguments
    std::string data;                     // the message, dot-stuffing undone
};

class SmtpCapture {
public:
    SmtpCapture();
    ~SmtpCapture();
    SmtpCapture(const SmtpCapture&) = delete;
    SmtpCapture& operator=(const SmtpCapture&) = delete;

    int port() const { return m_port; }
    std::vector<CapturedMail> mails();

private:
    void serve();
    void session(int client);

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<CapturedMail> m_mails;
};
