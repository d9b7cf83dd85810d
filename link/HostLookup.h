#pragma once

#include <QHostAddress>
#include <QString>

#include <memory>
#include <optional>

namespace hdv {

/// Resolves a host name off the caller's thread, waiting a bounded time: the system's resolver can take
/// tens of seconds when no name server answers, and cannot be cancelled. A lookup that did not answer in
/// time goes on in the background; asking for the same host again takes its answer once it came, and
/// waits no longer meanwhile, so a port re-opened every second never blocks again on the same name.
class HostLookup {
public:
    /// The first address of the host, or nothing with the reason ("cannot resolve host NAME ...").
    std::optional<QHostAddress> resolve(const QString& host, int waitMs, QString& error);

private:
    struct Pending;
    std::shared_ptr<Pending> m_pending;
};

} // namespace hdv
