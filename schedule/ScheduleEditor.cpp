/*
 * Runs the schedule editor window: each operator event writes straight into the shared
 * ScheduleTable and the form's controls, and ScheduleMenu opens the editor modally and unloads it
 * however the window ends. Time edits all go through the sliders: setVScroll sets a scroll bar
 * and, when its value moves, raises VScroll_Do, which stores the value in the selected row and may
 * push a neighbouring slider; selectRow and typeTime use the same path. Every edit calls edited(),
 * and Timer1_Timer, every 500 ms, brings the recovery file in line, refreshes the clock label and
 * counts down to an automatic conflict scan. Form_Load must come before the events, and
 * Form_Unload ends them; m_refreshing keeps the day and Auto Scan handlers quiet while the form is
 * being filled.
 */
#include "schedule/ScheduleEditor.h"

#include "core/files/WholeFile.h"
#include "core/settings/ValueRules.h"
#include "schedule/ConflictScan.h"
#include "schedule/ScheduleFile.h"
#include "schedule/ScheduleImport.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTime>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace hdv {
namespace {

constexpr int kRows = int(ScheduleEditorForm::kRows);
constexpr int kDays = int(ScheduleEditorForm::kDays);
// selectRow accepts rows 0 to kNoRow; a row at or past kRows reads the all-zero entry instead of
// the table, so kNoRow selects nothing.
constexpr int kNoRow = ScheduleEditorForm::kNoRow;

// A day button's caption is its state: Command1_Click reads the caption, not the table, to decide
// which way to toggle, so the two must be written together.
const QString kDaySet = QStringLiteral("x");
const QString kAllSet = QStringLiteral(".");
const QString kLogoOff = QStringLiteral("Off");
const QString kScheduleFiles = QStringLiteral("Schedule files (*.json);;All Files (*)");
const QString kImportTitle = QStringLiteral("Import Schedule");
const QString kExportTitle = QStringLiteral("Export Schedule");
const QString kRecoveryTitle = QStringLiteral("Unsaved Schedule Changes");

enum Slider { kStart = 0, kTOn = 1, kRepeat = 2, kEnd = 3 };

// Slot 0 is shown as Off; txtLogo_Do reads this text back, so the two spellings must match.
QString logoText(std::int64_t logo) {
    return logo == 0 ? kLogoOff : QString::number(logo);
}

} // namespace

// The timer is created stopped; Form_Load enables it and Form_Unload disables it.
ScheduleEditor::ScheduleEditor(SharedState& state, const DeviceModel& model, ScheduleTable& table,
                               Settings& settings, Operator& ask, const Clock& clock, TimerService& timers)
    : m_state(state), m_model(model), m_table(table), m_settings(settings), m_ask(ask), m_clock(clock),
      m_timer(timers.createTimer(QStringLiteral("Timer1"), kTimerMilliseconds)) {
    m_timer->setHandler([this] { Timer1_Timer(); });
}

ScheduleEditor::~ScheduleEditor() {
    // Does nothing when the editor is not loaded, so it is harmless after ScheduleMenu's own
    // Form_Unload.
    Form_Unload();
}

// -1 means no rows in use, so every loop from 0 to lastRow runs zero times; the upper clamp keeps
// indexes inside the form's row arrays whatever LastScheduleIndex holds.
int ScheduleEditor::lastRow() const {
    return std::clamp(m_state.LastScheduleIndex, -1, kRows - 1);
}

// Only std::exception is caught; the message takes the routine's name as title and the caller's
// next step still runs.
void ScheduleEditor::trap(const char* routine, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& failure) {
        m_ask.message(QString::fromUtf8(failure.what()), QLatin1String(routine));
    }
}

void ScheduleEditor::notifyChanged() {
    if (m_view.changed)
        m_view.changed();
}

