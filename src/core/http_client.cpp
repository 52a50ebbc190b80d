#include "http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <mutex>

#include "text_codec.h"

namespace qingli {

namespace {

using Clock = std::chrono::steady_clock;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw TransferError("libcurl could not be initialised");
    });
}

std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

// "HTTP/1.1 404 Not Found" -> 404; 0 when there is no number.
long StatusCodeOf(std::string_view statusLine) {
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos) return 0;
    long code = 0;
    for (std::size_t i = space + 1;
         i < statusLine.size() && i <= space + 3 && statusLine[i] >= '0' && statusLine[i] <= '9'; ++i)
        code = code * 10 + (statusLine[i] - '0');
    return code;
}

enum class Failure { None, Aborted, TimedOut, TooLarge, BadStatus, Callback };

// What a client keeps between and across its transfers.
struct ClientState {
    HttpOptions options;
    std::atomic<bool> aborted{false};
    mutable std::mutex statusMutex;
    std::string statusLine;

    void setStatusLine(std::string line) {
        std::lock_guard<std::mutex> lock(statusMutex);
        statusLine = std::move(line);
    }
    std::string currentStatusLine() const {
        std::lock_guard<std::mutex> lock(statusMutex);
        return statusLine;
    }
};

// State of one transfer; lives on the stack of the calling thread.
struct Transfer {
    ClientState* client = nullptr;
    const GetProgress* progress = nullptr;  // GET only
    std::string body;
    long status = 0;
    std::int64_t contentLength = -1;
    bool connected = false;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastSent = 0;
    Failure failure = Failure::None;
    std::exception_ptr callbackError;

    bool statusIsSuccess() const { return status >= 200 && status <= 299; }

    // Runs a caller's notification; an exception stops the transfer and is
    // rethrown to the caller afterwards (it must not cross libcurl).
    template <typename Fn>
    bool notify(Fn&& fn) {
        try {
            fn();
            return true;
        } catch (...) {
            callbackError = std::current_exception();
            failure = Failure::Callback;
            return false;
        }
    }
};

int OnPrerequest(void* userData, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(userData);
    t->connected = true;  // the read time-out counts from here
    t->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* t = static_cast<Transfer*>(userData);
    const std::size_t length = size * count;
    t->lastActivity = Clock::now();
    const std::string_view line = TrimLineEnd(std::string_view(data, length));
    if (StartsWithAsciiNoCase(line, "HTTP/")) {
        t->client->setStatusLine(std::string(line));
        t->status = StatusCodeOf(line);
        t->contentLength = -1;
    } else if (StartsWithAsciiNoCase(line, "content-length:")) {
        std::int64_t value = 0;
        bool digits = false;
        for (char c : line.substr(15)) {
            if (c >= '0' && c <= '9') {
                if (value > (INT64_MAX - 9) / 10) {  // absurd length
                    t->failure = Failure::TooLarge;
                    return 0;
                }
                value = value * 10 + (c - '0');
                digits = true;
            } else if (c != ' ' && c != '\t') {
                digits = false;
                break;
            }
        }
        t->contentLength = digits ? value : -1;
    } else if (line.empty() && t->statusIsSuccess()) {
        // End of the final response's headers.
        if (t->contentLength > static_cast<std::int64_t>(t->client->options.maxBodyBytes)) {
            t->failure = Failure::TooLarge;
            return 0;
        }
        if (t->progress && t->progress->begin &&
            !t->notify([&] { t->progress->begin(t->contentLength); }))
            return 0;
    }
    return length;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* t = static_cast<Transfer*>(userData);
    const std::size_t length = size * count;
    t->lastActivity = Clock::now();
    if (!t->statusIsSuccess()) {
        t->failure = Failure::BadStatus;  // no need to read an error page
        return 0;
    }
    if (length > t->client->options.maxBodyBytes - t->body.size()) {
        t->failure = Failure::TooLarge;
        return 0;
    }
    t->body.append(data, length);
    if (t->progress && t->progress->progress &&
        !t->notify([&] { t->progress->progress(static_cast<std::int64_t>(t->body.size())); }))
        return 0;
    return length;
}

