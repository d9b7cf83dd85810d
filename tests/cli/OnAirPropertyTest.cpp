// The on-air picture is what the device gives back: for every kind of logo file, the picture computed
// before the download equals, pixel for pixel, the bitmap "Get Logo" saves after the download.
#include "cli/CliHarness.h"
#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"
#include "image/OnAirPicture.h"
#include "image/TestBitmaps.h"
#include "support/EmulatedDeviceFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

// Used both as the transparent level and as each key channel in the stored settings, so every case
// below has pixels that match the key.
constexpr int kKey = 255; // white: every layout can hold it exactly

// Gives 2^bits entries whose channels come from i*53, 250-i*23 and i*7+60 cast to std::uint8_t, so
// large values wrap modulo 256 (for i = 5 the red is 265, stored as 9). Entry 1 is then replaced
// by the key white.
std::vector<PaletteColour> Palette(int bits) {
    std::vector<PaletteColour> palette;
    for (int i = 0; i < (1 << bits); ++i)
        palette.push_back({std::uint8_t(i * 53), std::uint8_t(250 - i * 23), std::uint8_t(i * 7 + 60)});
    palette[1] = {kKey, kKey, kKey};
    return palette;
}

// A 16 by 6 indexed image. Columns 0 to 3 use index 1, which is the key white in both palettes,
// and the rest use (x*3 + y*5) masked to the bit depth, so for 4 bits x = 5, y = 1 gives 20 & 15 =
// 4.
BitmapLayout Indexed(int bits) {
    BitmapLayout s;
    s.width = 16;
    s.height = 6;
    s.bitCount = bits;
    s.palette = bits == 1 ? std::vector<PaletteColour>{{0, 0, 0}, {255, 255, 255}} : Palette(bits);
    const std::uint32_t mask = (1u << bits) - 1;
    s.pixel = [mask](int x, int y) { return std::uint32_t(x < 4 ? 1 : x * 3 + y * 5) & mask; };
    return s;
}

/// Rows of two kinds of run: a long one and literal pixels.
QByteArray RunLength(const BitmapLayout& s) {
    // Each row is a run of 4 copies of the first pixel, then 0 followed by 12 opens an absolute
    // block for columns 4 to 15: one index per byte at 8 bits, or two per byte at 4 bits. Both 12
    // and 6 bytes are even, so no padding byte is needed. Each row ends with 0,0 and the bitmap
    // with 0,1.
    QByteArray out;
    for (int y = 0; y < s.height; ++y) {
        const std::uint32_t first = s.pixel(0, y);
        out += char(4);
        // At 4 bits the run byte repeats the index in both nibbles (1 * 17 = 0x11). The run value
        // relies on columns 0 to 3 all holding the same index, which Indexed gives them.
        out += char(s.bitCount == 4 ? first * 17 : first);
        out += char(0);
        out += char(12);
        for (int x = 4; x < 16; x += s.bitCount == 4 ? 2 : 1)
            out += char(s.bitCount == 4 ? (s.pixel(x, y) << 4) | s.pixel(x + 1, y) : s.pixel(x, y));
        out += QByteArray("\0\0", 2);
    }
    return out + QByteArray("\0\1", 2);
}

BitmapLayout Encoded(int bits) {
    BitmapLayout s = Indexed(bits);
    s.stored = RunLength(s);
    // BMP compression 1 is run-length for 8 bits and 2 for 4 bits; only those two depths are
    // encoded here.
    s.compression = bits == 8 ? 1 : 2;
    return s;
}

BitmapLayout TrueColour(int bits) {
    BitmapLayout s = Solid(16, 6, 0, bits);
    // Column 5 is the key white in each depth's own encoding; other pixels are a gradient with red
    // x*15, green y*40 and blue 200-x*9. For 16 bits, x = 2, y = 1 gives red 30, green 40, blue
    // 182, packed as (3 << 11) | (10 << 5) | 22.
    s.pixel = [bits](int x, int y) -> std::uint32_t {
        const std::uint32_t r = std::uint32_t(x * 15), g = std::uint32_t(y * 40),
                            b = std::uint32_t(200 - x * 9);
        if (x == 5) // the key colour
            return bits == 16 ? 0xFFFF : bits == 32 ? 0xFFFFFF00 : 0xFFFFFF;
        if (bits == 16)
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        if (bits == 32)
            return (b << 24) | (g << 16) | (r << 8); // masks below: blue on top
        return (r << 16) | (g << 8) | b;
    };
    // Compression 3 takes the channel masks from the file, listed red, green, blue. At 32 bits
    // they match the pixel function: red in bits 8-15, green in 16-23 and blue in 24-31.
    if (bits == 16) {
        s.compression = 3;
        s.masks = {0xF800, 0x07E0, 0x001F};
    } else if (bits == 32) {
        s.compression = 3;
        s.masks = {0x0000FF00, 0x00FF0000, 0xFF000000};
    }
    return s;
}

