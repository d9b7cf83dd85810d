#pragma once

#include "core/settings/Settings.h"

#include <QString>
#include <array>
#include <cstdint>

namespace hdv {

/// One entry of the weekly take schedule. Times are 15-second steps from midnight.
struct ScheduleEntry {
    std::int32_t Start = -1;    // -1: Off
    std::int32_t End = -1;      // -1: no end, never inside the window
    std::int32_t TOn = -1;      // on-phase length; 0 disables
    std::int32_t Repeat = -1;   // cycle length; 0 disables
    std::int32_t Logo = -1;     // slot; 0 disables
    std::array<bool, 8> Days{}; // 0 = Sunday .. 6 = Saturday; 7 is never used
    bool Taken = false;         // the scheduler has put the take on for this entry

    /// Bits 0..6 from the day flags.
    std::int32_t dayMask() const;
    /// Sets or clears day flags 0..6 from a mask; higher bits name no day.
    void setDayMask(std::int32_t mask);

    /// Every field allows the entry to run, whatever the day. A Logo below 1 names no slot and counts as Off.
    bool configured() const { return Start != -1 && Logo >= 1 && TOn != 0 && Repeat != 0; }
    /// Eligible on a day (0 = Sunday .. 6 = Saturday).
    bool eligibleOn(int day) const { return configured() && day >= 0 && day < 7 && Days[std::size_t(day)]; }
    /// Half-open window [Start*15, End*15) in seconds since midnight.
    bool inWindow(std::int64_t seconds) const;
    /// Inside the window and within the first (TOn + extraSteps) * 15 seconds of the current cycle. The take
    /// scheduler uses extraSteps 0; the conflict scan 1.
    bool onAt(std::int64_t seconds, int extraSteps = 0) const;
};

/// Display text of a field value: "Off     " for negative values, else H:MM:SS and one space.
QString FormatScheduleTime(std::int32_t value);

/// The 20-entry schedule shared by the editor, the take scheduler and the timing upload.
class ScheduleTable {
public:
    static constexpr int kEntries = 20;
    /// Column order of the stored form: S_Start, S_End, S_ON, S_OFF, S_Logo, S_Days.
    using Columns = std::array<QString, 6>;

    ScheduleEntry& operator[](int index) { return m_entries[std::size_t(index)]; }
    const ScheduleEntry& operator[](int index) const { return m_entries[std::size_t(index)]; }
    std::array<ScheduleEntry, kEntries>& entries() { return m_entries; }
    const std::array<ScheduleEntry, kEntries>& entries() const { return m_entries; }

    /// Fills the table from the six stored column texts (already repaired by start-up). A malformed field is
    /// skipped and its entry keeps the value the load starts from (-1, no days); the load itself never fails.
    void Load(const Columns& columns);
    /// The six texts that Save_Settings writes.
    Columns columns() const;
    /// Writes the six columns, then the PC sync adjustment under "gsync_adjust".
    void Save_Settings(Settings& settings, std::int32_t syncAdjust) const;

private:
    std::array<ScheduleEntry, kEntries> m_entries{};
};

} // namespace hdv
