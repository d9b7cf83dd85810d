#include "image/LogoDownload.h"

#include "core/Logging.h"
#include "core/settings/ValueRules.h"
#include "core/text/ByteEncoding.h"
#include "image/BitmapWriter.h"

#include <QDir>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace hdv {
namespace {

const QString kTitle = QStringLiteral("PicToQX");
const QByteArray kEraseCommand("    BGE    ");
const QByteArray kWriteImageCommand("    BGW");

constexpr int kMonochromeRowBytes = 32;
constexpr int kMonochromeRows = 64;
/// Lines may run this far ahead of the line's own pace; the port's buffers then never run dry.
constexpr qint64 kMinimumLead = 480;

} // namespace

LogoDownload::LogoDownload(SharedState& state, const DeviceModel& model, LinkSession& session, FormParts form,
                           ErrorFrame& errors, DeviceEvents& events, Operator& ask, ImageState& images,
                           std::vector<std::int32_t>& pixels, PixelConversion& conversion, SerialPort& port,
                           SendCom sendCom, Clock& clock, DownloadHooks hooks)
    : m_state(state), m_model(model), m_session(session), m_form(form), m_errors(errors), m_ask(ask),
      m_images(images), m_pixels(pixels), m_conversion(conversion), m_port(port),
      m_sendCom(std::move(sendCom)), m_clock(clock), m_hooks(std::move(hooks)) {
    QObject::connect(&events, &DeviceEvents::erased, this, [this] { m_eraseConfirmed = true; });
}

// ---- Operator events -----------------------------------------------------------------------------------

void LogoDownload::btn_download_Click() {
    m_cancelRequested = true;
}

bool LogoDownload::abortForShutdown() {
    m_closing = true;
    // Queued behind the line in progress at once, so that it is on its way before the window closes the port.
    if (m_linesRunning && !m_endOfImageSent) {
        send(EndOfImageCommand());
        m_endOfImageSent = true;
    }
    const bool wasRunning = running();
    // Every wait is over once the window closes: what remains of the operation goes out now.
    run();
    return wasRunning;
}

void LogoDownload::sendPixelLine(const QByteArray& command, int number, const QByteArray& line) {
    if (m_pixelLineListener)
        m_pixelLineListener(command, number, line);
    m_lastSent.bytes += line;
    send(line);
}

void LogoDownload::send(const QByteArray& text) {
    // Once the window has closed the port, nothing may open it again.
    if (m_closing && !m_port.isOpen())
        return;
    m_sendCom(text);
}

void LogoDownload::mnuXilinxLogo_Click() {
    if (busy() || m_closing)
        return;
    m_textFileRequested = true;
    PicToQX();
}

void LogoDownload::PicToQX() {
    // A second transfer must not start while one runs (the diagnostics menu stays usable meanwhile).
    if (!start(Operation::Transfer, [this] { startTransfer(); }))
        m_textFileRequested = false;
}

bool LogoDownload::sendLogo(Confirmation confirmation) {
    return start(Operation::Menu, [this, confirmation] { startMenu(confirmation); });
}

void LogoDownload::mnu_Erase_RORU_Logo_Click() {
    if (!m_session.ready())
        return;
    start(Operation::Erase, [this] {
        if (!m_port.isOpen()) {
            m_ask.beep();
            m_errors.ShowError(QStringLiteral("No Valid COM Port Selected"),
                               QStringLiteral("Communication Error!"));
            return complete();
        }
        if (!m_ask.askOkCancel(QStringLiteral("Are you sure you want to erase the selected logo?"),
                               QStringLiteral("Are You Sure?")))
            return complete();
        startErase();
    });
}

// ---- The operation's steps -----------------------------------------------------------------------------

bool LogoDownload::start(Operation operation, const std::function<void()>& begin) {
    if (busy() || m_closing)
        return false;
    m_operation = operation;
    m_step = Step::None;
    m_end = DownloadEnd::NothingSent;
    {
        // A tick or the close arriving while the operation starts (the conversion lets pending events run)
        // leaves the steps to the run() below.
        const bool outer = std::exchange(m_stepping, true);
        const auto restore = qScopeGuard([this, outer] { m_stepping = outer; });
        try {
            begin();
        } catch (...) {
            abandon();
            throw;
        }
    }
    run();
    return true;
}

