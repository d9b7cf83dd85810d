#pragma once

#include "core/form/Controls.h"
#include "core/state/ActionSource.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "core/time/Clock.h"
#include "image/ImageState.h"
#include "image/PixelConversion.h"
#include "image/SlotInventory.h"
#include "link/DeviceEvents.h"

#include <QObject>
#include <functional>
#include <optional>

namespace hdv {

/// Keeps the slot inventory in step with what this program does to the device's slots: a download marks
/// its slot unknown before the first byte that changes it and records the logo once the device confirmed
/// it stored the image (the monochrome models, which never answer, when the last byte went out); a failed
/// or cancelled download leaves it unknown; an erase the device confirmed marks it empty.
class SlotRecorder {
public:
    /// What the recorder reads of the program when a transfer starts.
    struct Sources {
        const SharedState& state;
        const DeviceModel& model;
        const ImageState& images;
        const PixelConversion& conversion;
        const CheckBox& NEGATE;
        const Clock& clock;
        /// The port the device is reached through, as the inventory names it ("" while none is open).
        std::function<QString()> port;
    };

    /// source: who is acting when a transfer starts (the operator, the tool, an interface client).
    SlotRecorder(SlotInventory& inventory, Sources sources, DeviceEvents& events,
                 std::function<ActionSource()> source);

    SlotInventory& inventory() { return m_inventory; }
    /// The port the device is reached through now.
    QString port() const { return m_sources.port ? m_sources.port() : QString(); }

    // Told by the download.
    void transferStarting(int slot);
    void transferEnded(int slot, bool everythingSent);
    void eraseEnded(int slot, bool confirmed);
    /// A read-back of the slot matched what was sent into it.
    void verified(int slot);

    /// The record of a slot of the device the program talks to now.
    std::optional<SlotRecord> current(int slot);
    /// Called whenever a record changed (the strip shows it again).
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }
    /// Counts the changes of records, so a reader can tell cheaply whether to look again.
    quint64 revision() const { return m_revision; }
    /// The problem of the last write, if any, for the window's message log.
    QString lastError() const { return m_inventory.lastError(); }

private:
    void put(const SlotRecord& record);
    void touched();
    SlotRecord stamped(int slot, SlotRecord::Content content) const;
    void deviceStored();
    void deviceRefused();

    SlotInventory& m_inventory;
    Sources m_sources;
    std::function<ActionSource()> m_source;
    QObject m_subscriber;
    /// The logo on its way into a slot, recorded once the device confirms it.
    std::optional<SlotRecord> m_pending;
    std::function<void()> m_changed;
    quint64 m_revision = 0;
};

} // namespace hdv
