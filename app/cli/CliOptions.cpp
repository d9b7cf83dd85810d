/*
 * Turns the program's command-line words into an Invocation and refuses anything the chosen
 * command cannot take. A table of command shapes gives each command's word count, usage text and
 * which command-specific options it accepts. ParseCommandLine first reads and range-checks every
 * option, then gathers ports from --port and --ports-file through one duplicate check into either
 * a single port or a fleet. It then looks the command up, checks its word count and each option
 * against the shape, and only then hands the words to checkWords to check their values. The model,
 * quarter-minute and ports-file helpers are also public.
 */
#include "app/cli/CliOptions.h"

#include "app/cli/ScheduleFileCommands.h"
#include "app/cli/SlotsCommand.h"
#include "app/cli/TimeCommands.h"
#include "app/cli/TimelineCommand.h"

#include "core/text/ByteText.h"
#include "link/PortAddress.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace hdv::cli {
namespace {

/// What each command takes: its words and the options that belong to it alone.
struct CommandShape {
    // Matched exactly and case-sensitively against the first positional word.
    const char* name;
    // How many words must follow the command name.
    int words;
    // Shown in the help's command list and after "Usage:" in every refusal for this command.
    const char* usage;
    // Whether --slot is accepted.
    bool slot = false;
    // Whether --offset and --clear are accepted.
    bool clock = false;
    // Whether -o/--output is accepted.
    bool output = false;
    // Whether --json is accepted on a single port; on a fleet --json is accepted for every
    // command.
    bool json = false;
    bool listing = false; // --from, --count
    // Lets the last of the words be left out, so the command takes words or words-1 of them.
    bool lastWordOptional = false;
};

// The flags are filled by position in field order after name, words and usage. So "take" sets only
// json, "preview" sets output and json, "schedule-next" sets json and listing, and "send-schedule"
// sets only lastWordOptional. The order here is the order of the help's command list.
const std::array<CommandShape, 26> kCommands{{
    {"take", 1, "take on|off|toggle", false, false, false, true},
    {"select-logo", 1, "select-logo N", false, false, false, true},
    {"fade", 1, "fade N", false, false, false, true},
    {"mix", 1, "mix N", false, false, false, true},
    {"intensity", 1, "intensity N", false, false, false, true},
    {"position", 2, "position H V", false, false, false, true},
    {"standard", 1, "standard ntsc|pal", false, false, false, true},
    {"on-time", 1, "on-time S"},
    {"cycle-time", 1, "cycle-time S"},
    {"status", 0, "status", false, false, false, true},
    {"send-logo", 1, "send-logo [--slot N] [--verify] FILE", true},
    {"get-logo", 1, "get-logo [--slot N] FILE", true},
    {"erase", 0, "erase [--slot N]", true},
    {"send-schedule", 1, "send-schedule [FILE.json]", false, false, false, false, false, true},
    {"set-time", 0, "set-time [--offset S] [--clear]", false, true},
    {"dst", 2, "dst SPRING FALL"},
    {"gpi", 2, "gpi MODE TYPE"},
    {"convert", 1, "convert FILE -o OUT", false, false, true},
    {"preview", 1, "preview FILE -o OUT.png [--background RRGGBB] [--difference] [--json]", false, false,
     true, true},
    {"clock", 0, "clock", false, false, false, true},
    {"dst-check", 0, "dst-check", false, false, false, true},
    {"schedule-next", 0, "schedule-next [--from ISO-8601] [--count N]", false, false, false, true, true},
    {"schedule-timeline", 0, "schedule-timeline -o OUT.png [--week-of DATE]", false, false, true},
    {"schedule-export", 0, "schedule-export -o FILE.json", false, false, true},
    {"schedule-import", 1, "schedule-import FILE.json [--dry-run] [--accept-conflicts]"},
    {"slots", 0, "slots [--json]", false, false, false, true},
}};

// Kept outside the table: findCommand checks it first and commandList appends it last. It takes no
// command-specific option.
const CommandShape kRaw{"raw", 1, "raw TEXT"};

// The air commands that wait for the device to report the new value; only these accept
// --no-confirm.
const QStringList kConfirmedCommands{QStringLiteral("take"),      QStringLiteral("select-logo"),
                                     QStringLiteral("fade"),      QStringLiteral("mix"),
                                     QStringLiteral("intensity"), QStringLiteral("position"),
                                     QStringLiteral("standard")};

// A linear search by exact name; nullptr means the command is unknown.
const CommandShape* findCommand(const QString& name) {
    if (name == QLatin1String(kRaw.name))
        return &kRaw;
    for (const CommandShape& shape : kCommands) {
        if (name == QLatin1String(shape.name))
            return &shape;
    }
    return nullptr;
}

/// A whole decimal number within a range; the message names what was expected.
std::optional<int> wholeNumber(const QString& text, int min, int max, const QString& what, QString& error) {
    // At most nine digits keeps toInt within int range (999,999,999 at most), so an overlong
    // number fails on the pattern instead of overflowing. The optional sign lets negative ranges
    // such as the clock offset work. For example "+7" gives 7, while "7.0", " 7" and "" fail.
    static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (kInteger.match(text).hasMatch()) {
        const int value = text.toInt();
        if (value >= min && value <= max)
            return value;
    }
    // Written only on failure, so a caller that shares one error string across checks finds it
    // untouched after a success.
    error = QStringLiteral("%1 must be a whole number from %2 to %3, not '%4'.")
                .arg(what)
                .arg(min)
                .arg(max)
                .arg(text);
    return std::nullopt;
}

/// A port as --port takes it: a number 1..16, or a device path or network address (checked for its form).
bool checkPort(const QString& value, QString& error) {
    // Any value toInt accepts, such as "3" or "+3", is treated as a port number and must be 1 to
    // 16; anything else is checked as a path or address.
    bool isNumber = false;
    value.toInt(&isNumber);
    if (isNumber)
        return bool(wholeNumber(value, 1, 16, QStringLiteral("The port number"), error));
    // An empty value fails toInt, so it is caught here before it reaches ParsePortAddress.
    if (value.isEmpty()) {
        error = QStringLiteral("--port needs a number, a device path or a network port.");
        return false;
    }
    // Only the truth of ParsePortAddress's result is used; the parsed address itself is dropped.
    return bool(ParsePortAddress(value, error));
}

// The two lists grow together: ports keeps each value as spelled, and identities holds its
// PortIdentity. Duplicates are therefore found by identity rather than by text. The form is
// checked first, so only valid values are compared.
bool addFleetPort(QStringList& ports, QStringList& identities, const QString& value, QString& error) {
    if (!checkPort(value, error))
        return false;
    const QString identity = PortIdentity(value);
    if (identities.contains(identity)) {
        error = QStringLiteral("The port %1 is given more than once.").arg(value);
        return false;
    }
    identities << identity;
    ports << value;
    return true;
}

// One usage a line, indented by two spaces, for the help's "Commands:" section.
QString commandList() {
    QStringList lines;
    for (const CommandShape& shape : kCommands)
        lines << QStringLiteral("  ") + QLatin1String(shape.usage);
    lines << QStringLiteral("  ") + QLatin1String(kRaw.usage);
    return lines.join(QLatin1Char('\n'));
}

/// Checks the words of a command for their form; fills what the run needs from them.
QString checkWords(Invocation& run) {
    // Runs only after ParseCommandLine has checked the word count against the shape, so w[0] and
    // w[1] are read only for commands that have that many words. It also reads run.output,
    // run.clear and run.offset, which must already be filled.
    const QStringList& w = run.arguments;
    const QString& c = run.command;
    QString error;
    // Sets the error only; for example "take up" gives "take takes on|off|toggle, not 'up'."
    auto oneOf = [&](const QString& word, const QStringList& allowed) {
        if (!allowed.contains(word))
            error = QStringLiteral("%1 takes %2, not '%3'.").arg(c, allowed.join(QLatin1Char('|')), word);
    };
    if (c == QLatin1String("take")) {
        oneOf(w[0], {QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("toggle")});
    } else if (c == QLatin1String("standard")) {
        oneOf(w[0], {QStringLiteral("ntsc"), QStringLiteral("pal")});
    } else if (c == QLatin1String("select-logo")) {
        // The returned value is dropped here; only the message wholeNumber writes on failure
        // matters.
        wholeNumber(w[0], 1, 15, QStringLiteral("The logo slot"), error);
    } else if (c == QLatin1String("fade")) {
        wholeNumber(w[0], 1, 100, QStringLiteral("The fade slider (1 slowest, 100 fastest)"), error);
    } else if (c == QLatin1String("mix")) {
        wholeNumber(w[0], 0, 99, QStringLiteral("The mix level"), error);
    } else if (c == QLatin1String("intensity")) {
        wholeNumber(w[0], 0, 99, QStringLiteral("The intensity"), error);
    } else if (c == QLatin1String("position")) {
        // The vertical value is checked only when the horizontal one passes, so the message names
        // the first bad value.
        if (wholeNumber(w[0], 0, 100, QStringLiteral("The horizontal position (percent)"), error))
            wholeNumber(w[1], 0, 100, QStringLiteral("The vertical position (percent)"), error);
    } else if (c == QLatin1String("on-time") || c == QLatin1String("cycle-time")) {
        // Used here only to test the form; for example "20" fails because it is not a multiple of
        // 15, while "90" and "1:30" pass.
        if (!ParseQuarterMinutes(w[0]))
            error =
                QStringLiteral("%1 takes seconds in 15-second steps from 15 to 3825 (or H:MM:SS), not '%2'.")
                    .arg(c, w[0]);
    } else if (c == QLatin1String("gpi")) {
        if (wholeNumber(w[0], 1, 5, QStringLiteral("The GPI scheduler mode"), error))
            wholeNumber(w[1], 1, 4, QStringLiteral("The GPI control type"), error);
    } else if (c == QLatin1String("raw")) {
        // Any text BytesFromVisible cannot turn into bytes is refused with a hint to write such
        // bytes as \xNN.
        if (!BytesFromVisible(w[0]))
            error = QStringLiteral(
                "raw: the text holds a character that is not a byte; write other bytes as \\xNN.");
    } else if (c == QLatin1String("send-logo") || c == QLatin1String("get-logo") ||
               c == QLatin1String("convert") || c == QLatin1String("preview")) {
        // The word can be empty when it was given as an empty argument ("").
        if (w[0].isEmpty())
            error = QStringLiteral("%1 needs a file name.").arg(c);
    }
    // Checked only when no earlier error was set, so a missing-file-name message is not replaced
    // by the missing-output one.
    if ((c == QLatin1String("convert") || c == QLatin1String("preview")) && error.isEmpty() &&
        run.output.isEmpty())
        error = QStringLiteral("%1 needs the output file: -o OUT.").arg(c);
    if (c == QLatin1String("schedule-timeline") && run.output.isEmpty())
        error = QStringLiteral("schedule-timeline needs the output file: -o OUT.png.");
    if (c == QLatin1String("schedule-export") && run.output.isEmpty())
        error = QStringLiteral("schedule-export needs the output file: -o FILE.json.");
    // Like the file-taking commands above, the one word can be an empty argument.
    if (c == QLatin1String("schedule-import") && w[0].isEmpty())
        error = QStringLiteral("schedule-import needs a file name.");
    // The two options set the clock in different ways, so giving both is refused.
    if (c == QLatin1String("set-time") && run.clear && run.offset)
        error = QStringLiteral("set-time takes --offset or --clear, not both.");
    return error;
}

} // namespace

