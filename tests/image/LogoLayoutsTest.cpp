// Logos stored the ways paint and conversion tools store them convert exactly as their plain bitmaps.
#include "TestBitmaps.h"
#include "image/BitmapFile.h"
#include "image/PixelConversion.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

using Entries = std::vector<std::int32_t>;

// Both formats use the same transparent value and a 40,40,40 key, so keyed pixels convert the same
// way in every comparison.
ConversionColours Colours() {
    ConversionColours c;
    c.transparent = 40;
    c.key = {40, 40, 40};
    return c;
}

Entries Convert(const BitmapImage& image, PixelFormat format) {
    // The whole buffer starts zeroed and is compared whole, so entries the conversion leaves
    // untouched must also match.
    Entries out(ImageState::kPixelBufferEntries, 0);
    ConvertPixels(image, format, Colours(), out, {});
    return out;
}

/// Both formats' words of two images are the same.
void ExpectSameWords(const BitmapImage& actual, const BitmapImage& expected) {
    // The sizes must match first; comparing words of images with different shapes would give
    // misleading failures.
    ASSERT_EQ(actual.headers.width, expected.headers.width);
    ASSERT_EQ(actual.headers.height, expected.headers.height);
    for (PixelFormat format : {PixelFormat::Rgb, PixelFormat::YCbCr})
        EXPECT_EQ(Convert(actual, format), Convert(expected, format)) << int(format);
}

std::vector<PaletteColour> Palette(int bits) {
    // There is one entry per index, 2^bits in all; entry i is (i*37, 255-i*11, i*5+40), each cut
    // to a byte.
    std::vector<PaletteColour> palette;
    for (int i = 0; i < (1 << bits); ++i)
        palette.push_back({std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5 + 40)});
    // A 1-bit palette has only two entries, so it never holds the key colour.
    if (palette.size() > 2)
        palette[2] = {40, 40, 40}; // the key colour, so that keyed pixels are among them
    return palette;
}

BitmapLayout Indexed(int bits, int width, int height) {
    BitmapLayout s;
    s.width = width;
    s.height = height;
    s.bitCount = bits;
    s.palette = Palette(bits);
    // For 4 bits the mask is 15. At x=6, y=0 the lambda gives (42+0)/2 = 21, and 21 & 15 = 5.
    const std::uint32_t mask = (1u << bits) - 1;
    // Runs of one index and stretches of changing ones, so that both kinds of run are encoded.
    s.pixel = [mask](int x, int y) { return std::uint32_t(x < 5 ? y + 2 : (x * 7 + y * 3) / 2) & mask; };
    return s;
}

/// Run-length encodes rows of indices: repeated indices as runs, changing ones as literal stretches.
QByteArray RunLength(const BitmapLayout& s) {
    const bool four = s.bitCount == 4;
    QByteArray out;
    for (int y = 0; y < s.height; ++y) {
        int x = 0;
        while (x < s.width) {
            int same = 1;
            // Counts up to 255 identical indices starting at x, because a run's count must fit in
            // one byte.
            while (x + same < s.width && same < 255 && s.pixel(x + same, y) == s.pixel(x, y))
                ++same;
            const int left = s.width - x;
            // A run of three or more becomes a count byte and a value byte. For 4 bits,
            // multiplying by 17 puts the index in both nibbles, so 5 becomes 0x55.
            if (same >= 3) {
                out += char(same);
                out += char(four ? s.pixel(x, y) * 17 : s.pixel(x, y));
                x += same;
                continue;
            }
            if (left < 3) {
                // The last one or two pixels: a four-bit run alternates its two nibbles.
                if (four) {
                    out += char(left);
                    out += char((s.pixel(x, y) << 4) | (left > 1 ? s.pixel(x + 1, y) : 0));
                } else {
                    // In 8-bit mode, each of the last one or two pixels is written as a run of
                    // length 1.
                    for (int i = 0; i < left; ++i)
                        out += QByteArray(1, char(1)) + char(s.pixel(x + i, y));
                }
                x += left;
                continue;
            }
            // Here at least three pixels are left, so the literal count is at least 3. Counts 0, 1
            // and 2 after a zero byte would instead be read as end of line, end of bitmap or
            // delta.
            const int count = std::min(left, 6);
            out += char(0);
            out += char(count);
            QByteArray literal;
            for (int i = 0; i < count; ++i) {
                const std::uint32_t v = s.pixel(x + i, y);
                if (!four)
                    literal += char(v);
                else if (i % 2 == 0)
                    literal += char(v << 4);
                else
                    literal[literal.size() - 1] = char(literal.back() | char(v));
            }
            // A literal stretch must end on a 16-bit boundary, so an odd byte count gets one zero
            // pad byte.
            if (literal.size() % 2 != 0)
                literal += char(0);
            out += literal;
            x += count;
        }
        // Each row ends with an end-of-line escape (0, 0), and the data ends with end-of-bitmap
        // (0, 1).
        out += QByteArray("\0\0", 2);
    }
    return out + QByteArray("\0\1", 2);
}

