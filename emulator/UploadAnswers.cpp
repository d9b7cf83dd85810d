/*
 * Builds the byte strings that a simulated unit returns when the program asks it to upload its
 * stored logo.
 */
#include "emulator/UploadAnswers.h"

namespace hdv::emu {

namespace {
constexpr qsizetype kRowBytes = 32;
constexpr int kRows = 64;
} // namespace

// The image is cut or zero-padded to exactly 2048 bytes. The first field sends rows 1, 3, … 63 and
// the second sends rows 0, 2, … 62, so bytes 32..63 follow "RSD" directly.
QByteArray monochromeUploadAnswer(const QByteArray& topFirstImage) {
    QByteArray image = topFirstImage.left(kRowBytes * kRows);
    image.resize(kRowBytes * kRows, '\0');
    QByteArray answer("RSD");
    answer.reserve(3 + image.size());
    for (int field = 0; field < 2; ++field) {
        for (int row = field == 0 ? 1 : 0; row < kRows; row += 2)
            answer += image.mid(row * kRowBytes, kRowBytes);
    }
    return answer;
}

QByteArray hdUploadAnswer(const QByteArray& storedWords) {
    return QByteArray("BGLOGO:") + storedWords + char(0xFF);
}

} // namespace hdv::emu
