#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace hdv {

/// The logo images as the main window keeps them for the whole run: what the last load found, and per slot
/// the file it came from and its one-bit logo bytes. Loading writes it; the conversion, the download and
/// the upload read it.
struct ImageState {
    static constexpr int kSlots = 33;       // slots 0..32
    static constexpr int kLogoBytes = 2048; // a 256 x 64 one-bit image, bottom row first
    static constexpr int kParameters = 21;
    static constexpr int kMaxHdPixels = 262144; // the largest image an HD device stores
    static constexpr int kPixelBufferEntries = kMaxHdPixels + 1;

    using LogoBytes = std::array<std::uint8_t, kLogoBytes>;

    /// Geometry of the last loaded (or last converted) file.
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    std::int16_t BitCount = 0;
    /// Pixel bytes without row padding: width x height x 3, x 1, / 2 or / 8 by the bit count.
    std::int32_t ImageByteCount = 0;
    /// Rows of the last monochrome logo (32 or 64), for the field transfer.
    std::int16_t LogoHeight = 0;

    /// Per slot: the full trimmed path of the slot's bitmap.
    std::array<QString, kSlots> LogoName;
    /// Per slot: the one-bit logo. Held on the heap: 66 KB is too much for a stack frame.
    std::vector<LogoBytes> LogoStore = std::vector<LogoBytes>(kSlots, LogoBytes{});

    /// Shown in hexadecimal on the parameter label; entries 5 and 6 follow the HD image size.
    std::array<std::int32_t, kParameters> ImageParameters{};

    std::int32_t PreviousSlot = 0;
    /// Slot an upload is meant for; -1 after a recent-file pick, 0 before a download.
    std::int32_t UploadTargetMarker = 0;
};

} // namespace hdv
