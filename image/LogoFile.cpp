// A logo file of any accepted kind, read once and decoded into the layout the conversion reads.
#include "image/BitmapFile.h"
#include "image/DecoderWarnings.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <limits>

namespace hdv {
namespace {

/// Far above the largest image any model stores; keeps a small file that claims a vast image from
/// taking the memory of one.
constexpr qint64 kMaxDecodedPixels = 4096LL * 4096;
// Pixels with alpha below 128 count as transparent and are replaced by the key colour.
constexpr int kOpaqueAlpha = 128;

bool NamedBitmap(const QString& path) {
    // Only the extension decides, so a ".bmp" name takes the bitmap path even without the "BM"
    // signature.
    return QFileInfo(path).suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0;
}

/// The reader's reason, with what the decoder itself said about the file when it said anything.
QString ReasonOf(const QImageReader& reader, DecoderWarnings& warnings) {
    // The warnings are whatever the decoder reported while the reader worked; with none, the
    // reader's own error string stands alone.
    const QString remarks = warnings.text();
    return remarks.isEmpty() ? reader.errorString()
                             : QStringLiteral("%1 (%2)").arg(reader.errorString(), remarks);
}

QString TooLarge(qint64 width, qint64 height) {
    return QStringLiteral("The image size %1W by %2 h is too large.").arg(width).arg(height);
}

// Decodes any picture Qt reads into the bottom-up 24-bit bitmap layout: rows in reverse, pixels as
// blue, green, red, and rows padded to the headers' stride. The key arrives as red, green, blue by
// value, so clamping it does not touch the caller's copy.
bool DecodePicture(const QByteArray& bytes, std::array<int, 3> key, BitmapImage& image, QString& error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    DecoderWarnings warnings;
    QImage picture = reader.read();
    if (picture.isNull()) {
        error = QStringLiteral("The picture cannot be read: %1.").arg(ReasonOf(reader, warnings));
        return false;
    }
    // ARGB32 gives each scanline one QRgb per pixel whatever the source format, which the
    // reinterpret_cast below relies on.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int& channel : key)
        channel = std::clamp(channel, 0, 255);

    BitmapHeaders& h = image.headers;
    // Resetting the headers keeps no field from an earlier image; only the size, 24 bits and the
    // 40-byte info header are set.
    h = BitmapHeaders{};
    h.width = picture.width();
    h.height = picture.height();
    h.bitCount = 24;
    h.infoSize = 40;
    const qint64 stride = h.rowStride();
    // The buffer is stride × height bytes, so row y starts at y × stride and the padding bytes
    // stay zero.
    image.pixels = QByteArray(stride * h.height, '\0');
    for (int y = 0; y < h.height; ++y) {
        // The picture's top row is the bitmap's last.
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(h.height - 1 - y));
        auto* out = reinterpret_cast<std::uint8_t*>(image.pixels.data()) + y * stride;
        for (int x = 0; x < h.width; ++x, out += 3) {
            const QRgb p = in[x];
            const bool clear = qAlpha(p) < kOpaqueAlpha;
            out[0] = std::uint8_t(clear ? key[2] : qBlue(p));
            out[1] = std::uint8_t(clear ? key[1] : qGreen(p));
            out[2] = std::uint8_t(clear ? key[0] : qRed(p));
        }
    }
    return true;
}

} // namespace

bool LogoProbe::isPlainBitmap(int bitCount) const {
    // True only for a bottom-up, uncompressed bitmap of exactly the given bit depth.
    return kind == Kind::Bitmap && headers.bitCount == bitCount && !headers.topDown() &&
           headers.compression == std::uint32_t(BitmapStorage::Plain);
}

LogoProbe ProbeLogo(const QByteArray& bytes, const QString& path) {
    LogoProbe probe;
    // Empty bytes also take the bitmap path, so an empty read never reaches the picture reader.
    if (bytes.startsWith("BM") || NamedBitmap(path) || bytes.isEmpty()) {
        probe.headers = ParseBitmapHeaders(bytes, bytes.size());
        probe.width = probe.headers.width;
        probe.height =
            std::int32_t(std::min<qint64>(probe.headers.rows(), std::numeric_limits<std::int32_t>::max()));
        // A zero width or height gets no refusal here; the caller judges emptiness.
        if (probe.width != 0 && probe.height != 0)
            probe.refusal = BitmapRefusal(probe.headers);
        return probe;
    }
    probe.kind = LogoProbe::Kind::Picture;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    DecoderWarnings warnings;
    // Format and size come from the file's header without decoding pixels; an empty format or an
    // invalid size marks the file unreadable.
    probe.format = reader.format();
    const QSize size = reader.size();
    if (probe.format.isEmpty() || !size.isValid()) {
        probe.refusal =
            QStringLiteral("Not a picture the program can read: %1.").arg(ReasonOf(reader, warnings));
        return probe;
    }
    probe.width = size.width();
    probe.height = size.height();
    return probe;
}

bool DecodeLogo(const QByteArray& bytes, const LogoProbe& probe, std::array<int, 3> keyColour,
                BitmapImage& image, QString& error) {
    // The product is taken in 64 bits: 5000 × 5000 = 25,000,000 exceeds 16,777,216 and is refused
    // before any decoding.
    if (qint64(probe.width) * probe.height > kMaxDecodedPixels) {
        error = TooLarge(probe.width, probe.height);
        return false;
    }
    const bool decoded = probe.kind == LogoProbe::Kind::Bitmap
                             ? DecodeBitmapPixels(bytes, probe.headers, image, error)
                             : DecodePicture(bytes, keyColour, image, error);
    // A picture's size may be stated apart from its pixels; the conversion trusts the decoded one.
    if (decoded && (image.headers.width != probe.width || image.headers.height != probe.height)) {
        error = QStringLiteral("The picture's pixels do not match its stated size.");
        return false;
    }
    return decoded;
}

QStringList PictureSuffixes() {
    QStringList suffixes;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(format).toLower();
        // BMP is left out because bitmaps have their own path; lower-casing folds the reader's
        // case variants, and duplicates are skipped.
        if (suffix != QLatin1String("bmp") && !suffixes.contains(suffix))
            suffixes << suffix;
    }
    return suffixes;
}

bool IsLogoFileName(const QString& path) {
    const QString suffix = QFileInfo(path.trimmed()).suffix().toLower();
    // A name without an extension never matches, since an empty suffix is rejected first.
    return suffix == QLatin1String("bmp") || (!suffix.isEmpty() && PictureSuffixes().contains(suffix));
}

bool LoadBitmapImage(const QString& path, BitmapImage& image, QString& error, std::array<int, 3> keyColour) {
    const LogoFileRead read = ReadLogoFile(path);
    switch (read.status) {
    case LogoFileRead::Status::Missing:
        error = QStringLiteral("The file %1 does not exist.").arg(path);
        return false;
    case LogoFileRead::Status::Unreadable:
    case LogoFileRead::Status::TooLarge:
        error = read.error;
        return false;
    case LogoFileRead::Status::Read:
        break;
    }
    const LogoProbe probe = ProbeLogo(read.bytes, path);
    if (probe.isEmpty()) {
        error = path + QStringLiteral("\r\n") + QStringLiteral(" Is an empty Image file. ");
        return false;
    }
    // The refusal is copied even when empty, so a successful probe leaves error cleared before
    // decoding.
    error = probe.refusal;
    if (!error.isEmpty())
        return false;
    return DecodeLogo(read.bytes, probe, keyColour, image, error);
}

} // namespace hdv
