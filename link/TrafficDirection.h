#pragma once

namespace hdv {

/// Which way bytes crossed the line: to the device or from it. One type for the tap, the as-run log and
/// the terminal, so a direction passes between them without translation.
enum class TrafficDirection { Sent, Received };

} // namespace hdv
