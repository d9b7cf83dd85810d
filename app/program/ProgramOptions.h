#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace hdv {

/// What the command line asks of one run of the program.
struct ProgramOptions {
    QString settingsFile;          // empty: the default store
    std::optional<int> portNumber; // --port N
    QString portDevice;            // --port DEVICE
    bool emulator = false;         // --emulator [MODEL]
    int emulatorModel = 5;
    /// --api-port N: the automation interface listens on this port for the run (0: off).
    std::optional<int> apiPort;
    /// --headless: the core, the scheduler and the interface without a window.
    bool headless = false;
    /// The remaining words, searched for the "SKIPCOM" switch.
    QString commandLine;
    QString error;        // non-empty: the command line is wrong
    bool exitNow = false; // --help or --version was answered
};

/// Parses the program's arguments (the first is the program itself). --help and --version print and set
/// exitNow.
ProgramOptions ParseProgramOptions(const QStringList& arguments);

} // namespace hdv
