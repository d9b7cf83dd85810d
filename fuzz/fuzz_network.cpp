// What a terminal server sends on an RFC 2217 connection: the Telnet decoder fed arbitrary bytes in
// arbitrary chunks, its device bytes handed to the program's receiver on a ready link, its answers gathered
// as they would go back to the server.
//
// Input: one byte for the model, then steps, each an operation byte and its arguments:
//   0 n BYTES   n bytes arrive from the server
//   1 n         n + 1 ticks (25 ms each) pass
//   2 n k BYTES a flood: the k bytes arrive (n + 1) * 4096 times without a pause, in pieces of 64 KiB
//               (4 MiB at most in all)
//   3           the connection starts afresh (a new decoder, the client's offers sent again)
//
// Checks: the device's bytes and the answers do not depend on where the chunks were cut; the answers stay
// within what the negotiation limit allows, however long the server negotiates, and none follow once the
// decoder has given up on it; no more device bytes come out than went in; the reply buffer stays bounded.
#include "FuzzSupport.h"
#include "link/ReplyReceiver.h"
#include "link/TelnetCodec.h"
#include "support/ProgramFixture.h"

#include <algorithm>

using namespace hdv;

namespace {

constexpr qsizetype kReplyBufferBound = 1024 * 1024;
/// The most one request can draw: a three-byte answer and, for the COM-port option, the line settings.
constexpr qsizetype kLongestAnswer = 128;

/// One connection: the decoder, everything it was fed as one piece, and what came out of the pieces.
struct Connection {
    TelnetCodec codec;
    QByteArray wire;
    QByteArray data;
    QByteArray answers;

    void feed(const QByteArray& chunk, test::FakeSerialPort& port) {
        const bool gaveUp = codec.negotiatesWithoutEnd();
        TelnetCodec::Decoded decoded = codec.decode(chunk);
        FUZZ_CHECK(!gaveUp || decoded.answer.isEmpty(), "answers after giving up on the server");
        wire += chunk;
        data += decoded.data;
        answers += decoded.answer;
        FUZZ_CHECK(data.size() <= wire.size(), "more device bytes than arrived");
        FUZZ_CHECK(answers.size() <= (TelnetCodec::kNegotiationLimit + 1) * kLongestAnswer,
                   "the answers grow without bound");
        if (!decoded.data.isEmpty())
            port.feed(decoded.data);
    }

    /// Decoded in one piece, the same bytes must give the same device bytes and answers.
    void checkWhole() const {
        TelnetCodec whole;
        whole.start();
        const TelnetCodec::Decoded once = whole.decode(wire);
        FUZZ_CHECK(once.data == data, "the device's bytes depend on where the chunks were cut");
        FUZZ_CHECK(once.answer == answers, "the answers depend on where the chunks were cut");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::InputReader input(data, size);
    test::ProgramFixture program;
    fuzz::startWithReadyLink(program, input.byte());
    Vistrel& vistrel = program.vistrel();

    auto connection = std::make_unique<Connection>();
    connection->codec.start();
    int steps = 0;
    qsizetype floodLeft = 4 * 1024 * 1024;
    while (!input.atEnd() && ++steps < 256) {
        switch (input.byte() % 4) {
        case 0:
            connection->feed(input.bytes(input.byte()), program.port);
            break;
        case 1:
            program.ticks(input.byte() + 1);
            break;
        case 2: {
            const qsizetype repeats = (input.byte() + 1) * 4096;
            const QByteArray pattern = input.bytes(std::max<std::uint8_t>(input.byte(), 1));
            if (pattern.isEmpty())
                break;
            const QByteArray flood = pattern.repeated(std::min(repeats, floodLeft / pattern.size()));
            floodLeft -= flood.size();
            for (qsizetype at = 0; at < flood.size(); at += 65536)
                connection->feed(flood.mid(at, 65536), program.port);
            break;
        }
        case 3:
            connection->checkWhole();
            connection = std::make_unique<Connection>();
            connection->codec.start();
            break;
        }
        FUZZ_CHECK(vistrel.receiver().replyBuffer().size() <= kReplyBufferBound,
                   "the reply buffer grows without bound");
    }
    connection->checkWhole();
    vistrel.Form_Unload();
    return 0;
}
