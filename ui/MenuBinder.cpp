/*
 * Builds the menu bar from the menu form and keeps every action in step with its form item. The
 * constructor walks the form in a fixed layout. Each add helper makes a Qt menu or action and
 * hands it to track(), which records an Entry and indexes it by the item's address. wire() later
 * attaches a handler to a plain item and re-renders that entry, while render() copies caption,
 * visibility, enablement and check state onto every action after the form changes. A triggered
 * action runs its handler and then the afterEvent callback.
 */
#include "ui/MenuBinder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>

namespace hdv::ui {

namespace {
// An item whose caption equals this is drawn as a separator; titles and submenus never become one.
const QString kDivider = QStringLiteral("-");
}

MenuBinder::MenuBinder(QMenuBar* bar, MenuBarForm& m, Handler afterEvent)
    : m_menus(m), m_afterEvent(std::move(afterEvent)) {
    QMenu* file = addMenu(bar, m.mnuFile);
    addItem(file, m.mnuOpenLogoFile);
    addItem(file, m.mnu_Erase_RORU_Logo);
    addItem(file, m.mnuDownloadLogotoRam);
    addItem(file, m.mnuUpLoadLogo);
    QMenu* recent = addSubmenu(file, m.mnuRecent);
    for (MenuItem& entry : m.mnuRecentFile)
        addItem(recent, entry);
    addItem(file, m.mnuFileDivider);
    addItem(file, m.mnuExit);

    // Entry 0 of the port and logo arrays stands for "search again" / "no logo" and never has a place.
    QMenu* com = addMenu(bar, m.mnuCOM);
    for (std::size_t i = 1; i < m.mnuCOMsel.size(); ++i)
        addItem(com, m.mnuCOMsel[i]);
    addItem(com, m.mnuCOMother);
    QMenu* search = addMenu(bar, m.mnuComSearch);
    addItem(search, m.mnuCOM_begin);

    // These two sit directly on the bar as commands rather than inside a menu, and they trigger
    // like any item.
    addCommand(bar, m.mnuZoom);
    addCommand(bar, m.mnuPaintBrush);

    QMenu* logo = addMenu(bar, m.mnuLogo);
    // The loop runs from 1 through kStripButtons inclusive, so mnuLogoSel must hold at least
    // kStripButtons + 1 entries.
    for (int i = 1; i <= kStripButtons; ++i)
        addItem(logo, m.mnuLogoSel[i]);
    for (MenuItem& mode : m.mnuShowMode)
        addItem(logo, mode);
    addItem(logo, m.mnu_Transparent);
    addItem(logo, m.mnuVerifyAfterDownload);

    QMenu* schedule = addMenu(bar, m.mnuSchedule);
    for (MenuItem& edit : m.mnuScheduleEdit)
        addItem(schedule, edit);
    addItem(schedule, m.mnuScheduleOnOff);
    addItem(schedule, m.mnuPanelLock);
    // Only the indices listed in kModelMenuIndices get an action. Other entries of mnuSetQXx have
    // no place, so action() returns null for them and the array form of wire() skips them.
    for (int model : kModelMenuIndices)
        addItem(schedule, m.mnuSetQXx[std::size_t(model)]);

    QMenu* setup = addMenu(bar, m.mnu_RORU_Setup);
    addItem(setup, m.mnu_send_timing_schedule);
    addItem(setup, m.mnu_send_time_date);
    addItem(setup, m.mnu_dst_setup);
    addItem(setup, m.mnu_set_1bit_color);
    addItem(setup, m.mnu_GPI_Setup);
    addItem(setup, m.mnuSetupDivider);
    addItem(setup, m.MnuSyncSlider);
    addItem(setup, m.MnuClockSlider);

    QMenu* diag = addMenu(bar, m.mnuDiag);
    addItem(diag, m.mnuXilinxLogo);
    for (MenuItem& item : m.mnuDiagSub)
        addItem(diag, item);

    QMenu* help = addMenu(bar, m.mnuHelp);
    addItem(help, m.mnuUserGuide);
    addItem(help, m.mnuAbout);
    addItem(help, m.mnuTerm);
    addItem(help, m.mnuCopyright);
    addItem(help, m.mnuDiagTools);
}

QMenu* MenuBinder::addMenu(QMenuBar* bar, MenuItem& title) {
    QMenu* menu = bar->addMenu(title.caption);
    track(title, menu->menuAction(), menu);
    return menu;
}

QMenu* MenuBinder::addSubmenu(QMenu* parent, MenuItem& title) {
    QMenu* menu = parent->addMenu(title.caption);
    track(title, menu->menuAction(), menu);
    return menu;
}

void MenuBinder::addItem(QMenu* menu, MenuItem& item) {
    QAction* action = menu->addAction(item.caption);
    track(item, action, nullptr);
}

void MenuBinder::addCommand(QMenuBar* bar, MenuItem& item) {
    QAction* action = bar->addAction(item.caption);
    track(item, action, nullptr);
}

// The connection captures the entry's index rather than a pointer, because m_entries may
// reallocate as it grows. Tracking the same item twice points m_byItem at the newer entry.
void MenuBinder::track(MenuItem& item, QAction* action, QMenu* menu) {
    const std::size_t index = m_entries.size();
    m_entries.push_back(Entry{&item, action, menu, {}});
    m_byItem[&item] = index;
    // Titles and submenus only open their menus; they get no triggered handler.
    if (menu)
        return;
    QObject::connect(action, &QAction::triggered, action, [this, index] {
        // Copied: the handler may wire or rewire actions, which would move the entries.
        const Handler handler = m_entries[index].handler;
        if (!handler)
            return;
        handler();
        if (m_afterEvent)
            m_afterEvent();
    });
}

void MenuBinder::wire(MenuItem& item, Handler handler) {
    const auto found = m_byItem.find(&item);
    // Wiring an untracked item, or a title or submenu, is ignored without notice.
    if (found == m_byItem.end() || m_entries[found->second].menu)
        return;
    m_entries[found->second].handler = std::move(handler);
    // Rendering at once lets a newly wired item become enabled, since an item without a handler
    // shows disabled.
    renderEntry(m_entries[found->second]);
}

bool MenuBinder::isWired(const MenuItem& item) const {
    const auto found = m_byItem.find(&item);
    return found != m_byItem.end() && bool(m_entries[found->second].handler);
}

QAction* MenuBinder::action(const MenuItem& item) const {
    const auto found = m_byItem.find(&item);
    return found == m_byItem.end() ? nullptr : m_entries[found->second].action;
}

QMenu* MenuBinder::menu(const MenuItem& item) const {
    const auto found = m_byItem.find(&item);
    return found == m_byItem.end() ? nullptr : m_entries[found->second].menu;
}

void MenuBinder::renderEntry(Entry& e) {
    const MenuItem& item = *e.item;
    QAction* a = e.action;
    // Holds back the action's signals while its state is set to follow the form, so the rendering
    // is not reported as a change.
    const QSignalBlocker blocker(a);
    const bool divider = !e.menu && item.caption == kDivider;
    if (a->isSeparator() != divider)
        a->setSeparator(divider);
    // Some styles draw a separator's text as a section heading: a divider shows no caption.
    if (divider && !a->text().isEmpty())
        a->setText(QString());
    if (!divider && a->text() != item.caption)
        a->setText(item.caption);
    if (a->isVisible() != item.visible)
        a->setVisible(item.visible);
    // Example: an item the form enables but nobody has wired shows disabled, while a menu title
    // follows the form's flag alone.
    const bool enabled = item.enabled && (e.menu || e.handler);
    if (a->isEnabled() != enabled)
        a->setEnabled(enabled);
    if (!e.menu && !divider) {
        // An item shows a check mark once the core checks it; it stays checkable so its width does not jump.
        if (item.checked && !a->isCheckable())
            a->setCheckable(true);
        if (a->isChecked() != item.checked)
            a->setChecked(item.checked);
    }
}

void MenuBinder::render() {
    for (Entry& entry : m_entries)
        renderEntry(entry);
}

} // namespace hdv::ui
