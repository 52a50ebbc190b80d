#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "capture_server.h"
#include "code_page.h"
#include "http_client.h"
#include "member_encoding.h"
#include "member_protocol.h"

namespace qingli {
namespace {

using test::CaptureServer;
using test::SilentListener;

const std::string kBinaryReply("\x00\xD6\xD0\xFF<stats--ok--stats>", 22);

// Runs fn, expects a TransferError and returns its message.
template <typename Fn>
std::string TransferFailure(Fn&& fn) {
    try {
        fn();
    } catch (const TransferError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no TransferError";
    return {};
}

struct CapturedRequest {
    std::string method, path, version, contentType, contentLength, body;
    bool hadCookie = false;
};

class HttpWire : public ::testing::Test {
protected:
    void SetUp() override {
        auto capture = [this](const httplib::Request& req, httplib::Response& res, const std::string& reply) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back({req.method, req.path, req.version, req.get_header_value("Content-Type"),
                                  req.get_header_value("Content-Length"), req.body, req.has_header("Cookie")});
            res.set_content(reply, "text/plain");
        };
        httplib::Server& s = m_server.server();
        s.Post(endpoint::SignIn, [capture](const auto& req, auto& res) {
            capture(req, res, "<message----message><logincode--L1--logincode><stats--ok");
        });
        s.Post("/binary", [capture](const auto& req, auto& res) {
            capture(req, res, kBinaryReply);
        });
        s.Post("/cookie", [capture](const auto& req, auto& res) {
            capture(req, res, "set");
            res.set_header("Set-Cookie", "session=1; Path=/");
        });
        s.Post("/redirect", [](const auto&, auto& res) { res.set_redirect("/target"); });
        s.Post("/target", [this](const auto&, auto& res) {
            ++m_targetHits;
            res.set_content("<stats--ok--stats>", "text/plain");
        });
        s.Post("/error", [](const auto&, auto& res) {
            res.status = 500;
            res.set_content("<stats--ok--stats>", "text/plain");
        });
        s.Post("/empty", [capture](const auto& req, auto& res) {
            capture(req, res, "");
            res.status = 204;
        });
        for (std::size_t size : {1000u, 1001u}) {
            const std::string body(size, 'b');
            s.Post("/len" + std::to_string(size),
                   [body](const auto&, auto& res) { res.set_content(body, "text/plain"); });
            s.Get("/len" + std::to_string(size),
                  [body](const auto&, auto& res) { res.set_content(body, "text/plain"); });
            s.Get("/chunked" + std::to_string(size), [body](const auto&, auto& res) {
                res.set_chunked_content_provider("application/octet-stream",
                                                 [body](std::size_t, httplib::DataSink& sink) {
                                                     sink.write(body.data(), body.size());
                                                     sink.done();
                                                     return true;
                                                 });
            });
        }
    }

    std::vector<CapturedRequest> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    CaptureServer m_server;
    std::mutex m_mutex;
    std::vector<CapturedRequest> m_requests;
    std::atomic<int> m_targetHits{0};
};

TEST_F(HttpWire, MemberFormGoesOutAsHttp10WithExactBody) {
    Settings settings;
    settings.memberServerBaseUrl = m_server.origin();
    const FormFields fields = SignInRequest(settings, Utf8ToLocal("李雷"), "Pass word");
    const std::string reply = PostMemberForm(settings, endpoint::SignIn, fields);

    const std::vector<CapturedRequest> seen = requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/loginmember.php");
    EXPECT_EQ(seen[0].version, "HTTP/1.0");
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    const std::string expectedBody = "username=C0EEC0D7&password=" +
                                     EncodeMemberPassword("pass word") + "&programver=1%2E0&";
    EXPECT_EQ(seen[0].body, expectedBody);
    EXPECT_EQ(seen[0].contentLength, std::to_string(expectedBody.size()));

    // A reply whose last tag is not closed still reads.
    const SignInReply read = ReadSignInReply(reply);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.logincode, "L1");
    EXPECT_EQ(read.message, "");
}

TEST_F(HttpWire, ReplyBytesComeBackUnchangedWithTheStatusLine) {
    HttpClient client;
    EXPECT_EQ(client.lastStatusLine(), "");
    EXPECT_EQ(client.postForm(m_server.url("/binary"), {{"a", "1"}}), kBinaryReply);
    EXPECT_EQ(client.lastStatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(client.postForm(m_server.url("/empty"), {}), "");
    EXPECT_EQ(requests().back().body, "");
}

TEST_F(HttpWire, NoCookieIsCarriedToTheNextRequest) {
    HttpClient client;
    client.postForm(m_server.url("/cookie"), {{"a", "1"}});
    client.postForm(m_server.url("/cookie"), {{"a", "2"}});
    const std::vector<CapturedRequest> seen = requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].hadCookie);
}

