/*
 * Tests logo uploads into slots by PUT, transfer status and cancel, the error answers for refused
 * uploads, and the schedule, log and OpenAPI endpoints. png() builds two-coloured test pictures in
 * memory, and the ApiSlots fixture adds put(), which writes each upload to a numbered file for
 * curl's @file syntax, callWithin() for requests made while a download runs, and helpers that read
 * error codes and transfer states. Requests in the middle of a download are issued from
 * pump.afterTick and served by runEventsUntil, so virtual time stands still while they are
 * answered.
 */
#include "api/ApiFixture.h"

#include "core/messages/MessageLog.h"
#include "image/LogoDownload.h"
#include "link/ConfirmedState.h"
#include "support/EventLoopWait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <algorithm>

using namespace hdv;
using test::CurlReply;

namespace {

/// A logo the HD model takes: a picture of two colours, so that the conversion has something to do.
QByteArray png(int width, int height) {
    // Red everywhere except every fourth pixel of the middle row, which is green; a 64×16 picture
    // has 16 green pixels on row 8.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(qRgb(200, 30, 30));
    for (int x = 0; x < width; x += 4)
        picture.setPixel(x, height / 2, qRgb(20, 220, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

class ApiSlots : public test::ApiFixture {
protected:
    QString errorCode(const CurlReply& reply) const {
        // A reply without an error object or code gives an empty string.
        return reply.json.value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString();
    }
    /// curl's arguments for a PUT of this file's bytes.
    QStringList put(const QByteArray& bytes, const QString& type = QStringLiteral("image/png")) {
        // The counter gives each upload its own file, upload-1, upload-2 and so on, so a later put
        // in the same test cannot overwrite an earlier one.
        const QString path = folder.filePath(QStringLiteral("upload-%1").arg(++m_uploads));
        QFile file(path);
        // A failed write is reported as an expectation, since the function must still return
        // curl's arguments.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return {QStringLiteral("-X"),
                QStringLiteral("PUT"),
                QStringLiteral("-H"),
                QStringLiteral("Content-Type: ") + type,
                QStringLiteral("--data-binary"),
                QLatin1Char('@') + path};
    }
    /// A request answered from inside the program's own wait (a running download): the line and the
    /// interface move, virtual time does not.
    CurlReply callWithin(const QString& path, const QStringList& arguments = {}) {
        test::Curl curl(arguments + QStringList{url(path)});
        // The wait is runEventsUntil rather than the fixture's lineUntil, because this runs from
        // the hook while the download already holds the line.
        EXPECT_TRUE(test::runEventsUntil([&] { return curl.finished(); }, 20000)) << path.toStdString();
        return curl.reply();
    }
    QString transferState(qint64 id) {
        // An unknown id or a reply without JSON gives an empty state.
        return call(QStringLiteral("/api/v1/transfers/%1").arg(id)).json[QStringLiteral("state")].toString();
    }
    int m_uploads = 0;
};

} // namespace

TEST_F(ApiSlots, ALogoPutIntoASlotIsAnsweredAtOnceThenSentWithProgressUntilTheDeviceStoredIt) {
    startApi();
    ASSERT_TRUE(
        tickUntil([&] { return vistrel().deviceState().reading(DeviceValue::Take).confirmed(); }, 400));
    // The operator's question count before the upload, compared afterwards to show the request
    // asked nothing.
    const quint64 questions = quint64(ask.questions.size());

    // The download runs as soon as the answer is out, inside the request's own wait here; the requests in
    // its middle are made from the line's pump, while it holds the line.
    CurlReply during, second, take;
    // The hook runs after each tick and acts once: the first time bytesDone is above zero and no
    // status has been read yet; it then reads the transfer while it runs and tries a second PUT
    // and a take, both expected to be refused with 409.
    pump.afterTick = [&] {
        if (during.status != 0 || form().transfer.ProgressBar1.bytesDone == 0)
            return;
        during = callWithin(QStringLiteral("/api/v1/transfers/1"));
        second = callWithin(QStringLiteral("/api/v1/slots/1"), put(png(16, 8)));
        take = callWithin(QStringLiteral("/api/v1/take"), post(R"({"state":"on"})"));
    };
    // The PUT is answered with 202 before the download starts; the id is expected to be 1.
    const CurlReply accepted = call(QStringLiteral("/api/v1/slots/2"), put(png(64, 16)));
    ASSERT_EQ(accepted.status, 202) << accepted.body.toStdString();
    const qint64 id = accepted.json[QStringLiteral("id")].toInteger();
    EXPECT_EQ(id, 1);
    EXPECT_EQ(accepted.json[QStringLiteral("slot")].toInt(), 2);
    EXPECT_EQ(accepted.json[QStringLiteral("state")].toString(), QStringLiteral("queued"));
    // Up to 3000 ticks for the device's stored event and an idle download; the hook is cleared
    // just after, so later calls do not fire it again.
    ASSERT_TRUE(
        tickUntil([&] { return eventCount<ImageStored>() > 0 && !vistrel().download().busy(); }, 3000));
    pump.afterTick = nullptr;
    EXPECT_EQ(transferState(id), QStringLiteral("stored"));

    ASSERT_EQ(during.status, 200) << "no request came in during the download";
    EXPECT_EQ(during.json[QStringLiteral("state")].toString(), QStringLiteral("running"));
    EXPECT_EQ(during.json[QStringLiteral("phase")].toString(), QStringLiteral("download"));
    const qint64 done = during.json[QStringLiteral("bytesDone")].toInteger();
    EXPECT_GT(done, 0);
    // bytesTotal is 64 × 16 × 2 = 2048, and bytesDone must lie strictly between 0 and that.
    EXPECT_LT(done, during.json[QStringLiteral("bytesTotal")].toInteger());
    EXPECT_EQ(during.json[QStringLiteral("bytesTotal")].toInteger(), 64 * 16 * 2);
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(errorCode(second), QStringLiteral("transfer_in_progress"));
    EXPECT_EQ(take.status, 409);
    EXPECT_EQ(errorCode(take), QStringLiteral("transfer_in_progress"));

    const CurlReply ended = call(QStringLiteral("/api/v1/transfers/%1").arg(id));
    EXPECT_TRUE(ended.json[QStringLiteral("confirmed")].toBool()) << ended.body.toStdString();
    EXPECT_FALSE(ended.json[QStringLiteral("ended")].toString().isEmpty());
    EXPECT_EQ(eventCount<ImageStored>(), 1);
    EXPECT_EQ(quint64(ask.questions.size()), questions) << "the client's request asks the operator nothing";

    // The slot holds the received file, kept for this user alone, and the inventory records it.
    const CurlReply slots = call(QStringLiteral("/api/v1/slots"));
    ASSERT_EQ(slots.status, 200);
    // The array is zero-based, so index 1 is slot 2.
    const QJsonObject slot2 = slots.json[QStringLiteral("slots")].toArray().at(1).toObject();
    EXPECT_TRUE(slot2[QStringLiteral("selected")].toBool());
    const QString file = slot2[QStringLiteral("file")].toString();
    EXPECT_TRUE(file.startsWith(config.logoFolder)) << file.toStdString();
    // The stored file must be unreadable by group and others.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_EQ(slot2[QStringLiteral("device")][QStringLiteral("content")].toString(), QStringLiteral("logo"));
    EXPECT_TRUE(slot2[QStringLiteral("device")][QStringLiteral("confirmed")].toBool());
    EXPECT_EQ(slot2[QStringLiteral("device")][QStringLiteral("source")].toString(), QStringLiteral("api"));

    // The download is the client's action in the log.
    const CurlReply log = call(QStringLiteral("/api/v1/log"));
    const QJsonArray entries = log.json[QStringLiteral("entries")].toArray();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const QJsonValue& e) {
        return e[QStringLiteral("title")].toString() == QLatin1String("Send Logo 2") &&
               e[QStringLiteral("text")].toString().startsWith(QLatin1String("download started")) &&
               e[QStringLiteral("source")].toString().startsWith(QLatin1String("api 127.0.0.1:"));
    })) << log.body.toStdString();
}

