#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace hdv::bench {

/// A program built beside the benchmarks (in the build folder or its bench/ folder), or an empty string when
/// it was not built.
inline QString FindBuiltProgram(const QString& name) {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {here.filePath(QStringLiteral("../") + name), here.filePath(name)}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

/// The command-line tool built beside the benchmarks.
inline QString FindCommandLineTool() {
    return FindBuiltProgram(QStringLiteral("hdvistrel-cli"));
}

} // namespace hdv::bench
