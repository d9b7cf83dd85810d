#pragma once

#include "image/ImageState.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

namespace hdv {

/// The 256 x 64 one-bit logo file (2110 bytes, black and white palette) for a slot's logo bytes. The
/// store holds the logo inverted, so each byte is inverted back unless the negative view is chosen.
/// progress receives a percentage every 16 bytes (may be empty).
QByteArray OneBitLogoBitmap(const ImageState::LogoBytes& logo, bool negative,
                            const std::function<void(int)>& progress = {});

/// A 24-bit bitmap from rows of width x 3 blue-green-red bytes, top row first. Rows are padded to a
/// multiple of 4 bytes and the size field holds the file's size, so that every image program opens it.
QByteArray TrueColourBitmap(int width, int height, std::span<const std::uint8_t> topFirstRows);

/// Writes the whole file or leaves what was there: false with a sentence for the operator on failure.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& error);

} // namespace hdv
