#pragma once

#include "core/form/Controls.h"

#include <QMetaType>
#include <QString>

namespace hdv {

/// What the line to the device is doing, as the link last learned it. Whether the start-up wait after an
/// open is over (`LinkSession::ready`) and whether a transfer holds the line (`LinkSession::transferring`)
/// are separate facts: either can be true in any of these states.
enum class LinkState {
    Unopened,      // no port has been opened or tried yet (none chosen)
    Closed,        // no port open: the open failed, the port was closed after silence, the device vanished
    Opened,        // the port has just been opened; nothing has gone out or come back since
    AwaitingReply, // a command went out and no reply has come back yet
    Answered,      // a complete reply arrived
    NoReply,       // the device has been silent for a while; the port is still open
};

/// Why the link entered its state, where it knows: the port's own error text, or how long the device has
/// been silent.
struct LinkReason {
    QString portError;
    int silentSeconds = 0;
    bool operator==(const LinkReason&) const = default;
};

/// The port box's background in each state: red while nothing can be heard (closed, or a command still
/// unanswered), cyan for an open port with nothing heard yet or lately, green once the device answered.
Colour PortBoxColour(LinkState state);

/// A short lower-case name for logs and status texts ("awaiting reply").
QString LinkStateName(LinkState state);

} // namespace hdv

Q_DECLARE_METATYPE(hdv::LinkState)
Q_DECLARE_METATYPE(hdv::LinkReason)
