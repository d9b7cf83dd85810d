#pragma once

#include "core/form/Controls.h"

#include <QColor>
#include <QPalette>
#include <QRect>

namespace hdv::ui {

/// Screen units: forms are laid out in twips, 15 to a pixel at 96 dpi.
inline constexpr int kTwipsPerPixel = 15;

int toPixels(int twips);
int toTwips(int pixels);
QRect toPixels(const Geometry& geometry);

/// A form colour as Qt draws it: blue-green-red numbers as they are, system colours 0x800000nn through the
/// palette so the window follows the desktop's theme.
QColor toQColor(Colour colour, const QPalette& palette);

} // namespace hdv::ui
