#pragma once

#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "core/time/TimerService.h"
#include "image/BitmapFile.h"
#include "image/ImageState.h"
#include "link/ErrorFrame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace hdv {

/// The two pixel formats an HD device accepts: an 8-bit colour code, or 4:2:2 luma/chroma words.
enum class PixelFormat { Rgb, YCbCr };

/// The colour values a conversion applies.
struct ConversionColours {
    int transparent = 0;         // grey level keyed out
    std::array<int, 3> key{};    // red, green, blue keyed out
    std::array<int, 3> oneBit{}; // red, green, blue of a one-bit logo; all 0 means the default grey
    static ConversionColours From(const SharedState& state);
};

/// The device's colour arithmetic. Halves round to the even neighbour throughout.
namespace pixel {
/// Two bits per channel: 0-31 -> 0, 32-95 -> 1, 96-159 -> 2, 160-223 -> 3, 224-255 -> 0 again.
constexpr int Level(int c) {
    return ((c + 32) / 64) % 4;
}
/// Bit 7 marks a visible pixel; red, green and blue levels in bits 0-1, 2-3, 4-5.
constexpr int RgbCode(int r, int g, int b) {
    return 128 + Level(r) + 4 * Level(g) + 16 * Level(b);
}
/// n / 256 rounded; exact for every integer n.
constexpr int DivRound256(int n) {
    const int q = n >> 8;
    const int r = n & 0xFF;
    return r > 128 || (r == 128 && (q & 1) != 0) ? q + 1 : q;
}
int Luminance(int r, int g, int b);
constexpr int Luma(int r, int g, int b) {
    return DivRound256(66 * r + 129 * g + 25 * b + 128);
}
/// Chroma with the 128 inside the division (offset true) or without it.
constexpr int ChromaBlue(int r, int g, int b, bool offset) {
    return DivRound256(-38 * r - 74 * g + 112 * b + (offset ? 128 : 0) + 128 * 256);
}
constexpr int ChromaRed(int r, int g, int b, bool offset) {
    return DivRound256(112 * r - 94 * g - 18 * b + (offset ? 128 : 0) + 128 * 256);
}
/// Written to entry 0 of a one-bit pixel that is set, in the colour-code format.
inline constexpr std::int32_t kOneBitVisibleCode = -16256;
} // namespace pixel

/// Converts a bitmap into one device word per pixel, bottom row first, into out (at least width x height
/// entries, which must be zero on entry). The last row's first two entries then carry width - 1 and
/// height - 1, except in the colour-code format for 4, 8 and 24 bits; the result says whether they were
/// written, which is also when the transfer shows the conversion as complete. The long 24-bit luma/chroma
/// conversion reports its progress in percent every 512 pixels through step (may be empty).
bool ConvertPixels(const BitmapImage& image, PixelFormat format, const ConversionColours& colours,
                   std::span<std::int32_t> out, const std::function<void(int)>& step);

/// Turns the current slot's bitmap into the words an HD device stores, in the format the operator chose.
class PixelConversion {
public:
    /// A long conversion lets the window work through the pump's pending events (none without a pump).
    PixelConversion(SharedState& state, const DeviceModel& model, TransferForm& transfer, ErrorFrame& errors,
                    ImageState& images, EventPump* pump = nullptr);

    /// Fills buffer (grown to ImageState::kPixelBufferEntries when smaller) with the slot's pixel words and
    /// records the converted geometry in the image state. Without the HD flag the buffer is left alone.
    /// Returns false, with the reason in the error frame and the buffer all zero, when the slot's file
    /// cannot be converted.
    bool FetchLogo(int slot, std::vector<std::int32_t>& buffer);
    /// Width and height of the last conversion, from the same read of the file as its pixels.
    int convertedWidth() const { return m_images.ImageWidth; }
    int convertedHeight() const { return m_images.ImageHeight; }
    /// Whether the last conversion wrote the size words (every format but the colour code of 4, 8 and 24
    /// bits): only then can the device's read-back say the image's size.
    bool sizeWordsWritten() const { return m_sizeWords; }

    PixelFormat format() const;
    /// "Data Type": 0 "RGB", 1 "YCbCr"; the choice applies from the next conversion.
    void optRGB_Click(int index);

private:
    void setProgress(int value);

    SharedState& m_state;
    const DeviceModel& m_model;
    TransferForm& m_transfer; // the data type chosen and the conversion's progress
    ErrorFrame& m_errors;
    ImageState& m_images;
    EventPump* m_pump;
    bool m_sizeWords = false;
};

} // namespace hdv