void ScheduleEditor::setSlider(ScrollBar& bar, int value, const std::function<void()>& change) {
    // Out-of-range values throw before the bar is touched, so the slider and the row keep their
    // old values.
    if (value < bar.min || value > bar.max)
        throw std::out_of_range(QStringLiteral("Invalid property value: %1 is outside %2 to %3")
                                    .arg(value)
                                    .arg(bar.min)
                                    .arg(bar.max)
                                    .toStdString());
    // An unchanged value raises no change event; this is what ends the chains of pushes in
    // VScroll_Do, which only set a slider to a different value.
    if (bar.value == value)
        return;
    bar.value = value;
    change();
}

void ScheduleEditor::setVScroll(int slider, int value) {
    setSlider(m_form.VScroll1[std::size_t(slider)], value, [this, slider] { VScroll1_Change(slider); });
}

void ScheduleEditor::Form_Load() {
    // A second Form_Load while loaded does nothing.
    if (m_loaded)
        return;
    m_loaded = true;
    m_refreshing = true;
    Form_SetUp();
    selectRow(kNoRow);
    m_state.ScheduleEditorOpen = true;
    // Only shows the trim controls; their hidden state is the form's design, so the menu toggle
    // takes effect at the next opening.
    if (m_state.SyncSliderShown) {
        m_form.HS_Sync_adjust.visible = true;
        m_form.Lbl_tim_adj.visible = true;
        m_form.Label2.visible = true;
    }
    // After Form_SetUp, so the table text offerRecovery records as stored matches what the window
    // shows.
    offerRecovery();
    m_timer->setEnabled(true);
}

void ScheduleEditor::Form_Unload() {
    if (!m_loaded)
        return;
    // EXIT with changes keeps them in memory, and so in the file; without, the file goes.
    keepUnsaved();
    m_loaded = false;
    m_state.ScheduleEditorOpen = false;
    m_timer->setEnabled(false);
}

void ScheduleEditor::Form_SetUp() {
    m_refreshing = true;
    const bool locked = m_state.ScheduleLocked;
    // The all-days buttons always start unset, whatever days the rows hold.
    for (CommandButton& all : m_form.Command2)
        all.caption.clear();

    for (int i = 0; i <= lastRow(); ++i) {
        // Each row has its own trap, so a failure in one row is reported and the following rows
        // are still filled.
        trap("Form_SetUp", [&] {
            const auto r = std::size_t(i);
            const ScheduleEntry& entry = m_table[i];
            m_form.txtStart[r].text = FormatScheduleTime(entry.Start);
            m_form.txtTON[r].text = FormatScheduleTime(entry.TOn);
            m_form.txtOFF[r].text = FormatScheduleTime(entry.Repeat);
            m_form.txtEnd[r].text = FormatScheduleTime(entry.End);
            m_form.txtLogo[r].text = logoText(entry.Logo);
            if (locked) {
                for (TextBox* box : {&m_form.txtStart[r], &m_form.txtTON[r], &m_form.txtOFF[r],
                                     &m_form.txtEnd[r], &m_form.txtLogo[r]})
                    box->enabled = false;
                m_form.cmdButtons[1].enabled = false;
                m_form.Option1[r].enabled = false;
            }
            for (int d = 0; d < kDays; ++d) {
                CommandButton& day = m_form.Command1[std::size_t(i * kDays + d)];
                day.caption = entry.Days[std::size_t(d)] ? kDaySet : QString();
                if (locked)
                    day.enabled = false;
            }
        });
    }

    trap("Form_SetUp", [&] {
        if (locked) {
            m_form.cmdButtons[1].enabled = false;
            for (ScrollBar& bar : m_form.VScroll1)
                bar.enabled = false;
            m_form.cmdScan.enabled = false;
            m_form.mnuImport.enabled = false;
            m_form.lblLocked.visible = true;
        } else {
            // Only the text "1", after trimming, turns Auto Scan on; chkAutoScan_Click writes
            // exactly "1" or "0".
            const bool autoScan = m_settings.read(settings::AutoScan).trimmed() == QLatin1String("1");
            m_form.chkAutoScan.value = autoScan ? 1 : 0;
            m_form.cmdScan.enabled = !autoScan;
        }
    });
    trap("Form_SetUp", [&] {
        // The slider shows the trim negated, and HS_Sync_adjust_Change negates it back. Widening
        // before negating avoids overflow: a trim of -2147483648 becomes 2147483648, then clamps
        // to 2147483647; a value outside the bar's range throws and the trap reports it.
        const std::int64_t shown = -std::int64_t(m_state.SyncAdjust);
        const int value = int(std::clamp<std::int64_t>(shown, std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max()));
        setSlider(m_form.HS_Sync_adjust, value, [this] { HS_Sync_adjust_Change(); });
    });
    trap("Form_SetUp", [&] { ScanForConflicts(); });
    m_refreshing = false;
}

