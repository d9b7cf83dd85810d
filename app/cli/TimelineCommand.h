#pragma once

#include <QString>

namespace hdv::cli {

/// schedule-timeline: the week picture of the stored schedule, written as a PNG file. Needs no device.
bool IsTimelineCommand(const QString& command);

/// The picture's texts need the font database, which only a QGuiApplication (on the offscreen platform,
/// without a display) provides; every other command runs on a QCoreApplication. Looks at the raw
/// arguments, before any application object exists.
bool NeedsFonts(int argc, char** argv);

} // namespace hdv::cli
