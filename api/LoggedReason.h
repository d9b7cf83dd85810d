#pragma once

#include <QString>

namespace hdv {
class MessageLog;
}

namespace hdv::api {

/// The program's own words for why it turned something down: the text of the last error it logged since
/// the log had started `startedBefore` entries, or `otherwise` when it logged none.
QString LastErrorSince(const MessageLog& log, quint64 startedBefore, const QString& otherwise);

} // namespace hdv::api
