#include "image/PngEncoding.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>

namespace hdv {

bool EncodePng(const QImage& picture, int level, QByteArray& png) {
    png.clear();
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&buffer, "png");
    // Qt 6.4's PNG writer ignores the compression option; it derives the zlib level from the quality as
    // (100 - quality) * 9 / 91, so the quality asked for is the smallest that gives `level`.
    const int zlibLevel = std::clamp(level, 0, kSmallestPngCompression);
    writer.setQuality(100 - (zlibLevel * 91 + 8) / 9);
    return writer.write(picture);
}

} // namespace hdv
