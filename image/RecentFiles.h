#pragma once

#include "core/form/Controls.h"
#include "core/settings/Settings.h"

#include <array>

namespace hdv {

/// The "Recent Logo files" menu: eight full paths, the most recent first, each mirrored in the settings
/// under "FileSelect1".."FileSelect8".
class RecentFiles {
public:
    RecentFiles(std::array<MenuItem, 8>& items, Settings& settings) : m_items(items), m_settings(settings) {}

    /// Puts a path at the top. A path already listed moves up and the entries above it move down one place;
    /// a new one pushes every entry down and the eighth falls off. Empty entries are never moved.
    void promote(const QString& path);

private:
    void put(int index, const QString& path);

    std::array<MenuItem, 8>& m_items;
    Settings& m_settings;
};

} // namespace hdv
