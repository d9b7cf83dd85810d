// The bitmap reader with the logo checks and both conversions.
//
// Input: one byte of options (bits 0-2 the model, bit 3 the pixel format), then the bitmap file. When the
// file holds the line "--swap--", the bytes after it replace the file once the slot has taken it, as
// another program could swap the file between the loading and the conversion.
#include "FuzzSupport.h"
#include "image/BitmapFile.h"
#include "image/LogoLoader.h"
#include "image/PixelConversion.h"
#include "support/ProgramFixture.h"

#include <array>
#include <vector>

using namespace hdv;

namespace {

constexpr std::array kModels{1, 3, 4, 5, 7, 15, 31};

void convertDirectly(const BitmapImage& image) {
    const qint64 pixels = qint64(image.headers.width) * image.headers.height;
    if (pixels > 4 * 1024 * 1024)
        return;
    ConversionColours colours;
    colours.transparent = 16;
    colours.key = {255, 0, 255};
    for (PixelFormat format : {PixelFormat::Rgb, PixelFormat::YCbCr}) {
        std::vector<std::int32_t> words(std::size_t(std::max<qint64>(pixels, 2)), 0);
        ConvertPixels(image, format, colours, words, {});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::InputReader input(data, size);
    const std::uint8_t options = input.byte();
    QByteArray file = input.rest();
    QByteArray swapped;
    bool swap = false;
    if (const qsizetype at = file.indexOf("\n--swap--\n"); at >= 0) {
        swapped = file.mid(at + 10);
        file.truncate(at);
        swap = true;
    }

    const BitmapHeaders headers = ParseBitmapHeaders(file.left(kBitmapLeadingBytes), file.size());
    const QString refusal = BitmapRefusal(headers);
    const QString path = fuzz::scratchPath(QStringLiteral("slot.bmp"));
    fuzz::writeFile(path, file);

    BitmapImage image;
    QString error;
    if (LoadBitmapImage(path, image, error)) {
        FUZZ_CHECK(refusal.isEmpty(), "a bitmap the checks refuse was loaded");
        FUZZ_CHECK(image.pixels.size() >= image.headers.pixelDataLength(), "loaded rows are short");
        convertDirectly(image);
    }

    // The program's path: the slot takes the file with the model's checks, then converts it.
    test::ProgramFixture program;
    program.store.set(QStringLiteral("QX_Model"), QString::number(kModels[options % kModels.size()]));
    program.start();
    Vistrel& vistrel = program.vistrel();
    vistrel.handle([&] { vistrel.conversion().optRGB_Click((options >> 3) & 1); });
    QString loaded = path;
    vistrel.handle([&] { vistrel.loader().Read_File(loaded); });
    if (swap)
        fuzz::writeFile(path, swapped);
    std::vector<std::int32_t> buffer;
    vistrel.handle([&] { vistrel.conversion().FetchLogo(program.state().SelectedLogo, buffer); });
    return 0;
}
