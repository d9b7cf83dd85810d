/*
 * Checks ParseCommandLine and ParseQuarterMinutes on argument lists alone, with no device, port or
 * settings file involved. Every case goes through parse(), and the action on the result says
 * whether the line would run, answer with help or version, or be refused with text. Tables of
 * accepted and refused lines are checked one word list at a time. One fuller line shows that each
 * global option lands in the right Invocation field, and a separate table traces blink times into
 * quarter-minute steps.
 */
#include "app/cli/CliOptions.h"

#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::cli;

namespace {

// The first word takes the place of the program's own name, so all the listed words are parsed as
// arguments.
ParsedCommandLine parse(const QStringList& words) {
    return ParseCommandLine(QStringList{QStringLiteral("hdvistrel-cli")} + words);
}

} // namespace

TEST(CliOptions, AcceptsEveryCommandInItsDocumentedForm) {
    // Many of these sit at the edge of a range: fade 1 and 100, mix 0, intensity 99, position 0
    // and 100, on-time 15, and cycle-time 1:03:45 (255 quarter-minutes). Options may also follow a
    // file name, as in get-logo out.bmp --slot 4.
    const QList<QStringList> accepted{
        {"take", "on"},
        {"take", "toggle"},
        {"select-logo", "15"},
        {"fade", "1"},
        {"fade", "100"},
        {"mix", "0"},
        {"intensity", "99"},
        {"position", "0", "100"},
        {"standard", "pal"},
        {"on-time", "15"},
        {"cycle-time", "1:03:45"},
        {"status", "--json"},
        {"send-logo", "--slot", "2", "logo.bmp"},
        {"send-logo", "--verify", "logo.bmp"},
        {"get-logo", "out.bmp", "--slot", "4"},
        {"erase"},
        {"send-schedule"},
        {"send-schedule", "week.json"},
        {"schedule-export", "-o", "week.json"},
        {"schedule-import", "week.json", "--dry-run", "--accept-conflicts"},
        {"set-time", "--offset", "-30"},
        {"set-time", "--clear"},
        {"dst", "3,0,2", "-"},
        {"gpi", "5", "4"},
        {"convert", "logo.bmp", "-o", "logo.words"},
        {"raw", "AJ\\x0101"},
        {"--direct", "take", "on"},
    };
    for (const QStringList& words : accepted) {
        const ParsedCommandLine parsed = parse(words);
        // On failure, the message shows the rejected line and the parser's own text.
        EXPECT_EQ(parsed.action, ParsedCommandLine::Action::Run)
            << words.join(' ').toStdString() << ": " << parsed.text.toStdString();
    }
}

TEST(CliOptions, RefusesWhatTheWindowWouldNotAcceptBeforeAnyDeviceIsTouched) {
    // Many of these sit one step past an accepted edge: select-logo 0 and 16, fade 0 and 101, mix
    // 100, intensity -1, on-time 10 and 20 (not whole quarter-minutes) and 3840 (256 steps).
    // Others give an option to a command that does not take it, give too many or too few files, or
    // give a port or model that is not accepted.
    const QList<QStringList> refused{
        {},
        {"launch"},
        {"take"},
        {"take", "maybe"},
        {"take", "on", "now"},
        {"select-logo", "0"},
        {"select-logo", "16"},
        {"fade", "0"},
        {"fade", "101"},
        {"mix", "100"},
        {"intensity", "-1"},
        {"intensity", "9x"},
        {"position", "50"},
        {"position", "101", "0"},
        {"standard", "secam"},
        {"get-logo", "--verify", "out.bmp"},
        {"on-time", "10"},
        {"on-time", "20"},
        {"on-time", "3840"},
        {"cycle-time", "0:60:00"},
        {"gpi", "0", "1"},
        {"gpi", "1", "5"},
        {"convert", "logo.bmp"},
        {"raw", QString(QChar(0x263A))},
        {"take", "on", "--slot", "2"},
        {"status", "--clear"},
        {"on-time", "60", "--json"},
        {"status", "--no-confirm"},
        {"take", "on", "-o", "x"},
        {"send-schedule", "a.json", "b.json"},
        {"schedule-export"},
        {"schedule-import"},
        {"send-schedule", "--dry-run"},
        {"--port", "1", "--port", "2", "schedule-export", "-o", "x.json"},
        {"set-time", "--offset", "31"},
        {"set-time", "--offset", "5", "--clear"},
        {"--port", "17", "take", "on"},
        {"--port", "0", "take", "on"},
        {"--port", "telnet://ts1:7001", "take", "on"},
        {"--port", "rfc2217://ts1", "take", "on"},
        {"--model", "2", "status"},
        {"--format", "yuv", "status"},
        {"--timeout", "0", "status"},
        {"--timeout", "soon", "status"},
        {"--bogus", "status"},
        {"--direct", "convert", "logo.bmp", "-o", "logo.words"},
    };
    for (const QStringList& words : refused) {
        const ParsedCommandLine parsed = parse(words);
        EXPECT_EQ(parsed.action, ParsedCommandLine::Action::Error) << words.join(' ').toStdString();
        // A refusal must always explain itself; empty text would leave the user with no reason.
        EXPECT_FALSE(parsed.text.isEmpty()) << words.join(' ').toStdString();
    }
}

