#pragma once

#include "image/OnAirPicture.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace hdv {

/// What a download put on the line for one slot, kept so that the device's read-back can be compared
/// with it.
struct SentLogo {
    int slot = 0;
    /// The HD model's pixel words; otherwise a monochrome model's two fields.
    bool hd = true;
    int width = 0;
    int height = 0;
    /// HD: the image lines as sent, top row first, each word low byte first, which is the layout the
    /// upload gives back after its marker. Monochrome: the two fields as sent, odd image rows first, which
    /// is the layout of the upload's data after "SD".
    QByteArray bytes;
    /// The words are colour codes without size words (the RGB data type of 4-, 8- and 24-bit images).
    bool colourCodes = false;
    /// The colour keyed pixels are shown in (0xRRGGBB).
    QRgb key = 0;
};

/// How a read-back compared with what was sent.
struct VerifyResult {
    enum class Kind { Identical, Differs, NotVerified };
    Kind kind = Kind::NotVerified;
    /// NotVerified: why. Differs: set when the device holds an image of another size.
    QString reason;
    /// Differs: pixels that differ and the largest change per channel.
    DifferenceFigures figures;
    qint64 pixels = 0;
    /// Differs: the sent picture faint, the pixels that differ in red.
    QImage marks;

    /// "verified: identical", "verified: differs: 3 of 32,768 pixels ...", "not verified: ...".
    QString text() const;
};

/// Compares the device's read-back with what was sent, both through the conversion the on-air preview
/// uses (the upload's, or the colour-code levels; the monochrome fields as black and white).
VerifyResult CompareReadBack(const SentLogo& sent, QByteArrayView readBack);

} // namespace hdv
