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
                           SendCom sendCom, EventPump& pump, Clock& clock, DownloadHooks hooks)
    : m_state(state), m_model(model), m_session(session), m_form(form), m_errors(errors), m_ask(ask),
      m_images(images), m_pixels(pixels), m_conversion(conversion), m_port(port),
      m_sendCom(std::move(sendCom)), m_pump(pump), m_clock(clock), m_hooks(std::move(hooks)) {
    QObject::connect(&events, &DeviceEvents::erased, &m_subscriber, [this] { m_eraseConfirmed = true; });
}

// ---- Wire formats --------------------------------------------------------------------------------------

QByteArray LogoDownload::EndOfImageCommand() {
    return QByteArray(6, char(0xFF)) + "end of transfer    \r\n";
}

QByteArray LogoDownload::ImageLine(const std::vector<std::int32_t>& pixels, int width, int fileRow) {
    QByteArray line(qsizetype(width) * 2, '\0');
    const std::size_t first = std::size_t(fileRow) * std::size_t(width);
    for (int x = 0; x < width; ++x) {
        const std::int32_t word = first + std::size_t(x) < pixels.size() ? pixels[first + std::size_t(x)] : 0;
        line[2 * x] = char(word & 0xFF);
        line[2 * x + 1] = char((word >> 8) & 0xFF);
    }
    return line;
}

QByteArray LogoDownload::BlockMemoryText(const std::vector<std::int32_t>& pixels, int width, int height) {
    auto rowText = [&](int fileRow) {
        QByteArray text;
        const std::size_t first = std::size_t(fileRow) * std::size_t(width);
        for (int group = 0; group * 8 < width; ++group) {
            int bits = 0;
            // Pixels beyond the row's end are clear; they belong to the next row.
            for (int b = 0; b < 8 && group * 8 + b < width; ++b) {
                const std::size_t at = first + std::size_t(group * 8 + b);
                if (at < pixels.size() && ((pixels[at] >> 8) & 0xFF) > 0)
                    bits |= 1 << b;
            }
            text.prepend(hexDigits(bits));
        }
        return text;
    };
    QByteArray out;
    QByteArray kept;
    for (int k = 0; k < height; ++k) {
        const QByteArray text = rowText(height - 1 - k);
        const bool last = k == height - 1;
        if (k % 2 == 0 && !last) {
            kept = text;
            continue;
        }
        // An odd last row has no partner and goes out on a line of its own.
        const QByteArray pair = k % 2 == 1 ? kept + text : text;
        out += "BOXROM.INIT_" + hexDigits(k / 2) + " = 256'h" + pair + (last ? " ;" : " ,") + "\r\n";
    }
    return out;
}

QString LogoDownload::RemainingTimeText(double seconds) {
    const qint64 total = qint64(std::ceil(std::max(0.0, seconds)));
    const qint64 hours = total / 3600;
    const qint64 minutes = total % 3600 / 60;
    const QString secs = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3 remaining")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs);
    return QStringLiteral("%1:%2 remaining").arg(minutes).arg(secs);
}

std::int64_t LogoDownload::LineTimeoutMs(qsizetype lineBytes) {
    return std::int64_t(std::ceil(2.0 * double(lineBytes) * 1000.0 / kLineBytesPerSecond)) + 2000;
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
    return busy();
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
    // A second transfer must not start inside the waits of a running one (the diagnostics menu stays
    // usable meanwhile).
    if (busy() || m_closing) {
        m_textFileRequested = false;
        return;
    }
    ++m_running;
    const auto done = qScopeGuard([this] { --m_running; });
    m_end = DownloadEnd::NothingSent;
    transferCurrentImage();
    endRecording();
}

