#pragma once

#include <QByteArray>

namespace hdv::emu {

class DeviceEmulator;

/// The device behind the line: it is handed every chunk of bytes the program writes, in order, and
/// answers through DeviceEmulator::send(). Chunks are cut wherever the pseudo-terminal happened to
/// deliver them, so a command may arrive split over several calls or several commands in one; a
/// responder keeps its own input buffer.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void onBytes(const QByteArray& chunk, DeviceEmulator& line) = 0;
};

} // namespace hdv::emu
