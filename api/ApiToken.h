#pragma once

#include <QByteArray>
#include <QString>

namespace hdv::api {

/// The secret a client beyond this machine sends as "Authorization: Bearer TOKEN": made at random on first
/// use and kept in a file only its user can read. A stored token that is too short to be one of ours, or a
/// file others can read, is replaced by a new one (a secret others may have read is no secret).
/// Empty, with the reason in error, when the file cannot be read or written.
QByteArray LoadOrCreateToken(const QString& path, QString& error);

/// Whether a request's Authorization header carries the token; compared in constant time.
bool BearerMatches(const QByteArray& authorization, const QByteArray& token);

} // namespace hdv::api
