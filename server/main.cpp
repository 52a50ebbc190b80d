// qingli-memberd: the member server of the sign-in tool.
//   qingli-memberd --listen HOST:PORT --data DIR [--config FILE]

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <curl/curl.h>
#include <httplib.h>
#include <iostream>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>

#include "access_log.h"
#include "crypto.h"
#include "mail_sink.h"
#include "member_routes.h"
#include "rate_limiter.h"
#include "server_config.h"
#include "site_catalogue.h"
#include "sqlite_store.h"

using namespace qingli::memberd;

namespace {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8765;
    std::string dataDir;
    std::string configPath;
};

std::string DefaultDataDir()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/qingli-memberd";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/qingli-memberd";
}

constexpr const char* UsageText =
    "usage: qingli-memberd [--listen HOST:PORT] [--data DIR] [--config FILE]\n"
    "  --listen  address to serve on (default 127.0.0.1:8765; port 0 picks a free one)\n"
    "  --data    folder of the database, key file and outbox\n"
    "            (default $XDG_DATA_HOME/qingli-memberd or ~/.local/share/qingli-memberd)\n"
    "  --config  INI file; server/memberd.example.ini documents every key\n";

[[noreturn]] void Usage(const std::string& problem)
{
    std::cerr << "qingli-memberd: " << problem << "\n" << UsageText;
    std::exit(2);
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << UsageText;
            std::exit(0);
        }
        if (i + 1 >= argc)
            Usage("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--listen") {
            const auto colon = value.rfind(':');
            if (colon == std::string::npos || colon == 0)
                Usage("--listen needs HOST:PORT");
            options.host = value.substr(0, colon);
            const std::string port = value.substr(colon + 1);
            if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos
                || std::stoi(port) > 65535)
                Usage("bad port in --listen: " + port);
            options.port = std::stoi(port);
        } else if (arg == "--data") {
            options.dataDir = value;
        } else if (arg == "--config") {
            options.configPath = value;
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (options.dataDir.empty())
        options.dataDir = DefaultDataDir();
    return options;
}

// Creates the folder and its missing parents (the last one mode 0700).
void MakeFolder(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create data folder " + path);
}

std::unordered_set<std::string> CatalogueKeys()
{
    std::unordered_set<std::string> keys;
    for (const auto& site : qingli::SiteDefinitions())
        keys.insert(site.key);
    return keys;
}

int Run(const Options& options)
{
    // SIGTERM and SIGINT are taken by one waiting thread, never by a worker.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    umask(077);  // the database, the key and the outbox are the server's alone
    InitCrypto();
    curl_global_init(CURL_GLOBAL_DEFAULT);  // before any thread may send mail
    MakeFolder(options.dataDir);
    const ServerConfig config = options.configPath.empty() ? ServerConfig() : LoadServerConfig(options.configPath);
    SqliteStore store(options.dataDir + "/members.sqlite");
    const AccountCipher cipher =
        AccountCipher::FromKeyFile(config.keyFile.empty() ? options.dataDir + "/account.key" : config.keyFile);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    PasswordHasher hasher(config.pwhashOpsLimit, config.pwhashMemLimit, static_cast<int>(cores));
    const auto mail = MakeMailSink(config, options.dataDir);
    RateLimiter limits;
    AccessLog accessLog(config.accessLog);

    httplib::Server server;
    // Replies go out in two writes (head, body): without this, Nagle's
    // algorithm and the client's delayed ACK hold every reply for 40 ms.
    server.set_tcp_nodelay(true);
    const int port = options.port == 0 ? server.bind_to_any_port(options.host) : options.port;
    if (options.port != 0 && !server.bind_to_port(options.host, options.port))
        throw std::runtime_error("cannot listen on " + options.host + ":" + std::to_string(options.port));
    if (port < 0)
        throw std::runtime_error("cannot listen on " + options.host);
    const std::string hostPart = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    const std::string listenUrl = "http://" + hostPart + ":" + std::to_string(port);

    ServerContext context{config, store, hasher, cipher, *mail, limits, CatalogueKeys(),
                          config.publicUrl.empty() ? listenUrl : config.publicUrl};
    while (!context.publicUrl.empty() && context.publicUrl.back() == '/')
        context.publicUrl.pop_back();
    MemberRoutes routes(context);
    routes.install(server);

    const int threads = config.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server.set_payload_max_length(config.maxBodyBytes);
    server.set_keep_alive_max_count(100);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_logger([&accessLog](const httplib::Request& request, const httplib::Response& response) {
        accessLog.write(request, response);
    });

    std::atomic<bool> finished{false};
    std::thread stopper([&server, &finished, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A signal right after start-up waits until the loop runs to stop it.
        while (!server.is_running() && !finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server.stop();
    });

    std::cout << "listening on " << listenUrl << std::endl;
    const bool listened = server.listen_after_bind();
    finished = true;
    // A stop that did not come from a signal still lets the waiter go.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    std::cerr << "qingli-memberd stopped\n";
    return listened ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::cerr << "qingli-memberd: " << error.what() << "\n";
        return 1;
    }
}
