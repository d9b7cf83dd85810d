#include "image/BitmapFile.h"

#include "core/settings/ValueRules.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hdv {
namespace {

constexpr qint64 kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;

/// Little-endian reads that yield 0 for bytes the file does not have.
class LeadingBytes {
public:
    explicit LeadingBytes(QByteArrayView bytes) : m_bytes(bytes) {}
    std::uint8_t u8(qint64 at) const {
        return at >= 0 && at < m_bytes.size() ? std::uint8_t(m_bytes[at]) : 0;
    }
    std::uint16_t u16(qint64 at) const { return std::uint16_t(u8(at) | (u8(at + 1) << 8)); }
    std::uint32_t u32(qint64 at) const { return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16); }
    qint64 size() const { return m_bytes.size(); }

private:
    QByteArrayView m_bytes;
};

bool KnownInfoSize(std::uint32_t size) {
    switch (size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

void ReadPalette(const LeadingBytes& bytes, BitmapHeaders& h) {
    if (h.bitCount == 0 || h.bitCount > 8)
        return;
    const qint64 entries = qint64(1) << h.bitCount;
    h.palette.assign(std::size_t(entries), PaletteColour{});
    const bool core = h.infoSize == kCoreHeaderBytes;
    const qint64 entrySize = core ? 3 : 4;
    const qint64 start = kFileHeaderBytes + h.infoSize;
    qint64 held = entries;
    if (!core && h.coloursUsed != 0 && h.coloursUsed < entries)
        held = h.coloursUsed;
    // A palette ends where the pixels begin, whatever the colour count claims.
    const qint64 end = std::min<qint64>(bytes.size(), std::max<qint64>(h.pixelOffset, start));
    held = std::min(held, std::max<qint64>(0, (end - start) / entrySize));
    for (qint64 i = 0; i < held; ++i) {
        const qint64 at = start + i * entrySize;
        h.palette[std::size_t(i)] = PaletteColour{bytes.u8(at + 2), bytes.u8(at + 1), bytes.u8(at)};
    }
}

/// Opens a regular file for reading. Anything else (a FIFO, a device, a folder) is refused without
/// waiting: opening a FIFO for reading blocks until a writer comes, which may be never. The check is made
/// on the opened file itself, so a file swapped after a look at its name cannot slip through.
bool OpenRegularFile(QFile& file, const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
#endif
}

} // namespace

BitmapHeaders ParseBitmapHeaders(QByteArrayView leading, qint64 fileLength) {
    const LeadingBytes bytes(leading);
    BitmapHeaders h;
    h.fileLength = fileLength;
    h.pixelOffset = bytes.u32(10);
    h.infoSize = bytes.u32(14);
    if (h.infoSize == kCoreHeaderBytes) {
        h.width = bytes.u16(18);
        h.height = bytes.u16(20);
        h.planes = bytes.u16(22);
        h.bitCount = bytes.u16(24);
    } else {
        h.width = std::int32_t(bytes.u32(18));
        h.height = std::int32_t(bytes.u32(22));
        h.planes = bytes.u16(26);
        h.bitCount = bytes.u16(28);
        h.compression = bytes.u32(30);
        h.coloursUsed = bytes.u32(46);
    }
    if (KnownInfoSize(h.infoSize))
        ReadPalette(bytes, h);
    return h;
}

QString BitmapRefusal(const BitmapHeaders& h) {
    if (!KnownInfoSize(h.infoSize))
        return QStringLiteral("Not a Windows bitmap: unknown header size %1.").arg(h.infoSize);
    const qint64 headersEnd = kFileHeaderBytes + h.infoSize;
    if (h.fileLength < headersEnd)
        return QStringLiteral("The bitmap headers are cut short: the file has %1 bytes, its headers need %2.")
            .arg(h.fileLength)
            .arg(headersEnd);
    if (h.width < 0)
        return QStringLiteral("The bitmap width %1 is invalid.").arg(h.width);
    if (h.height < 0)
        return QStringLiteral("Top-down bitmaps (negative height) cannot be used; save the logo bottom-up.");
    if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24)
        return QStringLiteral(
                   "Bitmaps with %1 bits per pixel cannot be used; save the logo with 1, 4, 8 or 24 "
                   "bits per pixel.")
            .arg(h.bitCount);
    if (h.compression != 0)
        return QStringLiteral("Compressed bitmaps cannot be used; save the logo uncompressed.");
    // Three bytes per pixel must still fit the 32-bit byte count of the conversion.
    if (qint64(h.width) * h.height > std::numeric_limits<std::int32_t>::max() / 3)
        return QStringLiteral("The image size %1W by %2 h is too large.").arg(h.width).arg(h.height);
    if (h.pixelOffset < headersEnd)
        return QStringLiteral("The pixel data offset %1 lies inside the bitmap headers.").arg(h.pixelOffset);
    const qint64 needed = qint64(h.pixelOffset) + h.pixelDataLength();
    if (h.fileLength < needed)
        return QStringLiteral("The bitmap file is cut short: it has %1 bytes, its pixel data needs %2.")
            .arg(h.fileLength)
            .arg(needed);
    return {};
}

