#include "image/PixelConversion.h"
#include "TestBitmaps.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace hdv;
using namespace hdv::test;

namespace {

using Entries = std::vector<std::int32_t>;

constexpr PaletteColour kRed{255, 0, 0};
constexpr PaletteColour kBlue{0, 0, 255};
constexpr PaletteColour kKey{10, 10, 10};
constexpr PaletteColour kDarkGreen{0, 17, 0}; // luminance 10: keyed out where luminance counts

ConversionColours KeyTen() {
    ConversionColours c;
    c.transparent = 10;
    c.key = {10, 10, 10};
    return c;
}

/// The converted entries; progress receives each step and 100 when the conversion reports completion.
Entries Convert(const BitmapLayout& layout, PixelFormat format, const ConversionColours& colours,
                std::vector<int>* progress = nullptr) {
    Entries out(ImageState::kPixelBufferEntries, 0);
    const bool complete = ConvertPixels(ImageOf(layout), format, colours, out, [&](int percent) {
        if (progress)
            progress->push_back(percent);
    });
    if (complete && progress)
        progress->push_back(100);
    return out;
}

/// One row of palette indices (1 row above it is left at index 0 for the dimension words).
BitmapLayout PaletteRow(int bits, std::vector<PaletteColour> palette, std::vector<int> row) {
    BitmapLayout s;
    s.width = int(row.size());
    s.height = 2;
    s.bitCount = bits;
    palette.resize(std::size_t(1) << bits);
    s.palette = palette;
    s.pixel = [row](int x, int y) { return y == 0 ? std::uint32_t(row[std::size_t(x)]) : 0u; };
    return s;
}

BitmapLayout TrueColourRow(std::vector<std::uint32_t> row) {
    BitmapLayout s;
    s.width = int(row.size());
    s.height = 2;
    s.bitCount = 24;
    s.pixel = [row](int x, int y) { return y == 0 ? row[std::size_t(x)] : 0u; };
    return s;
}

Entries FirstEntries(const Entries& all, std::size_t count) {
    return Entries(all.begin(), all.begin() + count);
}

TEST(PixelArithmetic, LevelsCodesAndRounding) {
    struct Level {
        int c, level;
    };
    for (const Level& l : {Level{0, 0}, Level{31, 0}, Level{32, 1}, Level{95, 1}, Level{96, 2}, Level{159, 2},
                           Level{160, 3}, Level{223, 3}, Level{224, 0}, Level{255, 0}})
        EXPECT_EQ(pixel::Level(l.c), l.level) << l.c;
    EXPECT_EQ(pixel::RgbCode(255, 255, 255), 128);
    EXPECT_EQ(pixel::RgbCode(200, 100, 40), 155);
    // Halves go to the even neighbour, below zero as well.
    EXPECT_EQ(pixel::DivRound256(128), 0);
    EXPECT_EQ(pixel::DivRound256(384), 2);
    EXPECT_EQ(pixel::DivRound256(-128), 0);
    EXPECT_EQ(pixel::DivRound256(-384), -2);
    EXPECT_EQ(pixel::DivRound256(129), 1);
    EXPECT_EQ(pixel::Luma(128, 128, 128), 110);
    EXPECT_EQ(pixel::Luma(192, 192, 192), 166);             // 165.5
    EXPECT_EQ(pixel::ChromaBlue(192, 192, 192, true), 128); // 128.5
    EXPECT_EQ(pixel::ChromaRed(255, 0, 0, true), 240);
    EXPECT_EQ(pixel::ChromaBlue(255, 0, 0, false), 90);
    EXPECT_EQ(pixel::Luminance(0, 17, 0), 10);
    EXPECT_EQ(pixel::Luminance(5, 0, 0), 2); // 1.5 -> 2
}

TEST(PixelConversion, ColourCodes) {
    ConversionColours colours;
    colours.transparent = 3;
    const std::vector<PaletteColour> palette = {
        {}, {200, 100, 40}, {255, 255, 255}, {200, 100, 40}, {10, 0, 0}};
    // Index 3 equals the level, index 4 has luminance 3.
    EXPECT_EQ(FirstEntries(Convert(PaletteRow(8, palette, {1, 2, 3, 4}), PixelFormat::Rgb, colours), 4),
              (Entries{155, 128, 0, 0}));
    // Only the 8-bit image keys a pixel out by its index.
    EXPECT_EQ(FirstEntries(Convert(PaletteRow(4, palette, {1, 2, 3, 4}), PixelFormat::Rgb, colours), 4),
              (Entries{155, 128, 155, 0}));
    const Entries trueColour =
        Convert(TrueColourRow({0xC86428, 0xFFFFFF, 0x030303, 0x030304}), PixelFormat::Rgb, colours);
    EXPECT_EQ(FirstEntries(trueColour, 4), (Entries{155, 128, 0, 128}));
    // No dimension words in the colour-code format above one bit.
    EXPECT_EQ(trueColour[4], 128);
    EXPECT_EQ(trueColour[5], 128);
}

TEST(PixelConversion, OneBitColourCodes) {
    std::vector<int> progress;
    const Entries out = Convert(PaletteRow(1, {{0, 0, 0}, {255, 255, 255}}, {1, 0, 0, 1, 1, 0, 1, 0, 1, 1}),
                                PixelFormat::Rgb, ConversionColours{}, &progress);
    EXPECT_EQ(FirstEntries(out, 10), (Entries{-16256, 0, 0, -16256, -16256, 0, -16256, 0, -16256, -16256}));
    EXPECT_EQ(out[10], 9); // width - 1
    EXPECT_EQ(out[11], 1); // height - 1
    EXPECT_EQ(progress, (std::vector<int>{100}));
}

TEST(PixelConversion, TrueColourLumaChroma) {
    ConversionColours colours = KeyTen();
    // red, blue: the odd entry takes the even neighbour's Cr; black is lifted to luma 16; grey 128 gives
    // 110/128/128; the key colour is left out and the next odd entry reuses the last chroma pair.
    const Entries out = Convert(
        TrueColourRow({0xFF0000, 0x0000FF, 0x000000, 0x000000, 0x808080, 0x808080, 0x0A0A0A, 0x0000FF}),
        PixelFormat::YCbCr, colours);
    EXPECT_EQ(FirstEntries(out, 8), (Entries{66 * 256 + 90, 25 * 256 + 240, 16 * 256 + 128, 16 * 256 + 128,
                                             28288, 28288, 0, 25 * 256 + 128}));
}

TEST(PixelConversion, PaletteLumaChroma) {
    const ConversionColours colours = KeyTen();
    const std::vector<PaletteColour> palette = {{0, 0, 0}, kRed, kBlue, kKey, kDarkGreen};
    // 8 bits: black keeps luma 0; the key colour is left out and the odd entry after it reuses red's Cr.
    EXPECT_EQ(
        FirstEntries(Convert(PaletteRow(8, palette, {1, 2, 3, 2, 0, 0}), PixelFormat::YCbCr, colours), 6),
        (Entries{66 * 256 + 91, 25 * 256 + 240, 0, 25 * 256 + 240, 128, 128}));
    // 4 bits: a left pixel is keyed by the key colour only, a right pixel by its luminance; the right pixel
    // takes the Cr last computed from a left one.
    EXPECT_EQ(
        FirstEntries(Convert(PaletteRow(4, palette, {1, 2, 3, 2, 4, 4}), PixelFormat::YCbCr, colours), 6),
        (Entries{66 * 256 + 91, 25 * 256 + 240, 0, 25 * 256 + 240, 9 * 256 + 124, 0}));
}

TEST(PixelConversion, OneBitLumaChroma) {
    struct Case {
        std::array<int, 3> colour;
        std::int32_t even, odd;
    };
    for (const Case& c : {Case{{0, 0, 0}, 42624, 42624}, Case{{255, 0, 0}, 66 * 256 + 91, 66 * 256 + 240},
                          Case{{300, 0, -4}, 66 * 256 + 91, 66 * 256 + 240}}) {
        ConversionColours colours;
        colours.oneBit = c.colour;
        // A set bit is transparent here.
        const Entries out =
            Convert(PaletteRow(1, {{}, {255, 255, 255}}, {0, 0, 1, 0}), PixelFormat::YCbCr, colours);
        EXPECT_EQ(FirstEntries(out, 4), (Entries{c.even, c.odd, 0, c.odd})) << c.colour[0];
    }
}

TEST(PixelConversion, DimensionWordsReplaceTheTopRowsFirstTwoPixels) {
    BitmapLayout layout = Solid(256, 64, 0x808080);
    std::vector<int> progress;
    const Entries out = Convert(layout, PixelFormat::YCbCr, ConversionColours{}, &progress);
    EXPECT_EQ(out[16127], 28288);
    EXPECT_EQ(out[16128], 255);
    EXPECT_EQ(out[16129], 63);
    EXPECT_EQ(out[16130], 28288);
    EXPECT_EQ(out[16384], 0);
    // Every 512 pixels, then the end: 16384 pixels give 32 steps.
    ASSERT_EQ(progress.size(), 33u);
    EXPECT_EQ(progress[0], 5);
    EXPECT_EQ(progress[16], 52); // 52.5 rounds to even
    EXPECT_EQ(progress[31], 97);
    EXPECT_EQ(progress[32], 100);
}

TEST(PixelConversion, RowPaddingIsSkippedNotReadAsPixels) {
    // Row lengths that are not a multiple of 4 bytes; each row has its own colour.
    const std::vector<PaletteColour> palette = {{}, {200, 0, 0}, {0, 100, 0}, {0, 0, 40}};
    const std::array<std::int32_t, 3> rowCodes{131, 136, 144};
    for (int bits : {24, 8, 4, 1}) {
        SCOPED_TRACE(bits);
        BitmapLayout s;
        s.width = bits == 1 ? 10 : 6;
        s.height = 3;
        s.bitCount = bits;
        if (bits <= 8) {
            s.palette = palette;
            s.palette.resize(std::size_t(1) << bits);
        }
        s.pixel = [bits](int x, int y) -> std::uint32_t {
            if (bits == 1)
                return std::uint32_t((x + y) % 2);
            static const std::uint32_t rgb[3] = {0xC80000, 0x006400, 0x000028};
            return bits == 24 ? rgb[y] : std::uint32_t(y + 1);
        };
        const Entries out = Convert(s, PixelFormat::Rgb, ConversionColours{});
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                if (bits == 1 && y == s.height - 1 && x < 2)
                    continue; // dimension words
                const std::int32_t expected =
                    bits == 1 ? ((x + y) % 2 ? pixel::kOneBitVisibleCode : 0) : rowCodes[std::size_t(y)];
                ASSERT_EQ(out[std::size_t(y * s.width + x)], expected) << x << "," << y;
            }
        }
        EXPECT_EQ(out[std::size_t(s.width * s.height)], 0);
    }
}