int OnTick(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
    auto* t = static_cast<Transfer*>(userData);
    if (t->client->aborted.load()) {
        t->failure = Failure::Aborted;
        return 1;
    }
    const Clock::time_point now = Clock::now();
    if (sent != t->lastSent) {
        t->lastSent = sent;
        t->lastActivity = now;
    }
    if (t->connected && t->client->options.readTimeoutMs > 0 &&
        now - t->lastActivity >= std::chrono::milliseconds(t->client->options.readTimeoutMs)) {
        t->failure = Failure::TimedOut;
        return 1;
    }
    return 0;
}

class CurlHandle {
public:
    CurlHandle() : m_handle((InitCurlOnce(), curl_easy_init())) {
        if (!m_handle) throw TransferError("cannot create a libcurl handle");
    }
    ~CurlHandle() {
        if (m_headers) curl_slist_free_all(m_headers);
        curl_easy_cleanup(m_handle);
    }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    CURL* get() const { return m_handle; }
    void addHeader(const char* header) {
        curl_slist* list = curl_slist_append(m_headers, header);
        if (!list) throw TransferError("out of memory");
        m_headers = list;
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_headers);
    }

private:
    CURL* m_handle;
    curl_slist* m_headers = nullptr;
};

}  // namespace

struct HttpClient::Impl : ClientState {};

HttpClient::HttpClient(HttpOptions options) : m_impl(new Impl) {
    m_impl->options = options;
}

HttpClient::~HttpClient() {
    delete m_impl;
}

void HttpClient::abort() {
    m_impl->aborted.store(true);
}

std::string HttpClient::lastStatusLine() const {
    return m_impl->currentStatusLine();
}

namespace {

// Sets up everything both kinds of request share and runs the transfer.
std::string Perform(ClientState& client, CurlHandle& curl, const std::string& url,
                    const GetProgress* progress) {
    client.setStatusLine(std::string());
    Transfer t;
    t.client = &client;
    t.progress = progress;
    char errorText[CURL_ERROR_SIZE] = {};

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "qingli/1.0");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, client.options.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!client.options.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, client.options.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, OnPrerequest);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnTick);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

    const CURLcode rc = client.aborted.load() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(h);
    if (client.aborted.load()) t.failure = Failure::Aborted;

    switch (t.failure) {
    case Failure::Aborted:
        throw TransferError("transfer aborted");
    case Failure::TimedOut:
        throw TransferError("no data received for " + std::to_string(client.options.readTimeoutMs) +
                            " ms from " + url);
    case Failure::TooLarge:
        throw TransferError("reply from " + url + " is larger than " +
                            std::to_string(client.options.maxBodyBytes) + " bytes");
    case Failure::Callback:
        std::rethrow_exception(t.callbackError);
    case Failure::BadStatus:
    case Failure::None:
        break;
    }
    if (t.failure == Failure::None && rc != CURLE_OK) {
        std::string message = "request to " + url + " failed: ";
        message += errorText[0] ? errorText : curl_easy_strerror(rc);
        throw TransferError(message);
    }
    if (!t.statusIsSuccess()) {
        std::string line = client.currentStatusLine();
        if (line.empty()) line = "no status line";
        throw TransferError("request to " + url + " answered " + line);
    }
    if (progress && progress->end && !t.notify([&] { progress->end(); }))
        std::rethrow_exception(t.callbackError);
    return std::move(t.body);
}

}  // namespace

std::string HttpClient::postForm(const std::string& url, const FormFields& fields) {
    const std::string body = EncodeFormBody(fields);
    CurlHandle curl;
    curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl.addHeader("Content-Type: application/x-www-form-urlencoded");
    curl.addHeader("Expect:");
    return Perform(*m_impl, curl, url, nullptr);
}

std::string HttpClient::get(const std::string& url, const GetProgress& progress) {
    CurlHandle curl;
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    return Perform(*m_impl, curl, url, &progress);
}

}  // namespace qingli
