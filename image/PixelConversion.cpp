/*
 * Turns a decoded bitmap into the device's 32-bit pixel words, and fetches a slot's logo into the
 * download buffer. Words are indexed bottom row first (k = y × width + x). RGB words carry a
 * colour code; luma/chroma words carry luma in the high byte and Cb or Cr in the low byte. A
 * skipped pixel keeps the buffer's prior value, which callers set to zero. WriteDimensions then
 * writes width − 1 and height − 1 into the top row's first two words, except for the colour codes
 * of 4-, 8- and 24-bit images.
 */
#include "image/PixelConversion.h"

#include "core/settings/ValueRules.h"
#include "image/LogoLoader.h"

#include <algorithm>
#include <exception>

namespace hdv {

int pixel::Luminance(int r, int g, int b) {
    // Weights 0.3, 0.59 and 0.11; red 255 alone gives 76.5 before rounding.
    return int(rules::RoundHalfEven(0.3 * r + 0.59 * g + 0.11 * b));
}

ConversionColours ConversionColours::From(const SharedState& s) {
    ConversionColours c;
    // ColourKey holds the transparent level first, then the key colour's red, green and blue.
    c.transparent = s.ColourKey[0];
    c.key = {s.ColourKey[1], s.ColourKey[2], s.ColourKey[3]};
    c.oneBit = {s.OneBitColour[0], s.OneBitColour[1], s.OneBitColour[2]};
    return c;
}

namespace {

using pixel::ChromaBlue;
using pixel::ChromaRed;
using pixel::Luma;
using pixel::RgbCode;

constexpr int kProgressStep = 512;
constexpr int kVideoMin = 16;
constexpr int kVideoMax = 240;

int VideoRange(int v) {
    // Keeps values within 16–240, so a luma of 250 becomes 240.
    return std::clamp(v, kVideoMin, kVideoMax);
}

bool IsGrey(const PaletteColour& c, int level) {
    return c.red == level && c.green == level && c.blue == level;
}

bool IsKey(int r, int g, int b, const ConversionColours& colours) {
    return r == colours.key[0] && g == colours.key[1] && b == colours.key[2];
}

/// A palette colour that the transparent level keys out (the 4-bit and colour-code rules).
bool KeyedByLevel(const PaletteColour& c, int level) {
    return pixel::Luminance(c.red, c.green, c.blue) == level || IsGrey(c, level);
}

/// Walks the pixels bottom row first, handing each pixel's entry index, column and stored bytes to visit.
template <typename Visit> void EachPixel(const BitmapImage& image, Visit&& visit) {
    const int width = image.headers.width;
    const int height = image.headers.height;
    // One running index across rows gives k = y × width + x, with row 0 at the bottom.
    int entry = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x, ++entry)
            visit(entry, x, row);
    }
}

