#pragma once

#include "link/DeviceEvent.h"

#include <QString>
#include <optional>

namespace hdv {

/// Recognises one reply line by its marker texts, tried in a fixed order (the first match wins): "RORU",
/// "DO001D", then, without "Logo" in the line, the task replies; a line with "Logo" is the settings reply.
/// Pure: it changes nothing; what the event means for the window is for the event's subscribers.
std::optional<DeviceEvent> ParseReplyLine(const QByteArray& line);

/// The name of a video mode (only its low five bits count).
QString VideoModeName(int mode);

} // namespace hdv
