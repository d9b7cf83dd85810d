#include "schedule/ConflictScan.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <optional>

namespace hdv {
namespace {

constexpr std::int64_t kStep = 15;
constexpr std::int64_t kDay = 86400;
/// The scan's on-phase runs one step past the scheduler's.
constexpr int kScanExtraSteps = 1;

/// The on-phases of one entry within one day, as half-open intervals in seconds: cycle n is on for
/// [start + n * period, + length), n >= 0, clipped to the window [lo, hi) (itself clipped to the day). Every
/// boundary is a multiple of 15 s, so two such sets share a positive length exactly when they share a sample
/// point 7 s into some step.
struct OnPhases {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    std::int64_t start = 0;
    std::int64_t period = 0; // 0: on for the whole window
    std::int64_t length = 0;

    bool whole() const { return period == 0; }
    /// The first cycle that is still on after x.
    std::int64_t firstEndingAfter(std::int64_t x) const {
        if (whole())
            return 0;
        const std::int64_t ended = x - start - length;
        return ended < 0 ? 0 : ended / period + 1;
    }
    /// One past the last cycle that starts before x.
    std::int64_t endBefore(std::int64_t x) const {
        if (whole())
            return 1;
        return x <= start ? 0 : (x - start + period - 1) / period;
    }
    std::int64_t begin(std::int64_t n) const { return whole() ? lo : std::max(lo, start + n * period); }
    std::int64_t end(std::int64_t n) const {
        return whole() ? hi : std::min(hi, start + n * period + length);
    }
};

std::optional<OnPhases> onPhasesOf(const ScheduleEntry& entry) {
    if (!entry.configured())
        return std::nullopt;
    OnPhases phases;
    phases.start = std::int64_t(entry.Start) * kStep;
    phases.lo = std::max<std::int64_t>(phases.start, 0);
    phases.hi = std::min<std::int64_t>(std::int64_t(entry.End) * kStep, kDay);
    const std::int64_t length = (std::int64_t(entry.TOn) + kScanExtraSteps) * kStep;
    const std::int64_t period =
        (entry.Repeat < 0 ? -std::int64_t(entry.Repeat) : std::int64_t(entry.Repeat)) * kStep;
    if (phases.lo >= phases.hi || length <= 0)
        return std::nullopt;
    if (length < period) {
        phases.period = period;
        phases.length = length;
    }
    return phases;
}

/// Whether two entries' on-phases share a positive length.
bool overlap(const OnPhases& a, const OnPhases& b) {
    const std::int64_t lo = std::max(a.lo, b.lo);
    const std::int64_t hi = std::min(a.hi, b.hi);
    if (lo >= hi)
        return false;

    // Two cycles repeat their relative position every lcm(period a, period b). When the common window holds a
    // whole such round, the answer is that of the endless cycles: the starts of a's and b's cycles differ by
    // every value congruent to (b.start - a.start) modulo g = gcd, and the nearest two decide.
    if (!a.whole() && !b.whole()) {
        const std::int64_t g = std::gcd(a.period, b.period);
        if (a.period / g <= (hi - lo) / b.period) {
            const std::int64_t r = (((b.start - a.start) % g) + g) % g;
            return r < a.length || g - r < b.length;
        }
    }

    // Otherwise walk both from the first cycles still on at lo, always advancing the one that ends first.
    std::int64_t i = a.firstEndingAfter(lo);
    std::int64_t j = b.firstEndingAfter(lo);
    const std::int64_t iEnd = a.endBefore(hi);
    const std::int64_t jEnd = b.endBefore(hi);
    while (i < iEnd && j < jEnd) {
        const std::int64_t endA = a.end(i);
        const std::int64_t endB = b.end(j);
        if (std::max(a.begin(i), b.begin(j)) < std::min(endA, endB))
            return true;
        if (endA <= endB)
            ++i;
        else
            ++j;
    }
    return false;
}

} // namespace

bool ConflictMarks::logo(int entry) const {
    const auto& days = day[std::size_t(entry)];
    return std::find(days.begin(), days.end(), true) != days.end();
}

bool ConflictMarks::any() const {
    for (int entry = 0; entry < ScheduleTable::kEntries; ++entry)
        if (logo(entry))
            return true;
    return false;
}

ConflictMarks ScanForConflicts(const ScheduleTable& table) {
    constexpr int n = ScheduleTable::kEntries;
    std::array<std::optional<OnPhases>, n> phases;
    for (int i = 0; i < n; ++i)
        phases[std::size_t(i)] = onPhasesOf(table[i]);

    // Whether two entries overlap does not depend on the day; the day only decides who takes part.
    std::array<std::array<bool, n>, n> overlaps{};
    for (int i = 0; i < n; ++i) {
        if (!phases[std::size_t(i)])
            continue;
        for (int j = i + 1; j < n; ++j) {
            if (!phases[std::size_t(j)])
                continue;
            const bool both = overlap(*phases[std::size_t(i)], *phases[std::size_t(j)]);
            overlaps[std::size_t(i)][std::size_t(j)] = both;
            overlaps[std::size_t(j)][std::size_t(i)] = both;
        }
    }

    ConflictMarks marks;
    for (int d = 0; d < 7; ++d) {
        for (int i = 0; i < n; ++i) {
            if (!table[i].Days[std::size_t(d)] || !phases[std::size_t(i)])
                continue;
            for (int j = 0; j < n; ++j) {
                if (overlaps[std::size_t(i)][std::size_t(j)] && table[j].Days[std::size_t(d)]) {
                    marks.day[std::size_t(i)][std::size_t(d)] = true;
                    break;
                }
            }
        }
    }
    return marks;
}

ConflictMarks ScanForConflictsBySampling(const ScheduleTable& table) {
    constexpr int n = ScheduleTable::kEntries;
    ConflictMarks marks;
    std::array<int, n> on{};
    for (int d = 0; d < 7; ++d) {
        for (std::int64_t t = 7; t <= kDay; t += kStep) {
            int count = 0;
            for (int i = 0; i < n; ++i)
                if (table[i].eligibleOn(d) && table[i].onAt(t, kScanExtraSteps))
                    on[std::size_t(count++)] = i;
            if (count >= 2)
                for (int k = 0; k < count; ++k)
                    marks.day[std::size_t(on[std::size_t(k)])][std::size_t(d)] = true;
        }
    }
    return marks;
}

std::vector<ConflictSpan> ConflictSpans(const ScheduleTable& table) {
    constexpr int n = ScheduleTable::kEntries;
    constexpr int stepsPerDay = int(kDay / kStep);
    std::vector<ConflictSpan> spans;
    std::vector<std::uint32_t> on(static_cast<std::size_t>(stepsPerDay));
    for (int d = 0; d < 7; ++d) {
        std::fill(on.begin(), on.end(), 0u);
        for (int i = 0; i < n; ++i) {
            const ScheduleEntry& entry = table[i];
            if (!entry.eligibleOn(d))
                continue;
            const std::optional<OnPhases> phases = onPhasesOf(entry);
            if (!phases)
                continue;
            // Step k is sampled at 15k + 7: it counts when its middle lies in an on-phase.
            for (std::int64_t c = phases->firstEndingAfter(phases->lo); c < phases->endBefore(phases->hi);
                 ++c) {
                const std::int64_t from = (phases->begin(c) + kStep - 1 - 7) / kStep;
                const std::int64_t to = (phases->end(c) - 1 - 7) / kStep + 1;
                for (std::int64_t k = std::max<std::int64_t>(from, 0);
                     k < std::min<std::int64_t>(to, stepsPerDay); ++k)
                    on[std::size_t(k)] |= 1u << i;
            }
        }
        for (int k = 0; k < stepsPerDay; ++k) {
            const std::uint32_t who = on[std::size_t(k)];
            if (std::popcount(who) < 2)
                continue;
            if (!spans.empty() && spans.back().day == d && spans.back().to == k * kStep &&
                spans.back().entries == who)
                spans.back().to += std::int32_t(kStep);
            else
                spans.push_back({d, std::int32_t(k * kStep), std::int32_t((k + 1) * kStep), who});
        }
    }
    return spans;
}

ConflictMarks MarksOf(const std::vector<ConflictSpan>& spans) {
    ConflictMarks marks;
    for (const ConflictSpan& span : spans)
        for (int i = 0; i < ScheduleTable::kEntries; ++i)
            if (span.entries & (1u << i))
                marks.day[std::size_t(i)][std::size_t(span.day)] = true;
    return marks;
}

namespace {

QString timeOfDay(std::int32_t seconds) {
    const QString hm = QStringLiteral("%1:%2")
                           .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                           .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
    return seconds % 60 == 0 ? hm : hm + QStringLiteral(":%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString EntryNumbers(std::uint32_t entries) {
    QStringList numbers;
    for (int i = 0; i < ScheduleTable::kEntries; ++i)
        if (entries & (1u << i))
            numbers << QString::number(i + 1);
    if (numbers.size() < 2)
        return numbers.join(QString());
    const QString last = numbers.takeLast();
    return numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString ConflictSentence(const ConflictSpan& span) {
    const QString named =
        (std::popcount(span.entries) > 1 ? QStringLiteral("Entries ") : QStringLiteral("Entry ")) +
        EntryNumbers(span.entries);
    // Day 0 is Sunday; QLocale counts from Monday = 1 to Sunday = 7.
    const QString day = QLocale(QLocale::English).dayName(span.day == 0 ? 7 : span.day);
    return QStringLiteral("%1 overlap on %2 %3-%4").arg(named, day, timeOfDay(span.from), timeOfDay(span.to));
}

QList<int> NeverOnAirEntries(const ScheduleTable& table) {
    QList<int> entries;
    for (int i = 0; i < ScheduleTable::kEntries; ++i) {
        const ScheduleEntry& e = table[i];
        if (e.TOn == 0 && e.Start != -1 && e.Logo >= 1 && e.dayMask() != 0)
            entries << i;
    }
    return entries;
}

} // namespace hdv
