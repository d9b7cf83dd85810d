#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"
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
#include <QScopeGuard>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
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
/// Each of these is an operation: its handler does what can be done at once and returns; the operation
/// then waits in one of a few steps (the erase confirmation, room on the line, the port's queue, a counted
/// pause) and moves on at the end of each 25 ms tick (advance()), where the device's events, the port's
/// queue and the countdown have been seen. It ends with finished() (eraseFinished() for the erase). Nothing
/// here runs the event loop, so a click or a timer arriving meanwhile finds the operation between steps,
/// and a second operation is refused while one runs (busy()).
class LogoDownload : public QObject {
    Q_OBJECT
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
                 SendCom sendCom, Clock& clock, DownloadHooks hooks = {});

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
    /// The same for callers that follow its end: false when refused because an operation runs or the
    /// window closes (nothing happens then); otherwise finished() tells how it ended, possibly before this
    /// returns (a refusal of the link, port, slot or file, or a declined question).
    bool sendLogo(Confirmation confirmation = Confirmation::Ask);
    /// "Create image Txt File".
    void mnuXilinxLogo_Click();
    /// "CANCEL Download": honoured between lines.
    void btn_download_Click();
    bool cancelRequested() const { return m_cancelRequested; }
    /// Tick duty, first of the tick: counts the download's current wait (the erase confirmation, a paced
    /// pause) down.
    void waitTick() {
        if (m_waitTicks > 0)
            --m_waitTicks;
    }
    /// Tick duty, last of the tick: moves the running operation on as far as what it waits for allows.
    void advance();
    /// Ticks left of the current wait; 0 when none runs.
    int waitTicksLeft() const { return m_waitTicks; }
    /// "Erase Selected Logo From RORU".
    void mnu_Erase_RORU_Logo_Click();
    /// The transfer itself, as the menu entries and the diagnostics menu run it.
    void PicToQX();

    /// The window is closing: a running operation ends now, before this returns. An HD download still
    /// sends its end-of-image command, and a monochrome one still sends its remaining bytes and restores
    /// the device's settings without waiting between them, so the device is never left inside a transfer.
    /// Returns whether an operation was running.
    bool abortForShutdown();
    /// Told of each pixel line of the image just before it is sent, the `number`th of the transfer started by
    /// `command`: the as-run log summarises it instead of writing it out.
    using PixelLineListener =
        std::function<void(const QByteArray& command, int number, const QByteArray& line)>;
    void setPixelLineListener(PixelLineListener listener) { m_pixelLineListener = std::move(listener); }
    /// What the last transfer put on the line, for a read-back to be compared with; its bytes are empty
    /// before the first line of a transfer.
    const SentLogo& lastSent() const { return m_lastSent; }
    /// A download, an erase or the text file is in progress, or a follow-up of a download holds its place.
    bool busy() const { return running() || m_followUps > 0; }
    /// A follow-up of the download that has just finished (its verification) keeps the download's place
    /// until the returned guard goes: busy() stays true meanwhile, so no other operation (the diagnostics
    /// menu's transfer, an erase, the text file, an upload, an interface client) starts between the last
    /// line and the end of the read-back. Holds nest.
    [[nodiscard]] auto holdForFollowUp() {
        ++m_followUps;
        return qScopeGuard([this] { --m_followUps; });
    }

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

Q_SIGNALS:
    /// A download (the menu's, the transfer alone or the text file) has ended.
    void finished(hdv::LogoDownload::DownloadEnd end);
    /// An erase of the menu has ended, with or without the device's confirmation.
    void eraseFinished(bool confirmed);