TEST_F(ApiSlots, CancelStopsTheDownloadBetweenLinesAsTheWindowsButtonDoes) {
    startApi();
    CurlReply cancelled;
    pump.afterTick = [&] {
        // The cancel is sent once, when at least 1024 bytes have gone out, early in the 256 × 32 ×
        // 2 = 16384 bytes of this picture.
        if (cancelled.status != 0 || form().transfer.ProgressBar1.bytesDone < 1024)
            return;
        cancelled = callWithin(QStringLiteral("/api/v1/transfers/1"), {"-X", "DELETE"});
    };
    // Bytes written to the emulated port before the upload, so the difference shows how much of
    // the picture went out before the cancel took hold.
    const qint64 before = port.written();
    const CurlReply accepted = call(QStringLiteral("/api/v1/slots/1"), put(png(256, 32)));
    ASSERT_EQ(accepted.status, 202) << accepted.body.toStdString();
    const qint64 id = accepted.json[QStringLiteral("id")].toInteger();
    // Up to 4000 ticks for the cancel's reply and an idle download.
    ASSERT_TRUE(tickUntil([&] { return cancelled.status != 0 && !vistrel().download().busy(); }, 4000));
    pump.afterTick = nullptr;
    EXPECT_EQ(transferState(id), QStringLiteral("cancelled"));
    ASSERT_EQ(cancelled.status, 202) << cancelled.body.toStdString();
    EXPECT_TRUE(cancelled.json[QStringLiteral("cancelRequested")].toBool());
    // Stopped within a line or two of the request, far short of the whole picture.
    const CurlReply ended = call(QStringLiteral("/api/v1/transfers/%1").arg(id));
    EXPECT_EQ(ended.json[QStringLiteral("message")].toString(),
              QStringLiteral("Cancelled; the slot's image is not complete."));
    EXPECT_LT(port.written() - before, 256 * 32 * 2) << "stopped between lines, short of the picture";
    EXPECT_EQ(eventCount<ImageStored>(), 0);

    // A second DELETE on an ended transfer is refused with 409, while an unknown id and a
    // non-numeric id both give 404.
    const CurlReply again = call(QStringLiteral("/api/v1/transfers/%1").arg(id), {"-X", "DELETE"});
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(errorCode(again), QStringLiteral("transfer_ended"));
    EXPECT_EQ(call(QStringLiteral("/api/v1/transfers/999"), {"-X", "DELETE"}).status, 404);
    EXPECT_EQ(call(QStringLiteral("/api/v1/transfers/x")).status, 404);
}

