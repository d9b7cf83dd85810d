/*
 * Keeps the bearer token for a non-loopback interface in a file only the user may read and write,
 * and checks a request's Authorization header against it. LoadOrCreateToken() reuses a stored
 * token when it is long enough and private, and otherwise writes a fresh random one.
 */
#include "api/ApiToken.h"

#include "core/files/SmallFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

namespace hdv::api {
namespace {

/// 32 random bytes, base64url without padding: 43 characters.
constexpr qsizetype kTokenChars = 43;
constexpr QFileDevice::Permissions kUserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray newToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool othersCanRead(const QString& path) {
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    return QFileInfo(path).permissions() & others;
}

} // namespace

QByteArray LoadOrCreateToken(const QString& path, QString& error) {
    // A read error other than a missing file stops here with no token, so a file that could not be
    // read is not overwritten.
    const SmallFileRead stored = ReadSmallFile(path, 4096);
    if (stored.status == SmallFileRead::Status::Read) {
        const QByteArray token = stored.bytes.trimmed();
        // A token shorter than 43 characters, or a file that group or others may read or write, is
        // replaced by a new one.
        if (token.size() >= kTokenChars && !othersCanRead(path))
            return token;
    } else if (stored.status != SmallFileRead::Status::Missing) {
        error = stored.error;
        return {};
    }
    const QByteArray token = newToken();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old file in place.
    QSaveFile file(path);
    // The file is the user's alone before the secret is in it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kUserOnly) ||
        file.write(token + '\n') != token.size() + 1 || !file.flush() || !file.commit()) {
        error = QStringLiteral("The interface's token could not be stored in %1: %2")
                    .arg(path, file.errorString());
        return {};
    }
    return token;
}

bool BearerMatches(const QByteArray& authorization, const QByteArray& token) {
    static const QByteArray kScheme("Bearer ");
    // An empty token matches nothing, and the scheme must be exactly "Bearer " in that case.
    if (token.isEmpty() || !authorization.startsWith(kScheme))
        return false;
    const QByteArray given = authorization.mid(kScheme.size()).trimmed();
    // Every byte is compared whatever the first difference, so the time taken tells nothing of the token.
    unsigned difference = unsigned(given.size() ^ token.size());
    for (qsizetype i = 0; i < token.size(); ++i)
        difference |= unsigned(uchar(token[i]) ^ uchar(i < given.size() ? given[i] : 0));
    return difference == 0;
}

} // namespace hdv::api
