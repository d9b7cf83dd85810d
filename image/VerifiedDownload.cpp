#include "image/VerifiedDownload.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/ValueRules.h"

#include <QScopeGuard>
#include <algorithm>

namespace hdv {
namespace {

/// What the HD stream carries besides the image: its marker, a separator and the end byte.
constexpr qint64 kHdStreamFrame = 8;
/// The time the receiver gives a stream to begin, and a margin over the line's own time for the rest.
constexpr std::int64_t kStartMs = std::int64_t(LogoUpload::kUploadWaitTicks) * 25;
constexpr std::int64_t kMarginMs = 5000;

} // namespace

VerifiedDownload::VerifiedDownload(const DeviceModel& model, LinkSession& link, LogoDownload& download,
                                   LogoUpload& upload, const ReplyReceiver& receiver, DeviceEvents& events,
                                   FormParts form, Settings& settings, EventPump& pump, Clock& clock,
                                   Hooks hooks)
    : m_model(model), m_link(link), m_download(download), m_upload(upload), m_receiver(receiver),
      m_form(form), m_settings(settings), m_pump(pump), m_clock(clock), m_hooks(std::move(hooks)) {
    QObject::connect(&events, &DeviceEvents::imageStored, &m_subscriber,
                     [this] { m_storeWord = StoreWord::Stored; });
    QObject::connect(&events, &DeviceEvents::transferFailed, &m_subscriber,
                     [this] { m_storeWord = StoreWord::Refused; });
}

void VerifiedDownload::loadChoice() {
    m_form.mnuVerifyAfterDownload.checked = m_settings.readTrueTest(settings::VerifyAfterDownload);
}

void VerifiedDownload::mnuVerifyAfterDownload_Click() {
    MenuItem& item = m_form.mnuVerifyAfterDownload;
    item.checked = !item.checked;
    m_settings.writeBool(settings::VerifyAfterDownload, item.checked);
}

QString VerifiedDownload::CannotReadBack(const DeviceModel& model) {
    if (model.modelNumber() <= 1)
        return QStringLiteral("the ZO-1 cannot send its logo back");
    return {};
}

void VerifiedDownload::cancel() {
    if (m_verifying)
        m_cancel = true;
    else
        m_download.btn_download_Click();
}

LogoDownload::DownloadEnd VerifiedDownload::sendLogo(LogoDownload::Confirmation confirmation) {
    m_result.reset();
    m_cancel = false;
    m_storeWord = StoreWord::None;
    const LogoDownload::DownloadEnd end = m_download.sendLogo(confirmation);
    if (end != LogoDownload::DownloadEnd::Sent || !verifying())
        return end;
    const int slot = m_download.lastSent().slot;
    m_verifying = true;
    m_result = verifyAfterDownload();
    m_verifying = false;
    if (m_result->kind == VerifyResult::Kind::Identical && m_hooks.verified)
        m_hooks.verified(slot);
    if (m_hooks.reported)
        m_hooks.reported(slot, *m_result);
    return end;
}

VerifyResult VerifiedDownload::verifyAfterDownload() {
    VerifyResult result;
    if (const QString why = CannotReadBack(m_model); !why.isEmpty()) {
        result.reason = why;
        return result;
    }
    const SentLogo sent = m_download.lastSent();
    if (sent.bytes.isEmpty()) {
        result.reason = QStringLiteral("nothing was sent");
        return result;
    }
    if (sent.hd) {
        if (const QString why = awaitStored(); !why.isEmpty()) {
            result.reason = why;
            return result;
        }
    }
    return readBackAndCompare(sent);
}

QString VerifiedDownload::awaitStored() {
    Label& status = m_form.lblUpLoadStatus;
    status.caption = QStringLiteral("Waiting for the device to store the image");
    const QDateTime deadline = m_clock.now().addMSecs(m_confirmWaitMs);
    CommandButton& cancel = m_form.transfer.btn_download;
    cancel.visible = true;
    while (m_storeWord == StoreWord::None && !m_cancel && m_clock.now() < deadline)
        m_pump.pump();
    cancel.visible = false;
    status.caption.clear();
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
    return QStringLiteral("the device did not confirm it stored the image within %1 s")
        .arg(double(m_confirmWaitMs) / 1000.0);
}

VerifyResult VerifiedDownload::readBackAndCompare(const SentLogo& sent) {
    VerifyResult result;
    std::optional<QByteArray> data;
    if (!m_upload.readBack([&data](const QByteArray& bytes) { data = bytes; })) {
        result.reason = QStringLiteral("the read-back could not be requested (the line is busy)");
        return result;
    }
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    CommandButton& cancel = m_form.transfer.btn_download;
    const auto done = qScopeGuard([&] {
        cancel.visible = false;
        progress.visible = false;
        progress.text.clear();
        progress.bytesDone = 0;
        progress.bytesTotal = 0;
        m_form.lblUpLoadStatus.caption.clear();
    });
    cancel.visible = true;
    progress.visible = true;
    const qint64 total = sent.hd ? sent.bytes.size() + kHdStreamFrame : ReplyReceiver::kStandardUploadLength;
    const std::int64_t lineMs = std::int64_t(double(total) * 2000.0 / LogoDownload::kLineBytesPerSecond);
    const QDateTime deadline = m_clock.now().addMSecs(kStartMs + lineMs + kMarginMs);
    // The upload ends on its own: the stream complete, broken off, or never begun.
    while (!data && m_link.uploading() && !m_cancel && m_clock.now() < deadline) {
        const qint64 got = sent.hd ? m_link.hdUploadBytes() : qint64(m_receiver.replyBuffer().size());
        showProgress(std::min(got, total), total);
        m_pump.pump();
    }
    if (m_cancel) {
        m_upload.dropReadBack();
        result.reason = QStringLiteral("cancelled during the read-back");
        return result;
    }
    if (!data && m_link.uploading()) {
        m_upload.dropReadBack();
        result.reason = QStringLiteral("the read-back did not end within %1 s")
                            .arg((kStartMs + lineMs + kMarginMs) / 1000);
        return result;
    }
    if (!data) {
        m_upload.dropReadBack();
        result.reason = QStringLiteral("the device sent no logo back");
        return result;
    }
    return CompareReadBack(sent, *data);
}

void VerifiedDownload::showProgress(qint64 done, qint64 total) {
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    m_form.lblUpLoadStatus.caption = QStringLiteral("Verifying: reading the logo back");
    progress.value = total > 0 ? std::clamp(rules::ToInt32(double(done) * 100.0 / double(total)), 0, 100) : 0;
    progress.text = QStringLiteral("Verifying, ") +
                    LogoDownload::RemainingTimeText(double(total - done) / LogoDownload::kLineBytesPerSecond);
    progress.bytesDone = done;
    progress.bytesTotal = total;
}

} // namespace hdv
