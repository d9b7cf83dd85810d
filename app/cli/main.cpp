#include "app/cli/TimelineCommand.h"
#include "app/cli/Tool.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) would kill the tool mid-write without a word; ignored, the write fails
    // with EFBIG and the tool says which file and exits with its own code.
    std::signal(SIGXFSZ, SIG_IGN);
    std::unique_ptr<QCoreApplication> app;
    if (hdv::cli::NeedsFonts(argc, argv)) {
        // Fonts without a display: the offscreen platform, unless the caller chose one.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The same names as the window, so that both find the same settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Morva"));
    QCoreApplication::setApplicationName(QStringLiteral("HDVistrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HDV_VERSION));

    QFile out;
    QFile err;
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const int code = hdv::cli::Run(QCoreApplication::arguments(), {out, err, isatty(STDERR_FILENO) == 1});
    out.flush();
    err.flush();
    return code;
}
