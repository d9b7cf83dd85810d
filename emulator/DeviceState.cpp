/*
 * Holds the logo generator's fixed tables and the conversions between the bytes the program sends,
 * the values the device keeps and the fields its settings reply reports. factory() builds a
 * powered-up state from a model code, and settingsReply() turns a state into the reply text.
 */
#include "emulator/DeviceState.h"

#include <algorithm>
#include <cmath>

namespace hdv::emu {

bool DeviceState::isModelCode(int code) {
    return std::find(kModelCodes.begin(), kModelCodes.end(), code) != kModelCodes.end();
}

int DeviceState::videoModeFor(int model, VideoStandard standard) {
    // HD: 1080p at the standard's frame rate; SD: the 4:3 4:2:2 mode of the standard.
    if (model == kHdModel)
        return standard == VideoStandard::Ntsc ? 19 : 26;
    return standard == VideoStandard::Ntsc ? 3 : 11;
}

DeviceState DeviceState::factory(int model) {
    DeviceState state;
    state.model = model;
    state.videoMode = videoModeFor(model, state.standard);
    const PositionRange h = horizontalRange(state.standard);
    const PositionRange v = verticalRange(state.standard);
    // Adding one before halving rounds the midpoint up: NTSC gives (34 + 154 + 1) / 2 = 94 and (4
    // + 55 + 1) / 2 = 30.
    state.horizontal = (h.low + h.high + 1) / 2;
    state.vertical = (v.low + v.high + 1) / 2;
    return state;
}

int fadeFromByte(int byte) {
    return std::clamp(byte, 0, 100);
}

int mixFromByte(int byte) {
    // Byte 0 gives 100, clamped to 99; byte 100 gives 0.
    return std::clamp(100 - byte, 0, 99);
}

int intensityFromByte(int byte) {
    // Byte 99 scales to 252.45 and rounds to 252; byte 100 gives 255.
    return std::clamp(static_cast<int>(std::lround(byte * 255.0 / 100.0)), 0, 255);
}

PositionRange horizontalRange(VideoStandard standard) {
    return standard == VideoStandard::Ntsc ? PositionRange{34, 154} : PositionRange{42, 206};
}

PositionRange verticalRange(VideoStandard standard) {
    return standard == VideoStandard::Ntsc ? PositionRange{4, 55} : PositionRange{6, 68};
}

int positionField(int value, PositionRange range) {
    // NTSC horizontal 94 gives (94 - 34) * 255 / 120 = 127.5, which rounds to 128.
    const double scaled = (value - range.low) * 255.0 / (range.high - range.low);
    return std::clamp(static_cast<int>(std::lround(scaled)), 0, 255);
}

QByteArray settingsReply(const DeviceState& state) {
    const int fields[] = {state.slot,
                          state.intensity,
                          state.fade,
                          state.mix,
                          positionField(state.horizontal, horizontalRange(state.standard)),
                          positionField(state.vertical, verticalRange(state.standard)),
                          state.onAir ? 1 : 0,
                          state.videoMode};
    // Every field, the last included, takes a trailing comma, so a factory HD unit replies
    // "Logo1,255,50,99,128,130,0,19," and CR LF.
    QByteArray reply("Logo");
    for (const int field : fields)
        reply += QByteArray::number(field) + ',';
    return reply + "\r\n";
}

} // namespace hdv::emu
