#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <sys/resource.h>

namespace hdv::test {
struct ProgramFixture;
}

namespace hdv::fuzz {

/// Creates the application object once: QSettings, timers and signals need one, a display never.
void ensureApplication();

/// The program on a fake port 1 with the model an input byte chooses (1, 3, 4, 5, 7, 15, 31 by the byte
/// modulo 7), started and its link ready; a link that does not become ready is a finding.
void startWithReadyLink(test::ProgramFixture& program, std::uint8_t modelByte);

/// A private folder for this fuzzing process, made once, with files an input can name as "$DIR/...":
///   logo.bmp  a 24-bit 64 x 16 bitmap the HD model accepts
///   huge.bmp  the headers alone of a 24-bit 40000 x 40000 bitmap
///   mono.bmp  a 1-bit 32 x 16 bitmap
///   pipe.bmp  a named pipe (opening it for reading blocks until a writer comes)
///   file      a regular file, so that "$DIR/file/x" names a path no one can create
/// Files a target writes go here too.
const QString& scratchFolder();
QString scratchPath(const QString& name);

/// The input with every "$DIR" replaced by the scratch folder.
QByteArray withScratchFolder(QByteArray input);

/// Writes bytes to a file, replacing it; aborts when that fails (the fuzzer's machine is broken then).
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

/// A bottom-up Windows bitmap (40-byte info header, grey palette for 1, 4 and 8 bits) with a pattern.
QByteArray makeBitmap(int width, int height, int bitCount);

/// The headers of huge.bmp.
QByteArray hugeBitmapHeaders();

/// A finding: prints what was expected and stops the run so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what);

/// Whether a known fault is listed as not mended yet (HDV_FUZZ_OPEN_FAULTS="2 7 ..."): its check then only
/// notes what it saw, so that the run can look for other faults.
bool faultOpen(int fault);
void checkFault(int fault, bool holds, const char* what);

/// Limits every file this process writes to a size, as a full disk would, until released; 0 = no limit.
/// (Output to pipes is not limited: run the targets with their output piped, not written to a file.)
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    void release();

private:
    rlimit m_saved{};
    bool m_active = false;
};

/// Removes the leading lines "#hdv:WORDS" of a text input and returns their WORDS.
QList<QByteArray> takeDirectives(QByteArray& input);

/// Reads an input front to back: small numbers and byte runs, zero once it is used up.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_pos >= m_size; }
    std::uint8_t byte();
    std::uint16_t word(); // little-endian
    QByteArray bytes(std::size_t count);
    QByteArray rest();

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace hdv::fuzz

/// A check that belongs to a known fault (see faultOpen).
#define FUZZ_CHECK_FAULT(fault, condition, what) ::hdv::fuzz::checkFault(fault, bool(condition), what)

#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::hdv::fuzz::fail(what);                                                                         \
    } while (false)
