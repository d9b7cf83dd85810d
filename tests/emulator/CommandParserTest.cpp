/*
 * Checks that CommandParser turns the program's raw byte stream into Command values, each a
 * mnemonic plus parameter bytes, however the stream is cut. kProgramTexts lists every command text
 * with the commands it must yield. Each text is parsed whole, byte by byte and in cycled uneven
 * pieces, then all of them are concatenated and parsed under several cut patterns. Further tests
 * put noise before real commands and feed truncated timing tables, spoilt clocks and HD image
 * downloads whose payload holds command-like bytes. They also check pending(), the count of bytes
 * held between feeds.
 */
#include "emulator/CommandParser.h"

#include "ProgramCommands.h"

#include <gtest/gtest.h>

#include <ostream>

namespace hdv::emu {

// Lets gtest print a Command in failure messages as its mnemonic with the parameter in
// space-separated hex, since parameters often hold unprintable bytes.
void PrintTo(const Command& command, std::ostream* out) {
    *out << command.mnemonic.toStdString() << '[' << command.parameter.toHex(' ').toStdString() << ']';
}

namespace {

using namespace test;

/// Feeds the stream in pieces of the given sizes (cycled), as a pseudo-terminal might deliver it.
QList<Command> parseInPieces(const QByteArray& stream, const QList<qsizetype>& sizes) {
    CommandParser parser;
    QList<Command> commands;
    qsizetype at = 0;
    // sizes must not be empty, because the index is taken modulo its size, and a size of zero
    // would never advance at. The last piece may be short because mid stops at the end of the
    // stream.
    for (int i = 0; at < stream.size(); ++i) {
        const qsizetype size = sizes.at(i % sizes.size());
        commands += parser.feed(stream.mid(at, size));
        at += size;
    }
    return commands;
}

struct TextCase {
    const char* name;
    QByteArray text;
    QList<Command> expected;
};

// Shorthand for an expected list of exactly one command; the default empty parameter suits
// commands followed only by their tail of spaces.
QList<Command> one(const char* mnemonic, const QByteArray& parameter = {}) {
    return {Command{mnemonic, parameter}};
}

// Since 7 is odd, i * 7 modulo 256 visits all 256 values, so each byte value appears eight times
// across the 2048 bytes, including NUL, space, letters and 0xFF.
const QByteArray kMonochromeLogo = [] {
    QByteArray logo(2048, '\0');
    for (int i = 0; i < logo.size(); ++i)
        logo[i] = char(i * 7);
    return logo;
}();

// Only entry 3 is set; the other nineteen stay value-initialised.
std::array<TableEntry, 20> someTable() {
    std::array<TableEntry, 20> table{};
    table[3] = TableEntry{240, 480, 4, 8, 3, 62};
    return table;
}

// Every command text the program puts on the line, as it puts it there.
const QList<TextCase> kProgramTexts = {
    {"ToggleTake", "ATT    ", one("ATT")},
    {"TakeOff", "AT0    ", one("AT0")},
    {"TakeOn", "AT1    ", one("AT1")},
    {"TakeOffWithoutTail", "AT0", one("AT0")},
    {"FadeNul", bytes("AFR\x00    ", 8), one("AFR", bytes("\x00", 1))},
    {"FadeWithoutTail", bytes("AFR\x00", 4), one("AFR", bytes("\x00", 1))},
    {"MixSpace", "AFL     ", one("AFL", " ")},
    {"IntensityFF", "AIR\xFF    ", one("AIR", "\xFF")},
    {"IntensityLetter", "AIRA    ", one("AIR", "A")},
    {"OnTime", "APA\x01    ", one("APA", "\x01")},
    {"OffTime", "API\x0D    ", one("API", "\x0D")},
    {"Horizontal", "AHP9A    ", one("AHP", "9A")},
    {"Vertical", "AVP04    ", one("AVP", "04")},
    {"SendLogo", "ALD" + kMonochromeLogo, one("ALD", kMonochromeLogo)},
    {"SaveSettings", "ASS    ", one("ASS")},
    {"SaveLogo", "ASI    ", one("ASI")},
    {"Blink", "ACI    ", one("ACI")},
    {"NodeId", "ANI,1F", one("ANI", "1F")},
    {"WakeAll", "WK,00    ", one("WK", "00")},
    {"Sleep", "SP    ", one("SP")},
    {"Settings", "ARS    ", one("ARS")},
    {"SelectLogo", "AJ03    ", one("AJ", "03")},
    {"UploadHd", "    BGU", one("BGU")},
    {"UploadMonochrome", "ARM    ", one("ARM")},
    {"FactoryReset", "ACM    ", one("ACM")},
    {"SetModel", "ACT15    ", one("ACT", "15")},
    {"BannerBothFamilies", "ARC    BGS    ", {Command{"ARC", {}}, Command{"BGS", {}}}},
    {"Ntsc", "ATN    ", one("ATN")},
    {"Pal", "ATP    ", one("ATP")},
    {"Time", "ART    ", one("ART")},
    {"Erase", "    BGE    ", one("BGE")},
    {"Clock", clockCommand(14, 30, 2, 4, 12, 2026, 5),
     one("BGC", "023014041226"
                "05 " +
                    QByteArray(4, '\xFF'))},
    {"TimingTable", timingCommand(someTable()), one("BGT", timingCommand(someTable()).mid(8, 404))},
    {"ClockSooner", "    ASO+ " + QByteArray(6, '\xFF'), one("ASO", "+")},
    {"ClockLater", "    ASO- " + QByteArray(6, '\xFF'), one("ASO", "-")},
    {"DaylightSaving", "ASC 20,83,50,0,82,11,48,0,82,Z    ", one("ASC", " 20,83,50,0,82,11,48,0,82,Z")},
    {"Gpi", gpiCommand(3, 2), one("AGP", " 3, 2, Z")},
    {"HdImage", hdDownload(hdImageWords(16, 4)), one("BGW", hdImageWords(16, 4))},
    {"HdImageEndingInFF",
     hdDownload("\x01\x00\x00\x00\xFF\xFF" + QByteArray(2, '\0') + QByteArray(2, '\xFF')),
     one("BGW", "\x01\x00\x00\x00\xFF\xFF" + QByteArray(2, '\0') + QByteArray(2, '\xFF'))},
};

// Prints only the name, so a failing case does not dump a text that may be 2048 bytes long.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramText : public ::testing::TestWithParam<TextCase> {};

// Cycling 2, 5 and 3 makes the pieces start at varying offsets inside mnemonics, parameters and
// tails.
TEST_P(ProgramText, IsRecognisedWholeAndInAnyPieces) {
    const TextCase& c = GetParam();
    EXPECT_EQ(parseInPieces(c.text, {c.text.size()}), c.expected);
    EXPECT_EQ(parseInPieces(c.text, {1}), c.expected);
    EXPECT_EQ(parseInPieces(c.text, {2, 5, 3}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, ProgramText, ::testing::ValuesIn(kProgramTexts),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             return std::string(info.param.name);
                         });

// Back to back, each text is followed directly by the next. A parser that reads past a command's
// end, or needs a gap between commands, would lose or merge commands.
TEST(CommandParser, RecognisesEveryProgramTextBackToBackWhateverTheCuts) {
    QByteArray stream;
    QList<Command> expected;
    for (const TextCase& c : kProgramTexts) {
        stream += c.text;
        expected += c.expected;
    }
    for (const QList<qsizetype>& sizes :
         QList<QList<qsizetype>>{{stream.size()}, {1}, {7}, {11, 3, 64, 1, 2}}) {
        // Only the first size is printed, which is enough to tell the four patterns apart.
        EXPECT_EQ(parseInPieces(stream, sizes), expected) << "piece sizes from " << sizes.first();
    }
}

// AFR takes a one-byte parameter, so after its three letters the parser holds them and yields
// nothing yet.
TEST(CommandParser, HoldsAnUnfinishedCommandUntilItsParameterArrives) {
    CommandParser parser;
    EXPECT_TRUE(parser.feed("A").isEmpty());
    EXPECT_TRUE(parser.feed("FR").isEmpty());
    EXPECT_EQ(parser.pending(), 3);
    // The parameter is a space: it must be taken as the value, not as the start of the tail.
    EXPECT_EQ(parser.feed(" "), one("AFR", " "));
    // The remaining spaces are the tail: they yield no command and leave nothing held.
    EXPECT_TRUE(parser.feed("   ").isEmpty());
    EXPECT_EQ(parser.pending(), 0);
}

struct NoiseCase {
    const char* name;
    QByteArray noise;
};

void PrintTo(const NoiseCase& c, std::ostream* out) {
    *out << c.name;
}

class Noise : public ::testing::TestWithParam<NoiseCase> {};

// Whatever precedes it, the next real command is found, and noise never becomes a command.
TEST_P(Noise, IsSkippedWithoutLosingTheNextCommand) {
    // The second real command ends in a NUL parameter, so a parser that lost step in the noise
    // would garble it.
    const QByteArray stream = GetParam().noise + "AJ02    " + bytes("AFR\x00    ", 8);
    const QList<Command> expected = {Command{"AJ", "02"}, Command{"AFR", bytes("\x00", 1)}};
    EXPECT_EQ(parseInPieces(stream, {stream.size()}), expected);
    EXPECT_EQ(parseInPieces(stream, {1}), expected);
}

// Noise covers control and high bytes, partial and lower-case mnemonics, parameters of the wrong
// form, an end-of-transfer marker with no download open, and a parameter text without its
// mnemonic.
INSTANTIATE_TEST_SUITE_P(
    Streams, Noise,
    ::testing::Values(NoiseCase{"Binary", bytes("\x00\xFF\x20\x0D\x0A\x80", 6)},
                      NoiseCase{"LoneLetters", "AB"}, NoiseCase{"MnemonicBeginnings", "ATBGA"},
                      NoiseCase{"SlotWithoutDigits", "AJx"}, NoiseCase{"HexWithoutDigits", "AHPG1"},
                      NoiseCase{"NodeWithoutComma", "ANI1F"}, NoiseCase{"SignMissing", "ASO*"},
                      NoiseCase{"LowerCase", "ars    at1    "},
                      NoiseCase{"EndOfTransferOutsideAnImage",
                                QByteArray(6, '\xFF') + "end of transfer    \r\n"},
                      NoiseCase{"GpiParameterBeforeItsMnemonic", " 0, 0, Z    "}),
    [](const ::testing::TestParamInfo<NoiseCase>& info) { return std::string(info.param.name); });

TEST(CommandParser, MalformedTimingTableDoesNotSwallowTheCommandsAfterIt) {
    // Cut short after 20 bytes: the parser waits for a whole table, finds none, and goes back to read
    // what followed as commands.
    QByteArray stream = timingCommand(someTable()).left(28);
    QList<Command> expected;
    // The 60 × 7 = 420 bytes of ARS commands exceed the table's 404-byte parameter, so a parser
    // that kept waiting for the table would swallow some of them.
    for (int i = 0; i < 60; ++i) {
        stream += "ARS    ";
        expected << Command{"ARS", {}};
    }
    EXPECT_EQ(parseInPieces(stream, {stream.size()}), expected);
    // Pieces of 13 bytes cut across the command boundaries.
    EXPECT_EQ(parseInPieces(stream, {13}), expected);
}

TEST(CommandParser, ClockWithNonDigitsIsNotAClock) {
    QByteArray stream = clockCommand(14, 30, 2, 4, 12, 2026, 5);
    // Overwrites byte 10 of the clock text with a letter.
    stream[10] = 'x';
    // The AT1 appended after the spoilt clock must still be found, so a rejected clock does not
    // consume what follows it.
    EXPECT_TRUE(parseInPieces(stream + "AT1    ", {stream.size() + 7}).contains(Command{"AT1", {}}));
    EXPECT_FALSE(parseInPieces(stream, {stream.size()}).contains(Command{"BGC", {}}));
}

TEST(CommandParser, ImageBytesAreNeverTakenForCommands) {
    // The image holds "AT1    ARS    " and a near-miss end marker; only the download comes out, then the
    // command after it.
    const QByteArray words = hdImageWords(64, 8);
    const QByteArray stream = hdDownload(words) + "ARS    ";
    const QList<Command> expected = {Command{"BGW", words}, Command{"ARS", {}}};
    // The download's end must be found whole, byte by byte and in 128-byte pieces, and reading
    // must return to commands after it.
    EXPECT_EQ(parseInPieces(stream, {stream.size()}), expected);
    EXPECT_EQ(parseInPieces(stream, {1}), expected);
    EXPECT_EQ(parseInPieces(stream, {128}), expected);
}

// The end marker arrives split across feeds, cut inside its text. Only the feed carrying the
// marker's last bytes completes the BGW command.
TEST(CommandParser, ImageWithoutEndMarkerStaysPending) {
    CommandParser parser;
    EXPECT_TRUE(parser.feed("    BGW" + hdImageWords(32, 4)).isEmpty());
    EXPECT_TRUE(parser.feed(QByteArray(6, '\xFF') + "end of trans").isEmpty());
    EXPECT_EQ(parser.feed("fer    \r\n"), one("BGW", hdImageWords(32, 4)));
    EXPECT_EQ(parser.pending(), 0);
}

} // namespace
} // namespace hdv::emu
