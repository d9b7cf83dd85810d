/*
 * Tests of the bitmap reader on files built in memory from a layout description. Each test builds
 * bytes with MakeBitmap or ImageOf, sometimes damages or shortens them, then checks what
 * ParseBitmapHeaders reads, what BitmapRefusal says, what LoadBitmapImage does, or what
 * PixelByteCount gives. A non-empty refusal is the reader's reason not to take a file, and the
 * refusal cases match it by a phrase. Damage is applied to the bytes rather than the layout, so
 * header fields can hold values the builder would never write.
 */
#include "image/BitmapFile.h"
#include "TestBitmaps.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

/// A small 4-bit image whose pixel values differ per column and row.
BitmapLayout FourBitPattern(std::uint32_t infoSize, int gap) {
    BitmapLayout s;
    s.width = 5; // 3 bytes of pixels, 1 byte of padding per row
    s.height = 3;
    s.bitCount = 4;
    for (int i = 0; i < 16; ++i)
        s.palette.push_back({std::uint8_t(i * 16), std::uint8_t(255 - i), std::uint8_t(i)});
    // The 15 pixels get the values 0 to 14, each a different one; the pixel at x=4, y=2 is 4+10 =
    // 14.
    s.pixel = [](int x, int y) { return std::uint32_t((x + 5 * y) & 0x0F); };
    s.infoSize = infoSize;
    s.gap = gap;
    return s;
}

