#include "smtp_capture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool ReadLine(int fd, std::string& line)
{
    line.clear();
    char c;
    while (read(fd, &c, 1) == 1) {
        line += c;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
            line.resize(line.size() - 2);
            return true;
        }
    }
    return false;
}

void Send(int fd, const std::string& text)
{
    const std::string line = text + "\r\n";
    (void)!write(fd, line.data(), line.size());
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

SmtpCapture::SmtpCapture()
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 4) != 0
        || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("smtp capture cannot listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

SmtpCapture::~SmtpCapture()
{
    shutdown(m_listener, SHUT_RDWR);
    close(m_listener);
    m_thread.join();
}

std::vector<CapturedMail> SmtpCapture::mails()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mails;
}

void SmtpCapture::serve()
{
    for (;;) {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        session(client);
        close(client);
    }
}

void SmtpCapture::session(int client)
{
    Send(client, "220 capture ready");
    CapturedMail mail;
    std::string line;
    while (ReadLine(client, line)) {
        if (StartsWith(line, "EHLO") || StartsWith(line, "HELO")) {
            Send(client, "250 capture");
        } else if (StartsWith(line, "MAIL FROM:")) {
            mail = CapturedMail{line.substr(10), {}, {}};
            Send(client, "250 OK");
        } else if (StartsWith(line, "RCPT TO:")) {
            mail.recipients.push_back(line.substr(8));
            Send(client, "250 OK");
        } else if (line == "DATA") {
            Send(client, "354 end with a dot");
            while (ReadLine(client, line) && line != ".")
                mail.data += (StartsWith(line, "..") ? line.substr(1) : line) + "\r\n";
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_mails.push_back(mail);
            }
            Send(client, "250 OK");
        } else if (line == "QUIT") {
            Send(client, "221 bye");
            return;
        } else {
            Send(client, "250 OK");
        }
    }
}
