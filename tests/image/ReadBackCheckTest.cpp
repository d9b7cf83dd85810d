/*
 * Tests CompareReadBack, which weighs the bytes a device returns against the SentLogo that was
 * downloaded. HdLine builds an HD download of two bytes per pixel, low byte first, whose first two
 * words are the width and height minus one. Monochrome fills kLogoBytes with a repeating byte. The
 * cases cover identical streams, altered or keyed samples, a changed size word, short or empty
 * streams, and colour codes compared by level.
 */
#include "image/ReadBackCheck.h"
#include "image/ImageState.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

/// The bytes of an HD image as a download sends them: the size in the first two words, then a pattern of
/// visible luma/chroma samples.
QByteArray HdLine(int width, int height) {
    QByteArray bytes;
    for (int i = 0; i < width * height; ++i) {
        // The high byte is 40 + 7i mod 180 and the low byte 30 + 13i mod 190, so neither is ever
        // 0. For i = 2 the word is 256 × 54 + 56.
        int word = 256 * (40 + (i * 7) % 180) + (30 + (i * 13) % 190);
        // For a 16 by 8 image the first two words are 15 and 7.
        if (i == 0)
            word = width - 1;
        if (i == 1)
            word = height - 1;
        bytes += char(word & 0xFF);
        bytes += char(word >> 8);
    }
    return bytes;
}

SentLogo Hd(int width, int height) {
    return SentLogo{2, true, width, height, HdLine(width, height), false, 0x000000};
}

SentLogo Monochrome() {
    QByteArray fields(ImageState::kLogoBytes, '\0');
    // Every fifth byte is 0xA5 and the rest are zero.
    for (int i = 0; i < fields.size(); i += 5)
        fields[i] = char(0xA5);
    return SentLogo{2, false, 256, 64, fields, false, 0};
}

QByteArray Changed(QByteArray bytes, qsizetype at, char value) {
    bytes[at] = value;
    return bytes;
}

} // namespace

TEST(ReadBackCheck, ComparesTheReadBackWithWhatWasSentThroughThePreviewsConversion) {
    const SentLogo hd = Hd(16, 8);
    const SentLogo mono = Monochrome();
    // Pixel 40's luma (an even pixel: its partner's colour follows the pair's luma ratio too).
    const qsizetype luma = 40 * 2 + 1;
    struct Case {
        const char* name;
        SentLogo sent;
        QByteArray back;
        VerifyResult::Kind kind;
        qint64 changed;
        QString text;
    };
    // A 16 by 8 image sends 256 bytes. Writing 14 into byte 0 makes the width word read as 15, and
    // a size mismatch counts all 128 pixels as changed.
    const Case cases[] = {
        {"identical, with the stream's end byte after it", hd, hd.bytes + char(0xFF),
         VerifyResult::Kind::Identical, 0, QStringLiteral("verified: identical")},
        {"one luma sample altered",
         hd,
         Changed(hd.bytes, luma, char(hd.bytes[luma] + 24)),
         VerifyResult::Kind::Differs,
         2,
         {}},
        {"a visible pixel keyed", hd, Changed(hd.bytes, luma, 0), VerifyResult::Kind::Differs, 2, {}},
        {"another size", hd, Changed(hd.bytes, 0, 14), VerifyResult::Kind::Differs, 128,
         QStringLiteral("verified: differs: the device holds a 15 x 8 image; 16 x 8 was sent")},
        {"stream cut short", hd, hd.bytes.left(100), VerifyResult::Kind::NotVerified, 0,
         QStringLiteral("not verified: the read-back ended after 100 of 256 bytes")},
        {"nothing came",
         hd,
         {},
         VerifyResult::Kind::NotVerified,
         0,
         QStringLiteral("not verified: the device sent no logo")},
        {"monochrome identical", mono, mono.bytes, VerifyResult::Kind::Identical, 0, {}},
        {"monochrome pixel inverted", mono, Changed(mono.bytes, 701, char(0x01)), VerifyResult::Kind::Differs,
         1,
         QStringLiteral("verified: differs: 1 of 16,384 pixels differ; largest change red 255, green 255, "
                        "blue 255")},
        {"monochrome stream short", mono, mono.bytes.left(2000), VerifyResult::Kind::NotVerified, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VerifyResult result = CompareReadBack(c.sent, c.back);
        EXPECT_EQ(result.kind, c.kind) << result.text().toStdString();
        EXPECT_EQ(result.figures.changedPixels, c.changed);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(result.text(), c.text);
        }
        // The difference picture marks what differs, and only then exists.
        EXPECT_EQ(result.marks.isNull(), c.kind != VerifyResult::Kind::Differs || c.changed == 128);
    }
}

TEST(ReadBackCheck, ColourCodesAreComparedByTheirLevelsWithoutSizeWords) {
    // Eight words of 0x0095, sent as bytes 95 00, make a 4 by 2 image with no size words.
    SentLogo sent{1, true, 4, 2, {}, true, 0x000000};
    for (int i = 0; i < 8; ++i)
        sent.bytes += QByteArray::fromHex("9500"); // a visible code: red 1, green 1, blue 1
    EXPECT_EQ(CompareReadBack(sent, sent.bytes).kind, VerifyResult::Kind::Identical);
    // Byte 6 is the low byte of pixel 3; 0x96 instead of 0x95 moves red by one level, reported as
    // a change of 85.
    const VerifyResult changed = CompareReadBack(sent, Changed(sent.bytes, 6, char(0x96)));
    EXPECT_EQ(changed.kind, VerifyResult::Kind::Differs);
    EXPECT_EQ(changed.figures.changedPixels, 1);
    EXPECT_EQ(changed.figures.largest, (std::array<int, 3>{85, 0, 0}));
}
