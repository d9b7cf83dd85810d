#pragma once

#include "core/form/MainForm.h"

#include <array>
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace hdv::ui {

/// Builds the main window's menu bar from the menu form and keeps it rendered.
///
/// Every menu item of the form gets an action. An item that runs something is wired with one line,
///     menus.wire(form.menus.mnuZoom, [&v] { v.mnuZoom_Click(); });
///     menus.wire(form.menus.mnuLogoSel, [&v](int i) { v.mnuLogoSel_Click(i); });
/// and an action nobody has wired yet is shown disabled whatever the form says, so the operator never
/// chooses an entry that silently does nothing. Menu titles and submenus follow the form only.
class MenuBinder {
public:
    using Handler = std::function<void()>;
    using IndexHandler = std::function<void(int)>;

    /// afterEvent runs after every wired action's handler; the window passes its render.
    MenuBinder(QMenuBar* bar, MenuBarForm& menus, Handler afterEvent = {});

    void wire(MenuItem& item, Handler handler);
    /// Every entry of an indexed array that has an action raises the handler with its index.
    template <std::size_t N> void wire(std::array<MenuItem, N>& items, IndexHandler handler) {
        for (std::size_t i = 0; i < N; ++i)
            if (action(items[i]))
                wire(items[i], [handler, i] { handler(int(i)); });
    }
    bool isWired(const MenuItem& item) const;

    void render();

    /// The action standing for a form item (for a menu title or submenu, its menu's action), or null when
    /// the item has no place in the bar.
    QAction* action(const MenuItem& item) const;
    /// The menu opened by a title or submenu item, or null.
    QMenu* menu(const MenuItem& item) const;

private:
    struct Entry {
        MenuItem* item = nullptr;
        QAction* action = nullptr;
        QMenu* menu = nullptr; // set for titles and submenus, which hold items rather than run anything
        Handler handler;
    };

    QMenu* addMenu(QMenuBar* bar, MenuItem& title);
    QMenu* addSubmenu(QMenu* parent, MenuItem& title);
    void addItem(QMenu* menu, MenuItem& item);
    void addCommand(QMenuBar* bar, MenuItem& item);
    void track(MenuItem& item, QAction* action, QMenu* menu);
    void renderEntry(Entry& entry);

    MenuBarForm& m_menus;
    Handler m_afterEvent;
    std::vector<Entry> m_entries;
    std::unordered_map<const MenuItem*, std::size_t> m_byItem;
};

} // namespace hdv::ui
