// The emulator's command parser and the device behind it, fed the program's side of the line in
// arbitrary chunks.
//
// Input: one byte for the model, then chunks, each a length byte and that many bytes.
#include "FuzzSupport.h"
#include "emulator/CommandParser.h"
#include "emulator/LogoGenerator.h"

#include <array>

using namespace hdv;

namespace {

constexpr std::array kModels{1, 3, 4, 5, 7, 15, 31};

class DiscardingLine final : public emu::ReplyLine {
public:
    void send(const QByteArray& bytes) override { sent += bytes.size(); }
    void hangUp() override { hungUp = true; }
    qint64 sent = 0;
    bool hungUp = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::InputReader input(data, size);
    emu::LogoGenerator device(kModels[input.byte() % kModels.size()]);
    emu::CommandParser parser;
    DiscardingLine line;
    QByteArray whole;
    qsizetype commandBytes = 0;
    while (!input.atEnd()) {
        const QByteArray chunk = input.bytes(input.byte());
        whole += chunk;
        for (const emu::Command& command : parser.feed(chunk))
            commandBytes += command.mnemonic.size() + command.parameter.size();
        FUZZ_CHECK(parser.pending() <= emu::CommandParser::kMaxImageBytes + 64,
                   "the parser holds back more than the largest image");
        device.receive(chunk, line);
    }
    FUZZ_CHECK(commandBytes + parser.pending() <= whole.size(), "commands hold more bytes than arrived");

    // The same bytes in one piece make the same commands as in chunks.
    emu::CommandParser inOnePiece;
    emu::CommandParser chunked;
    QList<emu::Command> expected = inOnePiece.feed(whole);
    QList<emu::Command> got;
    for (qsizetype at = 0; at < whole.size(); at += 7)
        got += chunked.feed(whole.mid(at, 7));
    FUZZ_CHECK(got == expected, "chunking changes the commands");
    return 0;
}