class FetchLogoTest : public ::testing::Test {
protected:
    FetchLogoTest() {
        model.setHdFlag(true);
        model.setModelNumber(5);
    }

    void useFile(const BitmapLayout& layout, int slot = 1) {
        const QString path = dir.filePath(QStringLiteral("slot%1.bmp").arg(slot));
        WriteBytes(path, MakeBitmap(layout));
        images.LogoName[std::size_t(slot)] = path;
    }

    void chooseRgb(bool rgb) { conversion.optRGB_Click(rgb ? 0 : 1); }

    QTemporaryDir dir;
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    ImageState images;
    std::vector<int> progressSeen;
    /// Records the progress shown each time the conversion lets the window work.
    struct ProgressPump final : EventPump {
        explicit ProgressPump(FetchLogoTest& test) : owner(test) {}
        void pump() override {}
        void pumpPending() override { owner.progressSeen.push_back(owner.form.transfer.ProgressBar1.value); }
        FetchLogoTest& owner;
    } pump{*this};
    PixelConversion conversion{state, model, form.transfer, errors, images, &pump};
};

TEST_F(FetchLogoTest, WithoutTheHdFlagTheBufferIsLeftAsHandedIn) {
    model.setHdFlag(false);
    useFile(Solid(4, 4, 0x808080));
    Entries buffer(10, 7);
    EXPECT_FALSE(conversion.FetchLogo(1, buffer));
    EXPECT_EQ(buffer, Entries(10, 7));
}

