/*
 * Turns the program's arguments into a ProgramOptions, checking them in a fixed order and stopping
 * at the first problem with its text in error and the options filled so far. The emulator model is
 * taken from the positional words before --port is looked at, so "--port" with "--emulator" fails
 * only after a bad model has been reported. A port is kept either as a number or as an address
 * text, never both. The positional words left over are joined into commandLine, where the SKIPCOM
 * switch is searched for later.
 */
#include "app/program/ProgramOptions.h"

#include "link/PortAddress.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <iterator>

namespace hdv {

ProgramOptions ParseProgramOptions(const QStringList& arguments) {
    ProgramOptions options;
    QCommandLineParser parser;
    // The text --help prints, with the port-number map and the SKIPCOM switch.
    parser.setApplicationDescription(QStringLiteral(
        "HDVistrel: drives a video logo generator over a serial line (9600,N,8,1).\n"
        "SKIPCOM followed by a digit (e.g. SKIPCOM3) keeps the port search away from that port number.\n"
        "Port numbers: 1-4 /dev/ttyS0-3, 5-8 /dev/ttyUSB0-3, 9-12 /dev/ttyACM0-3; a device path given with\n"
        "--port, a terminal server's tcp://HOST:PORT or rfc2217://HOST:PORT, or the built-in emulator, "
        "becomes\n"
        "port 16 for the run."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption settingsOption(
        QStringLiteral("settings"), QStringLiteral("Use this settings file instead of the default one."),
        QStringLiteral("FILE"));
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral(
            "Use this port number, or attach this device path (a pseudo-terminal included) or network port "
            "(tcp://HOST:PORT raw, rfc2217://HOST:PORT Telnet COM-port control), for this run."),
        QStringLiteral("N|DEVICE|URL"));
    const QCommandLineOption emulatorOption(
        QStringLiteral("emulator"),
        QStringLiteral(
            "Start the built-in emulated device on a pseudo-terminal and use it as the port. An optional "
            "model code (1, 3, 4, 5, 7, 15, 31) may follow as the first word."));
    const QCommandLineOption apiPortOption(
        QStringLiteral("api-port"),
        QStringLiteral("Serve the automation interface on this TCP port for the run (0 switches it off); the "
                       "address is the setting ApiAddress, 127.0.0.1 unless set."),
        QStringLiteral("PORT"));
    const QCommandLineOption headlessOption(
        QStringLiteral("headless"),
        QStringLiteral("Run without a window: the device, the scheduler and the automation interface (which "
                       "must have a port) only, the message log on standard error; SIGTERM stops it."));
    parser.addOptions({settingsOption, portOption, emulatorOption, apiPortOption, headlessOption});
    parser.addPositionalArgument(QStringLiteral("[MODEL] [SKIPCOMn]"),
                                 QStringLiteral("Emulator model code; the port-search switch."));

    // An unknown option or a missing value ends here with the parser's text; every other field
    // keeps its default.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (parser.isSet(helpOption)) {
        // QCommandLineParser::showHelp and showVersion end the process themselves, so neither
        // returns here.
        parser.showHelp(0); // exits
    }
    if (parser.isSet(versionOption)) {
        parser.showVersion(); // exits
    }
    options.settingsFile = parser.value(settingsOption);
    options.headless = parser.isSet(headlessOption);
    QStringList words = parser.positionalArguments();
    options.emulator = parser.isSet(emulatorOption);
    // The first word is a model only with --emulator and only when it is a number: "--emulator 7
    // SKIPCOM2" gives model 7 and commandLine "SKIPCOM2", while "--emulator SKIPCOM3" keeps model
    // 5 and leaves the word.
    if (options.emulator && !words.isEmpty()) {
        bool isNumber = false;
        const int model = words.first().toInt(&isNumber);
        if (isNumber) {
            // These must match the codes the --emulator help lists; 2, for one, is refused.
            static const int models[] = {1, 3, 4, 5, 7, 15, 31};
            if (std::find(std::begin(models), std::end(models), model) == std::end(models)) {
                options.error = QStringLiteral("Unknown emulator model: %1").arg(words.first());
                return options;
            }
            options.emulatorModel = model;
            words.removeFirst();
        }
    }
    // A number from 1 to 16 becomes portNumber ("0" or "17" is an error); anything else must pass
    // ParsePortAddress as a device path or URL and is kept as text in portDevice.
    if (parser.isSet(portOption)) {
        if (options.emulator) {
            options.error = QStringLiteral("--port and --emulator exclude each other.");
            return options;
        }
        const QString port = parser.value(portOption);
        bool isNumber = false;
        const int number = port.toInt(&isNumber);
        if (isNumber) {
            if (number < 1 || number > 16) {
                options.error = QStringLiteral("Port numbers run from 1 to 16: %1").arg(port);
                return options;
            }
            options.portNumber = number;
        } else if (QString error; !ParsePortAddress(port, error)) {
            options.error = error;
            return options;
        } else {
            options.portDevice = port;
        }
    }
    if (parser.isSet(apiPortOption)) {
        bool isNumber = false;
        const int port = parser.value(apiPortOption).toInt(&isNumber);
        // 0 is accepted and switches the interface off; "abc" or 70000 is refused.
        if (!isNumber || port < 0 || port > 65535) {
            options.error = QStringLiteral("--api-port takes a TCP port from 0 to 65535: %1")
                                .arg(parser.value(apiPortOption));
            return options;
        }
        options.apiPort = port;
    }
    // Without --emulator a numeric first word stays here too, among the words searched for
    // SKIPCOM.
    options.commandLine = words.join(QLatin1Char(' '));
    return options;
}

} // namespace hdv
