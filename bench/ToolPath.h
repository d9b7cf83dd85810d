#pragma once

#include <QByteArray>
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

/// The tool a benchmark times: the one named by a --cli=PATH argument, or the one built beside it.
inline QString CommandLineToolFrom(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--cli="))
            return QString::fromLocal8Bit(argument.mid(6));
    }
    return FindCommandLineTool();
}

} // namespace hdv::bench
