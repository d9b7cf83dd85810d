#include "emulator/DeviceEmulator.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a descriptor; the event loop picks the byte up and quits, so
// the pseudo-terminal is closed by the normal path and the program sees its device vanish.
int g_signalPipe[2] = {-1, -1};

void onQuitSignal(int signo) {
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] const auto ignored = ::write(g_signalPipe[1], &byte, 1);
}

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

void printLine(std::FILE* stream, const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

constexpr std::array kModelCodes{1, 3, 4, 5, 7, 15, 31};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hdvistrel-emulator"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HDV_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated logo generator on a pseudo-terminal.\n"
        "Prints the terminal's device path on the first line of standard output, then one line per piece of\n"
        "data the program sends (\"<< \"), bytes without a printable form shown as \\xNN, a backslash as "
        "\\\\.\n"
        "Runs until interrupted (SIGINT, SIGTERM or SIGHUP)."));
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
    parser.addOptions({modelOption, quietOption, pacedOption, stdinOption});
    parser.process(app);

    bool numeric = false;
    const int model = parser.value(modelOption).toInt(&numeric);
    if (!numeric || std::find(kModelCodes.begin(), kModelCodes.end(), model) == kModelCodes.end()) {
        printLine(stderr,
                  QStringLiteral("hdvistrel-emulator: unknown model code '%1' (use 1, 3, 4, 5, 7, 15 or 31)")
                      .arg(parser.value(modelOption)));
        return 2;
    }

    if (!installQuitSignals()) {
        std::perror("hdvistrel-emulator: signal set-up");
        return 1;
    }
    QSocketNotifier quitNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const auto ignored = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });

    hdv::emu::DeviceEmulator device;
    if (!device.open()) {
        printLine(stderr,
                  QStringLiteral("hdvistrel-emulator: no pseudo-terminal: %1").arg(device.errorString()));
        return 1;
    }
    if (parser.isSet(pacedOption))
        device.setReadPacing(hdv::emu::DeviceEmulator::kLineBytesPerSecond);
    QObject::connect(&device, &hdv::emu::DeviceEmulator::lineFailed, &app, [](const QString& description) {
        printLine(stderr, QStringLiteral("hdvistrel-emulator: line failed: %1").arg(description));
        QCoreApplication::exit(1);
    });

    printLine(stdout, device.slavePath());
    printLine(stderr, QStringLiteral("hdvistrel-emulator %1: model %2 on %3")
                          .arg(QCoreApplication::applicationVersion())
                          .arg(model)
                          .arg(device.slavePath()));
    if (!parser.isSet(quietOption))
        device.setLogSink([](const QString& line) { printLine(stdout, line); });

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

    const int status = QCoreApplication::exec();
    device.close();
    return status;
}
