#include "app/cli/Session.h"

#include "control/ControlPanel.h"
#include "core/files/WholeFile.h"
#include "core/text/ByteEncoding.h"
#include "image/BitmapFile.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"
#include "image/PixelConversion.h"
#include "image/VerifiedDownload.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <optional>

namespace hdv::cli {
namespace {

/// The program ends an upload, a download or an erase on its own; this only guards against a run that
/// never ends.
constexpr std::int64_t kUploadLimitMs = 60LL * 60 * 1000;
constexpr std::int64_t kTransferLimitMs = kUploadLimitMs;

} // namespace

int Session::targetSlot() const {
    if (m_run.slot)
        return *m_run.slot;
    // The transfer takes the slot whose strip button is checked.
    const LogoStripForm& strip = m_program->form().strip;
    for (int slot = 1; slot < int(strip.optLOGO.size()); ++slot) {
        if (strip.optLOGO[slot].value)
            return slot;
    }
    return m_program->state().SelectedLogo;
}

bool Session::inputFileFound(const QString& path) {
    // The program reads a missing file as an empty one; the plain reason serves a script better.
    if (QFileInfo(path).isFile())
        return true;
    say(QStringLiteral("%1: no such file.").arg(path));
    return false;
}

int Session::readBitmap(const QString& path) {
    // "Open Logo File" with the file chosen; the dialog hands over a full path, which the program records.
    m_ask.openAnswer = QFileInfo(path).absoluteFilePath();
    LogoLoader::OpenEnd end = LogoLoader::OpenEnd::NotChosen;
    program().handle([this, &end] { end = program().loader().openLogoFile(); });
    return end == LogoLoader::OpenEnd::Loaded ? kDone : kBadInput;
}

int Session::convert() {
    const SharedState& s = program().state();
    if (!inputFileFound(arg(0)))
        return kBadInput;
    if (const int code = readBitmap(arg(0)); code != kDone)
        return code;
    const int slot = s.SelectedLogo;
    bool converted = false;
    program().handle([&] { converted = program().conversion().FetchLogo(slot, m_pixels); });
    if (!converted)
        return kBadInput;

    // The geometry the pixels were converted with: reading the file again could find another one there.
    const int width = program().conversion().convertedWidth();
    const int height = program().conversion().convertedHeight();
    // The rows as a download sends them: top row first, each pixel's word low byte first.
    QByteArray words;
    words.reserve(qsizetype(width) * height * 2);
    for (int row = height - 1; row >= 0; --row)
        words += LogoDownload::ImageLine(m_pixels, width, row);

    QString error;
    if (!WriteWholeFile(m_run.output, words, error)) {
        say(error);
        return kRefused;
    }
    return kDone;
}

bool Session::prepareSlot(int slot) {
    if (!slotOffered(slot))
        return false;
    // What a click on the strip does in the window, except telling the device: that waits until the file
    // has been accepted. The option group checks the clicked button itself, before its handler runs.
    program().handle([this, slot] {
        LogoStripForm& strip = program().form().strip;
        for (int n = 1; n < int(strip.optLOGO.size()); ++n)
            strip.optLOGO[n].value = n == slot;
        program().panel().selectSlotFromDevice(slot);
    });
    return true;
}

int Session::selectOnDevice(int slot) {
    return send([this, slot] { program().request(Operation::SelectLogo, decimalDigits(slot)); });
}

int Session::sendLogo() {
    if (!inputFileFound(arg(0)))
        return kBadInput;
    if (const QString why = VerifiedDownload::CannotReadBack(program().deviceModel());
        m_run.verify && !why.isEmpty()) {
        say(QStringLiteral("--verify: %1; nothing was sent.").arg(why));
        return kNoSuchOperation;
    }
    const int slot = targetSlot();
    if (!prepareSlot(slot))
        return kBadInput;
    if (const int code = readBitmap(arg(0)); code != kDone)
        return code;
    if (const int code = selectOnDevice(slot); code != kDone)
        return code;

    const qsizetype eventMark = m_events.size();
    const qint64 before = m_port.written();
    m_reportProgress = true;
    using DownloadEnd = LogoDownload::DownloadEnd;
    DownloadEnd end = DownloadEnd::NothingSent;
    bool ended = false;
    VerifiedDownload& verified = program().verifiedDownload();
    const QMetaObject::Connection watch =
        QObject::connect(&verified, &VerifiedDownload::finished, [&](DownloadEnd how) {
            end = how;
            ended = true;
        });
    program().handle([&ended, &verified] { ended = !verified.sendLogo() || ended; });
    // The download ends on its own (sent, failed, timed out, the port lost); the limit only guards
    // against one that never would.
    waitFor([&ended] { return ended; }, kTransferLimitMs, false);
    QObject::disconnect(watch);
    endProgress();
    if (m_port.failed() || !m_port.isOpen()) {
        say(QStringLiteral("The port failed during the download."));
        return kPortFailed;
    }
    if (m_port.written() == before) {
        say(QStringLiteral("The program declined the download; nothing was sent."));
        return kRefused;
    }
    if (end == DownloadEnd::NotConverted)
        return kBadInput;
    if (end == DownloadEnd::Failed || eventSince<TransferFailed>(eventMark))
        return kRefused;
    if (const std::optional<VerifyResult>& result = verified.lastResult()) {
        print(result->text());
        return result->kind == VerifyResult::Kind::Identical ? kDone : kRefused;
    }
    // The monochrome models store the two fields without a word back.
    if (!program().deviceModel().hdFlag())
        return kDone;
    return awaitConfirmation<ImageStored>(eventMark);
}

int Session::getLogo() {
    const int slot = targetSlot();
    if (!prepareSlot(slot))
        return kBadInput;
    if (const int code = selectOnDevice(slot); code != kDone)
        return code;

    m_ask.saveAnswer = QFileInfo(arg(0)).absoluteFilePath();
    const qsizetype mark = m_messages.size();
    const qint64 before = m_port.written();
    m_reportProgress = true;
    LogoUpload& upload = program().upload();
    std::optional<LogoUpload::UploadEnd> end;
    const QMetaObject::Connection watch =
        QObject::connect(&upload, &LogoUpload::finished, [&end](LogoUpload::UploadEnd how) { end = how; });
    const auto forget = qScopeGuard([&watch] { QObject::disconnect(watch); });
    program().handle([&upload] { upload.mnuUpLoadLogo_Click(); });
    if (m_port.written() == before) {
        endProgress();
        if (m_port.failed() || !m_port.isOpen()) {
            say(QStringLiteral("The port failed; nothing was sent."));
            return kPortFailed;
        }
        // Another transfer holds the line; the status line says so.
        if (const QString status = program().form().link.lblUpLoadStatus.caption; !status.isEmpty())
            say(status);
        return kRefused;
    }
    // The program ends the upload itself: when the stream is complete, when the device stays quiet, or
    // when the port closes.
    const Waited waited = waitFor([&end] { return end.has_value(); }, kUploadLimitMs);
    endProgress();
    const bool received = end == LogoUpload::UploadEnd::Received;
    if (waited == Waited::PortFailed || (!received && (m_port.failed() || !m_port.isOpen()))) {
        say(QStringLiteral("The port failed during the upload."));
        return kPortFailed;
    }
    if (!received) {
        if (const QString status = program().form().link.lblUpLoadStatus.caption; !status.isEmpty())
            say(status);
        if (m_messages.size() == mark)
            say(QStringLiteral("The device sent no logo."));
        return kRefused;
    }
    // The logo came but could not be saved (a full disk, a folder without write access).
    return program().upload().lastSave() == LogoUpload::SaveEnd::Saved ? kDone : kRefused;
}

int Session::erase() {
    const int slot = targetSlot();
    if (!prepareSlot(slot))
        return kBadInput;
    if (const int code = selectOnDevice(slot); code != kDone)
        return code;
    const qsizetype mark = m_events.size();
    const qint64 before = m_port.written();
    // The erase waits for the device's confirmation itself, as long as the window waits.
    LogoDownload& download = program().download();
    program().handle([&download] { download.mnu_Erase_RORU_Logo_Click(); });
    if (m_port.written() == before) {
        say(QStringLiteral("The program declined the erase; nothing was sent."));
        return kRefused;
    }
    waitFor([&download] { return !download.busy(); }, kTransferLimitMs, false);
    if (eventSince<Erased>(mark))
        return kDone;
    if (m_port.failed() || !m_port.isOpen()) {
        say(QStringLiteral("The port failed during the erase."));
        return kPortFailed;
    }
    say(QStringLiteral("The device did not confirm the erase within %1 s.").arg(m_run.timeoutMs / 1000.0));
    return kRefused;
}

} // namespace hdv::cli
