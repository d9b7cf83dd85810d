#pragma once

namespace hdv {

class Vistrel;

/// The air commands as the window's own controls send them, for the callers that are not the window (the
/// tool, the automation interface): each goes through the control it stands for, so the panel, the strip
/// and the device's expectations follow exactly as for a click. Run them through Vistrel::handle().
enum class TakeChoice { On, Off, Toggle };
void SendTake(Vistrel& program, TakeChoice choice);
/// The logo in this slot; the slot already shown goes out too, since the device may show another.
void SendSlot(Vistrel& program, int slot);
/// The fade (1 slowest to 100 fastest), mix and intensity (0 to 99) sliders.
enum class Level { Fade, Mix, Intensity };
void SendLevel(Vistrel& program, Level level, int value);
/// The position boxes, in percent.
void SendPosition(Vistrel& program, int horizontal, int vertical);

} // namespace hdv