// The only model codes accepted; --model is refused for any other value.
bool IsModelCode(int code) {
    static const int kCodes[] = {1, 3, 4, 5, 7, 15, 31};
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// Code 1 gives "ZO-1" and 5 gives "RORU"; any other code, checked or not, is named from its
// number, so 7 gives "QX-7".
QString ModelName(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("ZO-1");
    case 5:
        return QStringLiteral("RORU");
    default:
        return QStringLiteral("QX-%1").arg(code);
    }
}

// Converts a duration to a count of 15-second units, from 1 to 255. "90" gives 6, "1:00" gives 4,
// and "1:03:45" gives 3825 s, which is 255. Anything that matches neither form, falls out of range
// or is not on a 15-second step gives nullopt.
std::optional<int> ParseQuarterMinutes(const QString& text) {
    // Accepts [H:]M:SS or up to six bare digits. The minutes take one or two digits, and the
    // seconds exactly two.
    static const QRegularExpression kClock(QStringLiteral("^(?:([0-9]+):)?([0-9]{1,2}):([0-9]{2})$"));
    static const QRegularExpression kSeconds(QStringLiteral("^[0-9]{1,6}$"));
    qint64 seconds = -1;
    if (const auto clock = kClock.match(text); clock.hasMatch()) {
        const int minutes = clock.captured(2).toInt();
        const int secs = clock.captured(3).toInt();
        // Seconds must be under 60. Minutes are held under 60 only when hours are given, so
        // "63:45" is read as 3825 s and passes.
        if (secs >= 60 || (clock.hasCaptured(1) && minutes >= 60))
            return std::nullopt;
        seconds = clock.captured(1).toLongLong() * 3600 + minutes * 60 + secs;
    } else if (kSeconds.match(text).hasMatch()) {
        seconds = text.toLongLong();
    }
    // seconds stays -1 when neither pattern matched, so such text fails here.
    if (seconds < 15 || seconds > 3825 || seconds % 15 != 0)
        return std::nullopt;
    return int(seconds / 15);
}