BitmapLayout TopDown(BitmapLayout s) {
    s.topDown = true;
    return s;
}

// A 16 by 6 picture with alpha 20 in columns 0 to 2 and in row 4, and full alpha elsewhere, so the
// PNG case carries partial transparency.
QImage Picture() {
    QImage picture(16, 6, QImage::Format_ARGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, qRgba(x * 16, 255 - y * 30, 90, x < 3 || y == 4 ? 20 : 255));
    return picture;
}

// One logo kind. The name labels its trace, write makes the file in a directory and returns its
// path, and format picks the conversion; only the colour-code case sets Rgb.
struct LogoCase {
    const char* name;
    std::function<QString(const QString& dir)> write;
    PixelFormat format = PixelFormat::YCbCr;
};

QString Write(const QString& dir, const char* name, const BitmapLayout& layout) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    WriteBytes(path, MakeBitmap(layout));
    return path;
}

std::vector<LogoCase> EveryKind() {
    // The inner lambda copies name and layout, so each writer keeps its layout after EveryKind
    // returns.
    auto bitmap = [](const char* name, BitmapLayout layout) {
        return [name, layout](const QString& dir) { return Write(dir, name, layout); };
    };
    return {
        {"24-bit", bitmap("true.bmp", TrueColour(24))},
        {"24-bit top-down", bitmap("topdown.bmp", TopDown(TrueColour(24)))},
        {"16-bit 5-6-5", bitmap("sixteen.bmp", TrueColour(16))},
        {"32-bit masks", bitmap("thirtytwo.bmp", TrueColour(32))},
        {"8-bit", bitmap("eight.bmp", Indexed(8))},
        {"8-bit run-length", bitmap("rle8.bmp", Encoded(8))},
        {"4-bit", bitmap("four.bmp", Indexed(4))},
        {"4-bit run-length", bitmap("rle4.bmp", Encoded(4))},
        {"1-bit", bitmap("one.bmp", Indexed(1))},
        {"1-bit colour code", bitmap("onergb.bmp", Indexed(1)), PixelFormat::Rgb},
        {"PNG with alpha",
         [](const QString& dir) {
             const QString path = dir + QStringLiteral("/alpha.png");
             Picture().save(path);
             return path;
         }},
    };
}

class OnAirProperty : public ::testing::Test, protected EmulatedDeviceFixture {
protected:
    // Skips the test when no emulated model 5 can be opened. Otherwise the transparent level and
    // all three key channels are stored as kKey before the program starts, and the link must
    // report ready before any test runs.
    void SetUp() override {
        QString reason;
        if (!openDevice(5, reason))
            GTEST_SKIP() << reason.toStdString();
        store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        for (const char* key : {"Transparent", "glColor_1_Key", "glColor_2_Key", "glColor_3_Key"})
            store.set(QLatin1String(key), QString::number(kKey));
        start();
        ASSERT_TRUE(tickUntil([&] { return link().ready(); }));
    }