QByteArray ScheduleEditor::scheduleText() const {
    return ScheduleToJson(m_table, m_state.SyncAdjust);
}

void ScheduleEditor::keepUnsaved() {
    // Cleared first, so a failed write is retried only after the next edit or at unload, not on
    // every tick.
    m_recoveryDue = false;
    // A locked schedule cannot be edited; what an earlier run kept waits for the lock to be lifted.
    if (!m_recovery || m_state.ScheduleLocked)
        return;
    // A success clears the failure flag, so a later failure is reported again.
    if (m_recovery->track(scheduleText())) {
        m_recoveryFailed = false;
        return;
    }
    // Said once, not on every tick the file cannot be written.
    if (!m_recoveryFailed) {
        m_recoveryFailed = true;
        m_ask.message(
            QStringLiteral("Unsaved changes cannot be kept safe from a crash until they are saved.\r\n") +
                m_recovery->lastError(),
            kRecoveryTitle);
    }
}

void ScheduleEditor::offerRecovery() {
    if (!m_recovery)
        return;
    // The first opening records the table as loaded as the stored schedule, even while locked, so
    // later comparisons have a base.
    if (!m_recovery->knowsStored())
        m_recovery->setStored(scheduleText());
    if (m_state.ScheduleLocked)
        return;
    // The slot limit lets find reject a kept schedule whose logos the model cannot hold.
    const ScheduleRecovery::Found found = m_recovery->find(m_model.slotLimit());
    if (!found.problem.isEmpty()) {
        m_ask.message(
            QStringLiteral("Unsaved schedule changes were kept from an earlier session, but they cannot "
                           "be used; nothing was restored.\r\n%1\r\nThe file was set aside as %2.")
                .arg(found.problem, m_recovery->setAsidePath()),
            kRecoveryTitle);
        return;
    }
    if (!found.content)
        return;
    const ScheduleImportReview review = ReviewImport(m_table, m_state.SyncAdjust, *found.content);
    // Left by this run's last EXIT: the table already holds them.
    if (!review.changesAnything())
        return;
    const QString question =
        QStringLiteral("The schedule editor was left with changes that were not saved (the "
                       "program may have ended unexpectedly).\r\n\r\n") +
        review.text() + QStringLiteral("\r\n\r\nOK restores them; Cancel discards them.");
    // Cancel discards the kept changes so they are not offered again; OK puts them into the table
    // and trim but does not SAVE them.
    if (!m_ask.askOkCancel(question, kRecoveryTitle)) {
        m_recovery->discard();
        return;
    }
    PutSchedule(*found.content, m_table, m_state.SyncAdjust);
    // Refills every control from the restored table; selecting no row afterwards puts the sliders
    // back on the all-zero entry.
    Form_SetUp();
    selectRow(kNoRow);
    notifyChanged();
}