bool ParsePortsFile(const QString& text, QStringList& ports, QString& error) {
    QStringList identities;
    for (const QString& port : ports)
        identities << PortIdentity(port);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming drops spaces and any carriage return, so an indented "# note" is also skipped.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString reason;
        if (!addFleetPort(ports, identities, line, reason)) {
            error = QStringLiteral("line %1: %2").arg(i + 1).arg(reason);
            return false;
        }
    }
    return true;
}

bool AirCommandConfirms(const QString& command) {
    return kConfirmedCommands.contains(command);
}

// False for the commands that work without a device: convert, preview, and those the time,
// timeline, schedule-file and slots predicates claim. --direct and fleets are refused for them.
bool IsDeviceCommand(const QString& command) {
    return command != QLatin1String("convert") && command != QLatin1String("preview") &&
           !IsOfflineTimeCommand(command) && !IsTimelineCommand(command) && !IsScheduleFileCommand(command) &&
           !IsSlotsCommand(command);
}

ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
    ParsedCommandLine result;
    Invocation& run = result.invocation;
    // Help and version are registered on the parser so its help text lists every option with the
    // description set here.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Drives the logo generator without the window: the same program core, the same settings.\n"
            "Exit codes: 0 done, 1 refused or not confirmed in time, 2 bad arguments, bad input "
            "file or an operation the selected model does not have, 3 no port or the port "
            "failed; on several ports the highest of the ports' codes.\n\nCommands:\n") +
        commandList());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Port number (1-16), any device path (a pseudo-terminal included) or a terminal "
                       "server's tcp://HOST:PORT or rfc2217://HOST:PORT; the stored port otherwise. Given "
                       "more than once, the command runs on every port at the same time."),
        QStringLiteral("N|DEVICE|URL"));
    const QCommandLineOption portsFile(
        QStringLiteral("ports-file"),
        QStringLiteral("Run the command on every port listed in FILE (one a line, as --port takes it; "
                       "blank lines and lines starting with # left out), at the same time."),
        QStringLiteral("FILE"));
    const QCommandLineOption model(
        QStringLiteral("model"),
        QStringLiteral("Model code for this run (1, 3, 4, 5, 7, 15, 31); the stored "
                       "model otherwise. Not stored."),
        QStringLiteral("CODE"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Use this settings file instead of the program's own."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("Data type of an HD conversion: rgb or ycbcr (the window's "
                       "default, ycbcr)."),
        QStringLiteral("rgb|ycbcr"));
    const QCommandLineOption negate(QStringLiteral("negate"),
                                    QStringLiteral("Tick \"Negative\" for this run."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral(
            "status, the air commands (take, select-logo, fade, mix, intensity, position, standard: with "
            "the state the device confirmed), clock, dst-check, schedule-next, slots, preview (the "
            "difference "
            "figures): print JSON. On several ports, every command: one JSON object per port."));
    const QCommandLineOption background(
        QStringLiteral("background"),
        QStringLiteral("preview: draw keyed pixels over this colour (hexadecimal red, green, blue) instead "
                       "of a chequer."),
        QStringLiteral("RRGGBB"));
    const QCommandLineOption difference(
        QStringLiteral("difference"),
        QStringLiteral("preview: write the difference picture (changed pixels in red) instead."));
    const QCommandLineOption pngCompression(
        QStringLiteral("png-compression"),
        QStringLiteral("preview, schedule-timeline: zlib level of the PNG, 0 (none) to 9 (smallest file, "
                       "slowest); default 1, fast."),
        QStringLiteral("LEVEL"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Seconds to wait for the device's confirmation or "
                                                    "reply, the erase's included (default 10; raw listens "
                                                    "1 s)."),
                                     QStringLiteral("S"));
    const QCommandLineOption noConfirm(
        QStringLiteral("no-confirm"),
        QStringLiteral("take, select-logo, fade, mix, intensity, position, standard: end once the command "
                       "has left the port, without waiting for the device to report the new value."));
    const QCommandLineOption slot(QStringLiteral("slot"),
                                  QStringLiteral("send-logo, get-logo, erase: the logo slot; the current one "
                                                 "otherwise."),
                                  QStringLiteral("N"));
    const QCommandLineOption offset(
        QStringLiteral("offset"),
        QStringLiteral("set-time: logo clock offset in seconds (-30 to 30) for this "
                       "setting; the stored offset otherwise."),
        QStringLiteral("S"));
    const QCommandLineOption clear(
        QStringLiteral("clear"),
        QStringLiteral("set-time: set the device clock to midnight, 1 January 2000."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("convert: the file for the device pixel words; "
                                                   "schedule-timeline, preview: the PNG file; "
                                                   "schedule-export: the schedule file."),
                                    QStringLiteral("OUT"));
    const QCommandLineOption from(
        QStringLiteral("from"),
        QStringLiteral(
            "schedule-next: list from this date and time (ISO 8601; the PC's zone unless an offset "
            "is given); now otherwise."),
        QStringLiteral("ISO-8601"));
    const QCommandLineOption count(QStringLiteral("count"),
                                   QStringLiteral("schedule-next: how many events (default 10)."),
                                   QStringLiteral("N"));
    const QCommandLineOption weekOf(
        QStringLiteral("week-of"),
        QStringLiteral("schedule-timeline: the week (Sunday to Saturday) of this date (YYYY-MM-DD); this "
                       "week otherwise."),
        QStringLiteral("DATE"));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("schedule-import: check the file and show what it would change; store nothing."));
    const QCommandLineOption acceptConflicts(
        QStringLiteral("accept-conflicts"),
        QStringLiteral("schedule-import: store the schedule even though entries in it are on at the same "
                       "time."));
    const QCommandLineOption verify(
        QStringLiteral("verify"),
        QStringLiteral("send-logo: once the device has stored the logo, read it back and compare it with "
                       "what was sent (at 9600 baud this takes about as long as the download); exit 1 when "
                       "it differs or cannot be read back."));
    const QCommandLineOption direct(
        QStringLiteral("direct"),
        QStringLiteral("Use the port itself even when a running HDVistrel (window or --headless) that serves "
                       "the same settings holds it; without this, status, take, select-logo, fade, mix, "
                       "intensity, position and send-logo go through that program's automation interface."));
    // Every option must be registered here; otherwise parse refuses it as unknown.
    parser.addOptions({port,    portsFile, model,      settings,   format, negate,          json,
                       timeout, noConfirm, slot,       offset,     clear,  output,          from,
                       count,   weekOf,    background, difference, dryRun, acceptConflicts, pngCompression,
                       verify,  direct});
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("What to do (see Commands)."));
    parser.addPositionalArgument(QStringLiteral("ARGS"), QStringLiteral("The command's words."),
                                 QStringLiteral("[ARGS...]"));

    // Marks the result as an error with the reason and returns a copy, so each refusal is a single
    // return.
    auto fail = [&result](const QString& reason) {
        result.action = ParsedCommandLine::Action::Error;
        result.text = reason;
        return result;
    };
    // Syntax errors come first. Help and version are answered before any option value is checked,
    // so "--help" works even next to a bad value.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        result.action = ParsedCommandLine::Action::Help;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = ParsedCommandLine::Action::Version;
        return result;
    }

    // Shared by the option checks; each refusal returns right away, so a stale message is never
    // reported.
    QString error;
    QStringList ports;
    QStringList identities;
    // The --port values are taken in order, then the file's entries are added after them, with one
    // duplicate check across both.
    for (const QString& value : parser.values(port)) {
        if (!addFleetPort(ports, identities, value, error))
            return fail(error);
    }
    if (parser.isSet(portsFile)) {
        const QString path = parser.value(portsFile);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return fail(QStringLiteral("--ports-file %1: %2").arg(path, file.errorString()));
        // Compared after parsing, so a file holding only blank and comment lines is refused rather
        // than silently adding nothing.
        const int given = int(ports.size());
        if (!ParsePortsFile(QString::fromUtf8(file.readAll()), ports, error))
            return fail(QStringLiteral("--ports-file %1, %2").arg(path, error));
        if (ports.size() == given)
            return fail(QStringLiteral("--ports-file %1 lists no port.").arg(path));
    }
    // One port sets either the number or the device. No ports leaves an empty fleet, and the
    // stored port is used. Two or more ports make a fleet.
    if (ports.size() == 1) {
        bool isNumber = false;
        const int number = ports.front().toInt(&isNumber);
        if (isNumber)
            run.portNumber = number;
        else
            run.portDevice = ports.front();
    } else {
        run.fleet = ports;
    }
    if (parser.isSet(model)) {
        // The 0-31 range only guards the parse; membership in the code list decides, and the
        // message lists every valid code.
        const auto code = wholeNumber(parser.value(model), 0, 31, QStringLiteral("The model code"), error);
        if (!code || !IsModelCode(*code))
            return fail(QStringLiteral("The model code must be one of 1, 3, 4, 5, 7, 15, 31, not '%1'.")
                            .arg(parser.value(model)));
        run.model = *code;
    }
    run.settingsFile = parser.value(settings);
    if (parser.isSet(format)) {
        // Lower-cased so "RGB" and "YCbCr" are accepted.
        const QString value = parser.value(format).toLower();
        if (value == QLatin1String("rgb"))
            run.format = PixelFormat::Rgb;
        else if (value == QLatin1String("ycbcr"))
            run.format = PixelFormat::YCbCr;
        else
            return fail(QStringLiteral("--format takes rgb or ycbcr, not '%1'.").arg(parser.value(format)));
    }
    run.negate = parser.isSet(negate);
    run.json = parser.isSet(json);
    // Waiting for confirmation is the default; --no-confirm turns it off.
    run.confirm = !parser.isSet(noConfirm);
    if (parser.isSet(timeout)) {
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        // !(seconds > 0) also refuses NaN. The 86400 cap keeps the milliseconds within int: 86400
        // s is 86,400,000 ms. For example "2.5" gives 2500 ms.
        if (!ok || !(seconds > 0) || seconds > 86400)
            return fail(
                QStringLiteral("--timeout takes seconds above 0, not '%1'.").arg(parser.value(timeout)));
        // Fractions of a millisecond are cut off by the int conversion.
        run.timeoutMs = int(seconds * 1000);
        run.timeoutGiven = true;
    }
    if (parser.isSet(slot)) {
        const auto value = wholeNumber(parser.value(slot), 1, 15, QStringLiteral("The logo slot"), error);
        if (!value)
            return fail(error);
        run.slot = *value;
    }
    if (parser.isSet(offset)) {
        const auto value =
            wholeNumber(parser.value(offset), -30, 30, QStringLiteral("The clock offset"), error);
        if (!value)
            return fail(error);
        run.offset = *value;
    }
    run.clear = parser.isSet(clear);
    // Left empty when -o is not given; the shape check below relies on that.
    run.output = parser.value(output);
    if (parser.isSet(background)) {
        static const QRegularExpression kColour(QStringLiteral("^#?[0-9A-Fa-f]{6}$"));
        const QString value = parser.value(background);
        if (!kColour.match(value).hasMatch())
            return fail(
                QStringLiteral("--background takes a colour as RRGGBB (hexadecimal), not '%1'.").arg(value));
        // A leading # is allowed and dropped by taking the last six digits, so "#FF8000" gives
        // 0xFF8000, which is 16744448.
        run.background = value.right(6).toUInt(nullptr, 16);
    }
    run.difference = parser.isSet(difference);
    if (parser.isSet(pngCompression)) {
        // The upper bound is kSmallestPngCompression, so the range follows that constant.
        const auto value = wholeNumber(parser.value(pngCompression), 0, kSmallestPngCompression,
                                       QStringLiteral("The PNG compression level"), error);
        if (!value)
            return fail(error);
        run.pngCompression = *value;
    }
    if (parser.isSet(from)) {
        // Milliseconds are optional. Without an offset the time is taken in the PC's zone.
        run.from = QDateTime::fromString(parser.value(from), Qt::ISODateWithMs);
        if (!run.from.isValid())
            return fail(
                QStringLiteral("--from takes an ISO 8601 date and time, such as 2026-03-29T01:30:00 or "
                               "2026-03-29T01:30:00+01:00, not '%1'.")
                    .arg(parser.value(from)));
    }
    if (parser.isSet(weekOf)) {
        run.weekOf = QDate::fromString(parser.value(weekOf), Qt::ISODate);
        if (!run.weekOf.isValid())
            return fail(QStringLiteral("--week-of takes a date such as 2026-03-29, not '%1'.")
                            .arg(parser.value(weekOf)));
    }
    if (parser.isSet(count)) {
        const auto value = wholeNumber(parser.value(count), 1, 10000, QStringLiteral("The count"), error);
        if (!value)
            return fail(error);
        run.count = *value;
    }

    // The first positional word is the command; the rest are its words.
    QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return fail(QStringLiteral("No command given."));
    run.command = words.takeFirst();
    run.arguments = words;
    const CommandShape* shape = findCommand(run.command);
    if (!shape)
        return fail(QStringLiteral("Unknown command '%1'.").arg(run.command));
    // With lastWordOptional one word fewer is also accepted, so "send-schedule" takes zero or one
    // word.
    if (words.size() != shape->words && !(shape->lastWordOptional && words.size() == shape->words - 1))
        return fail(QStringLiteral("Usage: %1").arg(QLatin1String(shape->usage)));
    // The shared tail of every "option does not apply" refusal, for example "--slot does not apply
    // to status. Usage: status".
    const QString usage =
        QStringLiteral(" does not apply to %1. Usage: %2").arg(run.command, QLatin1String(shape->usage));
    if (run.slot && !shape->slot)
        return fail(QStringLiteral("--slot") + usage);
    // When both are given, the message names --clear.
    if ((run.offset || run.clear) && !shape->clock)
        return fail((run.clear ? QStringLiteral("--clear") : QStringLiteral("--offset")) + usage);
    if (!run.output.isEmpty() && !shape->output)
        return fail(QStringLiteral("-o") + usage);
    // On a fleet every command reports as JSON: one object per port.
    if (run.json && !shape->json && run.fleet.isEmpty())
        return fail(QStringLiteral("--json") + usage);
    // --no-confirm applies only to the commands that wait for the device's confirmation.
    if (!run.confirm && !AirCommandConfirms(run.command))
        return fail(QStringLiteral("--no-confirm") + usage);
    if (run.weekOf.isValid() && run.command != QLatin1String("schedule-timeline"))
        return fail(QStringLiteral("--week-of") + usage);
    const bool previewing = run.command == QLatin1String("preview");
    // When both are given, the message names --background.
    if ((run.background || run.difference) && !previewing)
        return fail((run.background ? QStringLiteral("--background") : QStringLiteral("--difference")) +
                    usage);
    // Tested with isSet rather than the stored value, because 0 is a valid level.
    if (parser.isSet(pngCompression) && !previewing && run.command != QLatin1String("schedule-timeline"))
        return fail(QStringLiteral("--png-compression") + usage);
    run.verify = parser.isSet(verify);
    if (run.verify && run.command != QLatin1String("send-logo"))
        return fail(QStringLiteral("--verify") + usage);
    // Refused for the commands that use no device, since there is no port to take directly.
    run.direct = parser.isSet(direct);
    if (run.direct && !IsDeviceCommand(run.command))
        return fail(QStringLiteral("--direct") + usage);
    run.dryRun = parser.isSet(dryRun);
    run.acceptConflicts = parser.isSet(acceptConflicts);
    // Only schedule-import reads these two flags.
    if ((run.dryRun || run.acceptConflicts) && run.command != QLatin1String("schedule-import"))
        return fail((run.dryRun ? QStringLiteral("--dry-run") : QStringLiteral("--accept-conflicts")) +
                    usage);
    // Uses the listing flag, so only schedule-next accepts --from and --count.
    if ((run.from.isValid() || parser.isSet(count)) && !shape->listing)
        return fail((run.from.isValid() ? QStringLiteral("--from") : QStringLiteral("--count")) + usage);
    // Every command-specific option has been checked by now, so any remaining refusal is about the
    // words themselves or a required -o.
    if (const QString problem = checkWords(run); !problem.isEmpty())
        return fail(problem);
    // A fleet needs a device command, while commands that work without a device need no port.
    if (!run.fleet.isEmpty() && !IsDeviceCommand(run.command))
        return fail(QStringLiteral("%1 uses no device; it takes one port at most.").arg(run.command));
    // Every port's logo would go to the same file, each overwriting the one before.
    if (!run.fleet.isEmpty() && run.command == QLatin1String("get-logo"))
        return fail(QStringLiteral("get-logo saves to one file; give one port."));
    // Reached only when every check has passed; the Invocation is then complete.
    result.action = ParsedCommandLine::Action::Run;
    return result;
}

} // namespace hdv::cli
