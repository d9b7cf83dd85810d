// The reply receiver and parser, fed arbitrary bytes in arbitrary chunks on a ready link, with the upload
// consumers wired as the program wires them.
//
// Input: one byte for the model, then steps, each an operation byte and its arguments:
//   0 n BYTES   n bytes arrive from the device
//   1 n         n + 1 ticks (25 ms each) pass
//   2 b hi lo   a flood: byte b arrives (hi * 256 + lo) * 16 times without a pause (4 MiB at most in all)
//   3           "Get Logo From RORU" (the save dialog answers with a file in the scratch folder)
//   4           the device vanishes from the line
//   5           a status poll's worth of ticks (51)
#include "FuzzSupport.h"
#include "image/LogoUpload.h"
#include "link/ReplyReceiver.h"
#include "support/ProgramFixture.h"

#include <algorithm>

using namespace hdv;

namespace {

/// What may wait for completion at any time. The HD upload's samples are held by the upload, not here.
constexpr qsizetype kReplyBufferBound = 1024 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::InputReader input(data, size);
    test::ProgramFixture program;
    fuzz::startWithReadyLink(program, input.byte());
    Vistrel& vistrel = program.vistrel();

    int steps = 0;
    // Enough to pass any sane bound, little enough that one input stays quick.
    qsizetype floodLeft = 4 * 1024 * 1024;
    while (!input.atEnd() && ++steps < 256) {
        switch (input.byte() % 6) {
        case 0:
            program.port.feed(input.bytes(input.byte()));
            break;
        case 1:
            program.ticks(input.byte() + 1);
            break;
        case 2: {
            const char value = char(input.byte());
            const qsizetype count = std::min<qsizetype>((input.byte() * 256 + input.byte()) * 16, floodLeft);
            floodLeft -= count;
            program.port.feed(QByteArray(count, value));
            break;
        }
        case 3:
            program.ask.fileAnswers = {fuzz::scratchPath(QStringLiteral("upload.bmp"))};
            vistrel.handle([&] { vistrel.upload().mnuUpLoadLogo_Click(); });
            break;
        case 4:
            program.port.vanish();
            break;
        case 5:
            program.ticks(51);
            break;
        }
        FUZZ_CHECK_FAULT(4, vistrel.receiver().replyBuffer().size() <= kReplyBufferBound,
                         "the reply buffer grows without bound");
    }
    program.ticks(LogoUpload::kUploadWaitTicks);
    vistrel.Form_Unload();
    return 0;
}
