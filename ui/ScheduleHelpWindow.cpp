/*
 * Builds the schedule editor's help as a separate top-level window holding one read-only tab per
 * entry of a fixed page table. Each page's HTML goes into its own QTextBrowser, and a Close button
 * closes the window. The static open() is the entry point for the editor's Help menu: it reuses a
 * help window that is already a direct child of the editor, or creates one that deletes itself
 * when closed. That keeps at most one such window per editor through open(), and brings it to the
 * front on every call.
 */
#include "ui/ScheduleHelpWindow.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace hdv::ui {

namespace {

// One help tab. name becomes the object name of the page's text browser, title the tab caption,
// and html its contents; title and html are read as UTF-8, while name is read as Latin-1.
struct HelpPage {
    const char* name;
    const char* title;
    const char* html;
};

// The order of this table is the tab order. Adding an entry adds a tab with no other change,
// because the constructor loops over the whole array.
const HelpPage kPages[] = {
    {"tabEntries", "Entries",
     "<h3>The weekly take schedule</h3>"
     "<p>The schedule holds 20 entries, one per row. Each entry says: <i>between START and END, on the "
     "marked days, show this LOGO for T-ON out of every REPEAT.</i></p>"
     "<table cellspacing='4'>"
     "<tr><td><b>START</b></td><td>Time of day the entry begins, 0:00:00 to 23:59:45. "
     "<tt>Off</tt> disables the entry.</td></tr>"
     "<tr><td><b>T-ON</b></td><td>How long the logo stays on air in each cycle, up to 2:00:00.</td></tr>"
     "<tr><td><b>REPEAT</b></td><td>Length of one whole cycle (on time plus off time), up to 2:00:00. "
     "A REPEAT equal to T-ON keeps the logo on for the whole window.</td></tr>"
     "<tr><td><b>END</b></td><td>Time of day the entry stops, up to 24:00:00. The END moment itself is "
     "outside the entry; an entry never runs past midnight.</td></tr>"
     "<tr><td><b>LOGO</b></td><td>The logo slot to take, or <tt>Off</tt>.</td></tr>"
     "<tr><td><b>S M T W T F S</b></td><td>The days of the week the entry applies to.</td></tr>"
     "</table>"
     "<p>All times move in steps of 15 seconds. Cycles count from START: the first on time begins exactly "
     "at START.</p>"
     "<p>An entry takes part only when START is not Off, LOGO is not Off, T-ON and REPEAT are not zero, and "
     "at least one day is marked.</p>"},
    {"tabSliders", "Sliders",
     "<h3>Setting the times</h3>"
     "<p>First choose a row: click its round selector at the left, or click any of its four time fields. "
     "While no row is chosen the sliders change nothing.</p>"
     "<p>The four sliders at the right set <b>Start</b>, <b>T-ON</b>, <b>Repeat</b> and <b>End</b> of the "
     "chosen row; the row's fields follow the slider while you drag it.</p>"
     "<ul>"
     "<li>The slider arrows move by one 15-second step.</li>"
     "<li>Clicking beside the thumb moves Start and End by one hour, T-ON and Repeat by five minutes.</li>"
     "<li>Start at its lowest position is <tt>Off</tt>; End at its lowest position is no end.</li>"
     "</ul>"
     "<p>The sliders keep every entry sensible:</p>"
     "<ul>"
     "<li>Moving Start to or past End pushes End to one step after Start.</li>"
     "<li>Moving End to or before Start pulls Start to one step before End. End at 0:00:00 or no end turns "
     "Start Off.</li>"
     "<li>Raising T-ON above Repeat raises Repeat with it; lowering Repeat below T-ON lowers T-ON with "
     "it.</li>"
     "</ul>"
     "<p>The fields themselves cannot be typed into.</p>"},
    {"tabLogo", "Logo",
     "<h3>Choosing the logo</h3>"
     "<p>Each press on a row's LOGO field moves it to the next logo: <tt>Off</tt>, 1, 2, ... up to the "
     "number of logo slots of the selected model, then <tt>Off</tt> again. (An HD model has four slots.)</p>"
     "<p>A double-click counts as two presses. Pressing the field also chooses its row.</p>"},
    {"tabDays", "Days",
     "<h3>Days of the week</h3>"
     "<p>The seven day buttons of a row stand for Sunday to Saturday. A button showing <tt>x</tt> is a day "
     "the entry applies to; click it to switch that day on or off.</p>"
     "<p>The <b>All</b> button at the end of the row switches all seven days at once: the first click marks "
     "every day and shows a dot, the next click clears every day.</p>"},
    {"tabConflicts", "Conflicts",
     "<h3>Scanning for conflicts</h3>"
     "<p><b>Scan for Conflicts</b> looks through every 15-second step of the week for moments at which two "
     "or more entries are on air together. For each such entry it colours the day button of the day "
     "concerned light red and writes the entry's LOGO in red. Entries conflict whether or not they show the "
     "same logo.</p>"
     "<p>The scan counts each on time one step (15 seconds) longer than the scheduler does, so two on times "
     "that follow each other without a gap are reported as a conflict. Entries whose windows merely touch "
     "(one ends where the other starts) are not.</p>"
     "<p>While a scan runs, the <b>Auto Scan</b> caption turns green.</p>"
     "<p>With <b>Auto Scan</b> checked the scan runs by itself about 2.5 seconds after the last slider "
     "movement, and the Scan button is disabled. The choice is remembered.</p>"},
    {"tabSaveLock", "Save and Lock",
     "<h3>Saving</h3>"
     "<p>Every change takes effect at once: the PC scheduler and <i>Send Timing Schedule</i> use the "
     "entries as they are on screen. <b>SAVE</b> stores them so that they are there at the next start of the "
     "program; <b>EXIT</b> closes the editor and keeps the changes only until the program ends.</p>"
     "<h3>Lock</h3>"
     "<p><i>Schedule Lock</i> on the main window's Schedule menu turns the editor into a viewer the next "
     "time it opens. <b>LOCKED</b> is then shown, and the time and logo fields, day buttons, row selectors, "
     "sliders, SAVE and Scan for Conflicts are disabled. The All buttons still change the days on screen, "
     "but a locked schedule cannot be saved.</p>"
     "<h3>PC Sync adjust</h3>"
     "<p>When the scheduler timing trim is enabled, the <b>PC Sync adjust</b> slider makes the PC "
     "scheduler act up to 30 seconds earlier or later, so that takes line up with the station clock; it is "
     "stored with SAVE.</p>"},
};

} // namespace

