#pragma once

#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/DeviceModel.h"
#include "core/time/Clock.h"
#include "image/LogoDownload.h"
#include "image/LogoUpload.h"
#include "image/ReadBackCheck.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"
#include "link/ReplyReceiver.h"

#include <QObject>
#include <functional>
#include <optional>
#include <utility>

namespace hdv {

/// "Send Logo to RORU" with, when "Verify after download" is on, proof of what the device then holds:
/// once the device has confirmed it stored the image (the monochrome models never confirm; theirs is
/// read once the last field went out), the slot is read back through the upload and compared with what
/// was sent. The read-back is the transfer's second phase in the progress row, and CANCEL ends either.
///
/// The verification follows the download's finished(); its two waits (the device's word, the read-back)
/// move on at the end of each tick (advance()), and finished() tells the end of the whole.
class VerifiedDownload : public QObject {
    Q_OBJECT
public:
    struct FormParts {
        TransferForm& transfer;
        Label& lblUpLoadStatus;
        MenuItem& mnuVerifyAfterDownload;
    };
    struct Hooks {
        /// The read-back of the slot matched what was sent.
        std::function<void(int slot)> verified;
        /// Every verification's outcome, whatever it was.
        std::function<void(int slot, const VerifyResult& result)> reported;
    };

    VerifiedDownload(const DeviceModel& model, LinkSession& link, LogoDownload& download, LogoUpload& upload,
                     const ReplyReceiver& receiver, DeviceEvents& events, FormParts form, Settings& settings,
                     Clock& clock, Hooks hooks);

    /// Puts the stored choice on the menu item (the load step).
    void loadChoice();
    /// "Verify after download": toggles and stores the choice.
    void mnuVerifyAfterDownload_Click();
    /// The tool's choice (--verify or not) for its run, over the window's stored one; nothing is stored.
    void overrideChoice(bool on) { m_override = on; }
    bool verifying() const { return m_override.value_or(m_form.mnuVerifyAfterDownload.checked); }
    /// How long the device has to confirm it stored the image before the read-back is given up.
    void setConfirmWaitMs(std::int64_t ms) { m_confirmWaitMs = ms; }

    /// "Send Logo to RORU", then the read-back when verifying. False when refused because a download
    /// runs; otherwise finished() tells how the download ended once its verification (if any) is over.
    bool sendLogo(LogoDownload::Confirmation confirmation = LogoDownload::Confirmation::Ask);
    /// The download or its verification runs.
    bool busy() const { return m_phase != Phase::Idle; }
    /// Tick duty, after the download's: moves the verification on.
    void advance();
    /// The read-back of a download runs now.
    bool readingBack() const { return m_verifying; }
    /// "CANCEL Download": stops the download between lines, or the read-back at once.
    void cancel();
    /// The outcome of the last download's verification; none when it was not verified.
    const std::optional<VerifyResult>& lastResult() const { return m_result; }

    /// Whether a model can give its logo back (the ZO-1 cannot), and if not, why.
    static QString CannotReadBack(const DeviceModel& model);
    static constexpr std::int64_t kConfirmWaitMs = 10000;

Q_SIGNALS:
    void finished(hdv::LogoDownload::DownloadEnd end);

private:
    enum class Phase {
        Idle,
        Downloading, // the download runs
        AwaitStored, // the device's word on the stored image
        ReadingBack, // the read-back's stream
    };

    void downloadFinished(LogoDownload::DownloadEnd end);
    /// Starts the verification of what was sent: the device's word first (HD), then the read-back.
    void startVerifying();
    /// Whether the current phase waits on; the read-back shows its progress when it does.
    bool waiting();
    void proceed();
    /// The device's word on the stored image has come, or will not: empty when it stored it, else why not.
    QString storedOutcome();
    void startReadBack();
    VerifyResult readBackOutcome();
    void report(VerifyResult result);
    void showProgress(qint64 done, qint64 total);

    const DeviceModel& m_model;
    LinkSession& m_link;
    LogoDownload& m_download;
    LogoUpload& m_upload;
    const ReplyReceiver& m_receiver;
    FormParts m_form;
    Settings& m_settings;
    Clock& m_clock;
    Hooks m_hooks;

    enum class StoreWord { None, Stored, Refused };
    StoreWord m_storeWord = StoreWord::None;
    std::optional<bool> m_override;
    bool m_cancel = false;
    bool m_verifying = false;
    std::int64_t m_confirmWaitMs = kConfirmWaitMs;
    std::optional<VerifyResult> m_result;
    Phase m_phase = Phase::Idle;
    /// Running a step: a call back into advance() leaves it to the loop.
    bool m_stepping = false;
    LogoDownload::DownloadEnd m_end = LogoDownload::DownloadEnd::NothingSent;
    /// The verification keeps the download's place from the download's end to its own.
    std::optional<decltype(std::declval<LogoDownload&>().holdForFollowUp())> m_hold;
    /// What the download sent, and into which slot.
    SentLogo m_sent;
    int m_slot = 0;
    QDateTime m_deadline;
    /// How the read-back's upload ended, once it has.
    std::optional<LogoUpload::UploadEnd> m_readBackEnd;
    qint64 m_readBackTotal = 0;
    std::int64_t m_readBackMs = 0;
};

} // namespace hdv
