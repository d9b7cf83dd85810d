/*
 * Runs a simulated logo generator on a pseudo-terminal from the command line. It checks the model
 * code and the option combinations, routes quit signals into the event loop through a socket pair,
 * and makes a LogoGenerator the responder of a DeviceEmulator. The slave path is always printed as
 * the first stdout line, before traffic logging is switched on. The process runs until a signal,
 * the end of standard input, a failed line or a vanished device ends the event loop, and then
 * closes the device.
 */
#include "emulator/DeviceEmulator.h"
#include "emulator/DeviceState.h"
#include "emulator/LogoGenerator.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// The signal handler may only write to a descriptor; the event loop picks the byte up and quits, so
// the pseudo-terminal is closed by the normal path and the program sees its device vanish.
int g_signalPipe[2] = {-1, -1};

// The only work here is one write of the signal number as a byte. A failed write is ignored
// because a handler has no way to report it.
void onQuitSignal(int signo) {
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] const auto ignored = ::write(g_signalPipe[1], &byte, 1);
}

// The socket pair acts as a self-pipe between the handlers and the event loop. SA_RESTART makes
// system calls that a signal interrupts elsewhere resume instead of failing. The function returns
// false as soon as any step fails.
bool installQuitSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // Started under nohup, a hang-up is meant to be ignored.
        if (signo == SIGHUP && ::sigaction(SIGHUP, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        if (::sigaction(signo, &action, nullptr) != 0)
            return false;
    }
    // A log reader that goes away must not kill the device; the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// Each line is flushed at once, so a parent reading through a pipe gets the slave path without
// waiting for a buffer to fill.
void printLine(std::FILE* stream, const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hdvistrel-emulator"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HDV_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated logo generator on a pseudo-terminal: it keeps the device's settings and answers the\n"
        "program's commands as the chosen model would.\n"
        "Prints the terminal's device path on the first line of standard output, then one line per piece of\n"
        "data the program sends (\"<< \") and per answer (\">> \"), bytes without a printable form shown as\n"
        "\\xNN, a backslash as \\\\.\n"
        "Runs until interrupted (SIGINT, SIGTERM or SIGHUP) or, with --vanish-after, until it closes the "
        "line."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption modelOption(
        {QStringLiteral("m"), QStringLiteral("model")},
        QStringLiteral("Device model code: 1, 3, 4, 5 (the HD model), 7, 15 or 31. Default 5."),
        QStringLiteral("CODE"), QStringLiteral("5"));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Print only the device path, not the traffic."));
    const QCommandLineOption pacedOption(
        QStringLiteral("paced"),
        QStringLiteral("Read no faster than a 9600-baud line (960 bytes per second)."));
    const QCommandLineOption stdinOption(
        QStringLiteral("exit-with-stdin"),
        QStringLiteral("Also quit when standard input ends (for a parent process that holds a pipe to it)."));
    const QCommandLineOption silentOption(QStringLiteral("silent"),
                                          QStringLiteral("Misbehave: act on commands but answer nothing."));
    const QCommandLineOption garbageOption(QStringLiteral("garbage"),
                                           QStringLiteral("Misbehave: answer with random bytes."));
    const QCommandLineOption shortOption(
        QStringLiteral("short-replies"),
        QStringLiteral("Misbehave: answer with fewer bytes (%1) than the program takes notice of.")
            .arg(hdv::emu::LogoGenerator::kShortReplyLength));
    const QCommandLineOption vanishOption(
        QStringLiteral("vanish-after"),
        QStringLiteral("Misbehave: close the line after receiving this many bytes."),
        QStringLiteral("BYTES"));
    const QCommandLineOption corruptOption(
        QStringLiteral("corrupt-pixel"),
        QStringLiteral("Misbehave: store every logo with the pixel at its centre changed (a read-back shows "
                       "it)."));
    parser.addOptions({modelOption, quietOption, pacedOption, stdinOption, silentOption, garbageOption,
                       shortOption, vanishOption, corruptOption});
    parser.process(app);

    // Usage errors end with status 2 and runtime failures with status 1.
    bool numeric = false;
    const int model = parser.value(modelOption).toInt(&numeric);
    if (!numeric || !hdv::emu::DeviceState::isModelCode(model)) {
        printLine(stderr,
                  QStringLiteral("hdvistrel-emulator: unknown model code '%1' (use 1, 3, 4, 5, 7, 15 or 31)")
                      .arg(parser.value(modelOption)));
        return 2;
    }
    using Misbehaviour = hdv::emu::LogoGenerator::Misbehaviour;
    Misbehaviour misbehaviour = Misbehaviour::None;
    int misbehaviours = 0;
    // Each set misbehaviour option overwrites the choice and is counted, so setting two of them is
    // refused below rather than letting the last one win.
    for (const auto& [option, kind] :
         {std::pair{&silentOption, Misbehaviour::Silent}, std::pair{&garbageOption, Misbehaviour::Garbage},
          std::pair{&shortOption, Misbehaviour::ShortReplies}}) {
        if (parser.isSet(*option)) {
            misbehaviour = kind;
            ++misbehaviours;
        }
    }
    if (misbehaviours > 1) {
        printLine(stderr,
                  QStringLiteral("hdvistrel-emulator: choose one of --silent, --garbage, --short-replies"));
        return 2;
    }
    // -1 means the option is not set; 0 passes the check.
    qint64 vanishAfter = -1;
    if (parser.isSet(vanishOption)) {
        vanishAfter = parser.value(vanishOption).toLongLong(&numeric);
        if (!numeric || vanishAfter < 0) {
            printLine(stderr,
                      QStringLiteral("hdvistrel-emulator: --vanish-after needs a byte count, not '%1'")
                          .arg(parser.value(vanishOption)));
            return 2;
        }
    }

    // The signals are installed before the device opens, so an early interrupt still goes through
    // the normal shutdown path.
    if (!installQuitSignals()) {
        std::perror("hdvistrel-emulator: signal set-up");
        return 1;
    }
    // The handler reads one byte per activation, which clears the readiness and ends the event
    // loop.
    QSocketNotifier quitNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const auto ignored = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });

    // The device is declared after the generator, so it is destroyed first and never holds a
    // pointer to a responder that no longer exists.
    hdv::emu::LogoGenerator generator(model);
    generator.setMisbehaviour(misbehaviour);
    generator.setVanishAfter(vanishAfter);
    generator.setCorruptStoredPixel(parser.isSet(corruptOption));
    hdv::emu::DeviceEmulator device;
    device.setResponder(&generator);
    if (!device.open()) {
        printLine(stderr,
                  QStringLiteral("hdvistrel-emulator: no pseudo-terminal: %1").arg(device.errorString()));
        return 1;
    }
    if (parser.isSet(pacedOption))
        device.setReadPacing(hdv::emu::DeviceEmulator::kLineBytesPerSecond);
    // A failed line ends the event loop with status 1, which exec() then returns.
    QObject::connect(&device, &hdv::emu::DeviceEmulator::lineFailed, &app, [](const QString& description) {
        printLine(stderr, QStringLiteral("hdvistrel-emulator: line failed: %1").arg(description));
        QCoreApplication::exit(1);
    });

    // A vanished device ends the program, as pulling the plug would.
    QObject::connect(&device, &hdv::emu::DeviceEmulator::bytesReceived, &app, [&generator] {
        if (generator.hasVanished()) {
            printLine(stderr, QStringLiteral("hdvistrel-emulator: line closed (--vanish-after)"));
            QCoreApplication::quit();
        }
    });

    // This is printed before the log sink is set, so no traffic line can come before the path.
    printLine(stdout, device.slavePath());
    printLine(stderr, QStringLiteral("hdvistrel-emulator %1: model %2 on %3")
                          .arg(QCoreApplication::applicationVersion())
                          .arg(model)
                          .arg(device.slavePath()));
    if (!parser.isSet(quietOption))
        device.setLogSink([](const QString& line) { printLine(stdout, line); });

    // Only the end of input or a real read error ends the program. EAGAIN and EINTR are ignored.
    // The notifier is disabled first so that an input stuck at its end cannot fire again before
    // the loop stops.
    std::unique_ptr<QSocketNotifier> stdinNotifier;
    if (parser.isSet(stdinOption)) {
        stdinNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(stdinNotifier.get(), &QSocketNotifier::activated, &app, [&stdinNotifier] {
            char buffer[256];
            const auto count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
                stdinNotifier->setEnabled(false);
                QCoreApplication::quit();
            }
        });
    }

    // The pseudo-terminal is closed explicitly after the loop ends, so the program on the other
    // side sees its device go away before the process exits.
    const int status = QCoreApplication::exec();
    device.close();
    return status;
}
