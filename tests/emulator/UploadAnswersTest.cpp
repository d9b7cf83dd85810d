/*
 * Tests how the emulated device answers upload requests. Each test picks a slot with an AJ
 * command, stores data in it, then asks for it back and compares the reply byte for byte. Empty
 * slots are checked too, along with the model that has no such command.
 */
#include "emulator/UploadAnswers.h"
#include "emulator/LogoGenerator.h"

#include "ProgramCommands.h"

#include <gtest/gtest.h>

namespace hdv::emu {
namespace {

using namespace test;

// Collects every reply byte so the whole answer can be compared; a hang-up is ignored.
struct RecordingLine : ReplyLine {
    QByteArray sent;
    void send(const QByteArray& bytes) override { sent += bytes; }
    void hangUp() override {}
};

// A fresh line per call means the result holds only the answer to these bytes.
QByteArray ask(LogoGenerator& device, const QByteArray& bytes) {
    RecordingLine line;
    device.receive(bytes, line);
    return line.sent;
}

TEST(UploadAnswers, MonochromeUnitReturnsItsFieldsAsTheyCameIn) {
    LogoGenerator device(4);
    ask(device, "AJ03    ");
    QByteArray fields;
    // The added i / 32 keeps each 256-byte stretch from repeating the last, so a shifted or
    // reordered copy shows.
    for (int i = 0; i < 2048; ++i)
        fields += char(i * 7 + i / 32);
    ask(device, "ALD" + fields);
    const QByteArray answer = ask(device, "ARM    ");
    // 2051 is the 2048 field bytes plus a three-byte head with "SD" at offset 1.
    ASSERT_EQ(answer.size(), 2051);
    EXPECT_EQ(answer.indexOf("SD"), 1);
    EXPECT_EQ(answer.mid(3), fields);

    ask(device, "AJ01    ");
    EXPECT_EQ(ask(device, "ARM    ").mid(3), QByteArray(2048, '\0')) << "an empty slot reads as clear";
    LogoGenerator hd(5);
    EXPECT_TRUE(ask(hd, "ARM    ").isEmpty()) << "the HD unit has no ARM";
}

TEST(UploadAnswers, HdUnitStreamsTheStoredWordsBetweenItsMarkerAndTheEndByte) {
    LogoGenerator device(5);
    ask(device, "AJ02    ");
    // These words include 0xFF runs and command-like text, so the answer proves they were stored
    // as image data.
    const QByteArray words = hdImageWords(16, 4);
    ask(device, hdDownload(words));
    const QByteArray answer = ask(device, "    BGU");
    EXPECT_EQ(answer, "BGLOGO:" + words + '\xFF');

    ask(device, "AJ04    ");
    // An empty slot answers with only the marker and the end byte.
    EXPECT_EQ(ask(device, "    BGU"), QByteArray("BGLOGO:\xFF"));
    EXPECT_FALSE(device.state().images.contains(4)) << "asking does not create the slot";
    LogoGenerator monochrome(4);
    EXPECT_TRUE(ask(monochrome, "    BGU").isEmpty()) << "monochrome units ignore BGU";
}

} // namespace
} // namespace hdv::emu