TEST_F(HttpWire, RedirectsAndErrorStatusesFail) {
    const struct {
        const char* path;
        const char* statusLine;
    } cases[] = {
        {"/redirect", "HTTP/1.1 302 Found"},
        {"/error", "HTTP/1.1 500 Internal Server Error"},
        {"/nowhere", "HTTP/1.1 404 Not Found"},
    };
    for (const auto& c : cases) {
        HttpClient client;
        const std::string message = TransferFailure([&] { client.postForm(m_server.url(c.path), {{"a", "1"}}); });
        EXPECT_NE(message.find(c.statusLine), std::string::npos) << message;
        EXPECT_EQ(client.lastStatusLine(), c.statusLine);
    }
    EXPECT_EQ(m_targetHits.load(), 0);  // the redirect was not followed
}

TEST_F(HttpWire, BodiesOverTheCapFail) {
    HttpOptions options;
    options.maxBodyBytes = 1000;
    HttpClient client(options);
    EXPECT_EQ(client.postForm(m_server.url("/len1000"), {}).size(), 1000u);
    EXPECT_EQ(client.get(m_server.url("/chunked1000")).size(), 1000u);
    for (const char* path : {"/len1001", "/chunked1001"}) {
        const std::string message = TransferFailure([&] { client.get(m_server.url(path)); });
        EXPECT_NE(message.find("larger than 1000 bytes"), std::string::npos) << path << ": " << message;
    }
    const std::string message = TransferFailure([&] { client.postForm(m_server.url("/len1001"), {}); });
    EXPECT_NE(message.find("larger than 1000 bytes"), std::string::npos) << message;
}

TEST_F(HttpWire, GetReportsBeginProgressAndEnd) {
    const std::string payload(300000, 'p');
    m_server.server().Get("/download", [&](const auto&, auto& res) {
        res.set_content(payload, "application/octet-stream");
    });
    m_server.server().Get("/download-chunked", [&](const auto&, auto& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& sink) {
            sink.write(payload.data(), payload.size());
            sink.done();
            return true;
        });
    });
    for (const auto& [path, announced] : {std::pair<const char*, std::int64_t>{"/download", 300000},
                                          {"/download-chunked", -1}}) {
        std::vector<std::string> events;
        std::int64_t last = 0;
        bool increasing = true;
        GetProgress progress;
        progress.begin = [&](std::int64_t total) { events.push_back("begin " + std::to_string(total)); };
        progress.progress = [&](std::int64_t received) {
            if (events.empty() || events.back() != "progress") events.push_back("progress");
            increasing = increasing && received > last;
            last = received;
        };
        progress.end = [&] { events.push_back("end"); };
        HttpClient client;
        EXPECT_EQ(client.get(m_server.url(path), progress), payload);
        EXPECT_EQ(events, (std::vector<std::string>{"begin " + std::to_string(announced), "progress", "end"}))
            << path;
        EXPECT_TRUE(increasing);
        EXPECT_EQ(last, 300000);
    }

    GetProgress throwing;
    throwing.begin = [](std::int64_t) { throw std::logic_error("from begin"); };
    HttpClient client;
    EXPECT_THROW(client.get(m_server.url("/download"), throwing), std::logic_error);
}