int FourBitPixel(const BitmapImage& image, int x, int y) {
    // Two pixels share a byte with the left one in the high nibble: x=3 reads the low nibble of
    // byte 1.
    const std::uint8_t byte = image.row(y)[x / 2];
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

TEST(BitmapFile, ReadsEveryHeaderSizeAndTakesPixelsFromTheStatedOffset) {
    // Header sizes 12 through 124 cover the classic core header and the growing info-header
    // family, so each layout's palette and pixel offsets are found.
    for (std::uint32_t infoSize : {12u, 40u, 52u, 56u, 108u, 124u}) {
        SCOPED_TRACE(infoSize);
        const BitmapLayout layout = FourBitPattern(infoSize, /*gap=*/6);
        const BitmapImage image = ImageOf(layout);
        const BitmapHeaders& h = image.headers;
        EXPECT_EQ(h.width, 5);
        EXPECT_EQ(h.height, 3);
        EXPECT_EQ(h.bitCount, 4);
        // 5 pixels at 4 bits are 20 bits, 3 bytes, padded to a 4-byte row.
        EXPECT_EQ(h.rowStride(), 4);
        ASSERT_EQ(h.palette.size(), 16u);
        EXPECT_EQ(h.palette[3], (PaletteColour{48, 252, 3}));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(FourBitPixel(image, x, y), (x + 5 * y) & 0x0F) << x << "," << y;
    }
}

TEST(BitmapFile, PaletteEntriesTheFileDoesNotHoldAreBlack) {
    BitmapLayout layout = Solid(4, 1, 0, 8);
    layout.palette = {{10, 20, 30}, {40, 50, 60}}; // colours used: 2
    BitmapImage image = ImageOf(layout);
    // An 8-bit image always gets a full 256-entry palette, whatever the file holds.
    ASSERT_EQ(image.headers.palette.size(), 256u);
    EXPECT_EQ(image.headers.palette[1], (PaletteColour{40, 50, 60}));
    EXPECT_EQ(image.headers.palette[2], PaletteColour{});
    EXPECT_EQ(image.headers.palette[255], PaletteColour{});

    // A palette that claims more entries than fit before the pixels stops where they begin.
    QByteArray bytes = MakeBitmap(layout);
    // Byte 46 is the colours-used field: 14 bytes of file header plus 32 into the 40-byte info
    // header.
    bytes[46] = 8; // colours used: 8, but only two entries precede the pixel data
    const BitmapHeaders h = ParseBitmapHeaders(bytes, bytes.size());
    EXPECT_EQ(h.palette[1], (PaletteColour{40, 50, 60}));
    EXPECT_EQ(h.palette[2], PaletteColour{});
}

struct RefusalCase {
    const char* name;
    std::function<void(BitmapLayout&)> change;
    std::function<void(QByteArray&)> damage;
    const char* phrase;
};

TEST(BitmapFile, RefusesWhatTheConversionCannotHandle) {
    // Writes v little-endian; the cases put it at 10 (pixel offset), 14 (header size), 18 (width)
    // and 22 (height).
    auto put32 = [](QByteArray& b, int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    const std::vector<RefusalCase> cases = {
        {"JPEG inside", [](BitmapLayout& s) { s.compression = 4; }, nullptr,
         "Compressed bitmaps of this kind"},
        {"run-length 24 bits", [](BitmapLayout& s) { s.compression = 1; }, nullptr, "does not fit 24 bits"},
        {"run-length top-down",
         [](BitmapLayout& s) {
             // Run-length coding is refused at 24 bits, so an 8-bit image is needed to reach the
             // top-down refusal instead.
             s = Solid(4, 2, 0, 8);
             s.compression = 1;
             s.topDown = true;
         },
         nullptr, "cannot be stored top-down"},
        {"overlapping masks",
         [](BitmapLayout& s) {
             s.bitCount = 16;
             s.compression = 3;
             // Red 0xF800 and green 0x0FE0 share bit 0x0800.
             s.masks = {0xF800, 0x0FE0, 0x001F};
         },
         nullptr, "colour masks"},
        {"mask with a gap",
         [](BitmapLayout& s) {
             s.bitCount = 32;
             s.compression = 3;
             // Red 0xF0F000 has clear bits between its two runs of set bits.
             s.masks = {0xF0F000, 0xFF, 0xF000000};
         },
         nullptr, "colour masks"},
        {"masks missing",
         [](BitmapLayout& s) {
             s.bitCount = 32;
             s.compression = 3;
         },
         nullptr, "colour masks"},
        {"2 bits", [](BitmapLayout& s) { s.bitCount = 2; }, nullptr, "2 bits per pixel"},
        {"unknown header", nullptr, [&](QByteArray& b) { put32(b, 14, 64); }, "unknown header size 64"},
        {"negative width", nullptr, [&](QByteArray& b) { put32(b, 18, std::uint32_t(-4)); }, "width -4"},
        {"pixels cut short", nullptr, [](QByteArray& b) { b.chop(1); }, "cut short"},
        {"headers cut short", nullptr, [](QByteArray& b) { b.truncate(30); }, "headers are cut short"},
        {"offset inside headers", nullptr, [&](QByteArray& b) { put32(b, 10, 20); },
         "inside the bitmap headers"},
        {"overflowing size", nullptr,
         [&](QByteArray& b) {
             // 70000 × 70000 is 4.9 billion pixels, beyond 32 bits before any bytes per pixel are
             // counted.
             put32(b, 18, 70000);
             put32(b, 22, 70000);
         },
         "too large"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same 4×2 solid image: change edits the layout before the
        // bytes are made, damage edits the bytes after.
        BitmapLayout layout = Solid(4, 2, 0x102030);
        if (c.change)
            c.change(layout);
        QByteArray bytes = MakeBitmap(layout);
        if (c.damage)
            c.damage(bytes);
        const QString refusal = BitmapRefusal(ParseBitmapHeaders(bytes, bytes.size()));
        EXPECT_TRUE(refusal.contains(QLatin1String(c.phrase))) << refusal.toStdString();
    }
    // The same file undamaged is not refused, so each phrase above comes from its own change.
    const QByteArray sound = MakeBitmap(Solid(4, 2, 0x102030));
    EXPECT_EQ(BitmapRefusal(ParseBitmapHeaders(sound, sound.size())), QString());
}

TEST(BitmapFile, EveryShortenedFileIsEmptyOrRefused) {
    // A file cut anywhere must never be taken for a whole one, nor read beyond its end.
    const QByteArray whole = MakeBitmap(FourBitPattern(40, 0));
    // Every proper prefix, from no bytes to all but the last.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const QByteArray cut = whole.left(length);
        const BitmapHeaders h = ParseBitmapHeaders(cut, cut.size());
        // Headers read as zero-sized count as empty, the other acceptable outcome besides a
        // refusal.
        const bool empty = h.width == 0 || h.height == 0;
        EXPECT_TRUE(empty || !BitmapRefusal(h).isEmpty()) << "length " << length;
    }
}

TEST(BitmapFile, LoadingAMissingFileLeavesNoFileBehind) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.bmp"));
    BitmapImage image;
    QString error;
    EXPECT_FALSE(LoadBitmapImage(path, image, error));
    EXPECT_TRUE(error.contains(QLatin1String("does not exist")));
    EXPECT_FALSE(QFileInfo::exists(path));

    WriteBytes(path, MakeBitmap(FourBitPattern(124, 3)));
    ASSERT_TRUE(LoadBitmapImage(path, image, error)) << error.toStdString();
    // A 4-byte stride times 3 rows.
    EXPECT_EQ(image.pixels.size(), 12);
    EXPECT_EQ(FourBitPixel(image, 4, 2), 14);
}

TEST(BitmapFile, PixelByteCountFollowsTheBitCount) {
    struct Case {
        int width, height, bits, bytes;
    };
    // The count is total bits over 8 with no row padding: 5×3×4 = 60 bits gives 8 bytes, where
    // padded rows would take 12; 300 pixels at 24 bits are 900 bytes a row. The halves in these
    // cases round to the even neighbour.
    for (const Case& c : {Case{300, 400, 24, 360000}, Case{300, 400, 8, 120000}, Case{5, 3, 4, 8},
                          Case{7, 1, 4, 4}, Case{256, 64, 1, 2048}, Case{10, 2, 1, 2}, Case{12, 1, 1, 2}}) {
        BitmapHeaders h;
        h.width = c.width;
        h.height = c.height;
        h.bitCount = std::uint16_t(c.bits);
        // 7 / 2 = 3.5 rounds to 4; 20 / 8 = 2.5 rounds to 2; 12 / 8 = 1.5 rounds to 2
        EXPECT_EQ(PixelByteCount(h), c.bytes) << c.width << "x" << c.height << "x" << c.bits;
    }
}

} // namespace