void LogoDownload::abandon() {
    m_step = Step::None;
    m_linesRunning = false;
    if (m_linePause)
        endTransfer();
    else if (running())
        complete();
}

void LogoDownload::advance() {
    run();
}

void LogoDownload::run() {
    // Called back from inside a step (a hook, a listener, the close): the loop below carries on from there.
    if (m_stepping)
        return;
    m_stepping = true;
    const auto restore = qScopeGuard([this] { m_stepping = false; });
    while (m_step != Step::None) {
        try {
            if (waiting())
                return;
            proceed();
        } catch (const std::exception& failure) {
            // A fault in a step ends the run as a failed transfer; it must not reach the event loop.
            fail(QString::fromLocal8Bit(failure.what()));
            finish();
            abandon();
        }
    }
}

bool LogoDownload::waiting() {
    switch (m_step) {
    case Step::None:
        return false;
    case Step::EraseWait:
        if (m_eraseConfirmed) {
            m_waitTicks = 0;
            m_eraseConfirmed = false;
            m_eraseAnswered = true;
        }
        if (m_waitTicks < 1 || m_closing)
            return false;
        setProgress((m_eraseWaitTicks - m_waitTicks) / double(m_eraseWaitTicks) * 100.0);
        return true;
    case Step::LineRoom:
        return !m_closing && lineMustWait();
    case Step::LineQueued:
        return !m_closing && m_port.bytesToWrite() > 0 && m_port.isOpen() && m_clock.now() < m_lineDeadline;
    case Step::Pause:
        if (m_waitTicks <= 0 || m_closing)
            return false;
        if (m_pauseTick)
            m_pauseTick(m_waitTicks);
        return true;
    }
    return false;
}

void LogoDownload::proceed() {
    const Step step = std::exchange(m_step, Step::None);
    switch (step) {
    case Step::None:
        return;
    case Step::EraseWait:
        return eraseEnded(std::exchange(m_eraseAnswered, false));
    case Step::LineRoom:
        return nextHdLine();
    case Step::LineQueued:
        if (m_port.bytesToWrite() > 0 && !m_closing)
            return lineQueued(!m_port.isOpen() ? Outcome::PortClosed : Outcome::TimedOut);
        return lineQueued(m_closing ? Outcome::Closing : Outcome::Sent);
    case Step::Pause:
        m_pauseTick = {};
        if (const std::function<void()> next = std::exchange(m_afterPause, {}))
            next();
        return;
    }
}

void LogoDownload::pause(int ticks, std::function<void(int countdown)> tick) {
    m_waitTicks = ticks;
    m_pauseTick = std::move(tick);
    m_step = Step::Pause;
}

void LogoDownload::complete() {
    const Operation operation = std::exchange(m_operation, Operation::None);
    m_step = Step::None;
    if (operation == Operation::Erase) {
        Q_EMIT eraseFinished(m_eraseResult);
        return;
    }
    endRecording();
    Q_EMIT finished(m_end);
}

void LogoDownload::startRecording(int slot) {
    if (m_recordingSlot == slot)
        return;
    m_recordingSlot = slot;
    if (m_hooks.transferStarting)
        m_hooks.transferStarting(slot);
}

void LogoDownload::endRecording() {
    const int slot = std::exchange(m_recordingSlot, 0);
    if (slot != 0 && m_hooks.transferEnded)
        m_hooks.transferEnded(slot, m_end == DownloadEnd::Sent);
}

// ---- "Send Logo to RORU" and the erase -----------------------------------------------------------------

