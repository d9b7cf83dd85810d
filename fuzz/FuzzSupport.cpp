/*
 * Gives the fuzz targets their shared helpers: a single application object, a program fixture
 * started with a ready link, and a scratch folder of fixed files built on first use. It also
 * provides a synthetic bitmap builder, finding reports that a list of open faults can soften, a
 * guard for the file-size limit, a reader that walks the fuzz input, and a parser for directive
 * lines. The scratch folder and the application are function-local statics, so they are made once
 * per process and live until it exits.
 */
#include "FuzzSupport.h"

#include "support/ProgramFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

namespace hdv::fuzz {

// The argument storage is static because QCoreApplication keeps references to argc and argv for
// its whole life.
void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "hdvistrel-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // A write past a file-size limit that a target sets (a full disk) then fails with EFBIG instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication::setOrganizationName(QStringLiteral("Morva"));
    QCoreApplication::setApplicationName(QStringLiteral("HDVistrel"));
}

// The byte chooses the model by modulo 7: byte 10 gives index 3, so model 5. The fixture's clock
// then advances by 2100 before the link is checked.
void startWithReadyLink(test::ProgramFixture& program, std::uint8_t modelByte) {
    static constexpr std::array kModels{1, 3, 4, 5, 7, 15, 31};
    program.store.set(QStringLiteral("QX_Model"), QString::number(kModels[modelByte % kModels.size()]));
    program.store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
    program.port.present = {1};
    program.start();
    program.time.advance(2100);
    if (!program.vistrel().link().ready())
        fail("the link did not become ready");
}

// The first 54 bytes of a small 24-bit bitmap are its file and info headers. The width field at
// offset 18 and the height field at offset 22 are then overwritten with 40000, and no pixel data
// follows.
QByteArray hugeBitmapHeaders() {
    QByteArray file = makeBitmap(2, 2, 24).left(54);
    qToLittleEndian(quint32(40000), file.data() + 18);
    qToLittleEndian(quint32(40000), file.data() + 22);
    return file;
}