void ScheduleEditor::selectRow(int row) {
    if (row < 0 || row > kNoRow)
        return;
    for (std::size_t i = 0; i < m_form.Option1.size(); ++i)
        m_form.Option1[i].value = int(i) == row;
    m_row = row;
    // The hidden selector stands for an entry that is never used: all its fields are 0.
    const ScheduleEntry none{0, 0, 0, 0, 0, {}, false};
    // Selecting kNoRow still sets the sliders, to 0 each, since VScroll_Do ignores the hidden row.
    const ScheduleEntry& entry = row < kRows ? m_table[row] : none;
    // Each field is read when its slider is set: the change of an earlier slider may have moved it.
    std::int32_t ScheduleEntry::*const fields[] = {&ScheduleEntry::Start, &ScheduleEntry::TOn,
                                                   &ScheduleEntry::Repeat, &ScheduleEntry::End};
    for (int k = 0; k < 4; ++k) {
        // A value the slider cannot show leaves it where it was; the other sliders still follow the row.
        try {
            // Setting a slider raises VScroll_Do on the newly selected row: for a stored row with
            // Start 10 and End 5, setting Start pushes End to 11, so End must be read afterwards.
            // Each move also calls edited().
            setVScroll(k, entry.*fields[k]);
        } catch (const std::exception&) {
        }
    }
}

void ScheduleEditor::Option1_Click(int row) {
    selectRow(row);
}

void ScheduleEditor::VScroll1_Change(int slider) {
    VScroll_Do(slider);
}

void ScheduleEditor::VScroll1_Scroll(int slider) {
    VScroll_Do(slider);
}

void ScheduleEditor::VScroll_Do(int slider) {
    trap("VScroll_Do", [&] {
        // A slider move restarts the Auto Scan countdown, so a scan waits for quiet ticks after
        // dragging; edited() runs before the row checks, even for the hidden row.
        m_scanCountdown = 0;
        edited();
        const int r = m_row;
        if (r < 0 || r >= kNoRow || r > lastRow() || slider < 0 || slider > 3)
            return;
        const auto i = std::size_t(r);
        ScheduleEntry& entry = m_table[r];
        const int v = m_form.VScroll1[std::size_t(slider)].value;
        switch (slider) {
        case kStart:
            entry.Start = v;
            m_form.txtStart[i].text = FormatScheduleTime(v);
            // Example: End 80 and Start moved to 100 sets End to 101; that raises this routine for
            // End, where Start 100 is below 101, so the chain stops. A negative Start pushes
            // nothing.
            if (v >= 0 && !(entry.Start < entry.End))
                setVScroll(kEnd, v + 1);
            break;
        case kTOn:
            entry.TOn = v;
            m_form.txtTON[i].text = FormatScheduleTime(v);
            // Repeat is pulled up to equal T-ON; moving Repeat below T-ON pulls T-ON down instead,
            // so Repeat never stays below T-ON.
            if (entry.Repeat < entry.TOn)
                setVScroll(kRepeat, v);
            break;
        case kRepeat:
            entry.Repeat = v;
            m_form.txtOFF[i].text = FormatScheduleTime(v);
            if (entry.Repeat < entry.TOn)
                setVScroll(kTOn, v);
            break;
        case kEnd:
            entry.End = v;
            if (v >= 0) {
                m_form.txtEnd[i].text = FormatScheduleTime(v);
                if (!(entry.Start < entry.End))
                    setVScroll(kStart, v - 1);
            } else {
                m_form.txtEnd[i].text.clear();
                setVScroll(kStart, -1);
            }
            break;
        }
    });
}