BitmapLayout Encoded(BitmapLayout s) {
    s.stored = RunLength(s);
    // Compression 1 is 8-bit RLE and 2 is 4-bit RLE; any bit count other than 8 is given 2.
    s.compression = s.bitCount == 8 ? 1 : 2;
    return s;
}

BitmapLayout TopDown(BitmapLayout s) {
    s.topDown = true;
    return s;
}

TEST(LogoLayouts, RunLengthAndTopDownFilesConvertAsThePlainFile) {
    struct Case {
        const char* name;
        BitmapLayout layout;
        BitmapLayout plain;
    };
    // In row 0 of the width-10 4-bit case, x=5 to 9 form a five-pixel literal. That is three
    // bytes, padded to four, which tests the pad after an odd literal.
    const std::vector<Case> cases = {
        {"RLE8", Encoded(Indexed(8, 14, 3)), Indexed(8, 14, 3)},
        {"RLE4", Encoded(Indexed(4, 14, 3)), Indexed(4, 14, 3)},
        {"RLE4 odd literal", Encoded(Indexed(4, 10, 2)), Indexed(4, 10, 2)},
        {"top-down 8", TopDown(Indexed(8, 6, 4)), Indexed(8, 6, 4)},
        {"top-down 4", TopDown(Indexed(4, 6, 4)), Indexed(4, 6, 4)},
        {"top-down 1", TopDown(Indexed(1, 20, 3)), Indexed(1, 20, 3)},
        {"top-down 24", TopDown(Solid(6, 3, 0x804020)), Solid(6, 3, 0x804020)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameWords(ImageOf(c.layout), ImageOf(c.plain));
    }
}

TEST(LogoLayouts, SixteenAndThirtyTwoBitPixelsConvertAsTheTwentyFourBitPixelOfTheSameColour) {
    struct Case {
        const char* name;
        int bits;
        std::array<std::uint32_t, 3> masks; // empty: the file states none (5-5-5 or 8-8-8)
        std::uint32_t stored;
        std::uint32_t rgb;
        std::uint32_t infoSize = 40;
    };
    const std::vector<Case> cases = {
        {"32 plain", 32, {}, 0x00C86428, 0xC86428},
        {"32 plain, alpha ignored", 32, {}, 0x10C86428, 0xC86428},
        {"32 masks in blue-green-red order", 32, {0x0000FF, 0x00FF00, 0xFF0000}, 0x002864C8, 0xC86428},
        {"32 masks inside a v5 header", 32, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0xC8642800, 0xC86428, 124},
        {"32 ten-bit masks", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FF00000, 0xFF0000},
        {"16 plain 5-5-5 full and half", 16, {}, (31u << 10) | (16u << 5), 0xFF8400},
        {"16 5-5-5 masks", 16, {0x7C00, 0x03E0, 0x001F}, 1u, 0x000008},
        {"16 5-6-5", 16, {0xF800, 0x07E0, 0x001F}, (16u << 11) | (32u << 5) | 31u, 0x8482FF},
        {"16 5-6-5 white", 16, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapLayout layout = Solid(4, 2, 0, c.bits);
        layout.infoSize = c.infoSize;
        // Cases that list masks are written with compression 3 and those masks. The others keep
        // the compression and masks Solid gave them.
        if (c.masks != std::array<std::uint32_t, 3>{}) {
            layout.compression = 3;
            layout.masks = c.masks;
        }
        // The bottom row holds the colour, the top row black; one pixel differs so rows are told apart.
        layout.pixel = [&](int x, int y) { return y == 0 && x != 3 ? c.stored : 0u; };
        BitmapLayout expected = Solid(4, 2, 0);
        expected.pixel = [&](int x, int y) { return y == 0 && x != 3 ? c.rgb : 0u; };
        // Both row orders must give the same words as a 24-bit image of the expected colours.
        ExpectSameWords(ImageOf(layout), ImageOf(expected));
        ExpectSameWords(ImageOf(TopDown(layout)), ImageOf(expected));
    }
}

TEST(LogoLayouts, RunLengthDataThatIsBrokenIsRefusedAndDeltasLeaveIndexZero) {
    // Six pixels a row, stored in eight bytes.
    BitmapLayout layout = Indexed(8, 6, 2);
    layout.compression = 1;
    // Builds the file with the given RLE data and requires its headers to be accepted. It then
    // decodes, and on failure returns an empty image with the reason in error.
    auto load = [&](const QByteArray& stored, QString& error) {
        layout.stored = stored;
        const QByteArray file = MakeBitmap(layout);
        const BitmapHeaders h = ParseBitmapHeaders(file, file.size());
        EXPECT_EQ(BitmapRefusal(h), QString());
        BitmapImage image;
        return DecodeBitmapPixels(file, h, image, error) ? image : BitmapImage{};
    };
    struct Broken {
        const char* name;
        QByteArray stored;
        const char* phrase;
    };
    using B = QByteArray;
    // A delta of right 1, down 2 from row 0 lands on row 2 of a two-row image. Three end-of-line
    // escapes ask for a third row.
    const std::vector<Broken> cases = {
        {"cut in the first row", B("\x03\x05\x00", 3), "cut short"},
        {"literal cut short", B("\x00\x04\x01\x02", 4), "cut short"},
        {"run past the padded row", B("\x09\x05", 2), "runs past"},
        {"literal past the padded row", B("\x04\x05\x00\x05\x01\x02\x03\x04\x05\x00", 10), "runs past"},
        {"delta past the image", B("\x00\x02\x01\x02", 4), "runs past"},
        {"more rows than the image", B("\x00\x00\x00\x00\x00\x00", 6), "runs past"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(load(c.stored, error).pixels.isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.phrase))) << error.toStdString();
    }

    // A delta skips pixels, which keep index 0; a file that ends after its last row needs no end mark.
    QString error;
    // Run 2 of index 7; delta right 2, down 1 to x=4 on row 1; run 2 of index 9; end of line. The
    // data then stops with no end-of-bitmap.
    const BitmapImage skipped = load(B("\x02\x07\x00\x02\x02\x01\x02\x09\x00\x00", 10), error);
    ASSERT_FALSE(skipped.pixels.isEmpty()) << error.toStdString();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(skipped.row(0)), 6), B("\x07\x07\x00\x00\x00\x00", 6));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(skipped.row(1)), 6), B("\x00\x00\x00\x00\x09\x09", 6));

    // Runs over the row's padding, as ImageMagick writes them (a 130-pixel row as 132): the pixels past the
    // width are dropped (the file was refused as running past the image).
    const BitmapImage padded =
        load(B("\x08\x05\x00\x00\x02\x03\x00\x06\x01\x02\x03\x04\x05\x06\x00\x01", 16), error);
    ASSERT_FALSE(padded.pixels.isEmpty()) << error.toStdString();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(padded.row(0)), 6), B("\x05\x05\x05\x05\x05\x05", 6));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(padded.row(1)), 6), B("\x03\x03\x01\x02\x03\x04", 6));
}

class PictureLogoTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    /// A picture with opaque, half-clear and clear pixels.
    static QImage Picture() {
        QImage picture(4, 2, QImage::Format_ARGB32);
        // The alpha values 128 and 127 sit on either side of the threshold, and alpha 1 is nearly
        // clear.
        const QRgb pixels[2][4] = {
            {qRgba(200, 100, 40, 255), qRgba(10, 20, 30, 128), qRgba(1, 2, 3, 127), 0},
            {qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 0), qRgba(90, 80, 70, 200), qRgba(5, 5, 5, 1)}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                picture.setPixel(x, y, pixels[y][x]);
        return picture;
    }
};

TEST_F(PictureLogoTest, ClearPixelsTakeTheKeyColourAndTheRestConvertAsTheSameBitmap) {
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(Picture().save(path));
    BitmapImage picture;
    QString error;
    ASSERT_TRUE(LoadBitmapImage(path, picture, error, {40, 40, 40})) << error.toStdString();

    // The bitmap of the same pixels: the picture's top row is the bitmap's last.
    const std::uint32_t key = 0x282828;
    // Pixels with alpha 128 or more keep their colour; those with alpha 127 or less take the
    // 40,40,40 key.
    const std::uint32_t rows[2][4] = {{0xC86428, 0x0A141E, key, key}, {0x000000, key, 0x5A5046, key}};
    BitmapLayout same = Solid(4, 2, 0);
    same.pixel = [&](int x, int y) { return rows[1 - y][x]; };
    ExpectSameWords(picture, ImageOf(same));

    // A picture that is cut short is refused with the reader's reason.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    // Half the PNG is written back over the file, so the load must fail and report a non-empty
    // reason.
    WriteBytes(path, whole.left(whole.size() / 2));
    EXPECT_FALSE(LoadBitmapImage(path, picture, error, {40, 40, 40}));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
