#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"
#include "core/time/TimerService.h"
#include "image/ImageState.h"
#include "image/PixelConversion.h"
#include "image/ReadBackCheck.h"
#include "link/DeviceEvents.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/SerialPort.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace hdv {

/// What the download needs from modules wired in beside it. Every member may be left empty.
struct DownloadHooks {
    /// A line of the image has left the port. The device says nothing while it receives an image, so the
    /// window's no-reply supervision must count this as a sign of life, or it would close the port in the
    /// middle of a long download.
    std::function<void()> lineDelivered;
    /// The operator's (or the tool's) download begins: after the confirmation, before anything goes out.
    std::function<void()> started;
    /// The transfer is about to change a slot (its erase, or its first line): what the slot holds is no
    /// longer known. The image of the slot has been converted by then.
    std::function<void(int slot)> transferStarting;
    /// The transfer into the slot has ended; everythingSent when its last line went out.
    std::function<void(int slot, bool everythingSent)> transferEnded;
    /// An erase of the slot ended, with or without the device's confirmation.
    std::function<void(int slot, bool confirmed)> eraseEnded;
};

/// Sends the current slot's logo into the device: on the HD model as converted pixel words, line by line
/// after an erase; on the monochrome models as the one-bit logo in two interlaced fields. The same run can
/// write the image as block-memory initialisation text instead. Also the erase of the selected image.
///
/// Waits are cooperative: they pump the window's events and end on the transfer countdown, the device's
/// events (the erase waits for Erased) or the port's queue. The HD lines are paced to the line, so progress,
/// the estimated time remaining and the cancel button follow the real transfer.
class LogoDownload {
public:
    /// The parts of the main window a download shows its progress in, and the controls it reads.
    struct FormParts {
        LinkStatusForm& link;
        TransferForm& transfer;
        WindowState& window; // the busy pointer
        const LogoStripForm& strip;
        const ControlPanelForm& panel; // TAKE, fade and "Negative" as they stand before the transfer
    };

    using SendCom = std::function<void(const QByteArray&)>;

    LogoDownload(SharedState& state, const DeviceModel& model, LinkSession& session, FormParts form,
                 ErrorFrame& errors, DeviceEvents& events, Operator& ask, ImageState& images,
                 std::vector<std::int32_t>& pixels, PixelConversion& conversion, SerialPort& port,
                 SendCom sendCom, EventPump& pump, Clock& clock, DownloadHooks hooks = {});

    /// How a run of "Send Logo to RORU" ended, for callers that act on it (the command-line tool's exit
    /// code). The device's own word on the stored image comes later, as an event.
    enum class DownloadEnd {
        NothingSent,  // refused before anything went out: no link, port or slot, or the operator declined
        NotConverted, // the slot's image could not be read or converted (the error frame says why)
        Failed,       // the transfer stopped: cancelled, the port closed, a line timed out, a fault
        Sent,         // every line went out
    };

    /// Who has agreed to the erase an HD download begins with.
    enum class Confirmation {
        Ask,   // the operator is asked first (the window's menu, the tool's scripted operator)
        Given, // the caller's own request was the agreement (an automation client): nothing is asked, and
               // a cancel during the erase is told in the error frame instead of a dialog
    };
    /// "Send Logo to RORU".
    void mnuDownloadLogotoRam_Click() { sendLogo(); }
    /// The same, saying how it ended.
    DownloadEnd sendLogo(Confirmation confirmation = Confirmation::Ask);
    /// "Create image Txt File".
    void mnuXilinxLogo_Click();
    /// "CANCEL Download": honoured between lines.
    void btn_download_Click();
    bool cancelRequested() const { return m_cancelRequested; }
    /// Tick duty: counts the download's current wait (the erase confirmation, a paced pause) down.
    void waitTick() {
        if (m_waitTicks > 0)
            --m_waitTicks;
    }
    /// Ticks left of the current wait; 0 when none runs.
    int waitTicksLeft() const { return m_waitTicks; }
    /// "Erase Selected Logo From RORU".
    void mnu_Erase_RORU_Logo_Click();
    /// The transfer itself, as the menu entries and the diagnostics menu run it.
    void PicToQX();