bool ScheduleEditor::typeTime(int row, int field, const QString& text) {
    static const char* const kFieldNames[] = {"start", "T-ON", "Repeat", "end"};
    // Bad rows, fields or a locked schedule are refused with no message, only false.
    if (row < 0 || row > lastRow() || field < kStart || field > kEnd || m_state.ScheduleLocked)
        return false;
    const ScrollBar& bar = m_form.VScroll1[std::size_t(field)];
    const QString name = QLatin1String(kFieldNames[field]);
    const auto refuse = [&](const QString& why) {
        m_ask.message(why + QStringLiteral(" The entry is unchanged."), QStringLiteral("Schedule time"));
        return false;
    };
    const QString typed = text.trimmed();
    int steps = 0;
    // "Off" maps to step -1 and is accepted only where the slider goes below 0; elsewhere it fails
    // the time pattern.
    if (typed.compare(QLatin1String("Off"), Qt::CaseInsensitive) == 0 && bar.min < 0) {
        steps = -1;
    } else {
        static const QRegularExpression kTime(QStringLiteral("^(\\d{1,2}):([0-5]\\d)(?::([0-5]\\d))?$"));
        const QRegularExpressionMatch m = kTime.match(typed);
        if (!m.hasMatch())
            return refuse(QStringLiteral("'%1' is no time: type the %2 as H:MM:SS, such as 19:30:00.")
                              .arg(typed.left(20), name));
        // Example: "19:30:00" is 70200 seconds, step 4680. "19:30:07" gives 70207 seconds, which
        // is not a multiple of 15, and the refusal offers steps 4680 and 4681, 19:30:00 and
        // 19:30:15.
        const int seconds = m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
        if (seconds % 15 != 0)
            return refuse(QStringLiteral("Times go in steps of 15 seconds: %1 or %2, not %3.")
                              .arg(FormatScheduleTime(seconds / 15).trimmed(),
                                   FormatScheduleTime(seconds / 15 + 1).trimmed(), typed));
        steps = seconds / 15;
        // The lower bound ignores negative slider values, since those are reached only through
        // "Off"; hours up to 99 pass the pattern and are stopped here.
        if (steps < std::max(bar.min, 0) || steps > bar.max)
            return refuse(QStringLiteral("The %1 goes from %2 to %3.")
                              .arg(name, FormatScheduleTime(std::max(bar.min, 0)).trimmed(),
                                   FormatScheduleTime(bar.max).trimmed()));
    }
    if (m_row != row)
        selectRow(row);
    trap("typeTime", [&] { setVScroll(field, steps); });
    notifyChanged();
    return true;
}

void ScheduleEditor::txtStart_Click(int row) {
    selectRow(row);
}
void ScheduleEditor::txtTON_Click(int row) {
    selectRow(row);
}
void ScheduleEditor::txtOFF_Click(int row) {
    selectRow(row);
}
void ScheduleEditor::txtEnd_Click(int row) {
    selectRow(row);
}

void ScheduleEditor::txtLogo_MouseDown(int row) {
    txtLogo_Do(row);
}

void ScheduleEditor::txtLogo_DblClick(int row) {
    txtLogo_Do(row);
}

void ScheduleEditor::txtLogo_Do(int row) {
    // A nested call while one is running is ignored; the rollback clears the flag however the step
    // ends.
    if (m_logoPress)
        return;
    const QScopedValueRollback press(m_logoPress, true);
    trap("txtLogo_Do", [&] {
        if (row < 0 || row > lastRow())
            return;
        const auto r = std::size_t(row);
        const QString shown = m_form.txtLogo[r].text;
        // The next slot comes from the field's text, not the table.
        std::int64_t next = shown == kLogoOff ? 1 : std::int64_t(rules::Number(shown)) + 1;
        // Past the last slot comes Off; so does anything below slot 1 that a stored table may hold.
        if (next > m_model.slotLimit() || next < 1)
            next = 0;
        m_table[row].Logo = std::int32_t(next);
        edited();
        m_form.txtLogo[r].text = logoText(next);
        selectRow(row);
        notifyChanged();
    });
}

void ScheduleEditor::Command1_Click(int button) {
    if (m_refreshing || button < 0 || button >= kRows * kDays)
        return;
    // If kDays is 7, button 15 is row 2, day 1.
    const int row = button / kDays;
    const int day = button % kDays;
    if (row > lastRow())
        return;
    CommandButton& b = m_form.Command1[std::size_t(button)];
    const bool set = b.caption.isEmpty();
    b.caption = set ? kDaySet : QString();
    m_table[row].Days[std::size_t(day)] = set;
    edited();
}