TEST_F(ApiSlots, ARefusedFileIsAnsweredWithTheProgramsOwnWordsAndNothingIsSent) {
    startApi();
    ASSERT_TRUE(
        tickUntil([&] { return vistrel().deviceState().reading(DeviceValue::Take).confirmed(); }, 400));
    // The selected logo and the port's byte count are taken before the cases, to show that none of
    // them sent anything or changed the selection.
    const int selected = state().SelectedLogo;
    const qint64 written = port.written();
    // Each case holds a path, curl's arguments, the expected status and error code, and text the
    // message must contain; an empty text matches any message, leaving only the check that the
    // message is not empty.
    const struct {
        const char* name;
        QString path;
        QStringList arguments;
        int status;
        const char* code;
        const char* says;
    } cases[] = {
        {"odd width", "/api/v1/slots/2", put(png(63, 16)), 422, "refused", "Width must be divisible by 2"},
        {"no picture", "/api/v1/slots/2", put("not a logo at all", "application/octet-stream"), 422,
         "refused", ""},
        {"too large", "/api/v1/slots/2", put(png(1024, 512)), 422, "refused", "262144"},
        {"no such slot", "/api/v1/slots/5", put(png(16, 8)), 404, "not_found", "slots 1 to 4"},
        {"slot zero", "/api/v1/slots/0", put(png(16, 8)), 404, "not_found", ""},
        {"JSON body",
         "/api/v1/slots/2",
         {"-X", "PUT", "-H", "Content-Type: application/json", "--data-binary", R"({"file":"x.png"})"},
         415,
         "unsupported_media_type",
         ""},
        {"empty body",
         "/api/v1/slots/2",
         {"-X", "PUT", "-H", "Content-Type: image/png"},
         400,
         "bad_request",
         ""},
        {"GET", "/api/v1/slots/2", {}, 405, "method_not_allowed", ""},
    };
    // SCOPED_TRACE tags each failure with the case's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CurlReply reply = call(c.path, c.arguments);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_EQ(errorCode(reply), QLatin1String(c.code));
        const QString message = reply.json[QStringLiteral("error")][QStringLiteral("message")].toString();
        EXPECT_FALSE(message.isEmpty());
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
    }
    EXPECT_EQ(port.written(), written) << "nothing went out, not even the slot's selection";
    EXPECT_EQ(state().SelectedLogo, selected);
    // The logo folder must hold no files; a folder that was never created lists none either.
    EXPECT_TRUE(QDir(config.logoFolder).entryList(QDir::Files).isEmpty()) << "a refused file is not kept";

    // Under the operator's lock nothing is taken either.
    store.set(QStringLiteral("AirControlsLocked"), QStringLiteral("True"));
    const CurlReply locked = call(QStringLiteral("/api/v1/slots/2"), put(png(16, 8)));
    EXPECT_EQ(locked.status, 423);
    EXPECT_EQ(errorCode(locked), QStringLiteral("operator_lock"));
}

