#pragma once

#include "core/settings/ValueRules.h"

#include <algorithm>

namespace hdv {

// A figure of the device's settings report as the control panel shows it. The panel's mirror and every
// report of the device's state in the panel's terms use these, so the two never disagree.

inline int PanelIntensity(double reported) {
    return std::clamp(rules::ToInt32(reported * 100.0 / 255.0), 0, 99);
}
inline int PanelFade(double reported) {
    return std::clamp(rules::ToInt32(100.0 - reported), 1, 100);
}
inline int PanelMix(double reported) {
    return std::clamp(rules::ToInt32(reported), 0, 99);
}
inline int PanelHorizontalPercent(double reported) {
    return rules::ToInt32(reported * 100.0 / 255.0);
}
inline int PanelVerticalPercent(double reported) {
    return rules::ToInt32(reported / 255.0 * 100.0);
}

} // namespace hdv
