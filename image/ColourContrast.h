#pragma once

#include <QColor>

namespace hdv {

/// How far apart two colours are to the eye: the ratio of their relative luminances (each plus 0.05), from
/// 1 (the same) to 21 (black and white).
double ContrastRatio(const QColor& a, const QColor& b);

/// Text or a mark below this ratio to what lies around it is hard to make out.
inline constexpr double kLeastContrast = 3.0;

} // namespace hdv