TEST_F(HttpWire, AbortFromAnotherThreadFailsTheRunningTransfer) {
    // Sends a little data every 50 ms until the client goes away.
    m_server.server().Get("/endless", [](const auto&, auto& res) {
        res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return sink.write("x", 1);
        });
    });
    HttpClient client;
    std::promise<void> receiving;
    std::future<void> started = receiving.get_future();
    bool signalled = false;
    GetProgress progress;
    progress.progress = [&](std::int64_t) {
        if (!signalled) receiving.set_value();
        signalled = true;
    };
    std::thread canceller([&] {
        started.wait_for(std::chrono::seconds(10));
        client.abort();
    });
    const std::string message = TransferFailure([&] { client.get(m_server.url("/endless"), progress); });
    canceller.join();
    EXPECT_TRUE(signalled);
    EXPECT_NE(message.find("aborted"), std::string::npos) << message;
    EXPECT_THROW(client.get(m_server.url("/len1000")), TransferError);  // an aborted client stays aborted
}

TEST_F(HttpWire, ReadTimeOutCountsSilenceNotTheWholeTransfer) {
    // 15 bytes, one every 100 ms: longer in total than the time-out, never silent that long.
    m_server.server().Get("/trickle", [](const auto&, auto& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (offset >= 15) {
                sink.done();
                return true;
            }
            return sink.write("t", 1);
        });
    });
    HttpOptions options;
    options.readTimeoutMs = 500;
    EXPECT_EQ(HttpClient(options).get(m_server.url("/trickle")), std::string(15, 't'));
}

TEST(HttpClientFailures, SilentServerTimesOut) {
    SilentListener silent;
    HttpClient client;
    const std::string message =
        TransferFailure([&] { client.postForm(silent.url("/loginmember.php"), {{"a", "1"}}); });
    EXPECT_NE(message.find("no data received for 5000 ms"), std::string::npos) << message;
    EXPECT_EQ(client.lastStatusLine(), "");
}

TEST(HttpClientFailures, UnreachableServerAndForeignSchemesFail) {
    std::string closedUrl;
    { closedUrl = SilentListener().url("/x"); }  // the port is closed again
    HttpClient client;
    EXPECT_THROW(client.postForm(closedUrl, {}), TransferError);
    EXPECT_THROW(client.get("file:///etc/hostname"), TransferError);
    EXPECT_THROW(client.get("not a url"), TransferError);
    EXPECT_EQ(client.lastStatusLine(), "");
}

// A self-signed certificate for 127.0.0.1, made with the openssl tool.
class TlsServer : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("qingli-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + key() +
            " -out " + cert() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a test certificate";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string cert() const { return (m_dir / "cert.pem").string(); }
    std::string key() const { return (m_dir / "key.pem").string(); }

    std::filesystem::path m_dir;
};

TEST_F(TlsServer, HttpsWorksWithATrustedCertificateOnly) {
    CaptureServer server(std::make_unique<httplib::SSLServer>(cert().c_str(), key().c_str()), "https");
    server.server().Get("/hello", [](const auto&, auto& res) { res.set_content("hello", "text/plain"); });
    server.server().Post("/form", [](const auto& req, auto& res) { res.set_content(req.body, "text/plain"); });

    HttpOptions trusting;
    trusting.caFile = cert();
    HttpClient client(trusting);
    EXPECT_EQ(client.get(server.url("/hello")), "hello");
    EXPECT_EQ(client.postForm(server.url("/form"), {{"a", "x y"}}), "a=x+y");

    // The system's CA store does not know the certificate.
    const std::string message = TransferFailure([&] { HttpClient().get(server.url("/hello")); });
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;
}

}  // namespace
}  // namespace qingli
