#include "api/LoggedReason.h"

#include "core/messages/MessageLog.h"

#include <algorithm>

namespace hdv::api {

QString LastErrorSince(const MessageLog& log, quint64 startedBefore, const QString& otherwise) {
    const QList<LoggedMessage>& entries = log.entries();
    // The oldest entries give way beyond the log's capacity: only those still held can be read.
    const qsizetype fresh =
        qsizetype(std::min<quint64>(log.startedCount() - startedBefore, quint64(entries.size())));
    for (qsizetype i = entries.size() - 1; i >= entries.size() - fresh; --i)
        if (entries[i].kind == MessageKind::Error)
            return entries[i].text;
    return otherwise;
}

} // namespace hdv::api
