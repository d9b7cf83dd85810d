/*
 * Runs a logo download and, when verifying is on, the check that follows it, as a state machine of
 * four phases: Idle, Downloading, AwaitStored and ReadingBack. sendLogo starts the download.
 * downloadFinished either ends the whole at once or takes the download's hold and starts
 * verifying. HD logos first wait for the device's stored or refused word; other logos go straight
 * to the read-back, an upload that runs until its end event or a deadline worked out from the
 * stream's size. advance, called each tick, steps the phases on until one waits again, and report
 * clears everything, calls the hooks and emits finished with the download's end.
 */
#include "image/VerifiedDownload.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/ValueRules.h"

#include <QScopeGuard>
#include <algorithm>
#include <utility>

namespace hdv {
namespace {

/// What the HD stream carries besides the image: its marker, a separator and the end byte.
constexpr qint64 kHdStreamFrame = 8;
/// The time the receiver gives a stream to begin, and a margin over the line's own time for the rest.
constexpr std::int64_t kStartMs = std::int64_t(LogoUpload::kUploadWaitTicks) * 25;
constexpr std::int64_t kMarginMs = 5000;

// Only the reason is set; every other field keeps VerifyResult's defaults.
VerifyResult NotVerified(const QString& why) {
    VerifyResult result;
    result.reason = why;
    return result;
}

} // namespace

VerifiedDownload::VerifiedDownload(const DeviceModel& model, LinkSession& link, LogoDownload& download,
                                   LogoUpload& upload, const ReplyReceiver& receiver, DeviceEvents& events,
                                   FormParts form, Settings& settings, Clock& clock, Hooks hooks)
    : m_model(model), m_link(link), m_download(download), m_upload(upload), m_receiver(receiver),
      m_form(form), m_settings(settings), m_clock(clock), m_hooks(std::move(hooks)) {
    // The device's word can arrive during the download itself; it is cleared only in sendLogo, so
    // an early word still counts.
    QObject::connect(&events, &DeviceEvents::imageStored, this, [this] { m_storeWord = StoreWord::Stored; });
    QObject::connect(&events, &DeviceEvents::transferFailed, this,
                     [this] { m_storeWord = StoreWord::Refused; });
    QObject::connect(&download, &LogoDownload::finished, this,
                     [this](LogoDownload::DownloadEnd end) { downloadFinished(end); });
    // Only an upload that ends during ReadingBack counts, so uploads started elsewhere do not end
    // a read-back.
    QObject::connect(&upload, &LogoUpload::finished, this, [this](LogoUpload::UploadEnd end) {
        if (m_phase == Phase::ReadingBack)
            m_readBackEnd = end;
    });
}

void VerifiedDownload::loadChoice() {
    m_form.mnuVerifyAfterDownload.checked = m_settings.readTrueTest(settings::VerifyAfterDownload);
}

void VerifiedDownload::mnuVerifyAfterDownload_Click() {
    MenuItem& item = m_form.mnuVerifyAfterDownload;
    item.checked = !item.checked;
    // The toggled state is stored at once, so it is what loadChoice puts back next time.
    m_settings.writeBool(settings::VerifyAfterDownload, item.checked);
}

QString VerifiedDownload::CannotReadBack(const DeviceModel& model) {
    // Model numbers 0 and 1 get a reason; any non-empty reason ends the verification before
    // anything is read.
    if (model.modelNumber() <= 1)
        return QStringLiteral("the ZO-1 cannot send its logo back");
    return {};
}

void VerifiedDownload::cancel() {
    // During verification cancelling only sets the flag, which waiting() and the outcome checks
    // see on the next step; otherwise the download's own button handler stops it.
    if (m_verifying)
        m_cancel = true;
    else
        m_download.btn_download_Click();
}

bool VerifiedDownload::sendLogo(LogoDownload::Confirmation confirmation) {
    if (busy() || m_download.busy())
        return false;
    // The previous result, cancel and device word are cleared before the start; if the download
    // refuses, the phase goes back to Idle.
    m_result.reset();
    m_cancel = false;
    m_storeWord = StoreWord::None;
    m_phase = Phase::Downloading;
    if (m_download.sendLogo(confirmation))
        return true;
    m_phase = Phase::Idle;
    return false;
}

void VerifiedDownload::downloadFinished(LogoDownload::DownloadEnd end) {
    // The diagnostics menu's transfer ends here too; only the download started above is followed.
    if (m_phase != Phase::Downloading)
        return;
    m_end = end;
    // A download that did not send everything, or verifying switched off, ends here; m_result
    // stays empty, so lastResult() gives none.
    if (end != LogoDownload::DownloadEnd::Sent || !verifying()) {
        m_phase = Phase::Idle;
        Q_EMIT finished(end);
        return;
    }
    m_slot = m_download.lastSent().slot;
    m_verifying = true;
    // Until the read-back has ended nothing else may start on the download's behalf.
    m_hold.emplace(m_download.holdForFollowUp());
    startVerifying();
    // Stepping at once lets a device word that came during the download move things on without
    // waiting a tick.
    advance();
}

void VerifiedDownload::startVerifying() {
    m_sent = m_download.lastSent();
    // Checks in order: the model, then an empty send, then HD; the first two report straight away
    // and leave the phase Idle.
    if (const QString why = CannotReadBack(m_model); !why.isEmpty())
        return report(NotVerified(why));
    if (m_sent.bytes.isEmpty())
        return report(NotVerified(QStringLiteral("nothing was sent")));
    if (!m_sent.hd)
        return startReadBack();
    m_form.lblUpLoadStatus.caption = QStringLiteral("Waiting for the device to store the image");
    // With the default wait of 10000 ms the device has 10 s from now to answer.
    m_deadline = m_clock.now().addMSecs(m_confirmWaitMs);
    m_form.transfer.btn_download.visible = true;
    m_phase = Phase::AwaitStored;
}

void VerifiedDownload::advance() {
    if (m_stepping)
        return;
    m_stepping = true;
    // The guard clears m_stepping on every way out, so a later tick can step again.
    const auto restore = qScopeGuard([this] { m_stepping = false; });
    // Each proceed() either reports (Idle) or moves AwaitStored to ReadingBack, so one call takes
    // at most two steps.
    while ((m_phase == Phase::AwaitStored || m_phase == Phase::ReadingBack) && !waiting())
        proceed();
}

bool VerifiedDownload::waiting() {
    if (m_phase == Phase::AwaitStored)
        return m_storeWord == StoreWord::None && !m_cancel && m_clock.now() < m_deadline;
    // The upload ends on its own: the stream complete, broken off, or never begun.
    if (!m_readBackEnd && !m_cancel && m_clock.now() < m_deadline) {
        // HD progress is counted by the link, other logos by the reply buffer, then clamped so it
        // never shows more than the total.
        const qint64 got = m_sent.hd ? m_link.hdUploadBytes() : qint64(m_receiver.replyBuffer().size());
        showProgress(std::min(got, m_readBackTotal), m_readBackTotal);
        return true;
    }
    return false;
}

void VerifiedDownload::proceed() {
    if (m_phase == Phase::ReadingBack)
        return report(readBackOutcome());
    m_form.transfer.btn_download.visible = false;
    m_form.lblUpLoadStatus.caption.clear();
    // Empty only for a Stored word without cancel; anything else reports its reason.
    if (const QString why = storedOutcome(); !why.isEmpty())
        return report(NotVerified(why));
    startReadBack();
}

QString VerifiedDownload::storedOutcome() {
    // Cancel is checked first, so it wins even over a Stored word.
    if (m_cancel)
        return QStringLiteral("cancelled before the read-back");
    switch (m_storeWord) {
    case StoreWord::Stored:
        return {};
    case StoreWord::Refused:
        return QStringLiteral("the device did not store the image");
    case StoreWord::None:
        break;
    }
    // The milliseconds are shown as seconds, e.g. 10000 gives "within 10 s".
    return QStringLiteral("the device did not confirm it stored the image within %1 s")
        .arg(double(m_confirmWaitMs) / 1000.0);
}

void VerifiedDownload::startReadBack() {
    // Cleared before the request so an earlier upload's end cannot finish this read-back.
    m_readBackEnd.reset();
    if (!m_upload.readBack())
        return report(NotVerified(QStringLiteral("the read-back could not be requested (the line is busy)")));
    m_form.transfer.btn_download.visible = true;
    m_form.transfer.ProgressBar1.visible = true;
    // An HD stream is the sent bytes plus the 8-byte frame; any other read-back has the standard
    // upload length.
    m_readBackTotal = m_sent.hd ? m_sent.bytes.size() + kHdStreamFrame : ReplyReceiver::kStandardUploadLength;
    // Twice the line's nominal time for the total; the deadline adds the receiver's start wait and
    // a 5 s margin.
    const std::int64_t lineMs =
        std::int64_t(double(m_readBackTotal) * 2000.0 / LogoDownload::kLineBytesPerSecond);
    m_readBackMs = kStartMs + lineMs + kMarginMs;
    m_deadline = m_clock.now().addMSecs(m_readBackMs);
    m_phase = Phase::ReadingBack;
}

VerifyResult VerifiedDownload::readBackOutcome() {
    // The progress row and status are cleared first, whatever the outcome.
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    m_form.transfer.btn_download.visible = false;
    progress.visible = false;
    progress.text.clear();
    progress.bytesDone = 0;
    progress.bytesTotal = 0;
    m_form.lblUpLoadStatus.caption.clear();
    // Taking the end out of m_readBackEnd leaves it empty for the next read-back.
    const std::optional<LogoUpload::UploadEnd> end = std::exchange(m_readBackEnd, std::nullopt);
    if (m_cancel) {
        // The upload is still running on cancel and on timeout, so it is dropped; an upload that
        // ended needs no drop.
        m_upload.dropReadBack();
        return NotVerified(QStringLiteral("cancelled during the read-back"));
    }
    if (!end) {
        m_upload.dropReadBack();
        // Integer division rounds down: 12500 ms shows as 12 s.
        return NotVerified(QStringLiteral("the read-back did not end within %1 s").arg(m_readBackMs / 1000));
    }
    if (*end != LogoUpload::UploadEnd::Received)
        return NotVerified(QStringLiteral("the device sent no logo back"));
    return CompareReadBack(m_sent, m_upload.readBackData());
}

void VerifiedDownload::report(VerifyResult result) {
    // Idle and the released hold come before the hooks and finished(), so their handlers can
    // already start another download.
    m_phase = Phase::Idle;
    m_verifying = false;
    m_hold.reset();
    m_result = std::move(result);
    m_sent = SentLogo{};
    // The verified hook runs only for an identical read-back; reported runs for every outcome.
    if (m_result->kind == VerifyResult::Kind::Identical && m_hooks.verified)
        m_hooks.verified(m_slot);
    if (m_hooks.reported)
        m_hooks.reported(m_slot, *m_result);
    Q_EMIT finished(m_end);
}

void VerifiedDownload::showProgress(qint64 done, qint64 total) {
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    m_form.lblUpLoadStatus.caption = QStringLiteral("Verifying: reading the logo back");
    // Percent of bytes done, clamped to 0..100, e.g. 500 of 2000 gives 25; a zero total shows 0.
    progress.value = total > 0 ? std::clamp(rules::ToInt32(double(done) * 100.0 / double(total)), 0, 100) : 0;
    progress.text = QStringLiteral("Verifying, ") +
                    LogoDownload::RemainingTimeText(double(total - done) / LogoDownload::kLineBytesPerSecond);
    progress.bytesDone = done;
    progress.bytesTotal = total;
}

} // namespace hdv
