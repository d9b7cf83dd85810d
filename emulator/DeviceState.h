#pragma once

#include <QByteArray>

#include <array>
#include <map>

namespace hdv::emu {

enum class VideoStandard { Ntsc, Pal };

/// One entry of the device's own weekly timing table, as the table command carries it: times in
/// 15-second steps from midnight (-1 = off), the logo to show and the days (bit 0 Sunday).
struct TimingEntry {
    int start = -1;
    int end = 0;
    int timeOn = 0;
    int repeat = 0;
    int logo = 0;
    int days = 0;
    bool operator==(const TimingEntry&) const = default;
};

/// A device position register's limits for one axis and standard; the program never sends values
/// outside them.
struct PositionRange {
    int low;
    int high;
};

/// Everything the logo generator remembers. Values are kept as the device holds them; the report
/// fields of the settings reply are derived from them by the functions below.
struct DeviceState {
    static constexpr int kHdModel = 5;
    static constexpr std::array kModelCodes{1, 3, 4, 5, 7, 15, 31};
    static bool isModelCode(int code);

    /// A freshly powered device of the given model (a model code from kModelCodes).
    static DeviceState factory(int model);

    bool isHd() const { return model == kHdModel; }
    int slotLimit() const { return isHd() ? 4 : model; }
    /// The video mode the device locks to for its family and standard.
    static int videoModeFor(int model, VideoStandard standard);

    int model = kHdModel;
    int slot = 1;
    bool onAir = false;
    int intensity = 255; // keyer level 0..255
    int fade = 50;       // fade field 0..100, 0 the fastest
    int mix = 99;        // mix ratio 0..99
    int horizontal = 94; // position registers, in the units of the current standard's range
    int vertical = 30;
    VideoStandard standard = VideoStandard::Ntsc;
    int videoMode = 19;
    int timeOn = 4; // blink cycle, 15-second units 1..255
    int timeOff = 8;
    int nodeId = 1;
    bool asleep = false;

    /// Stored logos by slot: a monochrome model keeps 2048 bytes (64 rows of 32, top row first), the
    /// HD model the pixel words of its image exactly as downloaded (first two words: width - 1 and
    /// height - 1).
    std::map<int, QByteArray> images;
    /// Device clock relative to the host's clock.
    qint64 clockOffsetMs = 0;
    std::array<TimingEntry, 20> timing{};
    QByteArray daylightSaving;
    int gpiMode = 0;
    int gpiType = 0;
};

// ---- What the program sends and what the settings reply reports back ------------------------------
//
// The program encodes its panel values before sending and decodes the settings reply with different
// rules; the device answers so that a value sent comes back to the same panel value.

/// Fade byte (100 - fade slider) to the fade field: the program reads the slider back as 100 - field.
int fadeFromByte(int byte);
/// Mix byte (100 - mix slider) to the mix field, which the program reads as the slider itself.
int mixFromByte(int byte);
/// Intensity byte (the 0..99 panel value) to the keyer level 0..255 that the field reports.
int intensityFromByte(int byte);

PositionRange horizontalRange(VideoStandard standard);
PositionRange verticalRange(VideoStandard standard);
/// A position register's place within its range, scaled to the report field 0..255; values outside
/// the range report 0 or 255.
int positionField(int value, PositionRange range);

/// "Logo" and the eight comma-terminated fields, ended by CR LF.
QByteArray settingsReply(const DeviceState& state);

} // namespace hdv::emu