void LogoDownload::startMenu(Confirmation confirmation) {
    m_confirmation = confirmation;
    Label& status = m_form.link.lblUpLoadStatus;
    if (!m_model.hdFlag()) {
        status.caption.clear();
        m_images.UploadTargetMarker = 0;
        if (m_hooks.started)
            m_hooks.started();
        startTransfer();
        return;
    }
    // The erase destroys the stored image: the new one must be readable and converted before it is asked
    // for, or a missing or broken file would leave the slot empty.
    if (!checkAndConvertBeforeErase())
        return complete();
    if (confirmation == Confirmation::Ask &&
        !m_ask.askOkCancel(QStringLiteral("Caution, This action will erase the currently selected image and "
                                          "\r\n will download and store the new image.\r\n"
                                          "If download fails, cycle the power on the RORU and repeat."),
                           QStringLiteral("Are You Sure?")))
        return complete();
    m_cancelRequested = false;
    if (m_hooks.started)
        m_hooks.started();
    startRecording(selectedSlot());
    startErase();
}

bool LogoDownload::checkAndConvertBeforeErase() {
    if (m_state.Loading || !m_session.ready())
        return false;
    if (!m_port.isOpen()) {
        m_ask.beep();
        m_errors.ShowError(QStringLiteral("No Valid COM Port Selected"),
                           QStringLiteral("Communication Error!"));
        return false;
    }
    const int slot = selectedSlot();
    if (slot == 0) {
        m_errors.ShowError(QStringLiteral("No logo was selected for download"), QStringLiteral("No Logo"));
        return false;
    }
    // The conversion reports its own failure (missing, unreadable or unfitting file) in the error frame.
    if (m_conversion.FetchLogo(slot, m_pixels))
        return true;
    m_end = DownloadEnd::NotConverted;
    return false;
}

int LogoDownload::selectedSlot() const {
    int slot = 0;
    for (int i = 1; i <= 4; ++i) {
        if (m_form.strip.optLOGO[i].value)
            slot = i;
    }
    return slot;
}

void LogoDownload::startErase() {
    m_eraseConfirmed = false;
    m_eraseAnswered = false;
    send(kEraseCommand);
    m_form.transfer.ProgressBar1.visible = true;
    m_waitTicks = m_eraseWaitTicks;
    m_step = Step::EraseWait;
}

void LogoDownload::eraseEnded(bool confirmed) {
    m_form.transfer.ProgressBar1.visible = false;
    if (m_operation == Operation::Erase) {
        m_eraseResult = confirmed;
        if (m_hooks.eraseEnded)
            m_hooks.eraseEnded(m_state.SelectedLogo, confirmed);
        return complete();
    }
    // From here the slot's image is erased: a run that ends without the new one has failed.
    if (m_closing) {
        m_end = DownloadEnd::Failed;
        return complete();
    }
    if (confirmed && m_cancelRequested) {
        m_end = DownloadEnd::Failed;
        const QString cancelled = QStringLiteral("Process canceled during erase sequence. ");
        if (m_confirmation == Confirmation::Ask)
            m_ask.message(cancelled, QStringLiteral("Aborted"));
        else
            m_errors.ShowError(cancelled, QStringLiteral("Aborted"), MessageKind::Note);
        m_cancelRequested = false;
        return complete();
    }
    m_cancelRequested = false;
    m_form.transfer.btn_download.visible = true;
    m_form.link.lblUpLoadStatus.caption.clear();
    m_images.UploadTargetMarker = 0;
    m_preconverted = true;
    m_afterErase = true;
    startTransfer();
}

// ---- The transfer --------------------------------------------------------------------------------------

