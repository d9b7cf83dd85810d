#pragma once

#include "app/cli/CliOptions.h"
#include "app/cli/Tool.h"

#include <QList>

namespace hdv::cli {

/// Runs the command on every port of the invocation's fleet at the same time, in this thread: each port
/// has a core of its own, all of them share the one settings store. Progress is one line per port on
/// standard error; the result is one line per port on standard output (one JSON object per port with
/// --json). Returns the worst of the ports' exit codes.
int RunFleet(const Invocation& run, Console console);

/// The worst of several exit codes: the highest, since the codes rise from a device that said no (1)
/// through input the program refused (2) to no working port at all (3).
int WorstExitCode(const QList<int>& codes);

} // namespace hdv::cli
