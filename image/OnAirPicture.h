#pragma once

#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "image/BitmapFile.h"
#include "image/PixelConversion.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hdv {

/// What the logo preview shows: the file's own colours, what the device will hold, or where they differ.
enum class PreviewMode { Source, OnAir, Difference };

/// The controls that decide what a download sends.
struct OnAirOptions {
    /// The HD model's pixel words; otherwise the monochrome models' one-bit rows.
    bool hd = true;
    PixelFormat format = PixelFormat::YCbCr;
    ConversionColours colours;
    /// "Negative": the monochrome rows go out inverted.
    bool negative = false;

    static OnAirOptions From(const SharedState& state, const DeviceModel& model, const CheckBox& NEGATE,
                             const std::array<OptionButton, 2>& optRGB);
};

/// A logo as the device will hold it, read back as colours: the words the download would send, turned
/// into colours the way the upload turns the device's words into a bitmap. Luma/chroma words (and the
/// colour code of one-bit images, which carries the size words) go through the upload's conversion, so
/// the picture equals what "Get Logo" would save; colour codes of 4-, 8- and 24-bit images, which the
/// upload cannot read back, show their levels (0, 85, 170, 255 per channel). Monochrome rows show black
/// and white as the one-bit logo file does.
struct OnAirPicture {
    /// Top row first; keyed pixels in the key colour, as the upload saves them.
    QImage colours;
    /// One entry per pixel, top row first: 1 where the device keys the pixel out.
    std::vector<std::uint8_t> keyed;
};

OnAirPicture ComputeOnAir(const BitmapImage& source, const OnAirOptions& options);

/// The picture of an HD image's words as the line carries them (top row first, each word low byte first):
/// through the upload's conversion, or as colour-code levels. Blank when samples holds too few.
OnAirPicture PictureFromSamples(std::span<const std::uint8_t> samples, int width, int height,
                                bool colourCodes, QRgb key);
/// The 256 x 64 picture of a monochrome logo's two fields (odd image rows first), as sent and read back.
OnAirPicture FieldsPicture(QByteArrayView fields);

/// The source's own colours, top row first.
QImage SourceColours(const BitmapImage& source);

/// The on-air picture with its keyed pixels over a background colour (0xRRGGBB), or over a chequer.
QImage OverBackdrop(const OnAirPicture& onAir, std::optional<QRgb> background = std::nullopt);

/// How much the device changes a logo.
struct DifferenceFigures {
    qint64 changedPixels = 0;
    /// Largest change of red, green and blue between a source pixel and its on-air pixel.
    std::array<int, 3> largest{};
    qint64 keyedPixels = 0;
    bool operator==(const DifferenceFigures&) const = default;
};

/// Compares source and on-air colours pixel by pixel (a keyed pixel counts with the key colour). marks
/// (when given) becomes the difference picture: changed pixels in red, the rest as a faint grey source.
DifferenceFigures CompareWithSource(const QImage& source, const OnAirPicture& onAir, QImage* marks = nullptr);

/// Compares two device pictures; a pixel keyed in one and shown in the other counts as changed.
DifferenceFigures ComparePictures(const OnAirPicture& expected, const OnAirPicture& actual,
                                  QImage* marks = nullptr);

/// The line under the preview: "1 234 of 262 144 pixels change; largest change red 12, green 8, blue 30".
QString DifferenceLine(const DifferenceFigures& figures, qint64 pixels);

} // namespace hdv
