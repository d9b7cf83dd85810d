/*
 * Holds the link's state and reason and paints them, with the sent and reply counters, into the
 * form. Every state call goes through enter, which always repaints the port box but logs and emits
 * stateChanged only when the state or reason differs. Counters wrap at kCounterWrap and are
 * re-rendered on each change.
 */
#include "link/LinkSession.h"

#include "core/Logging.h"

namespace hdv {

LinkSession::LinkSession(LinkStatusForm& indicators, const SharedState& shared, QObject* parent)
    : QObject(parent), m_indicators(indicators), m_shared(shared) {
    // Paints the Unopened colour and zero counters so the form matches the session before any
    // event.
    m_indicators.txtCom.backColour = PortBoxColour(m_state);
    renderCounters();
}

void LinkSession::portOpened() {
    enter(LinkState::Opened, {});
}

void LinkSession::portClosed(LinkReason reason) {
    enter(LinkState::Closed, std::move(reason));
}

void LinkSession::commandSent() {
    enter(LinkState::AwaitingReply, {});
}

void LinkSession::replyArrived() {
    enter(LinkState::Answered, {});
}

void LinkSession::silent(int seconds) {
    enter(LinkState::NoReply, LinkReason{QString(), seconds});
}

void LinkSession::enter(LinkState state, LinkReason reason) {
    // The port box is repainted on every event, as the link learns it, so a test or a window that set it
    // meanwhile sees the state again.
    m_indicators.txtCom.backColour = PortBoxColour(state);
    // Same state with an equal reason is silent: two replyArrived calls emit once, but silent(5)
    // after silent(3) emits again because silentSeconds differs.
    if (state == m_state && reason == m_reason)
        return;
    m_state = state;
    m_reason = std::move(reason);
    qCDebug(lcLink).noquote() << "link" << LinkStateName(m_state) << m_reason.portError
                              << (m_reason.silentSeconds ? QString::number(m_reason.silentSeconds) + "s"
                                                         : QString());
    Q_EMIT stateChanged(m_state, m_reason);
}

void LinkSession::beginUpload(Upload kind) {
    if (kind == Upload::Hd) {
        m_hdUpload = true;
        m_hdUploadBytes = 0;
    } else {
        m_standardUpload = true;
    }
}

void LinkSession::endUpload(Upload kind) {
    if (kind == Upload::Hd) {
        m_hdUpload = false;
        m_hdUploadBytes = 0;
    } else {
        m_standardUpload = false;
    }
}

void LinkSession::endUploads() {
    endUpload(Upload::Standard);
    endUpload(Upload::Hd);
}

void LinkSession::countSent() {
    // 9999 + 1 wraps to 0.
    m_sentCount = (m_sentCount + 1) % kCounterWrap;
    renderCounters();
}

void LinkSession::countReply() {
    m_replyCount = (m_replyCount + 1) % kCounterWrap;
    renderCounters();
}

// Taken as given: values are not wrapped here.
void LinkSession::setCounters(int sent, int replies) {
    m_sentCount = sent;
    m_replyCount = replies;
    renderCounters();
}

void LinkSession::renderCounters() {
    m_indicators.lblSCount.caption = QString::number(m_sentCount);
    m_indicators.lblCount.caption = QString::number(m_replyCount);
}

} // namespace hdv
