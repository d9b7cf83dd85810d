#pragma once

#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "link/CommandRequests.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/PortManager.h"
#include "link/SerialPort.h"

#include <functional>

namespace hdv {

/// Where complete replies and upload streams go.
struct ReplyConsumers {
    std::function<void(const QByteArray& line)> parseReply;
    /// A standard upload stream of at least 2051 bytes.
    std::function<void(const QByteArray& stream)> standardUpload;
    /// One chunk of an HD upload, and the last piece when the end marker arrived.
    std::function<void(const QByteArray& chunk)> hdChunk;
    /// The HD upload has ended: its end byte arrived, or the line stayed quiet for the upload's quiet time
    /// (the stream broke off, or the device never began it). Runs at once, after the last chunk.
    std::function<void()> hdUploadEnded;
};

/// Gathers the device's bytes into replies: a reply is complete when the line has been quiet for a few ticks.
/// Also runs the idle status poll.
class ReplyReceiver {
public:
    ReplyReceiver(const DeviceModel& model, LinkSession& session, LinkStatusForm& link, MenuBarForm& menus,
                  TransferForm& transfer, SerialPort& port, PortManager& ports, CommandRequests& commands,
                  ErrorFrame& errors, ReplyConsumers consumers);

    void CollectReply();
    /// The port has bytes: a reply starts only once 11 or more bytes wait, as the receive threshold says.
    void portReadyRead();
    /// The port reported a line event.
    void MSComm1_OnComm(PortEvent event, const QString& description);

    /// Tick duty: count the quiet time down and collect.
    void replyTick();
    /// Tick duty: the status poll, one step every 51 ticks.
    void pollTick();

    int ReplyCountdown = 0;
    /// Bytes that must wait before a receive event collects; 11 outside uploads.
    int ReceiveThreshold = kReceiveThreshold;
    const QByteArray& replyBuffer() const { return m_replyBuffer; }

    static constexpr int kReceiveThreshold = 11;
    static constexpr int kStandardUploadLength = 2051;
    /// Quiet ticks that end an upload stream.
    static constexpr int kUploadQuietTicks = 20;
    /// Bytes kept of a reply that never ends (a device or line noise that never pauses): far above any
    /// reply or standard upload stream. The HD upload hands its stream over in chunks and is not bounded
    /// here.
    static constexpr int kLongestReply = 8192;

private:
    void collectByte(char byte);
    /// Reads and discards what the port holds.
    void dropInput();
    /// The HD stream has ended: its last piece goes over and the upload completes.
    void endHdUpload();
    void finishStandardUpload(const QByteArray& stream);
    void deliverReply(const QByteArray& reply);
    void dropOldestBytes();

    const DeviceModel& m_model;
    LinkSession& m_session;
    LinkStatusForm& m_link;
    MenuBarForm& m_menus;
    TransferForm& m_transfer;
    SerialPort& m_port;
    PortManager& m_ports;
    CommandRequests& m_commands;
    ErrorFrame& m_errors;
    ReplyConsumers m_consumers;

    QByteArray m_replyBuffer;
    QByteArray m_completeReply;
    bool m_floodTold = false; // one message per flood, until a reply completes again
    int m_pollCounter = 0;
    int m_pollStep = 0;
};

} // namespace hdv
