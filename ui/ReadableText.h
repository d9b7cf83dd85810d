#pragma once

#include <QColor>

namespace hdv::ui {

/// The text colour to draw on a background: the one wanted while it reads well there, otherwise black or
/// white, whichever stands out more (a theme's light text on a background the form made white, say).
QColor ReadableOn(const QColor& background, const QColor& wanted);

} // namespace hdv::ui