void LogoDownload::startTransfer() {
    if (m_state.Loading)
        return endTransfer();
    // The link pause keeps the panel's commands and the status poll off the line for the whole run.
    m_linePause.emplace(m_session.pauseForTransfer());
    m_form.link.lblUpLoadStatus.caption.clear();
    if (!m_session.ready())
        return endTransfer();
    if (!m_port.isOpen()) {
        m_ask.beep();
        m_errors.ShowError(QStringLiteral("No Valid COM Port Selected"),
                           QStringLiteral("Communication Error!"));
        return endTransfer();
    }
    const int slot = selectedSlot();
    if (slot == 0) {
        m_errors.ShowError(QStringLiteral("No logo was selected for download"), QStringLiteral("No Logo"));
        return endTransfer();
    }
    m_state.SelectedLogo = slot;

    ProgressBar& progress = m_form.transfer.ProgressBar1;
    try {
        m_form.window.pointer = MousePointer::Busy;
        progress.value = 0;
        progress.enabled = true;
        progress.visible = true;
        progress.value = 1;
        m_form.link.lblUpLoadStatus.caption = QStringLiteral("Preparing For Download");
        // The download menu converted the image before its erase; the slot cannot have changed since.
        const bool converted = m_preconverted || m_conversion.FetchLogo(slot, m_pixels);
        if (m_cancelRequested) {
            abortedByUser();
            return endTransfer();
        }
        // A conversion that failed has said why; its words must not reach the device.
        if (m_model.hdFlag() && !converted) {
            m_end = DownloadEnd::NotConverted;
            finish();
            return endTransfer();
        }
        m_form.link.lblCopyRight.caption = QStringLiteral("Preparing For Download");
        qCInfo(lcImage) << "download to slot" << slot << (m_model.hdFlag() ? "(HD)" : "(monochrome)");
        m_end = DownloadEnd::Sent;
        m_lastSent = SentLogo{};
        if (m_textFileRequested) {
            writeTextFile();
        } else {
            startRecording(slot);
            if (m_model.hdFlag())
                return startHdLines();
            return monochromeStage(0);
        }
    } catch (const std::exception& failure) {
        fail(QString::fromLocal8Bit(failure.what()));
    }
    finish();
    endTransfer();
}

void LogoDownload::endTransfer() {
    m_linePause.reset();
    m_textFileRequested = false;
    m_preconverted = false;
    if (std::exchange(m_afterErase, false)) {
        m_cancelRequested = false;
        m_form.transfer.btn_download.visible = false;
    }
    complete();
}

void LogoDownload::finish() {
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    progress.value = 0;
    progress.enabled = false;
    progress.visible = false;
    progress.text.clear();
    progress.bytesDone = 0;
    progress.bytesTotal = 0;
    m_form.link.lblUpLoadStatus.caption.clear();
    m_form.window.pointer = MousePointer::Default;
}

void LogoDownload::fail(const QString& why, MessageKind kind) {
    m_errors.ShowError(why, kTitle, kind);
    m_end = DownloadEnd::Failed;
}

void LogoDownload::abortedByUser() {
    fail(QStringLiteral("Download aborted by user."), MessageKind::Note);
    m_form.transfer.btn_download.visible = false;
    m_cancelRequested = false;
    finish();
    m_ask.beep();
}

// ---- The HD lines --------------------------------------------------------------------------------------

void LogoDownload::startHdLines() {
    m_form.link.lblCopyRight.caption = QStringLiteral("Starting Download");
    m_form.link.lblCopyRight.caption = QStringLiteral("Sending Image");
    // The status line follows the step too, beside the progress bar.
    m_form.link.lblUpLoadStatus.caption = QStringLiteral("Sending Image");
    const int width = m_images.ImageWidth;
    const int height = m_images.ImageHeight;
    m_totalBytes = qint64(width) * height * 2;
    const ConversionColours colours = ConversionColours::From(m_state);
    m_lastSent = SentLogo{m_state.SelectedLogo,
                          true,
                          width,
                          height,
                          {},
                          !m_conversion.sizeWordsWritten(),
                          qRgb(std::clamp(colours.key[0], 0, 255), std::clamp(colours.key[1], 0, 255),
                               std::clamp(colours.key[2], 0, 255))};
    m_lastSent.bytes.reserve(m_totalBytes);

    send(kWriteImageCommand);
    m_linesRunning = true;
    m_endOfImageSent = false;
    m_transferStart = m_clock.now();
    m_sentBytes = 0;
    m_row = height - 1;
    if (m_row < 0)
        return endHdLines();
    m_line = ImageLine(m_pixels, width, m_row);
    m_step = Step::LineRoom;
}