std::int32_t PixelByteCount(const BitmapHeaders& h) {
    const qint64 pixels = qint64(h.width) * h.height;
    switch (h.bitCount) {
    case 24:
        return rules::ToInt32(double(pixels) * 3.0);
    case 4:
        return rules::ToInt32(double(pixels) / 2.0);
    case 1:
        return rules::ToInt32(double(pixels) / 8.0);
    default:
        return rules::ToInt32(double(pixels));
    }
}

BitmapHeaderRead ReadBitmapHeaders(const QString& path) {
    BitmapHeaderRead result;
    // Checked first so that a missing file is never created by opening it. Only a regular file is a
    // bitmap: anything else reads as missing.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return result;
    QFile file;
    if (!OpenRegularFile(file, path)) {
        const int cause = errno;
        if (!QFileInfo(path).isFile())
            return result;
        result.status = BitmapHeaderRead::Status::Unreadable;
        result.error = qt_error_string(cause);
        return result;
    }
    const qint64 length = file.size();
    const QByteArray leading = file.read(std::min(length, kBitmapLeadingBytes));
    result.status = BitmapHeaderRead::Status::Read;
    result.headers = ParseBitmapHeaders(leading, length);
    return result;
}

bool ReadBitmapPixels(const QString& path, const BitmapHeaders& headers, QByteArray& pixels, QString& error) {
    QFile file;
    if (!OpenRegularFile(file, path)) {
        error = QStringLiteral("The file %1 is no longer there or is not a regular file.").arg(path);
        return false;
    }
    const qint64 length = headers.pixelDataLength();
    if (!file.seek(headers.pixelOffset)) {
        error = file.errorString();
        return false;
    }
    pixels = file.read(length);
    // The file may have changed since its headers were read.
    if (pixels.size() != length) {
        error = QStringLiteral(
                    "The bitmap file is cut short: its pixel data needs %1 bytes, only %2 could be read.")
                    .arg(length)
                    .arg(pixels.size());
        pixels.clear();
        return false;
    }
    return true;
}

bool LoadBitmapImage(const QString& path, BitmapImage& image, QString& error) {
    const BitmapHeaderRead read = ReadBitmapHeaders(path);
    switch (read.status) {
    case BitmapHeaderRead::Status::Missing:
        error = QStringLiteral("The file %1 does not exist.").arg(path);
        return false;
    case BitmapHeaderRead::Status::Unreadable:
        error = read.error;
        return false;
    case BitmapHeaderRead::Status::Read:
        break;
    }
    if (read.headers.width == 0 || read.headers.height == 0) {
        error = path + QStringLiteral("\r\n") + QStringLiteral(" Is an empty Image file. ");
        return false;
    }
    error = BitmapRefusal(read.headers);
    if (!error.isEmpty())
        return false;
    image.headers = read.headers;
    return ReadBitmapPixels(path, image.headers, image.pixels, error);
}

} // namespace hdv
