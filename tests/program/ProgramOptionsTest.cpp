/*
 * Checks the command-line parser: the forms --port accepts, --emulator with its optional model,
 * the settings file, and how stray words become the port-search command line or errors.
 */
#include "app/program/ProgramOptions.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {
// The program name is put first, as argv would carry it, before the words are parsed.
ProgramOptions parse(QStringList words) {
    words.prepend(QStringLiteral("hdvistrel"));
    return ParseProgramOptions(words);
}
} // namespace

// A number sets portNumber, and a path or tcp URL sets portDevice instead. A URL without a port,
// the number 17 and a missing value are all errors.
TEST(ProgramOptions, PortIsANumberADevicePathOrANetworkPort) {
    const ProgramOptions number = parse({"--port", "5"});
    EXPECT_EQ(number.portNumber, 5);
    EXPECT_TRUE(number.portDevice.isEmpty());
    const ProgramOptions device = parse({"--port", "/dev/serial/by-id/usb-adapter"});
    EXPECT_FALSE(device.portNumber.has_value());
    EXPECT_EQ(device.portDevice, QStringLiteral("/dev/serial/by-id/usb-adapter"));
    EXPECT_EQ(parse({"--port", "tcp://127.0.0.1:4001"}).portDevice, QStringLiteral("tcp://127.0.0.1:4001"));
    EXPECT_TRUE(parse({"--port", "tcp://127.0.0.1"}).error.contains(QStringLiteral("HOST:PORT")));
    EXPECT_FALSE(parse({"--port", "17"}).error.isEmpty());
    EXPECT_FALSE(parse({"--port"}).error.isEmpty());
}

// The model defaults to 5. 15 is accepted and 6 is refused. Words after the model pass through as
// the command line, and --emulator with --port is an error.
TEST(ProgramOptions, EmulatorTakesAnOptionalModelAndLeavesTheSwitchForThePortSearch) {
    const ProgramOptions plain = parse({"--emulator"});
    EXPECT_TRUE(plain.emulator);
    EXPECT_EQ(plain.emulatorModel, 5);
    const ProgramOptions model = parse({"--emulator", "15", "SKIPCOM3"});
    EXPECT_EQ(model.emulatorModel, 15);
    EXPECT_EQ(model.commandLine, QStringLiteral("SKIPCOM3"));
    EXPECT_FALSE(parse({"--emulator", "6"}).error.isEmpty());
    EXPECT_FALSE(parse({"--emulator", "--port", "3"}).error.isEmpty());
}

// Words that are not options are joined with single spaces into the command line.
TEST(ProgramOptions, SettingsFileAndUnknownOptions) {
    EXPECT_EQ(parse({"--settings", "/tmp/x.ini"}).settingsFile, QStringLiteral("/tmp/x.ini"));
    EXPECT_FALSE(parse({"--bogus"}).error.isEmpty());
    EXPECT_EQ(parse({"skipcom", "2"}).commandLine, QStringLiteral("skipcom 2"));
}
