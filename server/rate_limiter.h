#pragma once
// Sliding-window counters per key ("signin-name:...", "contact-ip:..."), in
// memory: a restart forgets them, which is acceptable for abuse limits.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qingli::memberd {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // True when fewer than `limit` events were recorded for the key within
    // the window.
    bool allows(const std::string& key, int limit, Clock::duration window);
    void record(const std::string& key);
    // allows() and, when it does, record() in one step.
    bool take(const std::string& key, int limit, Clock::duration window);

private:
    bool allowsLocked(const std::string& key, int limit, Clock::duration window, Clock::time_point now);
    void pruneLocked(Clock::time_point now);

    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<Clock::time_point>> m_events;
    Clock::time_point m_lastPrune = Clock::now();
};

}  // namespace qingli::memberd
