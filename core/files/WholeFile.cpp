#include "core/files/WholeFile.h"

#include <QSaveFile>

namespace hdv {

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& error,
                    QIODevice::OpenMode extraMode) {
    QSaveFile file(path);
    const auto fail = [&] {
        error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | extraMode))
        return fail();
    // The commit of Qt 6.4 succeeds even when its own final flush failed (a full disk), which would put
    // a truncated file in place of the old one: the flush is made and checked here first.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail();
    if (!file.commit()) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace hdv
