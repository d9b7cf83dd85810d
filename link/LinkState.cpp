/*
 * Maps each link state to the port box's colour and to a lower-case log name. Both switches name
 * every state; the trailing returns are reached only for a value outside the enum, giving the
 * window background or an empty name.
 */
#include "link/LinkState.h"

namespace hdv {

Colour PortBoxColour(LinkState state) {
    switch (state) {
    case LinkState::Unopened:
        return colours::WindowBackground;
    case LinkState::Closed:
    case LinkState::AwaitingReply:
        return colours::Red;
    case LinkState::Opened:
    case LinkState::NoReply:
        return colours::Cyan;
    case LinkState::Answered:
        return colours::Green;
    }
    return colours::WindowBackground;
}

QString LinkStateName(LinkState state) {
    switch (state) {
    case LinkState::Unopened:
        return QStringLiteral("unopened");
    case LinkState::Closed:
        return QStringLiteral("closed");
    case LinkState::Opened:
        return QStringLiteral("opened");
    case LinkState::AwaitingReply:
        return QStringLiteral("awaiting reply");
    case LinkState::Answered:
        return QStringLiteral("answered");
    case LinkState::NoReply:
        return QStringLiteral("no reply");
    }
    return QString();
}

} // namespace hdv
