#pragma once

#include <QString>
#include <cstdint>

namespace hdv {

/// The port number that the port search must never probe, from the "SKIPCOM" switch of the command line
/// (any letter case; the first non-blank character after it is the digit). -1 when absent.
std::int16_t ParseSkipComPort(const QString& commandLine);

} // namespace hdv