private:
    enum class Outcome { Sent, TimedOut, PortClosed, Closing };
    /// The operation that runs.
    enum class Operation {
        None,
        Menu,     // "Send Logo to RORU": checks, question, erase (HD), transfer
        Transfer, // the transfer alone (PicToQX), or the text file
        Erase,    // "Erase Selected Logo From RORU"
    };
    /// What the running operation waits for.
    enum class Step {
        None,       // nothing: the operation is between handlers, or has ended
        EraseWait,  // the device's confirmation of the erase, or the end of its countdown
        LineRoom,   // room on the line for the next image line at the line's pace
        LineQueued, // the line just written to leave the port's queue, within its time
        Pause,      // the end of a counted pause (between monochrome commands, after the image)
    };

    /// An operation of this class itself runs (a follow-up's hold aside).
    bool running() const { return m_operation != Operation::None; }
    /// Starts an operation with what it does at once (which may end it, or leave it waiting in a step);
    /// false when one runs or the window closes.
    bool start(Operation operation, const std::function<void()>& begin);
    /// Ends the operation after a fault in one of its steps.
    void abandon();
    /// Runs the steps whose waits are over, until one must wait or the operation has ended.
    void run();
    /// Whether the current step must wait on; it shows the wait's progress when it does.
    bool waiting();
    /// What follows the step whose wait is over.
    void proceed();
    /// The operation has ended: tells the hooks and the listeners.
    void complete();

    void startMenu(Confirmation confirmation);
    /// Link, port, slot and the slot's image converted into the pixel buffer; false (said why) otherwise.
    bool checkAndConvertBeforeErase();
    /// The highest selected logo option of the four, or 0.
    int selectedSlot() const;
    /// Sends the erase command; the erase step then waits up to its ticks for the confirmation.
    void startErase();
    void eraseEnded(bool confirmed);
    /// The body of PicToQX: converts the current slot's image and starts sending it, holding the line
    /// until endTransfer().
    void startTransfer();
    void endTransfer();
    void startHdLines();
    void nextHdLine();
    void lineQueued(Outcome outcome);
    void endHdLines();
    /// The monochrome procedure's stage `stage`, which ends in a pause or the transfer's end.
    void monochromeStage(int stage);
    /// The two interlaced fields, one line after another.
    void sendMonochromeFields();
    void writeTextFile();
    void finish();
    void abortedByUser();
    /// Shows why the transfer stopped and marks the run failed.
    void fail(const QString& why, MessageKind kind = MessageKind::Error);

    /// A pause of ticks; `tick` runs with the countdown at its start and after every tick of it.
    void pause(int ticks, std::function<void(int countdown)> tick = {});
    /// Whether the next line must wait for the line's pace.
    bool lineMustWait() const;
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
    Clock& m_clock;
    DownloadHooks m_hooks;
    PixelLineListener m_pixelLineListener;

    /// The device confirmed the erase since the erase command went out.
    bool m_eraseConfirmed = false;
    /// The erase wait ended on the device's confirmation.
    bool m_eraseAnswered = false;
    /// How the erase operation ended, for eraseFinished().
    bool m_eraseResult = false;
    Confirmation m_confirmation = Confirmation::Ask;
    DownloadEnd m_end = DownloadEnd::NothingSent;
    Operation m_operation = Operation::None;
    Step m_step = Step::None;
    /// Steps are being run (or an operation is being started): a call back into run() leaves them to it.
    bool m_stepping = false;
    /// The menu's HD download has run its erase; its transfer's end hides the CANCEL button again.
    bool m_afterErase = false;
    /// The transfer holds the line from its start to its end.
    std::optional<decltype(std::declval<LinkSession&>().pauseForTransfer())> m_linePause;
    /// What a pause runs at its start and on each of its ticks, and what follows it.
    std::function<void(int countdown)> m_pauseTick;
    std::function<void()> m_afterPause;
    /// The HD lines: the row to send next (from the top), the line written and its time limit.
    int m_row = 0;
    qint64 m_sentBytes = 0;
    qint64 m_totalBytes = 0;
    QByteArray m_line;
    QDateTime m_lineDeadline;
    /// The monochrome procedure's remembered panel: TAKE on and the fade before the transfer.
    bool m_takeWasOn = false;
    int m_fade = 0;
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
    /// Follow-ups holding the download's place.
    int m_followUps = 0;
};

} // namespace hdv
