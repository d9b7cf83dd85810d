#pragma once

#include "core/form/MainForm.h"
#include "core/state/SharedState.h"
#include "image/OnAirPicture.h"

#include <QImage>
#include <QString>
#include <optional>

namespace hdv {

/// The preview's picture in the chosen mode ("Source", "On air", "Difference"), following the controls:
/// the logo file is decoded once per load, while the colour key, the data type and "Negative" are read at
/// every redraw, so that a change of any of them shows at once.
class OnAirPreview {
public:
    OnAirPreview(const SharedState& state, const DeviceModel& model, const CheckBox& NEGATE,
                 const std::array<OptionButton, 2>& optRGB);

    /// Decodes a slot's logo file (after a load or a slot change). False, with error() telling why, when it
    /// cannot be shown; the picture is then empty.
    bool load(const QString& path);
    QString error() const { return m_error; }

    PreviewMode mode() const { return m_mode; }
    void setMode(PreviewMode mode) { m_mode = mode; }
    /// Keyed pixels over this colour (0xRRGGBB), or over a chequer when none.
    void setBackground(std::optional<QRgb> background) { m_background = background; }

    /// The picture of the current mode with the controls as they stand; null when nothing is loaded.
    QImage picture() const;
    /// The figures of the last difference picture drawn, and the line under the preview for it (empty in
    /// the other modes).
    DifferenceFigures figures() const { return m_figures; }
    QString figuresLine() const;

private:
    const SharedState& m_state;
    const DeviceModel& m_model;
    const CheckBox& m_negate;
    const std::array<OptionButton, 2>& m_dataType;
    PreviewMode m_mode = PreviewMode::Source;
    std::optional<QRgb> m_background;
    BitmapImage m_source;
    QImage m_sourceColours;
    QString m_error;
    mutable DifferenceFigures m_figures;
};

} // namespace hdv