// abort() ends the process abnormally, so the fuzzer treats the current input as a crash.
void fail(const char* what) {
    std::fprintf(stderr, "==fuzz== finding: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// The environment variable is read and split once, on the first call. Later changes to it have no
// effect.
bool faultOpen(int fault) {
    static const QList<QByteArray> open = qgetenv("HDV_FUZZ_OPEN_FAULTS").simplified().split(' ');
    return open.contains(QByteArray::number(fault));
}

// A failed check on an open fault is printed once per fault number. Numbers outside 0..15 are
// tolerated without being printed.
void checkFault(int fault, bool holds, const char* what) {
    if (holds)
        return;
    if (!faultOpen(fault))
        fail(what);
    static bool noted[16] = {};
    if (fault >= 0 && fault < 16 && !noted[fault]) {
        noted[fault] = true;
        std::fprintf(stderr, "==fuzz== open fault %d seen: %s\n", fault, what);
    }
}

// The lambda runs once. The QTemporaryDir is static so the folder stays for the whole process.
const QString& scratchFolder() {
    static const QString folder = [] {
        // The fuzzer may run for hours: keep its files on a memory file system when there is one.
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        static QTemporaryDir dir(base + QStringLiteral("/hdvistrel-fuzz-XXXXXX"));
        if (!dir.isValid())
            fail("no scratch folder");
        const QString path = dir.path();
        writeFile(path + QStringLiteral("/logo.bmp"), makeBitmap(64, 16, 24));
        writeFile(path + QStringLiteral("/mono.bmp"), makeBitmap(32, 16, 1));
        writeFile(path + QStringLiteral("/file"), "not a folder");
        writeFile(path + QStringLiteral("/huge.bmp"), hugeBitmapHeaders());
        // A named pipe is used so that opening pipe.bmp for reading blocks.
        if (mkfifo(QFile::encodeName(path + QStringLiteral("/pipe.bmp")).constData(), 0600) != 0)
            fail("no named pipe in the scratch folder");
        return path;
    }();
    return folder;
}

QString scratchPath(const QString& name) {
    return scratchFolder() + QLatin1Char('/') + name;
}

QByteArray withScratchFolder(QByteArray input) {
    return input.replace("$DIR", QFile::encodeName(scratchFolder()));
}

// Failing to open, a short write or a failed flush all abort the run as a finding.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush())
        fail("the scratch folder cannot be written");
}

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each row is padded to a multiple of 4 bytes: 64 pixels at 24 bits take 1536 bits, which gives 48
// words, so a 192-byte stride. A 1-bit bitmap has 2 palette entries, so its pixels start at offset
// 14 + 40 + 8 = 62.
QByteArray makeBitmap(int width, int height, int bitCount) {
    const int paletteEntries = bitCount <= 8 ? 1 << bitCount : 0;
    const int stride = ((width * bitCount + 31) / 32) * 4;
    const int offset = 14 + 40 + paletteEntries * 4;
    QByteArray file(offset + stride * height, '\0');
    auto put16 = [&file](int at, quint16 v) { qToLittleEndian(v, file.data() + at); };
    auto put32 = [&file](int at, quint32 v) { qToLittleEndian(v, file.data() + at); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, quint32(file.size()));
    put32(10, quint32(offset));
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, quint16(bitCount));
    for (int i = 0; i < paletteEntries; ++i) {
        // The palette runs evenly from black to white; with 2 entries they are 0 and 255.
        const char grey = char(i * 255 / (paletteEntries - 1));
        file[54 + i * 4] = grey;
        file[54 + i * 4 + 1] = grey;
        file[54 + i * 4 + 2] = grey;
    }
    // The pixel bytes depend only on their position in the file, so every call with the same
    // arguments gives identical files.
    for (int i = offset; i < file.size(); ++i)
        file[i] = char((i * 37) ^ (i >> 3));
    return file;
}

// Once the input is used up, every read gives zero instead of failing.
std::uint8_t InputReader::byte() {
    return m_pos < m_size ? m_data[m_pos++] : 0;
}

// The low byte is read first, so the bytes 0x34 0x12 give 0x1234.
std::uint16_t InputReader::word() {
    const std::uint16_t low = byte();
    return std::uint16_t(low | (byte() << 8));
}

// The count is clamped to what remains. The inner min keeps the subtraction from wrapping if the
// position is past the end.
QByteArray InputReader::bytes(std::size_t count) {
    const std::size_t n = std::min(count, m_size - std::min(m_pos, m_size));
    QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
    m_pos += n;
    return out;
}

// The current limit is saved before it is lowered. The guard counts as active only if setrlimit
// succeeded, so release() restores only a limit that was really changed.
FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    if (bytes == 0)
        return;
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit limited = m_saved;
    limited.rlim_cur = rlim_t(bytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    release();
}

// The saved limit is restored at most once, whether release() is called directly or by the
// destructor.
void FileSizeLimit::release() {
    if (m_active)
        setrlimit(RLIMIT_FSIZE, &m_saved);
    m_active = false;
}

// Each leading line that starts with "#hdv:" is removed, and the text after the prefix is returned
// trimmed: "#hdv: slow\nrest" gives "slow" and leaves "rest". A directive with no newline takes
// the whole remaining input.
QList<QByteArray> takeDirectives(QByteArray& input) {
    QList<QByteArray> directives;
    while (input.startsWith("#hdv:")) {
        const qsizetype end = input.indexOf('\n');
        directives << input.mid(5, end < 0 ? -1 : end - 5).trimmed();
        input.remove(0, end < 0 ? input.size() : end + 1);
    }
    return directives;
}

// Asking for m_size bytes always covers whatever remains, so the reader ends at its end.
QByteArray InputReader::rest() {
    return bytes(m_size);
}

} // namespace hdv::fuzz
