/*
 * Turns a logo into the picture the device will hold, and compares pictures. ComputeOnAir runs the
 * same pixel conversion a download uses and lays the resulting words out as the line carries them.
 * It then decodes those words either through the upload's sample conversion or as colour-code
 * levels; for the monochrome models it paints the one-bit rows instead. Each picture pairs a
 * top-row-first QImage with a per-pixel keyed flag. OverBackdrop draws the keyed pixels over a
 * colour or a chequer, and Compare checks two pictures pixel by pixel, indexing the keyed vector
 * with the device picture's width.
 */
#include "image/OnAirPicture.h"

#include "image/LogoUpload.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>

namespace hdv {
namespace {

constexpr int kChequerSquare = 8;
// Keyed pixels show through to a chequer of two middle greys: a logo's white and its black both stand out
// from either square, and the chequer from the window around it in a light or a dark theme.
constexpr QRgb kChequerLight = 0xFF858585;
constexpr QRgb kChequerDark = 0xFF6E6E6E;
// The colour that the difference picture gives to each changed pixel.
constexpr QRgb kChangedMark = 0xFFFF0000;
// Two bits per channel scale to 0, 85, 170 or 255: level 3 × 85 = 255.
constexpr int kCodeLevelStep = 85;
// The merged monochrome fields are 256 one-bit columns (32 bytes per row) by 64 rows.
constexpr int kFieldsWidth = 256;
constexpr int kFieldsHeight = 64;

std::uint8_t Byte(int value) {
    // Clamps before narrowing, so a key component of 300 becomes 255 rather than wrapping to 44.
    return std::uint8_t(std::clamp(value, 0, 255));
}

QRgb KeyColour(const ConversionColours& colours) {
    return qRgb(Byte(colours.key[0]), Byte(colours.key[1]), Byte(colours.key[2]));
}

/// The download's bytes: rows top first, each word's low byte, then its high byte.
std::vector<std::uint8_t> DownloadSamples(const std::vector<std::int32_t>& words, int width, int height) {
    std::vector<std::uint8_t> samples;
    samples.reserve(std::size_t(width) * std::size_t(height) * 2);
    // The words sit bottom row first, as the conversion walks the bitmap, so starting from the
    // last row yields samples top row first.
    for (int row = height - 1; row >= 0; --row) {
        const std::int32_t* word = words.data() + std::size_t(row) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            samples.push_back(std::uint8_t(word[x] & 0xFF));
            samples.push_back(std::uint8_t((word[x] >> 8) & 0xFF));
        }
    }
    return samples;
}

void ReadBackThroughUpload(std::span<const std::uint8_t> samples, int width, int height, QRgb key,
                           OnAirPicture& picture) {
    std::vector<std::uint8_t> bgr;
    // The upload takes the key in blue, green, red order; the loop below reads bgr as three bytes
    // per pixel, blue first, row by row.
    LogoUpload::ConvertSamples(samples, width, height,
                               {std::uint8_t(qBlue(key)), std::uint8_t(qGreen(key)), std::uint8_t(qRed(key))},
                               bgr);
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    for (std::size_t n = 0; n < pixels; ++n) {
        // Pixels pair up as the upload reads them: Cb Y0 Cr Y1; a zero sample keys its pixel.
        const std::size_t p = (n / 2) * 4 + (n % 2) * 2;
        picture.keyed[n] = samples[p] == 0 || samples[p + 1] == 0;
    }
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.colours.scanLine(y));
        const std::uint8_t* in = bgr.data() + std::size_t(y) * std::size_t(width) * 3;
        for (int x = 0; x < width; ++x, in += 3)
            line[x] = qRgb(in[2], in[1], in[0]);
    }
}

void ReadColourCodes(std::span<const std::uint8_t> samples, int width, int height, QRgb key,
                     OnAirPicture& picture) {
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.colours.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::size_t n = std::size_t(y) * std::size_t(width) + std::size_t(x);
            // The low byte is the colour code: bit 7 shows the pixel, and bits 0–1, 2–3 and 4–5
            // are the red, green and blue levels. Code 0x86 gives red 2 × 85 = 170, green 85 and
            // blue 0.
            const int code = samples[2 * n];
            const bool visible = (code & 0x80) != 0;
            picture.keyed[n] = !visible;
            line[x] = visible ? qRgb((code & 3) * kCodeLevelStep, ((code >> 2) & 3) * kCodeLevelStep,
                                     ((code >> 4) & 3) * kCodeLevelStep)
                              : key;
        }
    }
}

