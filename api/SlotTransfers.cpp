/*
 * Takes logo files from API clients and sends each one into a device slot as a tracked transfer.
 * put checks the request, keeps the body as an owner-only file, loads it and queues run. run
 * starts the program's verified download, whose finished signal reaches downloadEnded, while the
 * device's own answers reach deviceAnswered. The two may arrive in either order: a running
 * transfer notes the device's word for downloadEnded to settle, and a sent one waits for it. put
 * refuses while a transfer is queued or running, m_runningId ties the download's end to that
 * transfer, and ended transfers stay listed for get.
 */
#include "api/SlotTransfers.h"

#include "api/LineRefusal.h"
#include "api/LoggedReason.h"
#include "api/StatusJson.h"
#include "app/program/AirRequests.h"
#include "app/program/Vistrel.h"
#include "control/AirActions.h"
#include "control/ControlPanel.h"
#include "image/BitmapFile.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/VerifiedDownload.h"
#include "link/DeviceEvents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace hdv::api {
namespace {

/// The download sends into the slot checked among the strip's first four buttons.
constexpr int kDownloadSlots = 4;
// Every kept file's name starts with this, and load's clean-up removes only names of this form.
constexpr char kFilePrefix[] = "slot";

/// The file's name suffix by its content: the loader tells a bitmap from a picture by it.
QString suffixFor(const QByteArray& body) {
    // Only a picture with a known format is named by that format, for example png. Everything else
    // is named .bmp.
    const LogoProbe probe = ProbeLogo(body, QString());
    if (probe.kind == LogoProbe::Kind::Picture && !probe.format.isEmpty())
        return QString::fromLatin1(probe.format).toLower();
    // Anything else is tried as a bitmap, whose check says what is wrong with it.
    return QStringLiteral("bmp");
}

// Only the plain form counts: 3 passes, while 03, +3, 0 and -3 give nothing, so an id or a slot
// has one spelling.
std::optional<qint64> positiveNumber(const QString& text) {
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok && number > 0 && text == QString::number(number) ? std::optional<qint64>(number) : std::nullopt;
}

QString verifyKindName(VerifyResult::Kind kind) {
    switch (kind) {
    case VerifyResult::Kind::Identical:
        return QStringLiteral("identical");
    case VerifyResult::Kind::Differs:
        return QStringLiteral("differs");
    case VerifyResult::Kind::NotVerified:
        break;
    }
    return QStringLiteral("not_verified");
}

} // namespace

SlotTransfers::SlotTransfers(Vistrel& program, QString logoFolder, QObject* parent)
    : QObject(parent), m_program(program), m_folder(std::move(logoFolder)) {
    DeviceEvents& events = program.deviceEvents();
    connect(&events, &DeviceEvents::imageStored, this, [this] { deviceAnswered(true); });
    connect(&events, &DeviceEvents::transferFailed, this, [this] { deviceAnswered(false); });
    connect(&program.verifiedDownload(), &VerifiedDownload::finished, this,
            [this](LogoDownload::DownloadEnd ended) {
                // The exchange clears m_runningId as it reads it, so only a download that run
                // started reaches downloadEnded, and only its first end does.
                if (const qint64 id = std::exchange(m_runningId, 0))
                    downloadEnded(id, ended);
            });
}

SlotTransfers::~SlotTransfers() = default;

