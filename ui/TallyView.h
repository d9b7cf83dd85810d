#pragma once

#include "control/OnAirTally.h"

#include <QFrame>

class QLabel;

namespace hdv::ui {

class PictureView;

/// The on-air tally beside TAKE: a large "ON AIR" in red with the slot, its logo's name and thumbnail
/// while the device has confirmed TAKE on; "OFF AIR" when it confirmed off; "TAKE sent…" while a TAKE
/// waits for the device; "UNKNOWN" in grey when nothing is confirmed.
class TallyView : public QFrame {
    Q_OBJECT
public:
    explicit TallyView(QWidget* parent = nullptr);

    /// Shows the tally; logoPath is the file the confirmed slot points at (empty when none).
    void show(const OnAirTally& tally, const QString& logoPath);
    QString headline() const;
    /// "LOCKED" beside the state while the operator's lock holds the window's air controls.
    void setLocked(bool locked);
    bool lockedShown() const;

private:
    /// What a screen reader and the tooltip say: the state, and the lock while it holds.
    void describe();

    QLabel* m_headline = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_locked = nullptr;
    PictureView* m_thumbnail = nullptr;
    std::optional<OnAirTally::State> m_state;
    QString m_logoPath;
    QString m_spoken;
};

} // namespace hdv::ui