    /// "Open Logo File", "Send Logo to RORU" and "Get Logo From RORU" in turn; the saved bitmap.
    BitmapImage roundTrip(const QString& path, const QString& back) {
        // The queued file answer is what the "Open Logo File" dialog returns.
        ask.fileAnswers = {path};
        form().error.lblErrMsg.caption.clear(); // the last round's confirmations
        program->handle([&] { program->loader().mnuOpenLogoFile_Click(); });
        EXPECT_TRUE(form().error.lblErrMsg.caption.isEmpty()) << form().error.lblErrMsg.caption.toStdString();
        // Emptying the emulator's images lets the wait below detect this download arriving in slot
        // 1 rather than an earlier one.
        generator->state().images.clear();
        // The download and the upload each get one OK answer for their confirmation, queued just
        // before each.
        ask.okAnswers = {true};
        runTransfer([&] { program->download().mnuDownloadLogotoRam_Click(); });
        EXPECT_TRUE(tickUntil([&] { return generator->state().images.count(1) == 1; }));
        ask.okAnswers = {true};
        ask.fileAnswers = {back};
        program->handle([&] { program->upload().mnuUpLoadLogo_Click(); });
        // The saved file appears only as the program is ticked, so the test ticks until it exists
        // before reading it.
        EXPECT_TRUE(tickUntil([&] { return QFile::exists(back); }));
        BitmapImage saved;
        QString error;
        EXPECT_TRUE(LoadBitmapImage(back, saved, error)) << error.toStdString();
        return saved;
    }

    // QTemporaryDir removes its directory and the files written in it when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

TEST_F(OnAirProperty, TheOnAirPictureIsWhatGetLogoSavesForEveryKindOfLogo) {
    // For each kind, the on-air picture is computed in the test from the options the program
    // holds. It is then compared with what the device gives back after a real download and upload.
    for (const LogoCase& c : EveryKind()) {
        SCOPED_TRACE(c.name);
        // Index 0 selects the colour-code conversion and 1 the YCbCr one, matching each case's
        // format.
        program->conversion().optRGB_Click(c.format == PixelFormat::Rgb ? 0 : 1);
        const QString path = c.write(dir.path());
        const OnAirOptions options =
            OnAirOptions::From(state(), deviceModel(), form().panel.NEGATE, form().transfer.optRGB);
        BitmapImage source;
        QString error;
        // The loader is given the key colour, so the pixels it marks as keyed agree with the
        // program's options.
        ASSERT_TRUE(LoadBitmapImage(path, source, error, options.colours.key)) << error.toStdString();
        const OnAirPicture onAir = ComputeOnAir(source, options);
        // The comparison would say little if nothing were keyed, so each kind must hold at least
        // one keyed pixel.
        EXPECT_GT(std::count(onAir.keyed.begin(), onAir.keyed.end(), 1), 0) << "keyed pixels are among them";

        const BitmapImage saved =
            roundTrip(path, dir.filePath(QLatin1String(c.name) + QStringLiteral(".bmp")));
        ASSERT_EQ(saved.headers.width, source.headers.width);
        ASSERT_EQ(saved.headers.height, source.headers.height);
        // The saved bitmap's colours must equal the computed on-air picture pixel for pixel.
        EXPECT_EQ(SourceColours(saved), onAir.colours);
    }
}

TEST_F(OnAirProperty, NegativeAndTheMonochromeRowsAndTheColourCodeLevels) {
    // A monochrome model holds the rows as sent: inverted under "Negative", black and white on upload.
    BitmapLayout logo = MonochromeLogo(32);
    BitmapImage image = ImageOf(logo);
    OnAirOptions mono;
    mono.hd = false;
    const OnAirPicture plain = ComputeOnAir(image, mono);
    mono.negative = true;
    const OnAirPicture negative = ComputeOnAir(image, mono);
    QImage inverted = plain.colours;
    // QImage::invertPixels inverts the colour channels, giving the expected negative of the plain
    // picture.
    inverted.invertPixels();
    EXPECT_EQ(negative.colours, inverted);
    EXPECT_EQ(SourceColours(image), plain.colours) << "a black and white logo goes on air unchanged";
    // Under Negative every pixel of a black-and-white logo swaps between black and white, so all
    // 256*32 count as changed.
    EXPECT_EQ(CompareWithSource(SourceColours(image), negative).changedPixels, 256 * 32);

    // Colour codes show their levels: 255 wraps round to level 0, and only the key is transparent.
    BitmapLayout row = Solid(4, 1, 0);
    // The four pixels are (200,100,40), white, (40,40,40) and (32,160,224) in red, green, blue
    // order.
    const std::uint32_t colours[] = {0xC86428, 0xFFFFFF, 0x282828, 0x20A0E0};
    row.pixel = [&](int x, int) { return colours[x]; };
    OnAirOptions codes;
    codes.format = PixelFormat::Rgb;
    // With transparent 40 and key (40,40,40), only the third pixel is keyed, and it keeps its
    // colour on air.
    codes.colours.transparent = 40;
    codes.colours.key = {40, 40, 40};
    const OnAirPicture levels = ComputeOnAir(ImageOf(row), codes);
    const QRgb* shown = reinterpret_cast<const QRgb*>(levels.colours.constScanLine(0));
    EXPECT_EQ(shown[0], qRgb(255, 170, 85));
    EXPECT_EQ(shown[1], qRgb(0, 0, 0));
    EXPECT_EQ(shown[2], qRgb(40, 40, 40));
    EXPECT_EQ(shown[3], qRgb(85, 255, 0));
    EXPECT_EQ(levels.keyed, (std::vector<std::uint8_t>{0, 0, 1, 0}));
    const DifferenceFigures figures = CompareWithSource(SourceColours(ImageOf(row)), levels);
    // The three unkeyed pixels change, white turning to black gives the largest change of 255 in
    // every channel, and one pixel is keyed.
    EXPECT_EQ(figures, (DifferenceFigures{3, {255, 255, 255}, 1}));
}

} // namespace