bool LogoDownload::lineMustWait() const {
    // Lines may run ahead of the line's pace by a line, or by kMinimumLead when lines are short.
    const qint64 lead = std::max<qint64>(m_line.size(), kMinimumLead);
    return !m_cancelRequested &&
           double(m_sentBytes - lead) > double(elapsedMs()) * kLineBytesPerSecond / 1000.0;
}

void LogoDownload::nextHdLine() {
    if (m_closing) {
        m_end = DownloadEnd::Failed;
        return endHdLines();
    }
    if (m_cancelRequested) {
        fail(QStringLiteral("Download aborted by user."), MessageKind::Note);
        return endHdLines();
    }
    if (!m_port.isOpen()) {
        fail(QStringLiteral("The port closed during the download."));
        return endHdLines();
    }
    m_lineDeadline = m_clock.now().addMSecs(LineTimeoutMs(m_line.size()));
    sendPixelLine(kWriteImageCommand, m_images.ImageHeight - m_row, m_line);
    m_sentBytes += m_line.size();
    m_step = Step::LineQueued;
}

void LogoDownload::lineQueued(Outcome outcome) {
    if (outcome == Outcome::Closing) {
        m_end = DownloadEnd::Failed;
        return endHdLines();
    }
    if (outcome == Outcome::TimedOut) {
        fail(QStringLiteral("Download timed out.\r\nErase and try again."));
        return endHdLines();
    }
    // A port that closed is found before the next line goes out.
    if (m_hooks.lineDelivered)
        m_hooks.lineDelivered();
    const int height = m_images.ImageHeight;
    setProgress(height > 1 ? (height - 1 - m_row) / double(height - 1) * 100.0 : 100.0);
    showRemainingTime(m_sentBytes, m_totalBytes);
    if (--m_row < 0)
        return endHdLines();
    m_line = ImageLine(m_pixels, m_images.ImageWidth, m_row);
    m_step = Step::LineRoom;
}

void LogoDownload::endHdLines() {
    m_line.clear();
    // The device leaves its write mode only on this command, also after a cancel or a time-out.
    if (!m_endOfImageSent)
        send(EndOfImageCommand());
    m_linesRunning = false;
    m_afterPause = [this] {
        finish();
        endTransfer();
    };
    pause(2);
}

std::int64_t LogoDownload::elapsedMs() const {
    return m_transferStart.msecsTo(m_clock.now());
}

void LogoDownload::showRemainingTime(qint64 sentBytes, qint64 totalBytes) {
    const double seconds = double(elapsedMs()) / 1000.0;
    // What the line can have carried so far; the rest of what was sent still waits in the port's buffers.
    const double carried = std::min(double(sentBytes), seconds * kLineBytesPerSecond);
    double rate = kLineBytesPerSecond;
    if (seconds >= 5.0)
        rate = std::clamp(double(sentBytes) / seconds, 1.0, kLineBytesPerSecond);
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    progress.text = RemainingTimeText((double(totalBytes) - carried) / rate);
    progress.bytesDone = sentBytes;
    progress.bytesTotal = totalBytes;
}

// ---- The monochrome fields -----------------------------------------------------------------------------

void LogoDownload::monochromeStage(int stage) {
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    Label& status = m_form.link.lblUpLoadStatus;
    const ControlPanelForm& panel = m_form.panel;
    // Each stage ends in a pause, after which the next one runs.
    m_afterPause = [this, stage] { monochromeStage(stage + 1); };
    switch (stage) {
    case 0:
        // The settings reply brings the panel up to date before TAKE and fade are remembered.
        send("ARS    ");
        return pause(12);
    case 1:
        // Pressing TAKE while it is off would go through the command builder, which sends nothing while the
        // link is paused; only the remembered state matters.
        m_takeWasOn = panel.optTAKE.backColour == colours::Green;
        m_fade = panel.hscrFade.value;
        send("AFR" + byteClamped(0));
        return pause(10);
    case 2:
        status.caption = QStringLiteral("Turning TAKE OFF");
        send("AT0");
        progress.value = 20;
        return pause(10);
    case 3:
        status.caption = QStringLiteral("Starting Download");
        send("ALD");
        progress.value = 30;
        return pause(2);
    case 4:
        sendMonochromeFields();
        return pause(5, [this](int countdown) { setProgress((5 - countdown) / 5.0 * 10.0 + 70.0); });
    case 5:
        progress.value = 80;
        if (m_takeWasOn) {
            status.caption = QStringLiteral("Restoring Settings");
            send("AT1");
            return pause(12, [this](int countdown) {
                setProgress((12 - countdown) / 12.0 * 60.0 + 40.0);
                setProgress((12 - countdown) / 12.0 * 20.0 + 80.0);
            });
        }
        return monochromeStage(6);
    case 6:
        // The fade byte is what the panel sends for its slider, so the device's fade rate is unchanged.
        send("AFR" + byteClamped(100 - m_fade));
        return pause(12);
    case 7:
        send("AFR" + byteClamped(100 - m_fade));
        progress.value = 100;
        return pause(6);
    default:
        m_afterPause = {};
        finish();
        return endTransfer();
    }
}

