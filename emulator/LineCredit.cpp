#include "emulator/LineCredit.h"

#include <algorithm>
#include <cmath>

namespace hdv::emu {
namespace {

// A reader held back for longer than this is taken to have stopped, not to be catching up.
constexpr double kLongestCatchUpSeconds = 1.0;

} // namespace

LineCredit::LineCredit(int bytesPerSecond, int burstBytes)
    : m_bytesPerNs(double(std::max(1, bytesPerSecond)) / 1e9), m_burst(std::max(1, burstBytes)) {}

void LineCredit::restart(std::int64_t nowNs) {
    m_credit = 0;
    m_lastNs = nowNs;
    m_idle = true;
}

std::int64_t LineCredit::allowance(std::int64_t nowNs) {
    const std::int64_t elapsed = std::max<std::int64_t>(0, nowNs - m_lastNs);
    m_lastNs = nowNs;
    m_credit += double(elapsed) * m_bytesPerNs;
    // An idle line held nothing back: only the burst. A busy one carried every byte meanwhile, up to a bound.
    m_credit = std::min(m_credit, m_idle ? m_burst : kLongestCatchUpSeconds * m_bytesPerNs * 1e9);
    return std::int64_t(std::floor(std::min(m_credit, m_burst)));
}

void LineCredit::taken(std::int64_t bytes, bool drained) {
    m_credit = std::max(0.0, m_credit - double(bytes));
    m_idle = drained;
}

} // namespace hdv::emu
