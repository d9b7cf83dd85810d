/*
 * Decides whether a device's read-back matches the logo that was sent. For an HD logo it checks
 * the size words at the start of the read-back, then needs width x height x 2 bytes and decodes
 * that many from both sides with PictureFromSamples. For a monochrome logo it needs
 * ImageState::kLogoBytes and decodes both sides with FieldsPicture. ComparePictures counts the
 * differing pixels and draws the marks, and text() turns the result into one line.
 */
#include "image/ReadBackCheck.h"

#include "image/ImageState.h"

#include <QLocale>
#include <span>

namespace hdv {
namespace {

VerifyResult NotVerified(const QString& why) {
    VerifyResult result;
    result.reason = why;
    return result;
}

// A byte view over the first count bytes; the HD branch passes the same count for both sides.
std::span<const std::uint8_t> Samples(QByteArrayView bytes, qsizetype count) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(count)};
}

QString Cut(qsizetype got, qsizetype wanted) {
    return QStringLiteral("the read-back ended after %1 of %2 bytes").arg(got).arg(wanted);
}

} // namespace

QString VerifyResult::text() const {
    switch (kind) {
    case Kind::Identical:
        return QStringLiteral("verified: identical");
    case Kind::Differs:
        if (!reason.isEmpty())
            return QStringLiteral("verified: differs: ") + reason;
        // Without a size reason, the line comes from DifferenceLine, reworded from change to
        // difference.
        return QStringLiteral("verified: differs: ") +
               DifferenceLine(figures, pixels)
                   .replace(QStringLiteral("pixels change"), QStringLiteral("pixels differ"));
    case Kind::NotVerified:
        break;
    }
    return QStringLiteral("not verified: ") + reason;
}

VerifyResult CompareReadBack(const SentLogo& sent, QByteArrayView back) {
    OnAirPicture expected;
    OnAirPicture actual;
    qint64 pixels = 0;
    if (sent.hd) {
        const qsizetype wanted = qsizetype(sent.width) * sent.height * 2;
        // Colour-code words carry no size words, so the check is skipped for them. Each word is
        // low byte first and holds the size minus one: bytes 3F 01 FF 00 read as width 1 x 256 +
        // 63 + 1 = 320 and height 0 x 256 + 255 + 1 = 256.
        if (!sent.colourCodes && back.size() >= 4) {
            // The image's own size words say what the device holds.
            const auto at = [&back](int i) { return int(std::uint8_t(back[i])); };
            const int width = at(1) * 256 + at(0) + 1;
            const int height = at(3) * 256 + at(2) + 1;
            if (width != sent.width || height != sent.height) {
                VerifyResult result;
                result.kind = VerifyResult::Kind::Differs;
                // A size mismatch counts every sent pixel as differing and returns before any
                // pixel is compared.
                result.pixels = qint64(sent.width) * sent.height;
                result.figures.changedPixels = result.pixels;
                result.reason = QStringLiteral("the device holds a %1 x %2 image; %3 x %4 was sent")
                                    .arg(width)
                                    .arg(height)
                                    .arg(sent.width)
                                    .arg(sent.height);
                return result;
            }
        }
        // Bytes past the wanted count are ignored. A shorter read-back cannot be compared, and an
        // empty one gets its own reason.
        if (back.size() < wanted)
            return NotVerified(back.isEmpty() ? QStringLiteral("the device sent no logo")
                                              : Cut(back.size(), wanted));
        expected = PictureFromSamples(Samples(sent.bytes, wanted), sent.width, sent.height, sent.colourCodes,
                                      sent.key);
        actual =
            PictureFromSamples(Samples(back, wanted), sent.width, sent.height, sent.colourCodes, sent.key);
        pixels = qint64(sent.width) * sent.height;
    } else {
        if (back.size() < ImageState::kLogoBytes)
            return NotVerified(back.isEmpty() ? QStringLiteral("the device sent no logo")
                                              : Cut(back.size(), ImageState::kLogoBytes));
        expected = FieldsPicture(sent.bytes);
        actual = FieldsPicture(back);
        // The monochrome pixel count comes from the decoded expected picture's dimensions.
        pixels = qint64(expected.colours.width()) * expected.colours.height();
    }
    VerifyResult result;
    result.pixels = pixels;
    result.figures = ComparePictures(expected, actual, &result.marks);
    result.kind =
        result.figures.changedPixels == 0 ? VerifyResult::Kind::Identical : VerifyResult::Kind::Differs;
    // The marks image is kept only when something differs.
    if (result.kind == VerifyResult::Kind::Identical)
        result.marks = QImage();
    return result;
}

} // namespace hdv
