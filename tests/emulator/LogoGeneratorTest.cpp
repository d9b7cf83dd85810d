/*
 * Drives LogoGenerator directly, without a terminal, through RecordingLine, a ReplyLine that keeps
 * everything sent and counts hang-ups. ask feeds one byte string and returns the reply. settings
 * parses the ARS reply into eight integers indexed by Field, so each command's effect is checked
 * in the next settings reply. Parameterised tables cover command effects and every model code.
 * Other tests cover the banner, time and clock commands, erase, HD and monochrome image downloads,
 * timing tables, configuration, sleep and wake, and the misbehaviour modes.
 */
#include "emulator/LogoGenerator.h"

#include "ProgramCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace hdv::emu {
namespace {

using namespace test;

// Keeps both the concatenated reply and each send call separately, so tests can count answers as
// well as read them.
struct RecordingLine : ReplyLine {
    QByteArray sent;
    QList<QByteArray> sends;
    int hangUps = 0;
    void send(const QByteArray& bytes) override {
        sent += bytes;
        sends << bytes;
    }
    void hangUp() override { ++hangUps; }
};

/// The program's reading of numbers: nearest integer, halves to even.
int roundEven(double value) {
    // Under the default rounding mode std::nearbyint rounds halves to even, so 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<int>(std::nearbyint(value));
}

/// Feeds the device and returns what it answered.
QByteArray ask(LogoGenerator& device, const QByteArray& bytes) {
    // A fresh line on each call, so only this call's replies come back.
    RecordingLine line;
    device.receive(bytes, line);
    return line.sent;
}

/// The eight fields of the settings reply the device gives now.
QList<int> settings(LogoGenerator& device) {
    const QByteArray reply = ask(device, "ARS    ");
    EXPECT_TRUE(reply.startsWith("Logo") && reply.endsWith(",\r\n")) << reply.toStdString();
    QList<int> fields;
    // Strips the "Logo" prefix and the trailing ",\r\n", then splits on commas. For example
    // "Logo1,255,50,99,128,130,0,19,\r\n" gives 1, 255, 50, 99, 128, 130, 0, 19. A field toInt
    // cannot read becomes 0.
    for (const QByteArray& field : reply.mid(4).chopped(3).split(','))
        fields << field.toInt();
    return fields;
}

// Order of the fields in the settings reply, used as indices into what settings returns.
enum Field { Slot, Intensity, Fade, Mix, Horizontal, Vertical, Take, VideoMode };

TEST(LogoGenerator, FactorySettingsReplyPerFamily) {
    LogoGenerator hd(5);
    // Factory state of model 5 as the Field order reads it: slot 1, intensity 255, fade 50, mix
    // 99, positions 128 and 130, take 0, video mode 19.
    EXPECT_EQ(ask(hd, "ARS    "), QByteArray("Logo1,255,50,99,128,130,0,19,\r\n"));
    LogoGenerator qx(15);
    EXPECT_EQ(settings(qx).at(VideoMode), 3);
}

struct EffectCase {
    const char* name;
    int model;
    QByteArray commands;
    Field field;
    int expected;
};

void PrintTo(const EffectCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(CommandEffect, ShowsInTheNextSettingsReply) {
    const EffectCase& c = GetParam();
    LogoGenerator device(c.model);
    EXPECT_TRUE(ask(device, c.commands).isEmpty()) << "only requests are answered";
    EXPECT_EQ(settings(device).at(c.field), c.expected);
}

// The rows show these mappings. An out-of-range slot (5 on model 5, or 0) falls back to 1. The
// fade byte is shown as is, with 0xFF capped at 100. Mix is 100 minus the byte, kept within 0..99.
// Intensity scales 99 to 252. Positions clamp to 0..255, and PAL turns mode 19 into 26 and mode 3
// into 11. A sleeping QX ignores commands until woken; model 5 does not sleep.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandEffect,
    ::testing::Values(EffectCase{"TakeOn", 5, "AT1    ", Take, 1},
                      EffectCase{"TakeOff", 5, "AT1    AT0    ", Take, 0},
                      EffectCase{"ToggleOn", 5, "ATT    ", Take, 1},
                      EffectCase{"ToggleTwice", 5, "ATT    ATT    ", Take, 0},
                      EffectCase{"SelectSlot", 5, "AJ03    ", Slot, 3},
                      EffectCase{"SlotBeyondHdLimit", 5, "AJ05    ", Slot, 1},
                      EffectCase{"SlotWithinQxLimit", 15, "AJ15    ", Slot, 15},
                      EffectCase{"SlotZero", 15, "AJ00    ", Slot, 1},
                      EffectCase{"FadeFastest", 5, withByte("AFR", 0x00), Fade, 0},
                      EffectCase{"FadeSlowest", 5, withByte("AFR", 0x63), Fade, 99},
                      EffectCase{"FadeSpaceByte", 5, withByte("AFR", 0x20), Fade, 32},
                      EffectCase{"FadeFFByte", 5, withByte("AFR", 0xFF), Fade, 100},
                      EffectCase{"MixFull", 5, withByte("AFL", 0x01), Mix, 99},
                      EffectCase{"MixNone", 5, withByte("AFL", 0x64), Mix, 0},
                      EffectCase{"MixNulByte", 5, withByte("AFL", 0x00), Mix, 99},
                      EffectCase{"MixFFByte", 5, withByte("AFL", 0xFF), Mix, 0},
                      EffectCase{"IntensityNone", 15, withByte("AIR", 0x00), Intensity, 0},
                      EffectCase{"IntensityTop", 15, withByte("AIR", 0x63), Intensity, 252},
                      EffectCase{"IntensityFFByte", 15, withByte("AIR", 0xFF), Intensity, 255},
                      EffectCase{"LeftEdgeNtsc", 15, "AHP22    ", Horizontal, 0},
                      EffectCase{"RightEdgeNtsc", 15, "AHP9A    ", Horizontal, 255},
                      EffectCase{"RightEdgePal", 15, "ATP    AHPCE    ", Horizontal, 255},
                      EffectCase{"BeyondRightEdge", 15, "AHPFF    ", Horizontal, 255},
                      EffectCase{"TopNtsc", 15, "AVP04    ", Vertical, 0},
                      EffectCase{"BottomNtsc", 15, "AVP37    ", Vertical, 255},
                      EffectCase{"BottomPal", 15, "ATP    AVP44    ", Vertical, 255},
                      EffectCase{"AboveTop", 15, "AVP00    ", Vertical, 0},
                      EffectCase{"PalSd", 15, "ATP    ", VideoMode, 11},
                      EffectCase{"PalHd", 5, "ATP    ", VideoMode, 26},
                      EffectCase{"BackToNtscHd", 5, "ATP    ATN    ", VideoMode, 19},
                      EffectCase{"FactoryResetRestoresTake", 5, "AT1    ACM    ", Take, 0},
                      EffectCase{"FactoryResetRestoresFade", 5, withByte("AFR", 7) + "ACM    ", Fade, 50},
                      EffectCase{"SleepingQxIgnoresCommands", 15, "SP    AT1    WK,00    ", Take, 0},
                      EffectCase{"WokenQxObeys", 15, "SP    WK,00    AT1    ", Take, 1},
                      EffectCase{"HdDoesNotSleep", 5, "SP    AT1    ", Take, 1}),
    [](const ::testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

// What the panel sends must come back to the panel: the program encodes a slider before sending and
// decodes the settings reply with rules of its own; these are the program's rules.
TEST(LogoGenerator, PanelValuesComeBackThroughTheSettingsReply) {
    LogoGenerator device(5);
    for (int fade = 1; fade <= 100; ++fade) {
        ask(device, withByte("AFR", 100 - fade));
        // The panel sends 100 − fade and reads back 100 − field, kept within 1..100; for example
        // fade 30 sends 70, the reply shows 70, and 100 − 70 gives 30.
        EXPECT_EQ(std::clamp(100 - settings(device).at(Fade), 1, 100), fade);
    }
    for (int mix = 0; mix <= 99; ++mix) {
        ask(device, withByte("AFL", 100 - mix));
        // Mix goes out as 100 − mix and must come back directly; mix 0 sends 100 (0x64) and the
        // field reads 0.
        EXPECT_EQ(std::clamp(settings(device).at(Mix), 0, 99), mix);
    }
    for (int intensity = 0; intensity <= 99; ++intensity) {
        ask(device, withByte("AIR", intensity));
        // Intensity goes out as the percentage and comes back on a 0..255 scale; 99 gives 252, and
        // 252 × 100 / 255 ≈ 98.8 rounds back to 99.
        EXPECT_EQ(std::clamp(roundEven(settings(device).at(Intensity) * 100.0 / 255.0), 0, 99), intensity);
    }
}

// The device's position registers have fewer steps than the panel's percent boxes, so a position comes
// back within one percent.
TEST(LogoGenerator, PositionsComeBackWithinOnePercentInBothStandards) {
    // Two upper-case hex digits, zero-padded, as in AHP9A.
    auto hex = [](int v) { return QByteArray::number(v, 16).toUpper().rightJustified(2, '0'); };
    for (const bool pal : {false, true}) {
        LogoGenerator device(15);
        ask(device, pal ? "ATP    " : "ATN    ");
        for (int percent = 0; percent <= 100; ++percent) {
            // Horizontal spans 34 + floor(percent × 1.2), that is 34..154 for NTSC, and 42..206
            // for PAL. Vertical rounds instead of flooring, spanning 4..55 for NTSC and 6..68 for
            // PAL. These ends match the edge rows of the CommandEffect table.
            const int h = pal ? int(std::floor(percent * 164.0 / 100.0)) + 42
                              : int(std::floor(percent * 120.0 / 100.0)) + 34;
            const int v =
                pal ? roundEven(percent * 62.0 / 100.0 + 6.0) : roundEven(percent * 51.0 / 100.0 + 4.0);
            ask(device, "AHP" + hex(h) + "    AVP" + hex(v) + "    ");
            const QList<int> fields = settings(device);
            EXPECT_NEAR(roundEven(fields.at(Horizontal) * 100.0 / 255.0), percent, 1) << "pal " << pal;
            EXPECT_NEAR(roundEven(fields.at(Vertical) / 255.0 * 100.0), percent, 1) << "pal " << pal;
        }
    }
}

class EveryModel : public ::testing::TestWithParam<int> {};

TEST_P(EveryModel, AnswersTheBannerRequestOnceWithItsIdentity) {
    const int model = GetParam();
    LogoGenerator device(model);
    RecordingLine line;
    device.receive("ARC    BGS    ", line);
    ASSERT_EQ(line.sends.size(), 1) << "one banner for the request of both families";
    const QByteArray reply = line.sent;
    EXPECT_TRUE(reply.startsWith("(C)")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith("\r\n"));
    EXPECT_FALSE(reply.contains("RORU")) << "would switch the program to HD without the HD flag";
    EXPECT_FALSE(reply.contains("Logo")) << "would be read as a settings reply";
    // As the program cuts it: at carriage returns, line feeds kept.
    const QList<QByteArray> lines = reply.split('\r');
    // Split at carriage returns, the banner has three parts, and the last is the lone line feed of
    // its closing CRLF.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(2), "\n");
    if (model == 5) {
        const QByteArray identity = lines.at(1);
        ASSERT_TRUE(identity.contains("DO001D"));
        // chopped(1) drops the character just before the final carriage return, the space in the
        // ending "1.00 \r\n".
        const QByteArray firmware = identity.mid(identity.indexOf("DO001D")).chopped(1);
        EXPECT_EQ(firmware, "DO001D emulated firmware 1.00");
    } else {
        EXPECT_FALSE(reply.contains("DO001D"));
        // Model 1 is named with ZO- and the other non-5 models with QX-, each followed by its
        // model number.
        EXPECT_TRUE(lines.at(1).contains((model == 1 ? "ZO-" : "QX-") + QByteArray::number(model)))
            << lines.at(1).toStdString();
    }
}

TEST_P(EveryModel, EveryAnswerIsLongEnoughForTheProgramAndEndsInCrLf) {
    LogoGenerator device(GetParam());
    // Requests include an erase, a complete image download, one two bytes short, an empty timing
    // table, and clocks with a valid date and an impossible one (31 February 2001).
    const QList<QByteArray> requests = {
        "ARS    ",
        "ART    ",
        "ARC    BGS    ",
        "    BGE    ",
        hdDownload(hdImageWords(8, 2)),
        hdDownload(hdImageWords(8, 2).chopped(2)),
        timingCommand({}),
        clockCommand(0, 0, 0, 1, 1, 2000, 6),
        clockCommand(0, 0, 0, 31, 2, 2001, 6),
    };
    for (const QByteArray& request : requests) {
        RecordingLine line;
        device.receive(request, line);
        for (const QByteArray& answer : line.sends) {
            EXPECT_GE(answer.size(), LogoGenerator::kMinimumReplyLength) << answer.toStdString();
            EXPECT_TRUE(answer.endsWith("\r\n")) << answer.toStdString();
        }
    }
}

// One instance per entry of DeviceState::kModelCodes.
INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::ValuesIn(DeviceState::kModelCodes));

TEST(LogoGenerator, TimeReplyCarriesTheDeviceClockWithFieldCountAndRate) {
    LogoGenerator device(5);
    const QDateTime host(QDate(2026, 1, 1), QTime(10, 0, 0, 500));
    // A fixed host clock makes the reply's time predictable; the 500 ms do not show in the
    // seconds.
    device.setClock([&] { return host; });
    EXPECT_EQ(ask(device, "ART    "), "Time=10:00:00 FOT 15 PPS 30\r\n");
    ask(device, "ATP    ");
    // NTSC gives FOT 15 and PPS 30, PAL gives FOT 12 and PPS 25.
    EXPECT_EQ(ask(device, "ART    "), "Time=10:00:00 FOT 12 PPS 25\r\n");
}

TEST(LogoGenerator, ClockCommandSetsTheDeviceClockAndTrimsMoveItBySeconds) {
    LogoGenerator device(5);
    QDateTime host(QDate(2026, 1, 1), QTime(10, 0, 0));
    device.setClock([&] { return host; });
    EXPECT_TRUE(ask(device, clockCommand(14, 30, 2, 4, 12, 2026, 5)).contains("BGCLK"));
    EXPECT_EQ(device.deviceTime(), QDateTime(QDate(2026, 12, 4), QTime(14, 30, 2)));
    // After the clock is set to 14:30:02 while the host reads 10:00:00, one host minute later the
    // device reads 14:31:02: it keeps an offset from the host clock.
    host = host.addSecs(60);
    EXPECT_EQ(ask(device, "ART    ").left(14), "Time=14:31:02 ");
    // Two seconds forward and one back leave the device one second ahead: 14:31:02 + 1 s =
    // 14:31:03.
    ask(device, "    ASO+ " + QByteArray(6, '\xFF') + "    ASO+ " + QByteArray(6, '\xFF'));
    ask(device, "    ASO- " + QByteArray(6, '\xFF'));
    EXPECT_EQ(device.deviceTime(), QDateTime(QDate(2026, 12, 4), QTime(14, 31, 3)));
}

TEST(LogoGenerator, ClockCommandWithAnImpossibleDateIsRefused) {
    LogoGenerator device(5);
    // 31 February does not exist, so the command is refused and the clock offset stays 0.
    const QByteArray reply = ask(device, clockCommand(10, 0, 0, 31, 2, 2026, 0));
    EXPECT_TRUE(reply.contains("BGERR")) << reply.toStdString();
    EXPECT_EQ(device.state().clockOffsetMs, 0);
}

TEST(LogoGenerator, EraseAnswersForTheCurrentSlotAndForgetsItsImage) {
    LogoGenerator device(5);
    // Slot 2 is selected and then given an image, so the erase applies to slot 2.
    ask(device, "AJ02    ");
    ask(device, hdDownload(hdImageWords(8, 2)));
    ASSERT_TRUE(device.state().images.contains(2));
    const QByteArray reply = ask(device, "    BGE    ");
    EXPECT_TRUE(reply.contains("BGERA")) << reply.toStdString();
    EXPECT_FALSE(device.state().images.contains(2));
}

TEST(LogoGenerator, HdDownloadStoresACompleteImageAndRefusesAShortOne) {
    LogoGenerator device(5);
    ask(device, "AJ03    ");
    const QByteArray words = hdImageWords(64, 8);
    RecordingLine line;
    // Line by line, as the program sends it.
    device.receive("    BGW", line);
    for (int row = 0; row < 8; ++row)
        device.receive(words.mid(row * 128, 128), line);
    device.receive(QByteArray(6, '\xFF') + "end of transfer    \r\n", line);
    EXPECT_TRUE(line.sent.contains("BGPGM")) << line.sent.toStdString();
    EXPECT_EQ(device.state().images.at(3), words);

    // Cancelled after the first line: the end-of-image command still comes.
    ask(device, "AJ04    ");
    const QByteArray reply = ask(device, hdDownload(words.left(128)));
    EXPECT_TRUE(reply.contains("BGERR")) << reply.toStdString();
    EXPECT_FALSE(device.state().images.contains(4));
    // And the device listens to commands again afterwards.
    EXPECT_TRUE(ask(device, "ARS    ").startsWith("Logo4,"));
}

TEST(LogoGenerator, MonochromeDownloadKeepsTheLogoTopRowFirst) {
    LogoGenerator device(4);
    ask(device, "AJ02    ");
    QByteArray fields;
    // Field k is 32 bytes all equal to k; 64 fields make 2048 bytes.
    for (int k = 0; k < 64; ++k)
        fields += QByteArray(32, char(k));
    ask(device, "ALD" + fields);
    const QByteArray image = device.state().images.at(2);
    ASSERT_EQ(image.size(), 2048);
    // The odd image rows come first, then the even ones.
    EXPECT_EQ(image.mid(1 * 32, 32), QByteArray(32, char(0)));
    EXPECT_EQ(image.mid(63 * 32, 32), QByteArray(32, char(31)));
    EXPECT_EQ(image.mid(0 * 32, 32), QByteArray(32, char(32)));
    EXPECT_EQ(image.mid(62 * 32, 32), QByteArray(32, char(63)));
}

TEST(LogoGenerator, TimingTableIsStoredAndConfirmed) {
    LogoGenerator device(5);
    std::array<TableEntry, 20> table{};
    table[0] = TableEntry{240, 480, 4, 8, 3, 62};
    table[19] = TableEntry{-1, 5760, 0, 0, 1, 127};
    const QByteArray reply = ask(device, timingCommand(table));
    EXPECT_TRUE(reply.contains("BGTIM")) << reply.toStdString();
    EXPECT_EQ(device.state().timing[0], (TimingEntry{240, 480, 4, 8, 3, 62}));
    EXPECT_EQ(device.state().timing[19], (TimingEntry{-1, 5760, 0, 0, 1, 127}));
    // An entry left unset in the sent table is stored as -1 followed by zeros.
    EXPECT_EQ(device.state().timing[5], (TimingEntry{-1, 0, 0, 0, 0, 0}));
}

TEST(LogoGenerator, ConfigurationCommandsAreKept) {
    LogoGenerator hd(5);
    ask(hd, gpiCommand(3, 2) + "ASC 20,83,50,0,82,11,48,0,82,Z    ");
    EXPECT_EQ(hd.state().gpiMode, 3);
    EXPECT_EQ(hd.state().gpiType, 2);
    EXPECT_EQ(hd.state().daylightSaving, " 20,83,50,0,82,11,48,0,82,Z");

    LogoGenerator qx(15);
    // ANI,C8 sets node 200 (0xC8), and API with 0xFF sets 255. ACT04 then moves the QX to model 4,
    // so the slot 12 chosen earlier drops to 4.
    ask(qx, "ANI,C8" + withByte("APA", 1) + withByte("API", 0xFF) + "AJ12    ACT04    ");
    EXPECT_EQ(qx.state().nodeId, 200);
    EXPECT_EQ(qx.state().timeOn, 1);
    EXPECT_EQ(qx.state().timeOff, 255);
    EXPECT_EQ(qx.state().model, 4);
    EXPECT_EQ(qx.state().slot, 4) << "the slot follows the smaller model";
    ask(hd, "ACT04    ");
    EXPECT_EQ(hd.state().model, 5) << "an HD unit keeps its model";
}

TEST(LogoGenerator, SleepingNodeWakesOnlyForItselfOrAll) {
    LogoGenerator device(7);
    // Node 5 is put to sleep: a wake for node 6 leaves it silent, and WK,05 wakes it.
    ask(device, "ANI,05SP    ");
    EXPECT_TRUE(ask(device, "ARS    ").isEmpty());
    ask(device, "WK,06    ");
    EXPECT_TRUE(ask(device, "ARS    ").isEmpty());
    ask(device, "WK,05    ");
    EXPECT_FALSE(ask(device, "ARS    ").isEmpty());
}

// ---- Misbehaviour ----------------------------------------------------------------------------------

const QList<QByteArray> kRequests = {"ARS    ", "ART    ", "ARC    BGS    ", "    BGE    "};

TEST(LogoGeneratorMisbehaviour, SilentDeviceStillActsButSaysNothing) {
    LogoGenerator device(5);
    device.setMisbehaviour(LogoGenerator::Misbehaviour::Silent);
    for (const QByteArray& request : kRequests)
        EXPECT_TRUE(ask(device, request).isEmpty()) << request.toStdString();
    // A silent device still applies commands; AT1 shows once the misbehaviour is cleared.
    ask(device, "AT1    ");
    device.setMisbehaviour(LogoGenerator::Misbehaviour::None);
    EXPECT_EQ(settings(device).at(Take), 1);
}

TEST(LogoGeneratorMisbehaviour, ShortRepliesAreTooShortForTheProgram) {
    LogoGenerator device(5);
    // Every request must get at least one reply, each non-empty but shorter than
    // kMinimumReplyLength.
    device.setMisbehaviour(LogoGenerator::Misbehaviour::ShortReplies);
    for (const QByteArray& request : kRequests) {
        RecordingLine line;
        device.receive(request, line);
        ASSERT_FALSE(line.sends.isEmpty()) << request.toStdString();
        for (const QByteArray& answer : line.sends) {
            EXPECT_GT(answer.size(), 0);
            EXPECT_LT(answer.size(), LogoGenerator::kMinimumReplyLength) << answer.toStdString();
        }
    }
}

TEST(LogoGeneratorMisbehaviour, GarbageReplacesEveryAnswerWithNoiseTheProgramReads) {
    LogoGenerator normal(5);
    LogoGenerator noisy(5);
    noisy.setMisbehaviour(LogoGenerator::Misbehaviour::Garbage);
    noisy.setGarbageSeed(7);
    for (const QByteArray& request : kRequests) {
        const QByteArray expected = ask(normal, request);
        const QByteArray noise = ask(noisy, request);
        EXPECT_NE(noise, expected);
        // The noise has the normal reply's length, raised to kMinimumReplyLength when that is
        // shorter, and holds none of the listed reply markers.
        EXPECT_EQ(noise.size(), std::max(expected.size(), LogoGenerator::kMinimumReplyLength));
        for (const char* marker : {"Logo", "Time=", "DO001D", "BGERA", "(C)"})
            EXPECT_FALSE(noise.contains(marker)) << marker;
    }
}

TEST(LogoGeneratorMisbehaviour, VanishesAfterTheGivenNumberOfBytes) {
    LogoGenerator device(5);
    // With a limit of 10 bytes, the seven of "AT1    " pass. The next chunk is cut after three
    // more, "AJ0", so the slot command never completes.
    device.setVanishAfter(10);
    RecordingLine line;
    device.receive("AT1    ", line);
    EXPECT_EQ(line.hangUps, 0);
    // The limit falls inside this chunk: the bytes before it still count, the rest never arrive.
    device.receive("AJ02    ARS    ", line);
    EXPECT_EQ(line.hangUps, 1);
    EXPECT_TRUE(device.hasVanished());
    // Once vanished, further input brings no reply and no second hang-up.
    device.receive("ARS    ", line);
    EXPECT_EQ(line.hangUps, 1);
    EXPECT_TRUE(line.sent.isEmpty());
    EXPECT_TRUE(device.state().onAir);
    EXPECT_EQ(device.state().slot, 1) << "AJ02 was cut after its third byte";
}

} // namespace
} // namespace hdv::emu
