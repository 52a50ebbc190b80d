#pragma once
// HTTP servers on 127.0.0.1 for the client tests: a real cpp-httplib server
// on a free port, and a listener that accepts connections but never answers.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace qingli::test {

class CaptureServer {
public:
    // Plain HTTP, or the given server (an httplib::SSLServer) under "https".
    explicit CaptureServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                           std::string scheme = "http")
        : m_server(std::move(server)), m_scheme(std::move(scheme)) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0) throw std::runtime_error("cannot bind a test server");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // stop() only works once the server loop runs.
        for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CaptureServer() {
        m_server->stop();
        m_thread.join();
    }
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    httplib::Server& server() { return *m_server; }
    std::string origin() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port); }
    std::string url(const std::string& path) const { return origin() + path; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    int m_port = 0;
    std::thread m_thread;
};

// The kernel completes the TCP handshake from the backlog; nothing is ever
// read or written, like a server that hangs before its first byte.
class SilentListener {
public:
    SilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot open a silent listener");
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace qingli::test
