#include "app/cli/Tool.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
