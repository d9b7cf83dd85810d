#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

namespace hdv::api {

/// Each client's requests per second, as a token bucket: a client may ask `burst` times at once and then
/// `rate` times a second. Time is the caller's steady milliseconds, so tests run it in virtual time. The
/// table of clients is bounded: full buckets are forgotten, and past kMaxClients a new client is refused.
class RateLimiter {
public:
    static constexpr int kMaxClients = 4096;

    /// rate 0: no limit.
    explicit RateLimiter(int ratePerSecond) : m_rate(ratePerSecond), m_burst(2 * ratePerSecond) {}

    /// Whether this client may ask now; counts the request when it may. Otherwise, in retryAfterMs, when it
    /// may next.
    bool admit(const QString& client, std::int64_t nowMs, std::int64_t* retryAfterMs = nullptr);

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t at = 0;
    };
    void forgetFullBuckets(std::int64_t nowMs);

    int m_rate;
    int m_burst;
    QHash<QString, Bucket> m_buckets;
};

} // namespace hdv::api
