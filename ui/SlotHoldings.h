#pragma once

#include "core/form/MainForm.h"
#include "image/SlotHolding.h"

#include <QString>
#include <array>
#include <optional>

namespace hdv {
class Vistrel;
}

class QAbstractButton;

namespace hdv::ui {

class SlotHoldingView;

/// Keeps the strip's lines of what the device holds in step with the slot inventory. Rendering is cheap: a
/// line is described again only when a record, the device reached, the slot's file or the minute of its
/// age changed; the file on disk is looked at (one stat, hashed only when its size or time changed) when
/// the record or the file's path changed, when the pointer rests on the line and when the window comes to
/// the front again (the operator may have edited the file meanwhile).
class SlotHoldings {
public:
    explicit SlotHoldings(Vistrel& vistrel);

    /// The line of a slot, and its option button, which carries the same description for assistive tools.
    void add(int slot, SlotHoldingView* view, QAbstractButton* option);
    void render();
    /// Looks at every shown slot's file again.
    void recheckDisk();
    /// How often a file was hashed.
    int hashes() const { return m_fingerprints.hashes(); }

private:
    struct Line {
        SlotHoldingView* view = nullptr;
        QAbstractButton* option = nullptr;
        // What the line was last made from.
        std::optional<SlotRecord> record;
        QString path;
        DiskMatch match = DiskMatch::NoFile;
        bool looked = false;
    };
    void describe(int slot, bool lookAtDisk);

    Vistrel& m_vistrel;
    FileFingerprints m_fingerprints;
    std::array<Line, kStripButtons + 1> m_lines{};
    // What the lines as a whole were last made from.
    std::optional<quint64> m_revision;
    QString m_port;
    int m_model = -1;
    qint64 m_minute = -1;
};

} // namespace hdv::ui
