/*
 * Resolves a host name with a bounded wait. A literal address is returned at once; otherwise a
 * detached thread asks the system resolver and fills a shared Pending record that the caller waits
 * on under its mutex. While unanswered the record stays in m_pending, so a later call for the same
 * host reuses it instead of starting another lookup.
 */
#include "link/HostLookup.h"

#include <QHostInfo>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hdv {

struct HostLookup::Pending {
    QString host;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    QHostInfo info;
};

std::optional<QHostAddress> HostLookup::resolve(const QString& host, int waitMs, QString& error) {
    if (const QHostAddress literal(host); !literal.isNull())
        return literal;
    // Stays 0 when a lookup for this host is already running, so wait_for only checks whether the
    // answer has come: e.g. a port re-opened each second no longer blocks.
    int wait = 0;
    if (!m_pending || m_pending->host != host) {
        m_pending = std::make_shared<Pending>();
        m_pending->host = host;
        // Detached: it owns its share of the answer, so it may outlive this object.
        std::thread([pending = m_pending] {
            QHostInfo info = QHostInfo::fromName(pending->host);
            const std::lock_guard lock(pending->mutex);
            pending->info = std::move(info);
            pending->done = true;
            pending->answered.notify_all();
        }).detach();
        wait = waitMs;
    }
    std::unique_lock lock(m_pending->mutex);
    if (!m_pending->answered.wait_for(lock, std::chrono::milliseconds(wait),
                                      [this] { return m_pending->done; })) {
        error =
            QStringLiteral("cannot resolve host %1: no answer within %2 s").arg(host).arg(waitMs / 1000.0);
        return std::nullopt;
    }
    const QHostInfo info = m_pending->info;
    lock.unlock();
    // The answer is used once; the next call starts a fresh lookup.
    m_pending.reset();
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        error = QStringLiteral("cannot resolve host %1").arg(host);
        return std::nullopt;
    }
    return info.addresses().constFirst();
}

} // namespace hdv
