// The tool's command line and its "\xNN" escapes; a "convert" it accepts is run, whole, in the process.
//
// Input: one argument a line (the program name comes first by itself). "$DIR" names the scratch folder
// (see FuzzSupport.h); "convert" runs only when its files are there. A first line "#hdv:fsize N" limits
// every file the run writes to N bytes, as a full disk would. A first line "#hdv:swap" makes
// "$DIR/swapped.bmp" a copy of logo.bmp that becomes huge.bmp the first time the run lets events in, as
// another program could replace the file while the tool converts it.
#include "FuzzSupport.h"
#include "app/cli/CliOptions.h"
#include "app/cli/Tool.h"
#include "core/text/ByteText.h"
#include "image/BitmapFile.h"
#include "support/EventLoopWait.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace hdv;

namespace {

bool insideScratch(const QString& path) {
    if (path.isEmpty())
        return true;
    const QString clean = QFileInfo(path).absoluteFilePath();
    return clean.startsWith(fuzz::scratchFolder() + QLatin1Char('/')) &&
           !clean.contains(QLatin1String("/.."));
}

void checkEscapes(const QString& text) {
    if (const std::optional<QByteArray> bytes = BytesFromVisible(text)) {
        const QString visible = VisibleBytes(*bytes);
        FUZZ_CHECK(!visible.contains(QLatin1Char('\n')) && !visible.contains(QLatin1Char('\r')),
                   "visible bytes hold a line break");
        FUZZ_CHECK(BytesFromVisible(visible) == bytes, "visible bytes do not map back to the same bytes");
        qsizetype at = 0;
        while (at < visible.size()) {
            const qsizetype length = VisibleTokenLength(visible, at);
            FUZZ_CHECK(length >= 1 && length <= 4, "a visible token has no sensible length");
            at += length;
        }
    }
}

/// Runs an accepted "convert" with every file in the scratch folder; what a run that says it is done
/// leaves must be whole, and a run that failed must leave the previous output as it was.
struct Faults {
    std::uint64_t fileSizeLimit = 0;
    bool swap = false;
};

void runConvert(const QStringList& arguments, const cli::Invocation& run, const Faults& faults) {
    if (!insideScratch(run.output) || !insideScratch(run.settingsFile) || run.arguments.isEmpty() ||
        !insideScratch(run.arguments.first()))
        return;
    QStringList withStore = arguments;
    if (run.settingsFile.isEmpty())
        withStore.insert(1, QStringLiteral("--settings=") + fuzz::scratchPath(QStringLiteral("cli.ini")));
    const QByteArray previous = "the previous output";
    QFile previousFile(run.output);
    if (!previousFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        previousFile.write(previous) != previous.size())
        return; // a folder that is not there: nothing to compare with
    previousFile.close();

    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const QString swapped = fuzz::scratchPath(QStringLiteral("swapped.bmp"));
    if (faults.swap) {
        fuzz::writeFile(swapped, fuzz::readFile(fuzz::scratchPath(QStringLiteral("logo.bmp"))));
        QTimer::singleShot(0, [swapped] { fuzz::writeFile(swapped, fuzz::hugeBitmapHeaders()); });
    }
    fuzz::FileSizeLimit limit(faults.fileSizeLimit);
    const int code = cli::Run(withStore, {out, err, false});
    limit.release();
    // A swap the run never let in happens now, not in the next run.
    test::runPendingEvents();

    const QByteArray written = fuzz::readFile(run.output);
    if (code == cli::kDone) {
        // A swapped file is converted as it was when the conversion read it: the logo it started as.
        const QString converted =
            faults.swap ? fuzz::scratchPath(QStringLiteral("logo.bmp")) : run.arguments.first();
        const BitmapHeaderRead read = ReadBitmapHeaders(converted);
        FUZZ_CHECK_FAULT(2, written.size() == qint64(read.headers.width) * read.headers.height * 2,
                         "convert said it was done but its output is not whole");
    } else {
        FUZZ_CHECK_FAULT(2, written == previous, "a convert that failed changed the previous output");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    checkEscapes(QString::fromLatin1(raw));
    checkEscapes(QString::fromUtf8(raw));

    QByteArray text = fuzz::withScratchFolder(raw);
    Faults faults;
    for (const QByteArray& directive : fuzz::takeDirectives(text)) {
        if (directive.startsWith("fsize "))
            faults.fileSizeLimit = std::uint64_t(std::clamp(directive.mid(6).toLongLong(), 1LL, 1LL << 30));
        else if (directive == "swap")
            faults.swap = true;
    }
    const QList<QByteArray> lines = text.split('\n');
    QStringList arguments{QStringLiteral("hdvistrel-cli")};
    for (const QByteArray& line : lines)
        arguments << QString::fromUtf8(line);
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(arguments);
    if (parsed.action == cli::ParsedCommandLine::Action::Error)
        FUZZ_CHECK(!parsed.text.isEmpty(), "a refused command line has no reason");
    if (parsed.action == cli::ParsedCommandLine::Action::Run &&
        parsed.invocation.command == QLatin1String("convert"))
        runConvert(arguments, parsed.invocation, faults);
    return 0;
}
