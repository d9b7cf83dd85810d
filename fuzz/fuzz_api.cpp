// The automation interface's request handlers, below HTTP: any method, path, query, content type and body a
// client could send, one request after another, against the program on a fake port with a ready link.
// Every request is answered exactly once, at once or after its wait; the answer's status is one the
// interface documents, and a refusal carries a stable code and a message; a logo transfer a request started
// has ended once the program has had its time.
//
// Input: one byte for the model, then requests, each:
//   a byte: the method (its value modulo 5: GET, POST, PUT, DELETE, another); with 0x80 set, one tick (25 ms)
//           passes after the request is answered
//   a line: the path with its query ("/api/v1/log?after=3")
//   a line: the Content-Type
//   two bytes (little-endian) n, then n bytes of body; a body "@logo" is the bytes of the scratch folder's
//           logo.bmp (64 x 16, 24 bits), "@mono" those of mono.bmp
#include "FuzzSupport.h"
#include "api/StationApi.h"
#include "app/program/Vistrel.h"
#include "image/LogoDownload.h"
#include "support/EventLoopWait.h"
#include "support/ProgramFixture.h"

#include <QJsonObject>
#include <QUrl>
#include <set>

using namespace hdv;

namespace {

const std::set<int> kStatuses{200, 202, 400, 404, 405, 409, 413, 415, 422, 423, 500, 503};
/// Longer than any request may wait for the device.
constexpr int kAnswerTicks = api::AirEndpoint::kMaxWaitMs / 25 + 40;
/// One virtual hour: far longer than the largest logo takes on the line.
constexpr int kTransferTicks = 144000;

QByteArray line(fuzz::InputReader& input) {
    QByteArray text;
    while (!input.atEnd() && text.size() < 1024) {
        const char c = char(input.byte());
        if (c == '\n')
            break;
        text += c;
    }
    return text;
}

api::ApiRequest request(fuzz::InputReader& input, std::uint8_t method) {
    static const api::ApiRequest::Method kMethods[] = {
        api::ApiRequest::Method::Get, api::ApiRequest::Method::Post, api::ApiRequest::Method::Put,
        api::ApiRequest::Method::Delete, api::ApiRequest::Method::Other};
    api::ApiRequest r;
    r.method = kMethods[method % 5];
    // As the HTTP server hands it over: the path decoded, the query apart.
    const QUrl url(QString::fromUtf8(fuzz::withScratchFolder(line(input))));
    r.path = url.path();
    r.query = QUrlQuery(url);
    r.contentType = line(input);
    r.body = input.bytes(input.word());
    if (r.body == "@logo")
        r.body = fuzz::readFile(fuzz::scratchPath(QStringLiteral("logo.bmp")));
    else if (r.body == "@mono")
        r.body = fuzz::readFile(fuzz::scratchPath(QStringLiteral("mono.bmp")));
    r.client = QStringLiteral("127.0.0.1:40000");
    return r;
}

void checkAnswer(const api::ApiReply& reply) {
    FUZZ_CHECK(kStatuses.count(reply.status) == 1, "an answer with a status the interface does not use");
    if (reply.status < 400)
        return;
    const QJsonObject error = reply.body.value(QStringLiteral("error")).toObject();
    FUZZ_CHECK(!error.value(QStringLiteral("code")).toString().isEmpty(), "a refusal without its code");
    FUZZ_CHECK(!error.value(QStringLiteral("message")).toString().isEmpty(), "a refusal without its message");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    fuzz::InputReader input(data, size);
    test::ProgramFixture program;
    fuzz::startWithReadyLink(program, input.byte());
    Vistrel& vistrel = program.vistrel();
    api::StationApi stationApi(vistrel, program.time, fuzz::scratchPath(QStringLiteral("api-logos")));

    int requests = 0;
    while (!input.atEnd() && ++requests <= 32) {
        const std::uint8_t method = input.byte();
        const api::ApiRequest r = request(input, method);
        int answers = 0;
        stationApi.handle(r, [&answers](const api::ApiReply& reply) {
            ++answers;
            checkAnswer(reply);
        });
        for (int tick = 0; answers == 0 && tick < kAnswerTicks; ++tick)
            program.ticks(1);
        FUZZ_CHECK(answers == 1, "a request not answered exactly once");
        // A transfer the request started begins from the event loop and runs on the ticks to its end.
        test::runPendingEvents();
        for (int tick = 0; vistrel.download().busy() && tick < kTransferTicks; ++tick)
            program.ticks(1);
        FUZZ_CHECK(!vistrel.download().busy(), "a transfer did not end within a virtual hour");
        if (method & 0x80)
            program.ticks(1);
    }
    vistrel.Form_Unload();
    return 0;
}
