#include "rate_limiter.h"

namespace qingli::memberd {
namespace {
// No window is longer than this; older events are forgotten.
constexpr auto LongestWindow = std::chrono::hours(1);
}  // namespace

bool RateLimiter::allowsLocked(const std::string& key, int limit, Clock::duration window, Clock::time_point now)
{
    const auto found = m_events.find(key);
    if (found == m_events.end())
        return limit > 0;
    int recent = 0;
    for (auto it = found->second.rbegin(); it != found->second.rend() && *it > now - window; ++it)
        ++recent;
    return recent < limit;
}

void RateLimiter::pruneLocked(Clock::time_point now)
{
    if (now - m_lastPrune < std::chrono::minutes(1))
        return;
    m_lastPrune = now;
    for (auto it = m_events.begin(); it != m_events.end();) {
        auto& times = it->second;
        while (!times.empty() && times.front() <= now - LongestWindow)
            times.pop_front();
        it = times.empty() ? m_events.erase(it) : std::next(it);
    }
}

bool RateLimiter::allows(const std::string& key, int limit, Clock::duration window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return allowsLocked(key, limit, window, Clock::now());
}

void RateLimiter::record(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = Clock::now();
    pruneLocked(now);
    auto& times = m_events[key];
    times.push_back(now);
    while (times.front() <= now - LongestWindow)
        times.pop_front();
}

bool RateLimiter::take(const std::string& key, int limit, Clock::duration window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = Clock::now();
    if (!allowsLocked(key, limit, window, now))
        return false;
    pruneLocked(now);
    m_events[key].push_back(now);
    return true;
}

}  // namespace qingli::memberd
