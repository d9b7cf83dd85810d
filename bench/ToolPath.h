#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace hdv::bench {

/// The command-line tool built beside the benchmarks (in the build folder or its bench/ folder), or an
/// empty string when it was not built.
inline QString FindCommandLineTool() {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {here.filePath(QStringLiteral("../hdvistrel-cli")),
                                     here.filePath(QStringLiteral("hdvistrel-cli"))}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

} // namespace hdv::bench
