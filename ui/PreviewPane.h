#pragma once

#include "core/form/Controls.h"

#include <QList>
#include <QWidget>

class QFrame;

namespace hdv::ui {

class PictureView;

/// The logo preview: the video picture the logo is keyed into, drawn as large as the pane allows. The
/// slot previews keep their places and sizes in the form's twips, scaled with the pane (so dragging one
/// moves the logo on the device as before); the large preview ("Zoom") is shown alone, centred, at the
/// largest whole-number scale that fits.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);

    /// The large preview and its form member; the slot previews and theirs.
    void setLarge(PictureView* view, const PictureBox* member);
    void addSlot(PictureView* view, const PictureBox* member);

    /// Places and shows the pictures as the form says; runs after every render and on resize.
    void relayout();

    /// Pixels per twip at the pane's current size.
    double scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// The twips area the slot previews are placed in, and the outline of the video picture within it.
    static constexpr Geometry kArea{0, 0, 6200, 3700};
    static constexpr Geometry kScreen{30, 225, 6128, 3437};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect toPane(const Geometry& g) const;

    QFrame* m_screen = nullptr;
    PictureView* m_large = nullptr;
    const PictureBox* m_largeMember = nullptr;
    QList<std::pair<PictureView*, const PictureBox*>> m_slots;
};

} // namespace hdv::ui
