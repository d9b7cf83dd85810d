#pragma once

#include "core/form/MainForm.h"
#include "core/state/SharedState.h"
#include "link/LinkState.h"

#include <QObject>
#include <QScopeGuard>
#include <utility>

namespace hdv {

/// The link as one object: its state with the reason it was entered, whether it is ready and whether a
/// transfer holds it, whether a command may go out now, and the diagnostic counters. It renders the state
/// and the counters into the port box's colour and the counter labels whenever they change, so the form
/// always shows what the session holds.
class LinkSession : public QObject {
    Q_OBJECT
public:
    /// `shared` is read only for the load step, which holds back every command.
    LinkSession(LinkStatusForm& indicators, const SharedState& shared, QObject* parent = nullptr);

    LinkState state() const { return m_state; }
    const LinkReason& reason() const { return m_reason; }

    /// The port was opened.
    void portOpened();
    /// The port is not open (any more), and why where known.
    void portClosed(LinkReason reason = {});
    /// A command went out.
    void commandSent();
    /// A complete reply arrived.
    void replyArrived();
    /// The device has been silent for this long while the port stays open.
    void silent(int seconds);

    /// The start-up wait after an open is over: replies are read and the status poll runs.
    bool ready() const { return m_ready; }
    void setReady(bool initialised) { m_ready = initialised; }

    /// Something holds the line: a transfer or the terminal's Pause. No built commands, no status poll, no
    /// port search, and the receiver leaves queued output alone.
    bool transferring() const { return m_transferHolds > 0 || m_terminalPaused; }
    /// Holds the line for a transfer until the returned guard goes out of scope, however the transfer ends:
    /// `auto pause = session.pauseForTransfer();`. Holds nest; the line is free when the last one ends.
    [[nodiscard]] auto pauseForTransfer() {
        ++m_transferHolds;
        return qScopeGuard([this] { --m_transferHolds; });
    }
    /// The terminal's Pause/Run button. It is the terminal's own hold: opening or closing the terminal
    /// never releases a transfer's.
    bool terminalPaused() const { return m_terminalPaused; }
    void setTerminalPaused(bool paused) { m_terminalPaused = paused; }
    /// Whether the terminal window is open (it then sees every text sent).
    bool terminalOpen() const { return m_terminalOpen; }
    void setTerminalOpen(bool open) { m_terminalOpen = open; }

    /// Marks the command builder as inside a command until the returned guard goes out of scope, on every
    /// path: `auto busy = session.buildCommand();`.
    [[nodiscard]] auto buildCommand() {
        m_building = true;
        return qScopeGuard([this] { m_building = false; });
    }
    bool building() const { return m_building; }

    /// Whether a command may be built and sent now: not during the load step, not while something holds the
    /// line, not while the builder is inside another command. The builder and the scheduler both ask.
    bool canSend() const { return !m_shared.Loading && !transferring() && !m_building; }

    /// A logo upload from the device: the standard model's stream, or the HD model's stream that arrives in
    /// chunks and is counted byte by byte. An upload runs from its request until the receiver has the
    /// stream, the stream breaks off, or the device never answers; meanwhile the status poll rests.
    enum class Upload { Standard, Hd };
    /// The request for the stream is about to go out; an HD upload counts its bytes from 0.
    void beginUpload(Upload kind);
    /// The stream of this kind is complete or given up.
    void endUpload(Upload kind);
    /// Every upload ends (a stream was handled, or the program starts afresh).
    void endUploads();
    bool uploading(Upload kind) const { return kind == Upload::Hd ? m_hdUpload : m_standardUpload; }
    bool uploading() const { return m_standardUpload || m_hdUpload; }
    /// Bytes of the HD stream received so far; they say whether a chunk can still hold the stream's start.
    int hdUploadBytes() const { return m_hdUploadBytes; }
    void countHdUploadBytes(int bytes = 1) { m_hdUploadBytes += bytes; }

    /// The next command closes and re-opens the port first (asked after a request whose reply may leave
    /// the device's line in a state a fresh open clears). One-shot: taking it clears it.
    void requestPortReset() { m_portResetPending = true; }
    bool portResetPending() const { return m_portResetPending; }
    bool takePortReset() { return std::exchange(m_portResetPending, false); }
    /// The operator asked for a port search; the next tick runs it. One-shot as above.
    void requestPortRescan() { m_portRescanRequested = true; }
    bool portRescanRequested() const { return m_portRescanRequested; }
    bool takePortRescan() { return std::exchange(m_portRescanRequested, false); }

    /// Texts sent and replies recognised, each wrapping to 0 at kCounterWrap.
    int sentCount() const { return m_sentCount; }
    int replyCount() const { return m_replyCount; }
    void countSent();
    void countReply();
    void setCounters(int sent, int replies);

    static constexpr int kCounterWrap = 10000;

Q_SIGNALS:
    /// The state changed (or the same state was entered for another reason).
    void stateChanged(hdv::LinkState state, const hdv::LinkReason& reason);

private:
    void enter(LinkState state, LinkReason reason);
    void renderCounters();

    LinkStatusForm& m_indicators;
    const SharedState& m_shared;
    LinkState m_state = LinkState::Unopened;
    LinkReason m_reason;
    bool m_ready = false;
    int m_transferHolds = 0;
    bool m_terminalPaused = false;
    bool m_terminalOpen = false;
    bool m_building = false;
    bool m_standardUpload = false;
    bool m_hdUpload = false;
    int m_hdUploadBytes = 0;
    bool m_portResetPending = false;
    bool m_portRescanRequested = false;
    int m_sentCount = 0;
    int m_replyCount = 0;
};

} // namespace hdv