    /// The window is closing: a running transfer stops at once without waiting for further ticks. An HD
    /// download still sends its end-of-image command, and a monochrome one still sends its remaining
    /// bytes and restores the device's settings, so the device is never left inside a transfer. Returns
    /// whether a transfer was running; the window should then let the running handler return before it
    /// closes the port and destroys anything.
    bool abortForShutdown();
    /// Told of each pixel line of the image just before it is sent, the `number`th of the transfer started by
    /// `command`: the as-run log summarises it instead of writing it out.
    using PixelLineListener =
        std::function<void(const QByteArray& command, int number, const QByteArray& line)>;
    void setPixelLineListener(PixelLineListener listener) { m_pixelLineListener = std::move(listener); }
    /// What the last transfer put on the line, for a read-back to be compared with; its bytes are empty
    /// before the first line of a transfer.
    const SentLogo& lastSent() const { return m_lastSent; }
    /// A download, an erase or the text file is in progress.
    bool busy() const { return m_running > 0; }

    /// Six bytes 255, "end of transfer" and four spaces, CR LF.
    static QByteArray EndOfImageCommand();
    /// One HD image line: for each pixel from the left its word's low byte, then its second byte.
    static QByteArray ImageLine(const std::vector<std::int32_t>& pixels, int width, int fileRow);
    /// Block-memory initialisation lines, two image rows to a line, top row first.
    static QByteArray BlockMemoryText(const std::vector<std::int32_t>& pixels, int width, int height);
    /// "8:53 remaining" for a number of seconds; hours are shown when there are any.
    static QString RemainingTimeText(double seconds);
    /// How long a line may take to leave the port's queue: twice its time on the line, plus 2 seconds.
    static std::int64_t LineTimeoutMs(qsizetype lineBytes);

    static constexpr int kEraseWaitTicks = 400;
    /// How many ticks the erase waits for its confirmation (the tool's --timeout); 400 otherwise.
    void setEraseWaitTicks(int ticks) { m_eraseWaitTicks = std::max(1, ticks); }
    /// A 9600-baud line with one start and one stop bit.
    static constexpr double kLineBytesPerSecond = 960.0;

private:
    enum class Outcome { Sent, TimedOut, PortClosed, Closing };

    void runDownloadMenu(Confirmation confirmation);
    /// Link, port, slot and the slot's image converted into the pixel buffer; false (said why) otherwise.
    bool checkAndConvertBeforeErase();
    /// The highest selected logo option of the four, or 0.
    int selectedSlot() const;
    /// Sends the erase command and waits up to 400 ticks for its confirmation; true when it came.
    bool eraseAndWait();
    /// The body of PicToQX: converts the current slot's image and sends it, holding the line meanwhile.
    void transferCurrentImage();
    void hdProcedure();
    void monochromeProcedure();
    void writeTextFile();
    void finish();
    void abortedByUser();
    /// Shows why the transfer stopped and marks the run failed.
    void fail(const QString& why, MessageKind kind = MessageKind::Error);

    /// Waits for the countdown (false when the window closes); the step runs before every pump.
    bool waitTicks(int ticks, const std::function<void(int countdown)>& step = {});
    /// Holds a line back while the line is still busy with the ones before it.
    Outcome waitForLineRoom(qint64 sentBytes, qsizetype lineBytes);
    Outcome waitUntilQueued(const QDateTime& deadline);
    void showRemainingTime(qint64 sentBytes, qint64 totalBytes);
    std::int64_t elapsedMs() const;
    void send(const QByteArray& text);
    void sendPixelLine(const QByteArray& command, int number, const QByteArray& line);
    void setProgress(double value);
    /// Tells the hooks once per run that the slot is about to change, and at the end how the run went.
    void startRecording(int slot);
    void endRecording();

    SharedState& m_state;
    const DeviceModel& m_model;
    LinkSession& m_session;
    FormParts m_form;
    ErrorFrame& m_errors;
    Operator& m_ask;
    ImageState& m_images;
    std::vector<std::int32_t>& m_pixels;
    PixelConversion& m_conversion;
    SerialPort& m_port;
    SendCom m_sendCom;
    EventPump& m_pump;
    Clock& m_clock;
    DownloadHooks m_hooks;
    PixelLineListener m_pixelLineListener;

    /// The device confirmed the erase since the erase command went out.
    bool m_eraseConfirmed = false;
    /// Holds the subscription to the device's events for as long as the download lives.
    QObject m_subscriber;
    DownloadEnd m_end = DownloadEnd::NothingSent;
    int m_running = 0;
    bool m_closing = false;
    bool m_cancelRequested = false;
    /// Ticks left of the current wait, counted down by waitTick().
    int m_waitTicks = 0;
    int m_eraseWaitTicks = kEraseWaitTicks;
    bool m_textFileRequested = false;
    bool m_linesRunning = false;
    bool m_endOfImageSent = false;
    bool m_preconverted = false;
    QDateTime m_transferStart;
    SentLogo m_lastSent;
    /// The slot this run has told the hooks it changes; 0 when none.
    int m_recordingSlot = 0;
};

} // namespace hdv