void ScheduleEditor::Command2_Click(int row) {
    if (row < 0 || row > lastRow())
        return;
    CommandButton& all = m_form.Command2[std::size_t(row)];
    // The all-days caption decides: every day of the row is set or cleared together, whatever each
    // was before.
    const bool set = all.caption.isEmpty();
    all.caption = set ? kAllSet : QString();
    for (int d = 0; d < kDays; ++d) {
        m_form.Command1[std::size_t(row * kDays + d)].caption = set ? kDaySet : QString();
        m_table[row].Days[std::size_t(d)] = set;
    }
    edited();
}

void ScheduleEditor::cmdButtons_Click(int index) {
    if (index == 0) {
        mnuExit_Click();
    } else if (index == 1) {
        trap("Save_Settings", [&] {
            // If storing throws, neither the saved time nor storedNow runs, so the changes still
            // count as unsaved.
            m_table.Save_Settings(m_settings, m_state.SyncAdjust);
            m_savedAt = m_clock.now().toString(QStringLiteral("HH:mm:ss"));
            storedNow();
        });
    }
}

void ScheduleEditor::mnuImport_Click() {
    if (m_state.ScheduleLocked)
        return;
    const QString path = m_ask.openFileName(kImportTitle, QString(), kScheduleFiles);
    if (path.isEmpty())
        return;
    // The file is checked against the model's slot limit; a refused file changes nothing.
    const ScheduleFileRead read = ReadScheduleFile(path, m_model.slotLimit());
    if (!read.content) {
        m_ask.message(QStringLiteral("Nothing was changed.\r\n") + read.problem.text(), kImportTitle);
        return;
    }
    const ScheduleImportReview review = ReviewImport(m_table, m_state.SyncAdjust, *read.content);
    // A file identical to the table is only reported; nothing is asked or stored.
    if (!review.changesAnything()) {
        m_ask.message(review.text(), kImportTitle);
        return;
    }
    const QString question =
        review.text() + QStringLiteral("\r\n\r\nReplace the schedule with the file's and "
                                       "store it?");
    if (!m_ask.askOkCancel(question, kImportTitle))
        return;
    trap("Save_Settings", [&] {
        // The imported table is stored at once, then recorded as stored; Form_SetUp refills the
        // window even if this step failed.
        ApplyImport(*read.content, m_table, m_state.SyncAdjust, m_settings);
        storedNow();
    });
    Form_SetUp();
    selectRow(kNoRow);
    notifyChanged();
}

void ScheduleEditor::storedNow() {
    if (!m_recovery)
        return;
    // The current table becomes the stored schedule, then the recovery file is brought in line at
    // once rather than on the next tick.
    m_recovery->setStored(scheduleText());
    keepUnsaved();
}

void ScheduleEditor::mnuExport_Click() {
    const QString path = m_ask.saveFileName(kExportTitle, QString(), kScheduleFiles);
    if (path.isEmpty())
        return;
    QString error;
    // Exports the table as it is in memory, saved or not.
    if (!WriteWholeFile(path, ScheduleToJson(m_table, m_state.SyncAdjust), error))
        m_ask.message(error, kExportTitle);
}

void ScheduleEditor::mnuExit_Click() {
    // Only hides the window and flags it closed; the modal caller then returns and ScheduleMenu
    // unloads the editor.
    m_closed = true;
    m_form.window.visible = false;
}

void ScheduleEditor::cmdScan_Click() {
    ScanForConflicts();
}

