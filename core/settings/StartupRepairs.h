#pragma once

#include "core/settings/Settings.h"

namespace hdv::repairs {

/// A schedule column shorter than 40 characters is replaced by its default, which is written back.
QString ReadScheduleColumn(Settings& settings, const settings::Key& column);

/// Colour key: a stored "0" becomes "-1" (for "Transparent" also written to "glColor_1_Key");
/// the value used is the Number clamped to 0..255.
int ReadColourKeyTransparent(Settings& settings);
int ReadColourKeyComponent(Settings& settings, const settings::Key& component);

/// 1-bit colour: a stored "0" becomes "192", written back; the value used is its Number.
int ReadOneBitComponent(Settings& settings, const settings::Key& component);

} // namespace hdv::repairs
