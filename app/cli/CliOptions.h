#pragma once

#include "image/PixelConversion.h"
#include "image/PngEncoding.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace hdv::cli {

/// Exit codes of the tool; scripts rely on them.
enum ExitCode : int {
    kDone = 0,
    kRefused = 1,                 // the device refused, or did not confirm in time
    kBadInput = 2,                // bad arguments or a bad input file
    kNoSuchOperation = kBadInput, // the selected model has no such operation; nothing was sent
    kPortFailed = 3,              // no port, or the port failed
    kInterrupted = 130,           // Ctrl+C cancelled a transfer a running program carried (128 + SIGINT)
};

/// One run of the tool as its command line asks for it. Every value is already checked for its form;
/// what depends on the device or the stored settings (a slot above the model's limit) is checked later.
struct Invocation {
    std::optional<int> portNumber; // --port N
    QString portDevice;            // --port DEVICE
    /// A fleet: every port as given (--port more than once, or --ports-file), in order. Empty for one port,
    /// which is in portNumber or portDevice.
    QStringList fleet;
    std::optional<int> model; // --model CODE, for this run only
    QString settingsFile;
    std::optional<PixelFormat> format;
    bool negate = false;
    bool json = false;
    /// How long to wait for the device's confirmation or reply.
    int timeoutMs = 10000;
    bool timeoutGiven = false;
    /// The air commands wait for the device to report the new value; --no-confirm sends and ends.
    bool confirm = true;
    /// --direct: the port itself, even when a running program holds it and would carry the command.
    bool direct = false;

    QString command;
    QStringList arguments;
    std::optional<int> slot;                  // --slot N
    std::optional<int> offset;                // set-time --offset S
    bool clear = false;                       // set-time --clear
    QString output;                           // convert, schedule-timeline, preview -o OUT
    std::optional<std::uint32_t> background;  // preview --background RRGGBB
    bool difference = false;                  // preview --difference
    int pngCompression = kFastPngCompression; // preview, schedule-timeline --png-compression 0-9
    QDateTime from;               // schedule-next --from, in the PC's zone unless it names an offset
    int count = 10;               // schedule-next --count N
    QDate weekOf;                 // schedule-timeline --week-of DATE
    bool dryRun = false;          // schedule-import --dry-run
    bool acceptConflicts = false; // schedule-import --accept-conflicts
    bool verify = false;          // send-logo --verify
};

struct ParsedCommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Error;
    Invocation invocation;
    /// The help text for Help, the reason for Error.
    QString text;
};

/// The ports of a --ports-file: one a line, blank lines and lines starting with # left out. False with the
/// reason (naming the line) when a line is not a port or repeats one.
bool ParsePortsFile(const QString& text, QStringList& ports, QString& error);

/// A command that changes what is on air and waits for the device to report the new value.
bool AirCommandConfirms(const QString& command);

/// A command that talks to a device, so that it can run against several ports.
bool IsDeviceCommand(const QString& command);

/// Parses the tool's arguments (the first is the program itself) without printing or exiting.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

/// Seconds in the form the window's time labels use ("0:01:00"), or plain seconds ("60"); a whole number of
/// 15-second steps from 15 s to 3825 s. Returns the number of steps.
std::optional<int> ParseQuarterMinutes(const QString& text);

/// The device model codes; 5 is the HD model.
bool IsModelCode(int code);
QString ModelName(int code);

} // namespace hdv::cli
