/*
 * Keeps the eight recent-file menu items and their settings copies in step; every change goes
 * through put, which shows, enables and stores one entry.
 */
#include "image/RecentFiles.h"

namespace hdv {

void RecentFiles::promote(const QString& path) {
    if (path == m_items[0].caption.trimmed())
        return;
    const int last = int(m_items.size()) - 1;
    // For a path not yet listed, the shift starts from the last item, which drops it.
    int found = last;
    for (int k = 0; k <= last; ++k) {
        if (m_items[k].caption == path) {
            found = k;
            break;
        }
    }
    for (int j = found; j >= 1; --j) {
        if (!m_items[j - 1].caption.isEmpty())
            put(j, m_items[j - 1].caption);
    }
    put(0, path);
}

void RecentFiles::put(int index, const QString& path) {
    MenuItem& item = m_items[index];
    item.caption = path;
    item.visible = true;
    item.enabled = true;
    m_settings.write(settings::FileSelectKey(index + 1), path);
}

} // namespace hdv
