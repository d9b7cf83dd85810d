#pragma once

#include "core/form/MainForm.h"
#include "link/LinkState.h"

#include <QObject>

namespace hdv {

/// The link as one object: its state with the reason it was entered, and the diagnostic counters. It renders
/// them into the port box's colour and the counter labels whenever they change, so the form always shows
/// what the session holds.
class LinkSession : public QObject {
    Q_OBJECT
public:
    explicit LinkSession(LinkStatusForm& indicators, QObject* parent = nullptr);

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
    LinkState m_state = LinkState::Unopened;
    LinkReason m_reason;
    int m_sentCount = 0;
    int m_replyCount = 0;
};

} // namespace hdv
