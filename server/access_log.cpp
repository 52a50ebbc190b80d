#include "access_log.h"

#include <ctime>
#include <httplib.h>
#include <stdexcept>

namespace qingli::memberd {
namespace {

// Paths are logged as sent, but only printable ASCII, cut at 200 bytes.
std::string Printable(const std::string& text)
{
    std::string out;
    for (const char c : text.substr(0, 200))
        out += (c > 0x20 && c < 0x7F) ? c : '?';
    return out;
}

}  // namespace

AccessLog::AccessLog(const std::string& path)
    : m_file(path.empty() ? stderr : std::fopen(path.c_str(), "ae")), m_owned(!path.empty())
{
    if (!m_file)
        throw std::runtime_error("cannot open access log " + path);
}

AccessLog::~AccessLog()
{
    if (m_owned)
        std::fclose(m_file);
}

void AccessLog::write(const httplib::Request& request, const httplib::Response& response)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fprintf(m_file, "%s %s %s %s %d %zu\n", stamp, Printable(request.remote_addr).c_str(),
                 Printable(request.method).c_str(), Printable(request.path).c_str(), response.status,
                 response.body.size());
    std::fflush(m_file);
}

}  // namespace qingli::memberd
