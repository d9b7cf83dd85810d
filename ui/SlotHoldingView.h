#pragma once

#include "image/SlotHolding.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace hdv::ui {

class ElidedLabel;
class PictureView;

/// One slot's line in the strip saying what the device holds: the logo as it was sent (small), its name and
/// age, and a mark once a read-back verified it. It is set apart when the device holds something else than
/// the file the slot points at. The whole sentence is its tooltip and its accessible description.
class SlotHoldingView : public QWidget {
    Q_OBJECT
public:
    SlotHoldingView(int slot, QWidget* parent = nullptr);

    void setHolding(const SlotHolding& holding);
    const SlotHolding& holding() const { return m_holding; }
    /// Runs just before the tooltip shows, so the comparison with the disk can be brought up to date.
    void setOnHover(std::function<void()> onHover) { m_onHover = std::move(onHover); }

protected:
    bool event(QEvent* event) override;

private:
    SlotHolding m_holding;
    bool m_shown = false;
    PictureView* m_picture = nullptr;
    ElidedLabel* m_text = nullptr;
    QLabel* m_verified = nullptr;
    std::function<void()> m_onHover;
};

} // namespace hdv::ui
