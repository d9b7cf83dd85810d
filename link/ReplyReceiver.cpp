#include "link/ReplyReceiver.h"

#include "core/Logging.h"
#include "core/text/ByteText.h"

#include <algorithm>

namespace hdv {

ReplyReceiver::ReplyReceiver(const DeviceModel& model, LinkSession& session, LinkStatusForm& link,
                             MenuBarForm& menus, TransferForm& transfer, SerialPort& port, PortManager& ports,
                             CommandRequests& commands, ErrorFrame& errors, ReplyConsumers consumers)
    : m_model(model), m_session(session), m_link(link), m_menus(menus), m_transfer(transfer), m_port(port),
      m_ports(ports), m_commands(commands), m_errors(errors), m_consumers(std::move(consumers)) {}

void ReplyReceiver::portReadyRead() {
    if (m_port.bytesAvailable() >= ReceiveThreshold)
        CollectReply();
}

void ReplyReceiver::replyTick() {
    // Bytes that arrived while the link was not ready were announced then and are not announced again:
    // the port holds a bounded amount and reads no more until they are taken.
    if (ReplyCountdown == 0 && m_port.bytesAvailable() >= ReceiveThreshold)
        CollectReply();
    if (ReplyCountdown > 0) {
        --ReplyCountdown;
        const bool expired = ReplyCountdown == 0;
        CollectReply();
        // A logo request the device never answered would otherwise hold the line, and stop the status poll,
        // for good: nothing else ever clears the wait.
        if (m_session.uploading(LinkSession::Upload::Standard) && ReplyCountdown == 0 &&
            m_replyBuffer.isEmpty() && m_session.ready()) {
            m_session.endUpload(LinkSession::Upload::Standard);
            ReceiveThreshold = kReceiveThreshold;
            m_transfer.ProgressBar1.visible = false;
            m_link.lblUpLoadStatus.caption = QStringLiteral("No reply from the device.");
        }
        // An HD stream that stops short, or never begins, ends on its quiet time like a complete one; the
        // upload then finds what is missing.
        if (expired && ReplyCountdown == 0 && m_session.uploading(LinkSession::Upload::Hd) &&
            m_session.ready())
            endHdUpload();
    }
}

void ReplyReceiver::endHdUpload() {
    m_transfer.ProgressBar1.visible = false;
    // The last piece goes over while the byte count still says how far the stream got.
    if (!m_replyBuffer.isEmpty()) {
        m_completeReply.swap(m_replyBuffer);
        m_replyBuffer.clear();
        if (m_consumers.hdChunk)
            m_consumers.hdChunk(m_completeReply);
        m_completeReply.clear();
    }
    m_session.endUpload(LinkSession::Upload::Hd);
    if (m_consumers.hdUploadEnded)
        m_consumers.hdUploadEnded();
}

void ReplyReceiver::CollectReply() {
    if (!m_session.ready())
        return;
    Label& status = m_link.lblUpLoadStatus;
    ProgressBar& progress = m_transfer.ProgressBar1;
    if (m_session.uploading(LinkSession::Upload::Standard) && m_replyBuffer.size() < 10) {
        status.caption = QStringLiteral("Waiting for Reply %1").arg(ReplyCountdown);
        progress.visible = ReplyCountdown >= 2;
        if (!progress.visible)
            status.caption.clear();
    }
    while (m_port.isOpen() && m_port.bytesAvailable() >= 1) {
        const QByteArray bytes = m_port.readAll();
        if (bytes.isEmpty())
            break;
        qCDebug(lcTraffic).noquote() << "read" << VisibleBytes(bytes);
        for (char byte : bytes)
            collectByte(byte);
    }
    // An HD stream is never a reply: it ends on its end byte or its quiet time, never on a short pause.
    if (ReplyCountdown > 0 || m_replyBuffer.isEmpty() || m_session.uploading(LinkSession::Upload::Hd))
        return;

    const bool standardUpload = m_session.uploading(LinkSession::Upload::Standard);
    if (standardUpload)
        progress.visible = false;
    m_floodTold = false;
    m_completeReply.swap(m_replyBuffer);
    m_replyBuffer.clear();
    if (standardUpload) {
        finishStandardUpload(m_completeReply);
    } else {
        if (m_completeReply.size() < 11) {
            // Too short to be a reply of the device: dropped.
            ReplyCountdown = 2;
            return;
        }
        deliverReply(m_completeReply);
    }
    m_completeReply.clear();
    if (m_session.transferring()) {
        // A transfer owns the line: its queued output must go out whole; only stale input is dropped.
        dropInput();
        return;
    }
    m_port.purge();
}

void ReplyReceiver::dropInput() {
    const QByteArray dropped = m_port.readAll();
    if (!dropped.isEmpty())
        qCDebug(lcTraffic).noquote() << "read and dropped" << VisibleBytes(dropped);
}

void ReplyReceiver::collectByte(char byte) {
    m_replyBuffer.append(byte);
    Label& status = m_link.lblUpLoadStatus;
    ProgressBar& progress = m_transfer.ProgressBar1;
    if (m_session.uploading(LinkSession::Upload::Hd)) {
        progress.visible = true;
        m_session.countHdUploadBytes();
        status.caption = QStringLiteral("Transfering");
        ReplyCountdown = kUploadQuietTicks;
        if (m_session.hdUploadBytes() > 32) {
            if (static_cast<unsigned char>(byte) == 255) {
                endHdUpload();
            } else if (m_replyBuffer.size() > 127) {
                m_completeReply = m_replyBuffer;
                m_replyBuffer.clear();
                // The device is silent about everything else while it streams.
                m_ports.replyReceived();
                if (m_consumers.hdChunk)
                    m_consumers.hdChunk(m_completeReply);
            }
        }
        // Every byte of the stream keeps the full quiet time, so that a pause cannot cut the stream.
        return;
    }
    // Dropped in halves, so that a flood costs one move per kLongestReply bytes, not one per byte.
    if (m_replyBuffer.size() > 2 * kLongestReply)
        dropOldestBytes();
    if (!m_session.uploading(LinkSession::Upload::Standard)) {
        ReplyCountdown = m_replyBuffer.startsWith("(C)") ? 3 : 2;
    } else if (!m_model.hdFlag()) {
        ReplyCountdown = kUploadQuietTicks;
        const qsizetype length = m_replyBuffer.size();
        if (length % 16 == 0)
            progress.value = int(std::min<qsizetype>(100, length * 100 / 2077));
        if (length > 10)
            status.caption = QStringLiteral("Reading Data %1").arg(length);
        if (length > 5000)
            ReplyCountdown = 0;
    } else {
        ReplyCountdown = std::max(ReplyCountdown, kUploadQuietTicks);
    }
}

void ReplyReceiver::dropOldestBytes() {
    m_replyBuffer.remove(0, m_replyBuffer.size() - kLongestReply);
    if (m_floodTold)
        return;
    m_floodTold = true;
    m_errors.ShowError(
        QStringLiteral("The device sends without a pause, so no reply can end; its oldest bytes are "
                       "dropped and only the last %1 are kept.")
            .arg(kLongestReply),
        QStringLiteral("CollectReply"));
}

void ReplyReceiver::finishStandardUpload(const QByteArray& stream) {
    if (stream.size() >= kStandardUploadLength) {
        if (m_consumers.standardUpload)
            m_consumers.standardUpload(stream);
    } else {
        m_link.lblUpLoadStatus.caption =
            QStringLiteral("Data stream too short: %1 Bytes of 2052.").arg(stream.size());
    }
    m_session.endUpload(LinkSession::Upload::Standard);
    ReceiveThreshold = kReceiveThreshold;
    dropInput();
    m_transfer.ProgressBar1.visible = false;
}

void ReplyReceiver::deliverReply(const QByteArray& reply) {
    m_session.replyArrived();
    m_menus.mnuUpLoadLogo.enabled = true;
    m_menus.mnuUpLoadLogo.visible = true;
    if (m_model.hdFlag())
        m_menus.mnuDownloadLogotoRam.enabled = true;
    m_ports.replyReceived();
    qsizetype start = 0;
    while (start <= reply.size()) {
        const qsizetype cr = reply.indexOf('\r', start);
        if (cr < 0) {
            if (start < reply.size() && m_consumers.parseReply)
                m_consumers.parseReply(reply.mid(start));
            break;
        }
        if (m_consumers.parseReply)
            m_consumers.parseReply(reply.mid(start, cr - start));
        start = cr + 1;
    }
}

void ReplyReceiver::pollTick() {
    if (m_session.uploading() || m_session.transferring() || !m_session.ready())
        return;
    if (m_pollCounter < 50) {
        ++m_pollCounter;
        return;
    }
    m_pollCounter = 0;
    ++m_pollStep;
    const QByteArray blank("    ");
    switch (m_pollStep) {
    case 1:
        m_commands.request(Operation::RetrieveBanner, blank);
        break;
    case 2:
        m_commands.request(Operation::RetrieveSettings, blank);
        break;
    case 3:
        m_commands.request(Operation::RetrieveTime, blank);
        break;
    default:
        m_pollStep = 0;
        break;
    }
}

void ReplyReceiver::MSComm1_OnComm(PortEvent event, const QString& description) {
    switch (event) {
    case PortEvent::WriteFailed:
        m_port.setDtr(false);
        m_port.close();
        m_errors.ShowError(QStringLiteral("Transmit Buffer Full"), QStringLiteral("Mscomm1_OnComm"));
        break;
    case PortEvent::ResourceLost:
        // The device is gone: close it so that the re-open loop takes over.
        m_ports.portLost(description);
        break;
    default:
        // Break, framing, parity and overrun are recognised but not shown to the operator.
        break;
    }
}

} // namespace hdv
