/*
 * Keeps a token bucket for each client, keyed by its text and refilled by the time passed since
 * that client's last request.
 */
#include "api/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace hdv::api {

bool RateLimiter::admit(const QString& client, std::int64_t nowMs, std::int64_t* retryAfterMs) {
    if (m_rate <= 0)
        return true;
    auto found = m_buckets.find(client);
    if (found == m_buckets.end()) {
        // A full bucket is the same as a new one, so forgetting it loses nothing. Only when no
        // bucket is full is the new client turned away for a second.
        if (m_buckets.size() >= kMaxClients)
            forgetFullBuckets(nowMs);
        if (m_buckets.size() >= kMaxClients) {
            if (retryAfterMs)
                *retryAfterMs = 1000;
            return false;
        }
        found = m_buckets.insert(client, Bucket{double(m_burst), nowMs});
    }
    Bucket& bucket = *found;
    // Time that goes backwards refills nothing.
    const std::int64_t passed = std::max<std::int64_t>(0, nowMs - bucket.at);
    bucket.tokens = std::min(double(m_burst), bucket.tokens + double(passed) * m_rate / 1000.0);
    bucket.at = nowMs;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return true;
    }
    if (retryAfterMs)
        *retryAfterMs = std::int64_t(std::ceil((1.0 - bucket.tokens) * 1000.0 / m_rate));
    return false;
}

void RateLimiter::forgetFullBuckets(std::int64_t nowMs) {
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        const double refilled =
            it->tokens + double(std::max<std::int64_t>(0, nowMs - it->at)) * m_rate / 1000.0;
        it = refilled >= m_burst ? m_buckets.erase(it) : std::next(it);
    }
}

} // namespace hdv::api