TEST(CliOptions, GlobalOptionsReachTheRun) {
    const ParsedCommandLine parsed =
        parse({"--port", "/dev/pts/7", "--model", "15", "--settings", "/tmp/x.ini", "--format", "RGB",
               "--negate", "--timeout", "2.5", "send-logo", "--slot", "3", "a.bmp"});
    ASSERT_EQ(parsed.action, ParsedCommandLine::Action::Run) << parsed.text.toStdString();
    const Invocation& run = parsed.invocation;
    // portNumber stays unset when the port is given as a device path.
    EXPECT_FALSE(run.portNumber);
    EXPECT_EQ(run.portDevice, QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(run.model, 15);
    EXPECT_EQ(run.settingsFile, QStringLiteral("/tmp/x.ini"));
    EXPECT_EQ(run.format, PixelFormat::Rgb);
    EXPECT_TRUE(run.negate);
    EXPECT_EQ(run.timeoutMs, 2500);
    EXPECT_EQ(run.command, QStringLiteral("send-logo"));
    // --slot 3 is taken out of the arguments even though it comes after the command, so only the
    // file remains.
    EXPECT_EQ(run.arguments, QStringList{QStringLiteral("a.bmp")});
    EXPECT_EQ(run.slot, 3);

    const ParsedCommandLine network = parse({"--port", "rfc2217://ts1:7001", "take", "on"});
    ASSERT_EQ(network.action, ParsedCommandLine::Action::Run) << network.text.toStdString();
    EXPECT_EQ(network.invocation.portDevice, QStringLiteral("rfc2217://ts1:7001"));

    // A plain number is accepted as a port number here, while 0 and 17 are refused in the table
    // above.
    const ParsedCommandLine numbered = parse({"--port", "4", "take", "off"});
    ASSERT_EQ(numbered.action, ParsedCommandLine::Action::Run);
    EXPECT_EQ(numbered.invocation.portNumber, 4);
    EXPECT_TRUE(numbered.invocation.portDevice.isEmpty());
    // Options left unset mean the stored model and the window's data type apply.
    EXPECT_FALSE(numbered.invocation.model) << "the stored model is the default";
    EXPECT_FALSE(numbered.invocation.format) << "the window's data type is the default";
}

TEST(CliOptions, HelpAndVersionAreAnsweredWithoutRunning) {
    const ParsedCommandLine help = parse({"--help"});
    EXPECT_EQ(help.action, ParsedCommandLine::Action::Help);
    for (const char* command :
         {"send-logo [--slot N] [--verify] FILE", "convert FILE -o OUT", "raw TEXT", "gpi MODE TYPE"})
        EXPECT_TRUE(help.text.contains(QLatin1String(command))) << command;
    EXPECT_EQ(parse({"--version"}).action, ParsedCommandLine::Action::Version);
}

// One step is 15 seconds. Traced examples: "3825" gives 3825 / 15 = 255 steps, "4:00" is 240 s and
// gives 16, and "1:00:00" is 3600 s and gives 240. Refused cases: 14 and 16 are not multiples of
// 15, 0 and 3840 (256 steps) are out of range, and 1:60:00 and 0:61 have a field above 59.
TEST(CliOptions, BlinkTimesAreWholeQuarterMinutes) {
    const struct {
        const char* text;
        std::optional<int> steps;
    } cases[] = {
        {"15", 1},        {"60", 4},   {"3825", 255}, {"0:00:15", 1}, {"1:03:45", 255}, {"4:00", 16},
        {"1:00:00", 240}, {"14", {}},  {"16", {}},    {"0", {}},      {"3840", {}},     {"1:60:00", {}},
        {"0:61", {}},     {"-15", {}}, {"", {}},      {"1:2:3", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseQuarterMinutes(QString::fromLatin1(c.text)), c.steps) << c.text;
}