using CliPreview = ToolAgainstDevice;

TEST_F(CliPreview, WritesTheOnAirPictureAndItsFigures) {
    const QString path = Write(bench.scratch(QString()), "true.bmp", TrueColour(24));
    // The tool reads the same transparent and key settings, so its picture can be compared with
    // the one computed here with kKey.
    bench.store(QStringLiteral("Transparent"), QString::number(kKey));
    for (const char* key : {"glColor_1_Key", "glColor_2_Key", "glColor_3_Key"})
        bench.store(QLatin1String(key), QString::number(kKey));
    BitmapImage source;
    QString error;
    ASSERT_TRUE(LoadBitmapImage(path, source, error, {kKey, kKey, kKey}));
    OnAirOptions options;
    options.colours.transparent = kKey;
    options.colours.key = {kKey, kKey, kKey};
    const OnAirPicture onAir = ComputeOnAir(source, options);
    QImage marks;
    // marks receives the difference picture, which --difference must reproduce.
    const DifferenceFigures figures = CompareWithSource(SourceColours(source), onAir, &marks);

    const QString out = bench.scratch(QStringLiteral("onair.png"));
    // With --background FFFFFF the written picture equals the on-air colours, and --json prints
    // the same figures CompareWithSource gave here.
    const ToolRun keyed = bench.run({"preview", path, "-o", out, "--background", "FFFFFF", "--json"}, false);
    ASSERT_EQ(keyed.code, 0) << keyed.err.toStdString();
    EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_RGB32), onAir.colours);
    const QJsonObject json = QJsonDocument::fromJson(keyed.out.toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("changedPixels")).toInteger(), figures.changedPixels);
    EXPECT_EQ(json.value(QStringLiteral("keyedPixels")).toInteger(), figures.keyedPixels);
    EXPECT_EQ(json.value(QStringLiteral("largestChange")).toObject().value(QStringLiteral("blue")).toInt(),
              figures.largest[2]);

    // Without --background the written picture must equal OverBackdrop of the on-air picture
    // rather than the bare colours compared above.
    ASSERT_EQ(bench.run({"preview", path, "-o", out}, false).code, 0);
    EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_RGB32), OverBackdrop(onAir));
    ASSERT_EQ(bench.run({"preview", path, "-o", out, "--difference"}, false).code, 0);
    EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_RGB32), marks);

    // The fast default and a stored (uncompressed) file hold the same picture; zlib's range is all there is.
    const qint64 fastSize = QFileInfo(out).size();
    ASSERT_EQ(bench.run({"preview", path, "-o", out, "--difference", "--png-compression", "0"}, false).code,
              0);
    EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_RGB32), marks);
    // Level 0 writes uncompressed data, so the same pixels need a larger file than the default
    // level.
    EXPECT_GT(QFileInfo(out).size(), fastSize);
    // zlib levels run 0 to 9, so 10 is a usage error with exit code 2.
    EXPECT_EQ(bench.run({"preview", path, "-o", out, "--png-compression", "10"}, false).code, 2);

    const ToolRun wrong = bench.run({"preview", path, "-o", out, "--background", "red"}, false);
    // The background must be six hex digits; a colour name is rejected with exit code 2 and a
    // message naming the RRGGBB form.
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("RRGGBB"))) << wrong.err.toStdString();
}
