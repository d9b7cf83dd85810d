#pragma once

#include <QByteArray>

namespace hdv::emu {

/// What a monochrome unit sends for "ARM": one character, "SD", then its 2048 logo bytes as two fields,
/// odd image rows first, exactly as the logo came in. The image is 64 rows of 32 bytes, top row first;
/// a slot that holds nothing reads as clear.
QByteArray monochromeUploadAnswer(const QByteArray& topFirstImage);

/// What the HD unit sends for "BGU": "BGLOGO", one separator, the image's pixel words as they were stored
/// (low byte first, the first two words carrying width - 1 and height - 1), and a final 255. A slot that
/// holds nothing sends the frame without samples.
QByteArray hdUploadAnswer(const QByteArray& storedWords);

} // namespace hdv::emu