int PaletteIndex(const std::uint8_t* row, int x, int bitCount) {
    switch (bitCount) {
    case 8:
        return row[x];
    case 4:
        // In 4-bit rows the left pixel is the high nibble; the default reads one bit per pixel,
        // most significant first.
        return (x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F;
    default:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

void ConvertRgb(const BitmapImage& image, const ConversionColours& colours, std::span<std::int32_t> out) {
    const BitmapHeaders& h = image.headers;
    const int level = colours.transparent;
    switch (h.bitCount) {
    case 24:
        EachPixel(image, [&](int k, int x, const std::uint8_t* row) {
            const std::uint8_t* p = row + 3 * x;
            const int b = p[0], g = p[1], r = p[2];
            // A pixel whose three channels all equal the transparent level becomes word 0, keyed.
            out[k] = r == level && g == level && b == level ? 0 : RgbCode(r, g, b);
        });
        break;
    case 8:
    case 4: {
        // Each palette entry's code is worked out once, and each pixel then looks up its entry.
        std::vector<std::int32_t> codes(h.palette.size());
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const PaletteColour& c = h.palette[i];
            // Only an 8-bit image keys a pixel out by its palette index as well.
            const bool keyed = KeyedByLevel(c, level) || (h.bitCount == 8 && int(i) == level);
            codes[i] = keyed ? 0 : RgbCode(c.red, c.green, c.blue);
        }
        EachPixel(image, [&](int k, int x, const std::uint8_t* row) {
            out[k] = codes[std::size_t(PaletteIndex(row, x, h.bitCount))];
        });
        break;
    }
    default:
        EachPixel(image, [&](int k, int x, const std::uint8_t* row) {
            // Only set bits are written, with the visible code; clear bits keep the buffer's
            // earlier value.
            if (PaletteIndex(row, x, 1) != 0)
                out[k] = pixel::kOneBitVisibleCode;
        });
        break;
    }
}

/// Luma and both chroma values of a colour, the 128 inside the divisions.
struct Ycc {
    int y = 0;
    int cb = 0;
    int cr = 0;
};

Ycc YccOf(const PaletteColour& c) {
    return {Luma(c.red, c.green, c.blue), ChromaBlue(c.red, c.green, c.blue, true),
            ChromaRed(c.red, c.green, c.blue, true)};
}

void ConvertYccOneBit(const BitmapImage& image, const ConversionColours& colours,
                      std::span<std::int32_t> out) {
    std::array<int, 3> rgb = colours.oneBit;
    // Black counts as unset and falls back to grey 192.
    if (rgb == std::array<int, 3>{0, 0, 0})
        rgb = {192, 192, 192};
    // Components are stored as typed; beyond a byte they would spill into the neighbouring bits of the word.
    for (int& component : rgb)
        component = std::clamp(component, 0, 255);
    const Ycc c = YccOf({std::uint8_t(rgb[0]), std::uint8_t(rgb[1]), std::uint8_t(rgb[2])});
    const std::int32_t even = 256 * c.y + c.cb;
    const std::int32_t odd = 256 * c.y + c.cr;
    EachPixel(image, [&](int k, int x, const std::uint8_t* row) {
        // Here clear bits (index 0) take the one-bit colour and set bits are skipped, the reverse
        // of the RGB rule. Even entries carry Cb and odd entries Cr, by entry index rather than
        // column.
        if (PaletteIndex(row, x, 1) == 0)
            out[k] = (k & 1) == 0 ? even : odd;
    });
}

void ConvertYccFourBit(const BitmapImage& image, const ConversionColours& colours,
                       std::span<std::int32_t> out) {
    const std::vector<PaletteColour>& palette = image.headers.palette;
    int cr = 0; // carried from the last visible left pixel of a byte, as the device pairs them
    EachPixel(image, [&](int k, int x, const std::uint8_t* row) {
        const PaletteColour& c = palette[std::size_t(PaletteIndex(row, x, 4))];
        // A left pixel is keyed only by the exact key colour, a right pixel by the transparent
        // level. A right pixel pairs its own luma with the Cr of the most recent shown left pixel,
        // which may lie in an earlier byte or row.
        if ((x & 1) == 0) {
            if (IsKey(c.red, c.green, c.blue, colours))
                return;
            const Ycc ycc = YccOf(c);
            cr = ycc.cr;
            out[k] = 256 * ycc.y + ycc.cb;
        } else {
            if (KeyedByLevel(c, colours.transparent))
                return;
            out[k] = 256 * Luma(c.red, c.green, c.blue) + cr;
        }
    });
}

void ConvertYccEightBit(const BitmapImage& image, const ConversionColours& colours,
                        std::span<std::int32_t> out) {
    const std::vector<PaletteColour>& palette = image.headers.palette;
    int cb = 0;
    int cr = 0;
    EachPixel(image, [&](int k, int x, const std::uint8_t* row) {
        const PaletteColour& c = palette[row[x]];
        if (IsKey(c.red, c.green, c.blue, colours))
            return;
        const int y = Luma(c.red, c.green, c.blue);
        // Chroma is taken only on even entries and held, so an odd entry reuses its left
        // neighbour's. When that even entry was keyed, chroma from further back is used. Column
        // parity picks Cb or Cr.
        if ((k & 1) == 0) {
            cb = ChromaBlue(c.red, c.green, c.blue, true);
            cr = ChromaRed(c.red, c.green, c.blue, true);
        }
        out[k] = 256 * y + ((x & 1) == 0 ? cb : cr);
    });
}

void ConvertYccTrueColour(const BitmapImage& image, const ConversionColours& colours,
                          std::span<std::int32_t> out, const std::function<void(int)>& progress) {
    const double pixels = double(image.headers.width) * image.headers.height;
    int cb = 0;
    int cr = 0;
    EachPixel(image, [&](int k, int x, const std::uint8_t* row) {
        // Progress runs from 5 at k = 0 towards 100, reported every 512 pixels: with 1000 pixels,
        // k = 512 gives 512 / 1000 × 95 + 5 = 53.64 before conversion to an integer.
        if (k % kProgressStep == 0 && progress)
            progress(rules::ToInt32(k / pixels * 95.0 + 5.0));
        const std::uint8_t* p = row + 3 * x;
        const int b = p[0], g = p[1], r = p[2];
        if (IsKey(r, g, b, colours))
            return;
        // Unlike the palette paths, luma and chroma here are kept within 16–240; the held chroma
        // is clamped again on every pixel.
        const int y = VideoRange(Luma(r, g, b));
        if ((k & 1) == 0) {
            cb = ChromaBlue(r, g, b, false);
            cr = ChromaRed(r, g, b, false);
        }
        cb = VideoRange(cb);
        cr = VideoRange(cr);
        out[k] = 256 * y + ((k & 1) == 0 ? cb : cr);
    });
}

void WriteDimensions(const BitmapHeaders& h, std::span<std::int32_t> out) {
    // With rows bottom first, the top row starts at (height − 1) × width: a 720 × 576 image writes
    // 719 at entry 414000 and 575 at 414001.
    const std::size_t top = std::size_t(h.height - 1) * std::size_t(h.width);
    // A one-pixel-wide image has no second pixel in its top row; the word goes after it only if there is
    // room.
    for (std::size_t i = 0; i < 2 && top + i < out.size(); ++i)
        out[top + i] = i == 0 ? h.width - 1 : h.height - 1;
}

} // namespace

bool ConvertPixels(const BitmapImage& image, PixelFormat format, const ConversionColours& colours,
                   std::span<std::int32_t> out, const std::function<void(int)>& step) {
    const BitmapHeaders& h = image.headers;
    if (format == PixelFormat::Rgb) {
        ConvertRgb(image, colours, out);
        // Colour codes of 4-, 8- and 24-bit images stop here without size words, and false tells
        // the caller so.
        if (h.bitCount != 1)
            return false;
    } else {
        switch (h.bitCount) {
        case 24:
            ConvertYccTrueColour(image, colours, out, step);
            break;
        case 8:
            ConvertYccEightBit(image, colours, out);
            break;
        case 4:
            ConvertYccFourBit(image, colours, out);
            break;
        default:
            ConvertYccOneBit(image, colours, out);
            break;
        }
    }
    WriteDimensions(h, out);
    return true;
}

PixelConversion::PixelConversion(SharedState& state, const DeviceModel& model, TransferForm& transfer,
                                 ErrorFrame& errors, ImageState& images, EventPump* pump)
    : m_state(state), m_model(model), m_transfer(transfer), m_errors(errors), m_images(images), m_pump(pump) {
}

PixelFormat PixelConversion::format() const {
    return m_transfer.optRGB[0].value ? PixelFormat::Rgb : PixelFormat::YCbCr;
}

void PixelConversion::optRGB_Click(int index) {
    // An out-of-range index is ignored; otherwise only the clicked button ends up set, as in a
    // radio group.
    if (index < 0 || index >= int(m_transfer.optRGB.size()))
        return;
    for (int i = 0; i < int(m_transfer.optRGB.size()); ++i)
        m_transfer.optRGB[i].value = i == index;
}

void PixelConversion::setProgress(int value) {
    m_transfer.ProgressBar1.value = value;
}

bool PixelConversion::FetchLogo(int slot, std::vector<std::int32_t>& buffer) {
    const QString title = QStringLiteral("FetchLogo");
    // Without the HD flag nothing is converted: progress shows 5 and the call returns false.
    if (!m_model.hdFlag()) {
        setProgress(5);
        return false;
    }
    // Cleared before any step that can fail, so a failed or throwing fetch never reports size
    // words.
    m_sizeWords = false;
    try {
        // The buffer only grows, and it is zeroed over its whole length, including any entries
        // beyond the required size.
        if (buffer.size() < std::size_t(ImageState::kPixelBufferEntries))
            buffer.resize(ImageState::kPixelBufferEntries);
        // A one-bit image only writes its clear bits: anything left over would go out with the new logo.
        std::fill(buffer.begin(), buffer.end(), 0);

        if (slot < 0 || slot >= ImageState::kSlots) {
            m_errors.ShowError(QStringLiteral("There is no logo slot %1.").arg(slot), title);
            return false;
        }
        BitmapImage image;
        QString error;
        const ConversionColours colours = ConversionColours::From(m_state);
        // A picture's clear pixels take the key colour as it stands now, so that they go out keyed.
        if (!LoadBitmapImage(m_images.LogoName[std::size_t(slot)], image, error, colours.key)) {
            m_errors.ShowError(error, title);
            return false;
        }
        const BitmapHeaders& h = image.headers;
        // The file may have been replaced since it was loaded; it must still fit the device and the buffer.
        if (const QString refusal = LogoLoader::HdSizeRefusal(h.width, h.height); !refusal.isEmpty()) {
            m_errors.ShowError(refusal, title);
            return false;
        }
        m_images.ImageWidth = h.width;
        m_images.ImageHeight = h.height;
        m_images.BitCount = std::int16_t(h.bitCount);
        // The image state changes only once the file has loaded and passed the size check.
        m_images.ImageByteCount = PixelByteCount(h);
        setProgress(5);

        // Each progress report also runs pending events when a pump was given, so the window keeps
        // redrawing during a long 24-bit conversion.
        const bool complete = ConvertPixels(image, format(), colours, buffer, [this](int percent) {
            setProgress(percent);
            if (m_pump)
                m_pump->pumpPending();
        });
        // True only when the size words were written, which is false for the colour codes of 4-,
        // 8- and 24-bit images.
        m_sizeWords = complete;
        if (complete)
            setProgress(100);
        return true;
    } catch (const std::exception& failure) {
        m_errors.ShowError(QString::fromLocal8Bit(failure.what()), title);
        return false;
    }
}

} // namespace hdv
