#pragma once

#include <QIODevice>
#include <QStringList>
#include <functional>

namespace hdv::cli {

/// Where the tool writes: results on out, messages and progress on err. errIsTerminal lets progress
/// redraw one line instead of printing one line per step.
struct Console {
    QIODevice& out;
    QIODevice& err;
    bool errIsTerminal = false;
    /// Where progress goes instead of err, when set: each change of the progress line, and an empty text
    /// when the progress ends.
    std::function<void(const QString&)> progress = {};
};

/// Runs the tool once with its arguments (the first is the program itself) and returns the exit code.
/// A QCoreApplication must exist; the tool runs its own event loops while it waits.
int Run(const QStringList& arguments, Console console);

} // namespace hdv::cli
