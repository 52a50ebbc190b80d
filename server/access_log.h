#pragma once
// One line per request: time, client address, method, path, status, reply
// size. Never the query, the body or a header, so no password, logincode,
// reset token or account field can reach the log.

#include <cstdio>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace qingli::memberd {

class AccessLog {
public:
    // Empty path: standard error. Throws std::runtime_error when the file
    // cannot be opened for appending.
    explicit AccessLog(const std::string& path);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    void write(const httplib::Request& request, const httplib::Response& response);

private:
    std::FILE* m_file;
    bool m_owned;
    std::mutex m_mutex;
};

}  // namespace qingli::memberd
