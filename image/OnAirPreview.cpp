/*
 * Keeps one decoded logo and redraws it on demand in the chosen mode, rebuilding the on-air
 * picture from the live controls at each picture() call. figuresLine reports the figures that the
 * last Difference-mode picture() call stored, so picture() must run first.
 */
#include "image/OnAirPreview.h"

namespace hdv {

OnAirPreview::OnAirPreview(const SharedState& state, const DeviceModel& model, const CheckBox& NEGATE,
                           const std::array<OptionButton, 2>& optRGB)
    : m_state(state), m_model(model), m_negate(NEGATE), m_dataType(optRGB) {}

bool OnAirPreview::load(const QString& path) {
    // Everything is cleared first, so a failed load leaves a null picture and no stale figures.
    m_source = BitmapImage{};
    m_sourceColours = QImage();
    m_figures = DifferenceFigures{};
    m_error.clear();
    if (path.isEmpty()) {
        m_error = QStringLiteral("No logo file is loaded.");
        return false;
    }
    // A picture's clear pixels take the key colour of the moment; the conversion reads the key afresh.
    const ConversionColours colours = ConversionColours::From(m_state);
    if (!LoadBitmapImage(path, m_source, m_error, colours.key)) {
        m_source = BitmapImage{};
        return false;
    }
    m_sourceColours = SourceColours(m_source);
    return true;
}

QImage OnAirPreview::picture() const {
    if (m_sourceColours.isNull())
        return {};
    if (m_mode == PreviewMode::Source) {
        // Figures reset outside Difference mode; m_figures is mutable so that this const method
        // can store them.
        m_figures = DifferenceFigures{};
        return m_sourceColours;
    }
    const OnAirPicture onAir =
        ComputeOnAir(m_source, OnAirOptions::From(m_state, m_model, m_negate, m_dataType));
    if (m_mode == PreviewMode::OnAir) {
        m_figures = DifferenceFigures{};
        return OverBackdrop(onAir, m_background);
    }
    QImage marks;
    m_figures = CompareWithSource(m_sourceColours, onAir, &marks);
    return marks;
}

QString OnAirPreview::figuresLine() const {
    if (m_mode != PreviewMode::Difference || m_sourceColours.isNull())
        return {};
    return DifferenceLine(m_figures, qint64(m_sourceColours.width()) * m_sourceColours.height());
}

} // namespace hdv
