/*
 * Keeps one line per slot, indexed by slot number, each pairing a SlotHoldingView with its option
 * button. render compares a snapshot of the records' revision, port, model and current minute,
 * plus each line's file path, to decide which shown lines to describe again. describe works out
 * the disk match with the shared FileFingerprints, builds the SlotHolding, and gives its
 * description to both the view and the option. Hovering and recheckDisk call describe with
 * lookAtDisk set. Slots never passed to add have no view and are skipped.
 */
#include "ui/SlotHoldings.h"

#include "app/program/Vistrel.h"
#include "image/SlotRecorder.h"
#include "ui/SlotHoldingView.h"

#include <QAbstractButton>

namespace hdv::ui {

SlotHoldings::SlotHoldings(Vistrel& vistrel) : m_vistrel(vistrel) {}

void SlotHoldings::add(int slot, SlotHoldingView* view, QAbstractButton* option) {
    Line& line = m_lines[std::size_t(slot)];
    line.view = view;
    line.option = option;
    // Resting the pointer re-describes the slot and always looks at the disk.
    view->setOnHover([this, slot] { describe(slot, true); });
}

void SlotHoldings::render() {
    SlotRecorder& records = m_vistrel.slotRecords();
    const QString port = records.port();
    const int model = m_vistrel.deviceModel().modelNumber();
    // Ages are shown to the minute: 125 s past the epoch gives minute 2, so lines are redone at
    // most once a minute for age alone.
    const qint64 minute = m_vistrel.pcClock().now().toSecsSinceEpoch() / 60;
    // m_revision starts empty, so the first render counts as a change for every line.
    const bool recordsChanged = m_revision != records.revision() || port != m_port || model != m_model;
    const bool aged = minute != m_minute;
    m_revision = records.revision();
    m_port = port;
    m_model = model;
    m_minute = minute;
    const SharedState& state = m_vistrel.state();
    const LogoStripForm& strip = m_vistrel.form().strip;
    for (std::size_t n = 1; n < m_lines.size(); ++n) {
        Line& line = m_lines[n];
        if (!line.view)
            continue;
        const bool shown = strip.optLOGO[n].visible;
        // Visibility follows the strip's option button for the same slot, and is touched only when
        // it differs.
        if (line.view->isVisibleTo(line.view->parentWidget()) != shown)
            line.view->setVisible(shown);
        if (!shown)
            continue;
        const bool pathChanged = line.path != state.LogoBitmapPath[n];
        // describe(false) still looks at the disk when the path or the record's hash moved.
        if (recordsChanged || pathChanged || aged || !line.looked)
            describe(int(n), false);
    }
}

void SlotHoldings::recheckDisk() {
    for (std::size_t n = 1; n < m_lines.size(); ++n)
        if (m_lines[n].view && m_lines[n].view->isVisibleTo(m_lines[n].view->parentWidget()))
            describe(int(n), true);
}

void SlotHoldings::describe(int slot, bool lookAtDisk) {
    Line& line = m_lines[std::size_t(slot)];
    const std::optional<SlotRecord> record = m_vistrel.slotRecords().current(slot);
    const QString path = m_vistrel.state().LogoBitmapPath[std::size_t(slot)];
    // No record, or a record that is not a logo, is never compared with a file.
    const bool isLogo = record && record->content == SlotRecord::Content::Logo;
    // The disk is looked at only for a logo to compare with, and only when something says it may differ.
    if (lookAtDisk || !line.looked || path != line.path ||
        (isLogo && (!line.record || record->sha256 != line.record->sha256)))
        line.match = isLogo ? MatchOnDisk(*record, path, m_fingerprints)
                            : (path.isEmpty() ? DiskMatch::NoFile : DiskMatch::NotCompared);
    // The record and path are kept after the match, so the next call compares against what this
    // line was made from.
    line.looked = true;
    line.record = record;
    line.path = path;
    const SlotHolding holding = DescribeSlotHolding(record, path, line.match, m_vistrel.pcClock().now());
    line.view->setHolding(holding);
    // The option is optional; it is updated only when its text would change.
    if (line.option && line.option->accessibleDescription() != holding.description)
        line.option->setAccessibleDescription(holding.description);
}

} // namespace hdv::ui
