#pragma once

#include "core/form/MainForm.h"
#include "core/state/SharedState.h"
#include "image/ImageState.h"
#include "image/OnAirPicture.h"

#include <QImage>
#include <QString>
#include <optional>

namespace hdv {

/// The preview's picture for the chosen view ("Source", "On air", "Difference"), following the controls:
/// the slot's file is decoded once per load, while the colour key, the data type and "Negative" are read
/// at every redraw, so that a change of any of them shows at once.
class OnAirPreview {
public:
    OnAirPreview(const SharedState& state, const MainForm& form, const ImageState& images);

    /// Decodes the slot's recorded file (after a load or a slot change). False, with error() telling why,
    /// when it cannot be shown; the picture is then empty.
    bool load(int slot);
    QString error() const { return m_error; }

    PictureView view() const { return m_view; }
    void setView(PictureView view) { m_view = view; }
    /// Keyed pixels over this colour (0xRRGGBB), or over a chequer when none.
    void setBackground(std::optional<QRgb> background) { m_background = background; }

    /// The picture of the current view with the controls as they stand; null when nothing is loaded.
    QImage picture() const;
    /// The figures of the last difference picture drawn, and the line under the preview for it (empty in
    /// the other views).
    DifferenceFigures figures() const { return m_figures; }
    QString figuresLine() const;

private:
    const SharedState& m_state;
    const MainForm& m_form;
    const ImageState& m_images;
    PictureView m_view = PictureView::Source;
    std::optional<QRgb> m_background;
    BitmapImage m_source;
    QImage m_sourceColours;
    QString m_error;
    mutable DifferenceFigures m_figures;
};

} // namespace hdv
