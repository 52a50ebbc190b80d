#pragma once
// The tool's HTTP client over libcurl. One client per request; nothing
// (connection, cookie) is carried from one request to the next. Calls block
// their caller: the GUI runs them off the UI thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "form_encoding.h"

namespace qingli {

class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpOptions {
    long readTimeoutMs = 5000;                      // no data for this long fails; <= 0: none
    std::size_t maxBodyBytes = 16u * 1024 * 1024;   // larger replies fail
    long connectTimeoutMs = 30000;                  // only a bound on a dead address
    std::string caFile;  // PEM certificates to trust for https; empty: the system's CA store
};

struct GetProgress {
    std::function<void(std::int64_t expectedTotal)> begin;  // -1 when unknown
    std::function<void(std::int64_t received)> progress;
    std::function<void()> end;
};

class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Only http:// and https:// URLs are fetched; https checks the server's
    // certificate against the system's CA store.
    // POST of form fields as HTTP/1.0. Returns the whole body of a 2xx reply.
    // Throws TransferError on any transport failure, a time-out, a redirect,
    // a status outside 200..299 or a body over the cap.
    std::string postForm(const std::string& url, const FormFields& fields);

    // GET into memory with begin/progress/end notifications, all called on
    // the calling thread: begin once the headers of a 2xx reply are in (with
    // Content-Length, or -1), progress after each piece of the body, end only
    // after the whole body arrived. An exception thrown by a notification
    // stops the transfer and reaches the caller unchanged.
    std::string get(const std::string& url, const GetProgress& progress = {});

    // From any thread: the running transfer fails with TransferError within
    // about a second, and so does every later transfer of this client.
    void abort();

    // Status line of the last response ("HTTP/1.1 404 Not Found"), empty if none.
    std::string lastStatusLine() const;

private:
    struct Impl;
    Impl* m_impl;
};

}  // namespace qingli