QString SlotTransfers::StateName(State state) {
    switch (state) {
    case State::Queued:
        return QStringLiteral("queued");
    case State::Running:
        return QStringLiteral("running");
    case State::Sent:
        return QStringLiteral("sent");
    case State::Stored:
        return QStringLiteral("stored");
    case State::Failed:
        return QStringLiteral("failed");
    case State::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

SlotTransfers::Transfer* SlotTransfers::find(const QString& idText) {
    return const_cast<Transfer*>(std::as_const(*this).find(idText));
}

// Text that is not a positive number finds nothing.
const SlotTransfers::Transfer* SlotTransfers::find(const QString& idText) const {
    const std::optional<qint64> id = positiveNumber(idText);
    const auto found = std::find_if(m_transfers.cbegin(), m_transfers.cend(),
                                    [&](const Transfer& t) { return id && t.id == *id; });
    return found == m_transfers.cend() ? nullptr : &*found;
}

// The transfer, if any, that is still queued or running.
SlotTransfers::Transfer* SlotTransfers::active() {
    const auto found = std::find_if(m_transfers.begin(), m_transfers.end(), [](const Transfer& t) {
        return t.state == State::Queued || t.state == State::Running;
    });
    return found == m_transfers.end() ? nullptr : &*found;
}

ApiReply SlotTransfers::put(const QString& slotText, const ApiRequest& request) {
    if (request.method != ApiRequest::Method::Put)
        return ErrorReply(405, code::MethodNotAllowed,
                          QStringLiteral("Use PUT with the logo file as the body."));
    const DeviceModel& model = m_program.deviceModel();
    // Capped at four whatever the model holds, so an eight-slot model takes slots 1 to 4 here.
    const int limit = std::min(model.slotLimit(), kDownloadSlots);
    const std::optional<qint64> slot = positiveNumber(slotText);
    if (!slot || *slot > limit)
        return ErrorReply(404, code::NotFound,
                          QStringLiteral("No logo slot %1: the %2 (model %3) takes logos into slots 1 to %4.")
                              .arg(slotText, model.modelName())
                              .arg(model.modelNumber())
                              .arg(limit));
    if (!request.contentType.startsWith("image/") &&
        !request.contentType.startsWith("application/octet-stream"))
        return ErrorReply(
            415, code::UnsupportedMediaType,
            QStringLiteral("The body must be the logo file (Content-Type: image/bmp, image/png, "
                           "... or application/octet-stream)."));
    if (request.body.isEmpty())
        return ErrorReply(400, code::BadRequest,
                          QStringLiteral("The body must be the logo file; it is empty."));
    // Checked before the line, so a client hears of the transfer in progress rather than a general
    // refusal.
    if (const Transfer* running = active())
        return ErrorReply(409, code::TransferInProgress,
                          QStringLiteral("Logo transfer %1 into slot %2 is in progress; nothing was sent.")
                              .arg(running->id)
                              .arg(running->slot));
    if (const std::optional<ApiReply> refused = LineRefusal(m_program))
        return *refused;

    Transfer transfer;
    transfer.id = m_nextId++;
    transfer.slot = int(*slot);
    transfer.client = request.client;
    transfer.bytes = request.body.size();
    transfer.created = m_program.pcClock().now();
    QString error;
    // An empty path, with error set, means the file could not be written.
    transfer.file = keep(transfer.slot, transfer.id, request.body, error);
    if (transfer.file.isEmpty())
        return ErrorReply(500, code::StorageFailed, error);
    // A file the program refuses is removed, and nothing is queued.
    if (const QString refused = load(transfer.slot, transfer.file, request.client); !refused.isEmpty()) {
        QFile::remove(transfer.file);
        return ErrorReply(422, code::Refused, refused);
    }
    m_transfers.push_back(transfer);
    // Old transfers drop from the front past kKeptTransfers, but never the active one, which stops
    // the trimming.
    while (int(m_transfers.size()) > kKeptTransfers && &m_transfers.front() != active())
        m_transfers.pop_front();
    // Answered first: the download waits on the event loop as the window's does, and the client has its id
    // before the first line goes out.
    QMetaObject::invokeMethod(
        this, [this, id = transfer.id] { run(id); }, Qt::QueuedConnection);
    return ApiReply{202, json(m_transfers.back()), 0};
}

QString SlotTransfers::keep(int slot, qint64 id, const QByteArray& body, QString& error) const {
    // The folder is made owner-only on every call, like the files in it.
    if (!QDir().mkpath(m_folder) ||
        !QFile::setPermissions(m_folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        error = QStringLiteral("The folder for received logos cannot be made: %1").arg(m_folder);
        return {};
    }
    // A name no earlier run used, so that no file another slot still records is replaced.
    const QString name = QStringLiteral("%1%2-%3-%4.%5")
                             .arg(QLatin1String(kFilePrefix))
                             .arg(slot)
                             .arg(m_program.pcClock().now().toMSecsSinceEpoch())
                             .arg(id)
                             .arg(suffixFor(body));
    const QString path = QDir(m_folder).filePath(name);
    QFile file(path);
    // NewOnly fails rather than overwrite an existing file, and on any failure the partial file is
    // removed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(body) != body.size() || !file.flush()) {
        error = QStringLiteral("The logo cannot be kept in %1: %2").arg(path, file.errorString());
        file.close();
        QFile::remove(path);
        return {};
    }
    return path;
}

QString SlotTransfers::load(int slot, const QString& path, const QString& client) {
    // The log mark lets a refusal be told in the words the program logged.
    const quint64 mark = m_program.messages().startedCount();
    const int previous = m_program.state().SelectedLogo;
    bool loaded = false;
    // Held for the whole load, so what the load does counts as the client's action.
    auto acting = m_program.airActions().actingFor(ActionSource::Api, client);
    m_program.handle([&] {
        // The strip's click, except telling the device: that waits until the file has been taken.
        m_program.panel().selectSlotFromDevice(slot);
        QString file = path;
        loaded = m_program.loader().Read_File(file) == 0;
        if (!loaded) {
            // A refused file leaves the selection as it was.
            m_program.panel().selectSlotFromDevice(previous);
            return;
        }
        SendSlot(m_program, slot);
    });
    if (!loaded)
        return LastErrorSince(m_program.messages(), mark,
                              QStringLiteral("The program refused the logo file."));
    // Files received before for a slot and no longer recorded for any go; the folder holds what is in use.
    const auto& recorded = m_program.state().LogoBitmapPath;
    const QDir folder(m_folder);
    // Received files whose path is not among the slots' recorded paths are removed.
    for (const QFileInfo& kept :
         folder.entryInfoList({QLatin1String(kFilePrefix) + QStringLiteral("*-*")}, QDir::Files)) {
        if (std::find(recorded.cbegin(), recorded.cend(), kept.filePath()) == recorded.cend())
            QFile::remove(kept.filePath());
    }
    return {};
}

void SlotTransfers::run(qint64 id) {
    Transfer* transfer = find(QString::number(id));
    if (!transfer || transfer->state != State::Queued)
        return;
    // The line is checked again because it may have been taken between put and this queued call.
    // The reply's error message becomes the transfer's message.
    if (const std::optional<ApiReply> refused = LineRefusal(m_program)) {
        end(*transfer, State::Failed,
            refused->body.value(QStringLiteral("error"))
                .toObject()
                .value(QStringLiteral("message"))
                .toString());
        return;
    }
    transfer->state = State::Running;
    transfer->messagesBefore = m_program.messages().startedCount();
    const QString client = transfer->client;
    VerifiedDownload& download = m_program.verifiedDownload();
    // Set before sendLogo, so that a finished signal emitted during the call still finds the
    // transfer.
    m_runningId = id;
    bool started = false;
    {
        // What the download does as it starts (the slot's record, the logged action) is the client's.
        auto acting = m_program.airActions().actingFor(ActionSource::Api, client);
        m_program.handle([&] { started = download.sendLogo(LogoDownload::Confirmation::Given); });
    }
    // sendLogo declined and its finished signal has not already ended the transfer, so the
    // transfer ends here as nothing sent.
    if (!started && std::exchange(m_runningId, 0) == id)
        downloadEnded(id, LogoDownload::DownloadEnd::NothingSent);
}

// Reached once per run, either from the finished signal or from run itself.
void SlotTransfers::downloadEnded(qint64 id, LogoDownload::DownloadEnd ended) {
    using DownloadEnd = LogoDownload::DownloadEnd;
    Transfer* transfer = find(QString::number(id));
    if (!transfer)
        return;
    const VerifiedDownload& download = m_program.verifiedDownload();
    // The read-back's verdict is kept whatever the end.
    if (const std::optional<VerifyResult>& result = download.lastResult()) {
        transfer->verify.insert(QStringLiteral("result"), verifyKindName(result->kind));
        transfer->verify.insert(QStringLiteral("text"), result->text());
    }
    const MessageLog& log = m_program.messages();
    switch (ended) {
    case DownloadEnd::NothingSent:
        return end(*transfer, State::Failed,
                   LastErrorSince(log, transfer->messagesBefore,
                                  QStringLiteral("The program declined the download; nothing was sent.")));
    case DownloadEnd::NotConverted:
        return end(*transfer, State::Failed,
                   LastErrorSince(log, transfer->messagesBefore,
                                  QStringLiteral("The logo could not be converted.")));
    case DownloadEnd::Failed:
        // A failure after a cancel was asked is the cancel's outcome.
        if (transfer->cancelAsked)
            return end(*transfer, State::Cancelled,
                       QStringLiteral("Cancelled; the slot's image is not complete."));
        return end(*transfer, State::Failed,
                   LastErrorSince(log, transfer->messagesBefore, QStringLiteral("The transfer stopped.")));
    case DownloadEnd::Sent:
        break;
    }
    // deviceAnswered set message when the device refused while the download was still running.
    if (!transfer->message.isEmpty())
        return end(*transfer, State::Failed, transfer->message);
    // The monochrome models store the two fields without a word back; the HD model's word may follow.
    if (transfer->confirmed || !m_program.deviceModel().hdFlag())
        return end(*transfer, State::Stored);
    // An HD model without the device's word yet: the transfer stays Sent until deviceAnswered
    // settles it.
    transfer->state = State::Sent;
}

void SlotTransfers::deviceAnswered(bool stored) {
    // The device speaks of the latest image it was sent: an earlier one still waiting for its word has
    // gone without it.
    const auto found = std::find_if(m_transfers.rbegin(), m_transfers.rend(), [](const Transfer& t) {
        return t.state == State::Running || t.state == State::Sent;
    });
    if (found == m_transfers.rend())
        return;
    const QString refused = QStringLiteral("The device did not store the image.");
    // Sent means the download has ended, so the device's word ends the transfer now.
    if (found->state == State::Sent)
        return stored ? end(*found, State::Stored) : end(*found, State::Failed, refused);
    // Still running (the read-back follows, or the last line is just out): told when it ends.
    found->confirmed = stored;
    // Still running: the word is only noted, and downloadEnded decides.
    if (!stored)
        found->message = refused;
}

void SlotTransfers::end(Transfer& transfer, State state, const QString& message) {
    transfer.state = state;
    transfer.message = message;
    transfer.ended = m_program.pcClock().now();
    // confirmed stays true only for a Stored end.
    transfer.confirmed = transfer.confirmed && state == State::Stored;
}

ApiReply SlotTransfers::get(const QString& idText) const {
    const Transfer* transfer = find(idText);
    if (!transfer)
        return ErrorReply(404, code::NotFound, QStringLiteral("No transfer %1.").arg(idText));
    return ApiReply{200, json(*transfer), 0};
}

ApiReply SlotTransfers::cancel(const QString& idText, const QString& client) {
    Transfer* transfer = find(idText);
    if (!transfer)
        return ErrorReply(404, code::NotFound, QStringLiteral("No transfer %1.").arg(idText));
    // Only a queued or running transfer can be cancelled.
    if (transfer->state != State::Queued && transfer->state != State::Running)
        return ErrorReply(409, code::TransferEnded,
                          QStringLiteral("Transfer %1 has ended (%2); there is nothing to cancel.")
                              .arg(transfer->id)
                              .arg(StateName(transfer->state)));
    auto acting = m_program.airActions().actingFor(ActionSource::Api, client);
    m_program.handle([&] {
        m_program.airActions().logAction(QStringLiteral("Send Logo %1").arg(transfer->slot),
                                         QStringLiteral("CANCEL"));
        transfer->cancelAsked = true;
        // A queued transfer ends here, and run later finds it no longer Queued. A running one is
        // cancelled through the download, whose Failed end with cancelAsked makes it Cancelled.
        if (transfer->state == State::Queued)
            end(*transfer, State::Cancelled,
                QStringLiteral("Cancelled before anything of the logo was sent."));
        else
            m_program.verifiedDownload().cancel();
    });
    // 202, because a running transfer's end comes later through downloadEnded.
    return ApiReply{202, json(*transfer), 0};
}

QJsonObject SlotTransfers::json(const Transfer& transfer) const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), transfer.id);
    o.insert(QStringLiteral("slot"), transfer.slot);
    o.insert(QStringLiteral("state"), StateName(transfer.state));
    o.insert(QStringLiteral("client"), transfer.client);
    o.insert(QStringLiteral("bytes"), transfer.bytes);
    o.insert(QStringLiteral("created"), transfer.created.toString(Qt::ISODateWithMs));
    if (transfer.ended.isValid())
        o.insert(QStringLiteral("ended"), transfer.ended.toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("confirmed"), transfer.confirmed);
    o.insert(QStringLiteral("cancelRequested"), transfer.cancelAsked);
    // While a transfer runs, message may hold a device refusal not yet settled, so it is left out.
    if (!transfer.message.isEmpty() && transfer.state != State::Running)
        o.insert(QStringLiteral("message"), transfer.message);
    if (!transfer.verify.isEmpty())
        o.insert(QStringLiteral("verify"), transfer.verify);
    // A running transfer adds its phase and, at the top level, the progress fields.
    if (transfer.state == State::Running) {
        const bool readingBack = m_program.verifiedDownload().readingBack();
        o.insert(QStringLiteral("phase"),
                 readingBack ? QStringLiteral("verify") : QStringLiteral("download"));
        const QJsonObject progress = ProgressJson(m_program);
        for (auto it = progress.begin(); it != progress.end(); ++it)
            o.insert(it.key(), it.value());
    }
    return o;
}

} // namespace hdv::api