TEST_F(FetchLogoTest, ConvertsTheSlotsFileInTheChosenFormatIntoAClearedBuffer) {
    Entries buffer(ImageState::kPixelBufferEntries, 0x5555);
    BitmapLayout logo = PaletteRow(1, {{}, {255, 255, 255}}, {1, 1, 1, 1});
    useFile(logo, 2);
    chooseRgb(true);
    ASSERT_TRUE(conversion.FetchLogo(2, buffer));
    // Only set bits and the dimension words are written; everything else must not be the previous logo.
    EXPECT_EQ(FirstEntries(buffer, 6), (Entries{-16256, -16256, -16256, -16256, 3, 1}));
    EXPECT_TRUE(std::all_of(buffer.begin() + 6, buffer.end(), [](std::int32_t v) { return v == 0; }));
    EXPECT_EQ(images.ImageWidth, 4);
    EXPECT_EQ(images.ImageHeight, 2);
    EXPECT_EQ(images.ImageByteCount, 1);
    EXPECT_EQ(form.transfer.ProgressBar1.value, 100);

    chooseRgb(false);
    ASSERT_TRUE(conversion.FetchLogo(2, buffer));
    EXPECT_EQ(FirstEntries(buffer, 6), (Entries{0, 0, 0, 0, 3, 1}));
    EXPECT_EQ(buffer[6], 42624);
}

TEST_F(FetchLogoTest, ProgressAndEventsDuringTheLongConversionOnly) {
    useFile(Solid(64, 32, 0x123456)); // 2048 pixels: four steps of 512
    Entries buffer;
    ASSERT_TRUE(conversion.FetchLogo(1, buffer));
    EXPECT_EQ(buffer.size(), std::size_t(ImageState::kPixelBufferEntries));
    EXPECT_EQ(progressSeen, (std::vector<int>{5, 29, 52, 76}));
    EXPECT_EQ(form.transfer.ProgressBar1.value, 100);

    progressSeen.clear();
    chooseRgb(true);
    ASSERT_TRUE(conversion.FetchLogo(1, buffer));
    EXPECT_TRUE(progressSeen.empty());
    EXPECT_EQ(form.transfer.ProgressBar1.value, 5); // the colour-code format does not finish the bar
}