// Qt::Window makes this a top-level window even when given a parent, so it can sit beside the
// editor rather than inside it. It is still owned by that parent.
ScheduleHelpWindow::ScheduleHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmSchedHelp"));
    // With this attribute off, this window is not one of those whose closing can make the
    // application quit when the last such window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Take Scheduler Help"));
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    // Each browser is created with tabs as its parent; addTab then takes it as the page, so the
    // tab widget owns and frees it.
    for (const HelpPage& page : kPages) {
        auto* text = new QTextBrowser(tabs);
        text->setObjectName(QLatin1String(page.name));
        text->setHtml(QString::fromUtf8(page.html));
        tabs->addTab(text, QString::fromUtf8(page.title));
    }
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    // Closing hides the window. It is deleted as well only when WA_DeleteOnClose is set, as open()
    // does; a window built directly with the constructor survives being closed.
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    // A stretch of 1 gives all extra height to the tabs, while the button keeps its own size at
    // the right.
    layout->addWidget(tabs, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(520, 420);
}

// The search covers only the editor's direct children, so a help window parented elsewhere is not
// reused. With a null editor no search is made and every call creates a new parentless window.
ScheduleHelpWindow* ScheduleHelpWindow::open(QWidget* editor) {
    auto* window =
        editor ? editor->findChild<ScheduleHelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window) {
        window = new ScheduleHelpWindow(editor);
        // Only newly created windows get this. Once the operator closes it, it is freed, and the
        // next call finds nothing and builds a fresh window on the first tab; a reused window
        // keeps whichever tab was showing.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // show alone would leave an already visible window behind the editor. raise puts it on top,
    // and activateWindow asks the window system to give it keyboard focus.
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace hdv::ui