/// One-bit rows as the logo file shows them: a set bit white, a clear one black. row(fileRow) gives a row
/// of the image, bottom row first.
template <typename RowOf>
void PaintOneBitRows(int width, int height, RowOf row, std::uint8_t invert, OnAirPicture& picture) {
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.colours.scanLine(y));
        const std::uint8_t* bits = row(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            // Bits run most significant first within each byte, so x = 10 reads bit 5 of byte 1;
            // an invert of 0xFF flips every bit before the test.
            const bool set = (((bits[x >> 3] ^ invert) >> (7 - (x & 7))) & 1) != 0;
            line[x] = set ? 0xFFFFFFFF : 0xFF000000;
        }
    }
}

OnAirPicture BlankPicture(int width, int height) {
    OnAirPicture picture;
    picture.colours = QImage(width, height, QImage::Format_RGB32);
    // Every pixel starts shown (0); a negative size gives an empty keyed vector.
    picture.keyed.assign(std::size_t(std::max(0, width)) * std::size_t(std::max(0, height)), 0);
    return picture;
}

/// The monochrome models hold the one-bit rows as sent (inverted under "Negative").
void ReadOneBitRows(const BitmapImage& source, bool negative, OnAirPicture& picture) {
    PaintOneBitRows(
        source.headers.width, source.headers.height, [&source](int fileRow) { return source.row(fileRow); },
        negative ? 0xFF : 0x00, picture);
}

} // namespace

OnAirOptions OnAirOptions::From(const SharedState& state, const DeviceModel& model, const CheckBox& NEGATE,
                                const std::array<OptionButton, 2>& optRGB) {
    OnAirOptions options;
    options.hd = model.hdFlag();
    // The first option button chosen means RGB colour codes; otherwise the words are luma/chroma.
    options.format = optRGB[0].value ? PixelFormat::Rgb : PixelFormat::YCbCr;
    options.colours = ConversionColours::From(state);
    options.negative = NEGATE.value != 0;
    return options;
}

OnAirPicture ComputeOnAir(const BitmapImage& source, const OnAirOptions& options) {
    const int width = source.headers.width;
    const int height = source.headers.height;
    OnAirPicture picture = BlankPicture(width, height);
    if (width <= 0 || height <= 0)
        return picture;
    // The monochrome path never sets keyed, so every pixel counts as shown.
    if (!options.hd) {
        if (source.headers.bitCount == 1)
            ReadOneBitRows(source, options.negative, picture);
        else
            picture.colours = SourceColours(source); // the monochrome models refuse such files
        return picture;
    }
    // At least two words, so that WriteDimensions has room for both size words even in a 1 × 1
    // image. The words start at zero because the one-bit conversions write only some pixels.
    std::vector<std::int32_t> words(std::max<std::size_t>(picture.keyed.size(), 2), 0);
    // No progress callback is passed. The result says whether size words were written, and it is
    // false only for the colour codes of 4-, 8- and 24-bit images.
    const bool sizeWords = ConvertPixels(source, options.format, options.colours, words, {});
    const std::vector<std::uint8_t> samples = DownloadSamples(words, width, height);
    // Only those colour codes are read as levels. A one-bit image's RGB words carry size words, so
    // they go through the upload just as luma/chroma words do.
    return PictureFromSamples(samples, width, height, options.format == PixelFormat::Rgb && !sizeWords,
                              KeyColour(options.colours));
}

OnAirPicture PictureFromSamples(std::span<const std::uint8_t> samples, int width, int height,
                                bool colourCodes, QRgb key) {
    OnAirPicture picture = BlankPicture(width, height);
    // Two bytes are needed per pixel; with fewer, the blank picture comes back with every pixel
    // shown.
    if (width <= 0 || height <= 0 || samples.size() < std::size_t(width) * std::size_t(height) * 2)
        return picture;
    if (colourCodes)
        ReadColourCodes(samples, width, height, key, picture);
    else
        ReadBackThroughUpload(samples, width, height, key, picture);
    return picture;
}

OnAirPicture FieldsPicture(QByteArrayView fields) {
    OnAirPicture picture = BlankPicture(kFieldsWidth, kFieldsHeight);
    // Short input leaves the blank picture.
    if (fields.size() < ImageState::kLogoBytes)
        return picture;
    const ImageState::LogoBytes rows = LogoUpload::MergeFields(fields);
    // Each merged row is 32 bytes. Row 0 is handed out as the bottom image row, as PaintOneBitRows
    // expects of file rows.
    PaintOneBitRows(
        kFieldsWidth, kFieldsHeight,
        [&rows](int fileRow) { return rows.data() + std::size_t(fileRow) * (kFieldsWidth / 8); }, 0x00,
        picture);
    return picture;
}

