#pragma once

#include "core/form/MainForm.h"
#include "core/state/SharedState.h"
#include "link/LinkState.h"

#include <QObject>
#include <QScopeGuard>

namespace hdv {

/// The link as one object: its state with the reason it was entered, whether it is ready and whether a
/// transfer holds it, whether a command may go out now, and the diagnostic counters. It renders the state
/// and the counters into the port box's colour and the counter labels whenever they change, so the form
/// always shows what the session holds.
class LinkSession : public QObject {
    Q_OBJECT
public:
    LinkSession(LinkStatusForm& indicators, SharedState& shared, QObject* parent = nullptr);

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
    bool ready() const { return m_shared.LinkReady; }
    void setReady(bool initialised) { m_shared.LinkReady = initialised; }
    /// A transfer (or the terminal's Pause) holds the line: no built commands, no status poll, no port
    /// search.
    bool transferring() const { return m_shared.LinkPaused; }
    void setTransferring(bool holding) { m_shared.LinkPaused = holding; }
    /// Holds the line for a transfer until the returned guard goes out of scope, however the transfer ends:
    /// `auto pause = session.pauseForTransfer();`
    [[nodiscard]] auto pauseForTransfer() {
        setTransferring(true);
        return qScopeGuard([this] { setTransferring(false); });
    }
    /// Whether a command may be built and sent now: not during the load step, not while a transfer holds the
    /// line, not while the builder is inside another command. The builder and the scheduler both ask.
    bool canSend() const { return !m_shared.Loading && !m_shared.LinkPaused && !m_shared.BuilderBusy; }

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
    SharedState& m_shared;
    LinkState m_state = LinkState::Unopened;
    LinkReason m_reason;
    int m_sentCount = 0;
    int m_replyCount = 0;
};

} // namespace hdv
