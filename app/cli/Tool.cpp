/*
 * Runs the tool once. ParseCommandLine's result either answers directly (help text, version or an
 * error with a hint) or asks for a run. A run with fleet targets goes to RunFleet. Any other run
 * builds a Session on the settings store and a Qt event pump, and returns its exit code.
 */
#include "app/cli/Tool.h"

#include "app/cli/CliOptions.h"
#include "app/cli/Fleet.h"
#include "app/cli/Session.h"
#include "core/settings/QSettingsStore.h"
#include "core/time/QtTime.h"

#include <QCoreApplication>

namespace hdv::cli {

int Run(const QStringList& arguments, Console console) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
        console.out.write(parsed.text.toUtf8());
        return kDone;
    case ParsedCommandLine::Action::Version:
        console.out.write(QStringLiteral("hdvistrel-cli %1\n").arg(QStringLiteral(HDV_VERSION)).toUtf8());
        return kDone;
    case ParsedCommandLine::Action::Error:
        console.err.write(
            QStringLiteral("hdvistrel-cli: %1\nTry 'hdvistrel-cli --help'.\n").arg(parsed.text).toUtf8());
        // A bad command line exits with kBadInput and prints a pointer to --help.
        return kBadInput;
    case ParsedCommandLine::Action::Run:
        break;
    }
    // A fleet run returns before any settings store or session is built here.
    if (!parsed.invocation.fleet.isEmpty())
        return RunFleet(parsed.invocation, console);
    QSettingsStore stored(parsed.invocation.settingsFile);
    QtEventPump pump;
    // The store and pump are declared before the session, so they outlive it.
    Session session(parsed.invocation, console, stored, pump);
    return session.exec();
}

} // namespace hdv::cli
