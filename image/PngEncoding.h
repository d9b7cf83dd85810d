// PNG files the program writes for people and scripts to look at (previews, week pictures).
#pragma once

#include <QByteArray>
#include <QImage>

namespace hdv {

/// zlib's levels: 0 stores, 9 packs smallest. Level 1 writes a 512 x 512 preview in a few milliseconds,
/// where the default level spends most of the command's time compressing a file a few percent smaller.
constexpr int kFastPngCompression = 1;
constexpr int kSmallestPngCompression = 9;

/// Encodes `picture` as PNG at the zlib `level` (0..9) into `png`; false when the encoder failed.
bool EncodePng(const QImage& picture, int level, QByteArray& png);

} // namespace hdv