LogoDownload::DownloadEnd LogoDownload::sendLogo(Confirmation confirmation) {
    if (busy() || m_closing)
        return DownloadEnd::NothingSent;
    ++m_running;
    const auto done = qScopeGuard([this] { --m_running; });
    m_end = DownloadEnd::NothingSent;
    runDownloadMenu(confirmation);
    endRecording();
    return m_end;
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

void LogoDownload::runDownloadMenu(Confirmation confirmation) {
    Label& status = m_form.link.lblUpLoadStatus;
    if (!m_model.hdFlag()) {
        status.caption.clear();
        m_images.UploadTargetMarker = 0;
        if (m_hooks.started)
            m_hooks.started();
        transferCurrentImage();
        return;
    }
    // The erase destroys the stored image: the new one must be readable and converted before it is asked
    // for, or a missing or broken file would leave the slot empty.
    if (!checkAndConvertBeforeErase())
        return;
    if (confirmation == Confirmation::Ask &&
        !m_ask.askOkCancel(QStringLiteral("Caution, This action will erase the currently selected image and "
                                          "\r\n will download and store the new image.\r\n"
                                          "If download fails, cycle the power on the RORU and repeat."),
                           QStringLiteral("Are You Sure?")))
        return;
    m_cancelRequested = false;
    if (m_hooks.started)
        m_hooks.started();
    startRecording(selectedSlot());
    const bool confirmed = eraseAndWait();
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    progress.visible = false;
    // From here the slot's image is erased: a run that ends without the new one has failed.
    if (m_closing) {
        m_end = DownloadEnd::Failed;
        return;
    }
    if (confirmed && m_cancelRequested) {
        m_end = DownloadEnd::Failed;
        const QString cancelled = QStringLiteral("Process canceled during erase sequence. ");
        if (confirmation == Confirmation::Ask)
            m_ask.message(cancelled, QStringLiteral("Aborted"));
        else
            m_errors.ShowError(cancelled, QStringLiteral("Aborted"), MessageKind::Note);
        m_cancelRequested = false;
        return;
    }
    m_cancelRequested = false;
    CommandButton& cancel = m_form.transfer.btn_download;
    cancel.visible = true;
    status.caption.clear();
    m_images.UploadTargetMarker = 0;
    m_preconverted = true;
    transferCurrentImage();
    m_preconverted = false;
    m_cancelRequested = false;
    cancel.visible = false;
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

void LogoDownload::mnu_Erase_RORU_Logo_Click() {
    if (busy() || m_closing || !m_session.ready())
        return;
    ++m_running;
    const auto done = qScopeGuard([this] { --m_running; });
    if (!m_port.isOpen()) {
        m_ask.beep();
        m_errors.ShowError(QStringLiteral("No Valid COM Port Selected"),
                           QStringLiteral("Communication Error!"));
        return;
    }
    if (!m_ask.askOkCancel(QStringLiteral("Are you sure you want to erase the selected logo?"),
                           QStringLiteral("Are You Sure?")))
        return;
    const bool confirmed = eraseAndWait();
    m_form.transfer.ProgressBar1.visible = false;
    if (m_hooks.eraseEnded)
        m_hooks.eraseEnded(m_state.SelectedLogo, confirmed);
}

bool LogoDownload::eraseAndWait() {
    m_eraseConfirmed = false;
    send(kEraseCommand);
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    progress.visible = true;
    m_waitTicks = m_eraseWaitTicks;
    bool confirmed = false;
    while (m_waitTicks >= 1 && !m_closing) {
        setProgress((m_eraseWaitTicks - m_waitTicks) / double(m_eraseWaitTicks) * 100.0);
        m_pump.pump();
        if (m_eraseConfirmed) {
            m_waitTicks = 0;
            m_eraseConfirmed = false;
            confirmed = true;
        }
    }
    return confirmed;
}

// ---- The transfer --------------------------------------------------------------------------------------

void LogoDownload::transferCurrentImage() {
    if (m_state.Loading)
        return;
    // The link pause keeps the panel's commands and the status poll off the line for the whole run.
    auto pause = m_session.pauseForTransfer();
    const auto release = qScopeGuard([this] { m_textFileRequested = false; });
    m_form.link.lblUpLoadStatus.caption.clear();
    if (!m_session.ready())
        return;
    if (!m_port.isOpen()) {
        m_ask.beep();
        m_errors.ShowError(QStringLiteral("No Valid COM Port Selected"),
                           QStringLiteral("Communication Error!"));
        return;
    }
    const int slot = selectedSlot();
    if (slot == 0) {
        m_errors.ShowError(QStringLiteral("No logo was selected for download"), QStringLiteral("No Logo"));
        return;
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
            return;
        }
        // A conversion that failed has said why; its words must not reach the device.
        if (m_model.hdFlag() && !converted) {
            m_end = DownloadEnd::NotConverted;
            finish();
            return;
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
                hdProcedure();
            else
                monochromeProcedure();
        }
    } catch (const std::exception& failure) {
        fail(QString::fromLocal8Bit(failure.what()));
    }
    finish();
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

void LogoDownload::hdProcedure() {
    m_form.link.lblCopyRight.caption = QStringLiteral("Starting Download");
    m_form.link.lblCopyRight.caption = QStringLiteral("Sending Image");
    // The status line follows the step too, beside the progress bar.
    m_form.link.lblUpLoadStatus.caption = QStringLiteral("Sending Image");
    const int width = m_images.ImageWidth;
    const int height = m_images.ImageHeight;
    const qint64 total = qint64(width) * height * 2;
    const ConversionColours colours = ConversionColours::From(m_state);
    m_lastSent = SentLogo{m_state.SelectedLogo,
                          true,
                          width,
                          height,
                          {},
                          !m_conversion.sizeWordsWritten(),
                          qRgb(std::clamp(colours.key[0], 0, 255), std::clamp(colours.key[1], 0, 255),
                               std::clamp(colours.key[2], 0, 255))};
    m_lastSent.bytes.reserve(total);

    send(kWriteImageCommand);
    m_linesRunning = true;
    m_endOfImageSent = false;
    m_transferStart = m_clock.now();
    qint64 sent = 0;
    for (int row = height - 1; row >= 0; --row) {
        const QByteArray line = ImageLine(m_pixels, width, row);
        if (waitForLineRoom(sent, line.size()) == Outcome::Closing) {
            m_end = DownloadEnd::Failed;
            break;
        }
        if (m_cancelRequested) {
            fail(QStringLiteral("Download aborted by user."), MessageKind::Note);
            break;
        }
        if (!m_port.isOpen()) {
            fail(QStringLiteral("The port closed during the download."));
            break;
        }
        const QDateTime deadline = m_clock.now().addMSecs(LineTimeoutMs(line.size()));
        sendPixelLine(kWriteImageCommand, height - row, line);
        sent += line.size();
        const Outcome outcome = waitUntilQueued(deadline);
        if (outcome == Outcome::Closing) {
            m_end = DownloadEnd::Failed;
            break;
        }
        if (outcome == Outcome::TimedOut) {
            fail(QStringLiteral("Download timed out.\r\nErase and try again."));
            break;
        }
        if (m_hooks.lineDelivered)
            m_hooks.lineDelivered();
        setProgress(height > 1 ? (height - 1 - row) / double(height - 1) * 100.0 : 100.0);
        showRemainingTime(sent, total);
    }
    // The device leaves its write mode only on this command, also after a cancel or a time-out.
    if (!m_endOfImageSent)
        send(EndOfImageCommand());
    m_linesRunning = false;
    waitTicks(2);
}

LogoDownload::Outcome LogoDownload::waitForLineRoom(qint64 sentBytes, qsizetype lineBytes) {
    const qint64 lead = std::max<qint64>(lineBytes, kMinimumLead);
    while (!m_cancelRequested &&
           double(sentBytes - lead) > double(elapsedMs()) * kLineBytesPerSecond / 1000.0) {
        if (m_closing)
            return Outcome::Closing;
        m_pump.pump();
    }
    return m_closing ? Outcome::Closing : Outcome::Sent;
}

LogoDownload::Outcome LogoDownload::waitUntilQueued(const QDateTime& deadline) {
    while (m_port.bytesToWrite() > 0) {
        if (m_closing)
            return Outcome::Closing;
        if (!m_port.isOpen())
            return Outcome::PortClosed;
        if (m_clock.now() >= deadline)
            return Outcome::TimedOut;
        m_pump.pump();
    }
    return m_closing ? Outcome::Closing : Outcome::Sent;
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

void LogoDownload::monochromeProcedure() {
    ProgressBar& progress = m_form.transfer.ProgressBar1;
    Label& status = m_form.link.lblUpLoadStatus;
    const ControlPanelForm& panel = m_form.panel;

    // The settings reply brings the panel up to date before TAKE and fade are remembered.
    send("ARS    ");
    waitTicks(12);
    // Pressing TAKE while it is off would go through the command builder, which sends nothing while the
    // link is paused; only the remembered state matters.
    const bool takeWasOn = panel.optTAKE.backColour == colours::Green;
    const int fade = panel.hscrFade.value;
    send("AFR" + byteClamped(0));
    waitTicks(10);
    status.caption = QStringLiteral("Turning TAKE OFF");
    send("AT0");
    progress.value = 20;
    waitTicks(10);
    status.caption = QStringLiteral("Starting Download");
    send("ALD");
    progress.value = 30;
    waitTicks(2);

    const std::uint8_t mask = panel.NEGATE.value != 0 ? 0xFF : 0x00;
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

    waitTicks(5, [this](int countdown) { setProgress((5 - countdown) / 5.0 * 10.0 + 70.0); });
    progress.value = 80;
    if (takeWasOn) {
        status.caption = QStringLiteral("Restoring Settings");
        send("AT1");
        waitTicks(12, [this](int countdown) {
            setProgress((12 - countdown) / 12.0 * 60.0 + 40.0);
            setProgress((12 - countdown) / 12.0 * 20.0 + 80.0);
        });
    }
    // The fade byte is what the panel sends for its slider, so the device's fade rate is unchanged.
    const QByteArray restoreFade = "AFR" + byteClamped(100 - fade);
    send(restoreFade);
    waitTicks(12);
    send(restoreFade);
    progress.value = 100;
    waitTicks(6);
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

// ---- Waiting -------------------------------------------------------------------------------------------

bool LogoDownload::waitTicks(int ticks, const std::function<void(int)>& step) {
    m_waitTicks = ticks;
    while (m_waitTicks > 0) {
        if (m_closing)
            return false;
        if (step)
            step(m_waitTicks);
        m_pump.pump();
    }
    return !m_closing;
}

void LogoDownload::setProgress(double value) {
    m_form.transfer.ProgressBar1.value = std::clamp(rules::ToInt32(value), 0, 100);
}

} // namespace hdv
