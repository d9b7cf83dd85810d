// The upload stream processors: the monochrome models' two-field stream, and the HD stream in chunks,
// each converted and saved as the program saves it; a saved file must read back as a bitmap.
//
// Input: one byte (bit 0: HD stream, bits 1-3 the slot, bit 4 "Negative"), then for a monochrome
// stream its bytes; for an HD stream chunks, each a length byte and that many bytes.
#include "FuzzSupport.h"
#include "image/BitmapFile.h"
#include "image/LogoUpload.h"
#include "link/ReplyReceiver.h"
#include "support/ProgramFixture.h"

#include <QFile>

using namespace hdv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::InputReader input(data, size);
    const std::uint8_t options = input.byte();
    const bool hd = options & 1;
    test::ProgramFixture program;
    program.store.set(QStringLiteral("QX_Model"), hd ? QStringLiteral("5") : QStringLiteral("4"));
    program.store.set(QStringLiteral("LogoSelect"), QString::number(1 + ((options >> 1) & 7)));
    program.start();
    Vistrel& vistrel = program.vistrel();
    program.form().panel.NEGATE.value = (options >> 4) & 1;

    const QString saved = fuzz::scratchPath(QStringLiteral("upload.bmp"));
    QFile::remove(saved);
    program.ask.fileAnswers = {saved};
    LogoUpload& upload = vistrel.upload();
    if (hd) {
        LinkSession& link = vistrel.link();
        link.beginUpload(LinkSession::Upload::Hd);
        vistrel.handle([&] { upload.prepareHdUpload(); });
        while (!input.atEnd()) {
            const QByteArray chunk = input.bytes(input.byte());
            link.countHdUploadBytes(int(chunk.size()));
            vistrel.handle([&] { upload.CollectHdChunk(chunk); });
        }
        link.endUpload(LinkSession::Upload::Hd);
        vistrel.handle([&] { upload.Upload_YUV_2_RGB(); });
    } else {
        QByteArray stream = input.rest();
        if (stream.size() < ReplyReceiver::kStandardUploadLength)
            stream.append(QByteArray(ReplyReceiver::kStandardUploadLength - stream.size(), '\0'));
        vistrel.link().beginUpload(LinkSession::Upload::Standard);
        vistrel.handle([&] { upload.ProcessQxUpload(stream); });
    }

    if (QFile::exists(saved)) {
        const QByteArray file = fuzz::readFile(saved);
        const BitmapHeaders headers = ParseBitmapHeaders(file.left(kBitmapLeadingBytes), file.size());
        FUZZ_CHECK(BitmapRefusal(headers).isEmpty(),
                   "an uploaded logo was saved as a bitmap the program refuses");
    }
    return 0;
}