void ScheduleEditor::chkAutoScan_Click() {
    // Ignored while the form is being filled, so setting the box from the stored value does not
    // write the setting back.
    if (m_refreshing)
        return;
    const bool checked = m_form.chkAutoScan.value == 1;
    m_form.cmdScan.enabled = !checked;
    m_settings.write(settings::AutoScan, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void ScheduleEditor::HS_Sync_adjust_Change() {
    const int v = m_form.HS_Sync_adjust.value;
    // The sign is flipped for the state: slider -5 reads "5 sec Fast" and stores a trim of 5;
    // slider 3 reads "3 sec Slow" and stores -3. Widening before negating keeps the smallest int
    // from overflowing.
    if (v < 0)
        m_form.Lbl_tim_adj.caption = QStringLiteral("%1 sec Fast").arg(-std::int64_t(v));
    else if (v == 0)
        m_form.Lbl_tim_adj.caption = QStringLiteral("0 sec");
    else
        m_form.Lbl_tim_adj.caption = QStringLiteral("%1 sec Slow").arg(v);
    m_state.SyncAdjust = -v;
    edited();
}

void ScheduleEditor::Timer1_Timer() {
    // Edits since the last tick reach the recovery file here, at most once per tick.
    if (m_recoveryDue)
        keepUnsaved();
    const QTime now = m_clock.now().time();
    m_form.lblCurrentTime.caption = QStringLiteral("%1:%2:%3")
                                        .arg(now.hour())
                                        .arg(now.minute(), 2, 10, QLatin1Char('0'))
                                        .arg(now.second(), 2, 10, QLatin1Char('0'));
    if (m_form.chkAutoScan.value == 1) {
        // The count runs 0, 1, 2, 3 on quiet ticks and scans on the tick it reaches 4: five ticks,
        // 2.5 s, after the last slider move.
        if (m_scanCountdown >= kScanTicks) {
            m_scanCountdown = 0;
            ScanForConflicts();
        } else {
            ++m_scanCountdown;
        }
    }
    // Called on every tick because the clock label changes outside any operator event.
    notifyChanged();
}

void ScheduleEditor::ScanForConflicts() {
    // Re-entry during a scan, for example from events handled by the repaint, is ignored.
    if (m_scanning)
        return;
    const QScopedValueRollback scanning(m_scanning, true);
    m_form.chkAutoScanForeColour = kScanning;
    if (m_view.repaintNow)
        m_view.repaintNow();

    // All rows are cleared, but only rows up to lastRow are marked, so rows out of use lose stale
    // marks.
    for (CommandButton& day : m_form.Command1)
        day.backColour = kDayClear;
    for (TextBox& logo : m_form.txtLogo)
        logo.foreColour = kLogoClear;
    // One scan gives both the marks and the words for them, so the two always agree.
    m_conflicts = ConflictSpans(m_table);
    m_neverOnAir = NeverOnAirEntries(m_table);
    const ConflictMarks marks = MarksOf(m_conflicts);
    for (int i = 0; i <= lastRow(); ++i)
        for (int d = 0; d < kDays; ++d)
            if (marks.day[std::size_t(i)][std::size_t(d)]) {
                m_form.Command1[std::size_t(i * kDays + d)].backColour = kDayConflict;
                m_form.txtLogo[std::size_t(i)].foreColour = kLogoConflict;
            }
    m_form.chkAutoScanForeColour = kScanIdle;
}

QStringList ScheduleEditor::notes() const {
    // The first few overlaps in words; the marks show the rest, each day button's tooltip its own.
    constexpr std::size_t kListed = 3;
    QStringList lines;
    // Example: five overlaps give three sentences and the line "and 2 more overlaps".
    for (std::size_t i = 0; i < std::min(m_conflicts.size(), kListed); ++i)
        lines << ConflictSentence(m_conflicts[i]);
    if (m_conflicts.size() > kListed)
        lines
            << QStringLiteral("and %1 more overlaps (see the marked days)").arg(m_conflicts.size() - kListed);
    for (int entry : m_neverOnAir)
        lines << QStringLiteral("Entry %1 is never on air: its T-ON is 0").arg(entry + 1);
    if (!m_savedAt.isEmpty())
        lines << QStringLiteral("Schedule saved at ") + m_savedAt;
    return lines;
}

QStringList ScheduleEditor::conflictsOf(int entry, int day) const {
    QStringList sentences;
    for (const ConflictSpan& span : m_conflicts)
        if (span.day == day && entry >= 0 && entry < ScheduleTable::kEntries &&
            (span.entries & (1u << entry)))
            sentences << ConflictSentence(span);
    return sentences;
}

void ScheduleEditor::setRowColours(int entry, Colour txtTON, Colour txtOFF) {
    if (entry < 0 || entry >= kRows)
        return;
    m_form.txtTON[std::size_t(entry)].backColour = txtTON;
    m_form.txtOFF[std::size_t(entry)].backColour = txtOFF;
    // Colours come from the take scheduler, outside operator events, so the view is told to
    // render.
    notifyChanged();
}

// ---- Main menu ------------------------------------------------------------------------------------------

ScheduleMenu::ScheduleMenu(SharedState& state, const DeviceModel& model, FormParts form, Settings& settings,
                           ScheduleTable& table, Operator& ask, const Clock& clock, TimerService& timers,
                           ShowScheduleEditor showScheduleEditor, QString recoveryFile)
    : m_state(state), m_model(model), m_form(form), m_settings(settings), m_table(table), m_ask(ask),
      m_clock(clock), m_timers(timers), m_show(std::move(showScheduleEditor)),
      m_recovery(std::move(recoveryFile)) {}

ScheduleMenu::~ScheduleMenu() = default;

void ScheduleMenu::mnuScheduleEdit_Click(int index) {
    // Other indexes do nothing.
    if (index == 0)
        viewSchedule();
    else if (index == 1)
        toggleLock();
}

void ScheduleMenu::viewSchedule() {
    m_form.lblUpLoadStatus.caption.clear();
    // The editor is modal; while it is up there is nothing further to open.
    if (m_editor)
        return;
    m_form.window.pointer = MousePointer::Busy;
    // However the window ends, the editor is unloaded and the pointer comes back.
    const auto unload = qScopeGuard([this] {
        m_editor.reset();
        m_form.window.pointer = MousePointer::Default;
    });
    m_editor =
        std::make_unique<ScheduleEditor>(m_state, m_model, m_table, m_settings, m_ask, m_clock, m_timers);
    // Must come before Form_Load, which offers what the recovery file holds.
    m_editor->setRecovery(&m_recovery);
    m_editor->Form_Load();
    // Without a show function the editor is loaded and at once unloaded.
    if (m_show)
        m_show(*m_editor);
    // Unloading while the editor still exists writes the recovery file a last time before the
    // scope guard destroys it.
    m_editor->Form_Unload();
}

void ScheduleMenu::toggleLock() {
    m_form.lblUpLoadStatus.caption.clear();
    // The lock is stored in the settings, so it holds at the next start; an editor takes it from
    // the next Form_SetUp.
    m_state.ScheduleLocked = !m_state.ScheduleLocked;
    m_form.menus.mnuScheduleEdit[1].checked = m_state.ScheduleLocked;
    m_settings.writeBool(settings::Locked, m_state.ScheduleLocked);
}

void ScheduleMenu::MnuSyncSlider_Click() {
    // Stored, and shown only from the editor's next Form_Load.
    m_state.SyncSliderShown = !m_state.SyncSliderShown;
    m_form.menus.MnuSyncSlider.checked = m_state.SyncSliderShown;
    m_settings.writeBool(QLatin1String(settings::g_sched_slider_visible), m_state.SyncSliderShown);
}

void ScheduleMenu::editorRowColours(int entry, Colour txtTON, Colour txtOFF) {
    // With no editor open the colours are dropped.
    if (m_editor)
        m_editor->setRowColours(entry, txtTON, txtOFF);
}

} // namespace hdv
