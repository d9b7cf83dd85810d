/*
 * Builds bitmap files in memory and saves them. Headers writes the 14-byte file header and the
 * 40-byte info header into a zero-filled buffer as long as the pixel offset, so compression,
 * resolution and colour counts stay 0 and any palette space starts zeroed. OneBitLogoBitmap and
 * TrueColourBitmap then fill in the palette and add the pixels. SaveWholeFile hands the bytes to
 * WriteWholeFile.
 */
#include "image/BitmapWriter.h"

#include "core/files/WholeFile.h"
#include "core/settings/ValueRules.h"

#include <algorithm>

namespace hdv {
namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kLogoWidth = 256;
constexpr int kLogoHeight = 64;

// Little-endian, low byte first; at must leave room for two bytes.
void PutU16(QByteArray& out, int at, std::uint32_t value) {
    out[at] = char(value & 0xFF);
    out[at + 1] = char((value >> 8) & 0xFF);
}

void PutU32(QByteArray& out, int at, std::uint32_t value) {
    PutU16(out, at, value & 0xFFFF);
    PutU16(out, at + 2, value >> 16);
}

/// File header and info header for an uncompressed bottom-up image; the palette follows at offset 54.
QByteArray Headers(std::uint32_t fileSize, std::uint32_t pixelOffset, int width, int height, int bitCount,
                   std::uint32_t imageSize) {
    // pixelOffset must cover the 38 bytes written below.
    QByteArray out(int(pixelOffset), '\0');
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out, 2, fileSize);
    PutU32(out, 10, pixelOffset);
    PutU32(out, kFileHeaderSize, kInfoHeaderSize);
    PutU32(out, 18, std::uint32_t(width));
    PutU32(out, 22, std::uint32_t(height));
    PutU16(out, 26, 1);
    PutU16(out, 28, std::uint32_t(bitCount));
    PutU32(out, 34, imageSize);
    return out;
}

} // namespace

QByteArray OneBitLogoBitmap(const ImageState::LogoBytes& logo, bool negative,
                            const std::function<void(int)>& progress) {
    // 14 + 40 + two 4-byte palette entries = 62.
    constexpr int kPixelOffset = kFileHeaderSize + kInfoHeaderSize + 2 * 4;
    constexpr int kFileSize = kPixelOffset + ImageState::kLogoBytes;
    // The image size field stays 0, which is allowed for uncompressed images and is what devices expect.
    QByteArray out = Headers(kFileSize, kPixelOffset, kLogoWidth, kLogoHeight, 1, 0);
    // Palette: entry 0 black, entry 1 white.
    out[58] = char(0xFF);
    // Entry 1 spans 58 to 61 as blue, green, red and a reserved byte; entry 0 at 54 stays zero,
    // which is black.
    out[59] = char(0xFF);
    out[60] = char(0xFF);
    // Reserving the final size lets the appends below run without reallocating.
    out.reserve(kFileSize);
    // XOR with 0xFF inverts every pixel bit; 0x00 keeps the stored bytes.
    const std::uint8_t flip = negative ? 0x00 : 0xFF;
    for (int i = 0; i < ImageState::kLogoBytes; ++i) {
        out.append(char(logo[std::size_t(i)] ^ flip));
        // i / 2047 x 95 + 5 maps byte 0 to 5 percent and byte 2047 to 100 percent.
        if (progress && i % 16 == 0)
            progress(rules::ToInt32(i / 2047.0 * 95.0 + 5.0));
    }
    return out;
}

QByteArray TrueColourBitmap(int width, int height, std::span<const std::uint8_t> topFirstRows) {
    const qsizetype rowBytes = qsizetype(width) * 3;
    // Rows round up to 4 bytes: a width of 5 gives 15 bytes and a stride of 16.
    const qsizetype stride = (rowBytes + 3) / 4 * 4;
    const qsizetype imageSize = stride * height;
    constexpr int kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
    QByteArray out = Headers(std::uint32_t(kPixelOffset + imageSize), kPixelOffset, width, height, 24,
                             std::uint32_t(imageSize));
    // Zero-fills the pixel area, so padding and any rows the input lacks stay black.
    out.resize(kPixelOffset + imageSize, '\0');
    char* pixels = out.data() + kPixelOffset;
    for (int row = 0; row < height; ++row) {
        // The file is bottom-up: its first row is the image's last.
        const qsizetype from = qsizetype(height - 1 - row) * rowBytes;
        // Short input copies only what remains for that row, down to nothing.
        const qsizetype available = std::clamp<qsizetype>(qsizetype(topFirstRows.size()) - from, 0, rowBytes);
        std::copy_n(topFirstRows.data() + from, available, pixels + row * stride);
    }
    return out;
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& error) {
    return WriteWholeFile(path, bytes, error);
}

} // namespace hdv
