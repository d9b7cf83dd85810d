#pragma once

#include "core/time/TimerService.h"
#include "image/LogoDownload.h"

#include <QObject>
#include <QScopeGuard>
#include <functional>
#include <optional>

namespace hdv::test {

/// Starts an operation that runs on after its handler returns (a download, its verification, an erase)
/// and drives the pump until it has ended; a bounded pump fails the test if it never does. Returns how the
/// download ended when it told (nothing for an erase, or a start that was refused).
template <class Operation>
std::optional<LogoDownload::DownloadEnd> RunToEnd(EventPump& pump, Operation& operation,
                                                  const std::function<void()>& start) {
    std::optional<LogoDownload::DownloadEnd> end;
    const QMetaObject::Connection watch = QObject::connect(
        &operation, &Operation::finished, [&end](LogoDownload::DownloadEnd how) { end = how; });
    const auto forget = qScopeGuard([&watch] { QObject::disconnect(watch); });
    start();
    while (operation.busy())
        pump.pump();
    return end;
}

} // namespace hdv::test
