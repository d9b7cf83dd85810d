#pragma once

#include "core/settings/Settings.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "image/OnAirPreview.h"

#include <QWidget>
#include <array>
#include <optional>
#include <tuple>

class QRadioButton;
class QCheckBox;
class QLabel;

namespace hdv::ui {

class PictureView;

/// The preview's switch: "Source", "On air", "Difference", the line with the difference figures under the
/// preview, and the setting that shows the on-air picture in the strip's thumbnails too. It draws the
/// pictures of image/'s OnAirPreview into the preview's and the strip's picture widgets after the form
/// has been rendered; the pictures follow the controls at once.
class OnAirView : public QWidget {
    Q_OBJECT
public:
    /// The parts of the main window it reads: the previews' pictures and the controls a download reads.
    struct FormParts {
        const LogoStripForm& strip;
        const CheckBox& NEGATE;
        const std::array<OptionButton, 2>& optRGB;
    };

    OnAirView(const SharedState& state, const DeviceModel& model, FormParts form, Settings& settings,
              QWidget* parent = nullptr);

    /// The widgets it draws into: the large preview, the slot previews and the thumbnails (index = slot).
    void setPictures(PictureView* large, std::vector<PictureView*> slotViews,
                     std::vector<PictureView*> thumbnails);
    /// The figures line, laid out under the preview by the window.
    QLabel* figuresLabel() const { return m_figures; }

    PreviewMode mode() const { return m_preview.mode(); }
    void setMode(PreviewMode mode);
    bool thumbnailsOnAir() const;

    /// Draws what changed since the last call; after every render of the form.
    void render();

Q_SIGNALS:
    void changed();

private:
    /// Everything a picture depends on: mode, file, its load, and the controls a download reads.
    using Inputs = std::tuple<int, QString, int, std::array<std::int32_t, 4>, bool, bool, bool>;
    Inputs inputs(int slot, const QString& path, int generation) const;
    void renderPreview();
    void renderThumbnails();
    void restore(PictureView* view, const PictureBox& member);

    const SharedState& m_state;
    const DeviceModel& m_model;
    FormParts m_form;
    Settings& m_settings;
    OnAirPreview m_preview;
    OnAirPreview m_thumbnailPreview;
    std::array<QRadioButton*, 3> m_modes{}; // Source, On air, Difference
    QCheckBox* m_thumbnails = nullptr;
    QLabel* m_figures = nullptr;
    PictureView* m_large = nullptr;
    std::vector<PictureView*> m_slotViews;
    std::vector<PictureView*> m_thumbnailViews;
    std::optional<Inputs> m_drawn;
    int m_drawnSlot = -1;
    std::vector<std::optional<Inputs>> m_thumbnailDrawn;
};

} // namespace hdv::ui