QImage SourceColours(const BitmapImage& source) {
    const BitmapHeaders& h = source.headers;
    QImage picture(h.width, h.height, QImage::Format_RGB32);
    std::vector<QRgb> palette;
    for (const PaletteColour& c : h.palette)
        palette.push_back(qRgb(c.red, c.green, c.blue));
    for (int y = 0; y < h.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // File rows are bottom first. A 24-bit pixel stores blue, green, red; a 4-bit byte holds
        // its left pixel in the high nibble; any other depth is read as one bit per pixel, most
        // significant first.
        const std::uint8_t* row = source.row(h.height - 1 - y);
        for (int x = 0; x < h.width; ++x) {
            switch (h.bitCount) {
            case 24:
                line[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            case 8:
                line[x] = palette[row[x]];
                break;
            case 4:
                line[x] = palette[(x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F];
                break;
            default:
                line[x] = palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            }
        }
    }
    return picture;
}

QImage OverBackdrop(const OnAirPicture& onAir, std::optional<QRgb> background) {
    // Works on a copy, so the on-air picture itself is left unchanged.
    QImage picture = onAir.colours.copy();
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const std::uint8_t* keyed = onAir.keyed.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            if (!keyed[x])
                continue;
            // Squares of 8 pixels alternate: (10, 3) gives 1 + 0 = 1, which is odd, so the pixel
            // is dark.
            const bool light = ((x / kChequerSquare + y / kChequerSquare) & 1) == 0;
            // The background's top byte is forced to 0xFF, so a 0xRRGGBB value draws opaque.
            line[x] = background ? (*background | 0xFF000000) : (light ? kChequerLight : kChequerDark);
        }
    }
    return picture;
}

namespace {

/// Pixel by pixel; a pixel keyed on one side only counts as changed whatever its colours.
DifferenceFigures Compare(const QImage& was, const std::vector<std::uint8_t>* wasKeyed,
                          const OnAirPicture& now, QImage* marks) {
    DifferenceFigures figures;
    const QImage& device = now.colours;
    // Only the overlap of the two sizes is compared, while n steps by the device width, which is
    // the keyed vectors' row length.
    const int width = std::min(was.width(), device.width());
    const int height = std::min(was.height(), device.height());
    if (marks)
        *marks = QImage(device.width(), device.height(), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto* before = reinterpret_cast<const QRgb*>(was.constScanLine(y));
        const auto* after = reinterpret_cast<const QRgb*>(device.constScanLine(y));
        auto* mark = marks ? reinterpret_cast<QRgb*>(marks->scanLine(y)) : nullptr;
        for (int x = 0; x < width; ++x) {
            const std::array<int, 3> change{std::abs(qRed(before[x]) - qRed(after[x])),
                                            std::abs(qGreen(before[x]) - qGreen(after[x])),
                                            std::abs(qBlue(before[x]) - qBlue(after[x]))};
            const std::size_t n = std::size_t(y) * std::size_t(device.width()) + std::size_t(x);
            // The source comparison passes no keyed vector, so there only the colours count.
            const bool keyChanged = wasKeyed && (*wasKeyed)[n] != now.keyed[n];
            const bool changed = keyChanged || change != std::array<int, 3>{};
            if (changed) {
                ++figures.changedPixels;
                for (std::size_t c = 0; c < 3; ++c)
                    figures.largest[c] = std::max(figures.largest[c], change[c]);
            }
            if (mark) {
                // Unchanged pixels show the earlier picture lightened into 160–223: white (grey
                // 255) gives 160 + 63 = 223.
                const int faint = 160 + qGray(before[x]) / 4;
                mark[x] = changed ? kChangedMark : qRgb(faint, faint, faint);
            }
        }
    }
    // Counts keyed pixels over the whole device picture, not just the compared overlap.
    figures.keyedPixels = std::count(now.keyed.begin(), now.keyed.end(), std::uint8_t(1));
    return figures;
}

} // namespace

DifferenceFigures CompareWithSource(const QImage& source, const OnAirPicture& onAir, QImage* marks) {
    // Keyed pixels take part through the key colour they hold in colours.
    return Compare(source, nullptr, onAir, marks);
}

DifferenceFigures ComparePictures(const OnAirPicture& expected, const OnAirPicture& actual, QImage* marks) {
    return Compare(expected.colours, &expected.keyed, actual, marks);
}

QString DifferenceLine(const DifferenceFigures& figures, qint64 pixels) {
    // The English locale groups digits, so 262144 prints as "262,144".
    const QLocale numbers(QLocale::English);
    return QStringLiteral("%1 of %2 pixels change; largest change red %3, green %4, blue %5")
        .arg(numbers.toString(figures.changedPixels), numbers.toString(pixels))
        .arg(figures.largest[0])
        .arg(figures.largest[1])
        .arg(figures.largest[2]);
}

} // namespace hdv