void LogoDownload::sendMonochromeFields() {
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    Label& status = m_form.link.lblUpLoadStatus;
    const std::uint8_t mask = m_form.panel.NEGATE.value != 0 ? 0xFF : 0x00;
    const int slot = std::clamp(m_state.SelectedLogo, 0, ImageState::kSlots - 1);
    const ImageState::LogoBytes& logo = m_images.LogoStore[std::size_t(slot)];
    const bool shortLogo = m_images.LogoHeight == 32;
    // A 32-row logo fills the upper half of the device's 64 rows; the rows below it are clear.
    auto rowBytes = [&](int frameRow) {
        QByteArray line(kMonochromeRowBytes, '\0');
        const int fileRow = shortLogo ? frameRow - 32 : frameRow;
        for (int i = 0; i < kMonochromeRowBytes; ++i) {
            const std::uint8_t byte =
                fileRow >= 0 ? logo[std::size_t(fileRow * kMonochromeRowBytes + i)] : std::uint8_t(0);
            line[i] = char(byte ^ mask);
        }
        return line;
    };
    m_lastSent =
        SentLogo{m_state.SelectedLogo, false, kMonochromeRowBytes * 8, kMonochromeRows, {}, false, 0};
    const char* fieldNames[] = {"Sending Odd Field", "Sending Even Field"};
    int lineNumber = 0;
    progress.bytesTotal = 2 * 1024;
    progress.bytesDone = 0;
    for (int field = 0; field < 2; ++field) {
        status.caption = QString::fromLatin1(fieldNames[field]);
        const int top = field == 0 ? kMonochromeRows - 2 : kMonochromeRows - 1;
        for (int row = top, index = 0; row >= 0; row -= 2) {
            sendPixelLine("ALD", ++lineNumber, rowBytes(row));
            index += kMonochromeRowBytes;
            progress.bytesDone += kMonochromeRowBytes;
            if (shortLogo)
                setProgress((field * 1024 + index) / 2048.0 * 50.0 + 20.0);
            else
                setProgress((top - row) / double(top) * 20.0 + (field == 0 ? 30.0 : 50.0));
        }
    }
}

void LogoDownload::writeTextFile() {
    if (!m_model.hdFlag()) {
        fail(
            QStringLiteral("The image text file is made from the HD conversion; select the HD model first."));
        return;
    }
    const QString caption = m_form.strip.lblLogoName[1].caption;
    const QString name = caption.left(std::max<qsizetype>(0, caption.size() - 4)) + QStringLiteral(".txt");
    m_form.link.lblCopyRight.caption = QStringLiteral("Saving Image");
    // The text takes milliseconds to build even for the largest image, so it is built in one go; a cancel
    // pressed while the image was converted has already ended the run.
    const QByteArray text = BlockMemoryText(m_pixels, m_images.ImageWidth, m_images.ImageHeight);
    setProgress(100.0);
    QString error;
    if (!SaveWholeFile(QDir::current().filePath(name), text, error))
        fail(error);
}

void LogoDownload::setProgress(double value) {
    m_form.transfer.ProgressBar1.value = std::clamp(rules::ToInt32(value), 0, 100);
}

} // namespace hdv