TEST_F(FetchLogoTest, FilesThatCannotBeConvertedAreReportedAndLeaveNothingBehind) {
    Entries buffer(ImageState::kPixelBufferEntries, 9);
    images.LogoName[1] = dir.filePath(QStringLiteral("gone.bmp"));
    EXPECT_FALSE(conversion.FetchLogo(1, buffer));
    EXPECT_EQ(form.error.frameError.caption, QStringLiteral("FetchLogo"));
    EXPECT_TRUE(form.error.lblErrMsg.caption.contains(QLatin1String("gone.bmp")));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::int32_t v) { return v == 0; }));

    // Replaced on disk after loading by something the device cannot hold.
    errors.cmdErrOK_Click();
    useFile(Solid(600, 600, 0, 8));
    EXPECT_FALSE(conversion.FetchLogo(1, buffer));
    EXPECT_EQ(form.error.lblErrMsg.caption,
              QStringLiteral("Image must be smaller than 262144 pixels.  Width must "
                             "be divisible by 2. Actual size: 360000 pixels 600W by "
                             "600 h"));
    errors.cmdErrOK_Click();
    useFile(Solid(3, 2, 0));
    EXPECT_FALSE(conversion.FetchLogo(1, buffer));
    EXPECT_TRUE(form.error.lblErrMsg.caption.endsWith(QLatin1String("Actual size: 6 pixels 3W by 2 h")));

    errors.cmdErrOK_Click();
    BitmapLayout compressed = Solid(4, 4, 0, 8);
    compressed.compression = 4;
    useFile(compressed);
    EXPECT_FALSE(conversion.FetchLogo(1, buffer));
    EXPECT_TRUE(form.error.lblErrMsg.caption.contains(QLatin1String("Compressed")));

    // Run-length data that runs past the image is refused, not converted in part.
    errors.cmdErrOK_Click();
    compressed.compression = 1;
    useFile(compressed);
    EXPECT_FALSE(conversion.FetchLogo(1, buffer));
    EXPECT_TRUE(form.error.lblErrMsg.caption.contains(QLatin1String("runs past the image")));

    EXPECT_FALSE(conversion.FetchLogo(40, buffer));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::int32_t v) { return v == 0; }));
}

} // namespace

namespace {

TEST(PixelConversionRobustness, DamagedHeadersAreRefusedOrConvertedWithinTheFile) {
    // Every header byte of small images of each depth is damaged in turn; whatever the reader still
    // accepts must convert without reading outside the pixel data or writing outside the image's entries.
    std::vector<BitmapLayout> layouts = {Solid(6, 3, 0x336699), Solid(6, 3, 0x336699, 8),
                                         Solid(6, 3, 0x336699, 4), Solid(10, 3, 0x336699, 1)};
    BitmapLayout core = Solid(6, 3, 0x336699, 8);
    core.infoSize = 12;
    layouts.push_back(core);
    for (const BitmapLayout& layout : layouts) {
        const QByteArray whole = MakeBitmap(layout);
        const qsizetype pixelsAt = ParseBitmapHeaders(whole, whole.size()).pixelOffset;
        for (qsizetype at = 0; at < std::min<qsizetype>(pixelsAt, 64); ++at) {
            for (char value : {char(0x00), char(0x01), char(0x7F), char(0x80), char(0xFF)}) {
                QByteArray damaged = whole;
                damaged[at] = value;
                BitmapImage image;
                image.headers = ParseBitmapHeaders(damaged, damaged.size());
                const BitmapHeaders& h = image.headers;
                if (h.width == 0 || h.height == 0 || !BitmapRefusal(h).isEmpty() ||
                    qint64(h.width) * h.height > ImageState::kMaxHdPixels)
                    continue;
                image.pixels = damaged.mid(h.pixelOffset, h.pixelDataLength());
                ASSERT_EQ(image.pixels.size(), h.pixelDataLength()) << layout.bitCount << " byte " << at;
                const std::size_t entries = std::size_t(h.width) * std::size_t(h.height);
                for (PixelFormat format : {PixelFormat::Rgb, PixelFormat::YCbCr}) {
                    Entries out(entries + 1, 0);
                    out.back() = 0x7EADBEEF;
                    ConvertPixels(image, format, ConversionColours{}, std::span(out).first(entries), {});
                    ASSERT_EQ(out.back(), 0x7EADBEEF) << layout.bitCount << " byte " << at;
                }
            }
        }
    }
}

} // namespace
