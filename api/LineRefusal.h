#pragma once

#include "api/ApiMessage.h"

#include <optional>

namespace hdv {
class Vistrel;
}

namespace hdv::api {

/// Why a request that sends to the device (an air command, a logo download) may not go out now: the
/// operator's lock on the air controls, the panel lock, a transfer, an upload or the terminal's Pause
/// holding the line, the program still starting. Nothing when it may.
std::optional<ApiReply> LineRefusal(Vistrel& program);

} // namespace hdv::api