TEST_F(ApiSlots, ScheduleLogAndTheDocumentAnswerWhatTheProgramHolds) {
    startApi();
    const CurlReply schedule = call(QStringLiteral("/api/v1/schedule"));
    ASSERT_EQ(schedule.status, 200) << schedule.body.toStdString();
    // The schedule lists 20 entries, is not running, and gives next as an array.
    EXPECT_EQ(schedule.json[QStringLiteral("entries")].toArray().size(), 20);
    EXPECT_FALSE(schedule.json[QStringLiteral("running")].toBool());
    EXPECT_TRUE(schedule.json[QStringLiteral("next")].isArray());

    vistrel().logNote(QStringLiteral("First"), QStringLiteral("one"));
    // last is the newest entry's number; asking with after=last returns only the entry logged
    // since, expected as "Second" numbered last + 1.
    const qint64 last = call(QStringLiteral("/api/v1/log")).json[QStringLiteral("last")].toInteger();
    vistrel().logNote(QStringLiteral("Second"), QStringLiteral("two"));
    const CurlReply later = call(QStringLiteral("/api/v1/log?after=%1").arg(last));
    ASSERT_EQ(later.status, 200) << later.body.toStdString();
    const QJsonArray fresh = later.json[QStringLiteral("entries")].toArray();
    ASSERT_EQ(fresh.size(), 1) << later.body.toStdString();
    EXPECT_EQ(fresh.at(0)[QStringLiteral("title")].toString(), QStringLiteral("Second"));
    EXPECT_EQ(fresh.at(0)[QStringLiteral("number")].toInteger(), last + 1);
    EXPECT_EQ(call(QStringLiteral("/api/v1/log?limit=1")).json[QStringLiteral("entries")].toArray().size(),
              1);
    // A zero limit, a negative after and a non-numeric limit each give 400.
    for (const char* bad : {"/api/v1/log?limit=0", "/api/v1/log?after=-1", "/api/v1/log?limit=x"})
        EXPECT_EQ(call(QString::fromLatin1(bad)).status, 400) << bad;

    const CurlReply document = call(QStringLiteral("/api/v1/openapi.json"));
    ASSERT_EQ(document.status, 200);
    // The document must declare an OpenAPI version starting with "3." and list each route relative
    // to /api/v1.
    EXPECT_TRUE(document.json[QStringLiteral("openapi")].toString().startsWith(QLatin1String("3.")));
    const QJsonObject paths = document.json[QStringLiteral("paths")].toObject();
    for (const char* path :
         {"/status", "/take", "/slots", "/slots/{slot}", "/transfers/{id}", "/schedule", "/log", "/events"})
        EXPECT_TRUE(paths.contains(QLatin1String(path))) << path;
}
