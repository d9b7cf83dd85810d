/*
 * Draws OnAirPreview's pictures over the strip's picture views in place of the files the window
 * draws there. A radio switch chooses the mode, and a check box backed by a setting turns on-air
 * thumbnails on; each change re-renders and emits changed. setPictures must come before render.
 * Each render compares an Inputs tuple with what was last drawn, so unchanged pictures are
 * skipped, and a view drawn over gets its file back through loadImage when the mode returns to
 * Source, the selection moves or the thumbnails are turned off.
 */
#include "ui/OnAirView.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/ValueRules.h"
#include "ui/ControlWidgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace hdv::ui {

OnAirView::OnAirView(const SharedState& state, const DeviceModel& model, FormParts form, Settings& settings,
                     QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model), m_form(form), m_settings(settings),
      m_preview(state, model, form.NEGATE, form.optRGB),
      m_thumbnailPreview(state, model, form.NEGATE, form.optRGB) {
    setObjectName(QStringLiteral("previewMode"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The checks are set here, as the window's own option groups are, so that Tab reaches every button.
    const std::pair<PreviewMode, const char*> modes[] = {{PreviewMode::Source, "Source"},
                                                         {PreviewMode::OnAir, "On air"},
                                                         {PreviewMode::Difference, "Difference"}};
    for (const auto& [mode, text] : modes) {
        auto* button = new QRadioButton(QString::fromLatin1(text), this);
        button->setObjectName(QStringLiteral("previewMode%1").arg(int(mode)));
        button->setToolTip(
            mode == PreviewMode::Source ? QStringLiteral("The logo file as it is.")
            : mode == PreviewMode::OnAir
                ? QStringLiteral("The logo as the device will hold it with the colour key, data "
                                 "type and Negative set now; keyed pixels over a chequer.")
                : QStringLiteral("The pixels the device changes, in red."));
        // setMode checks the chosen button and clears the other two itself.
        button->setAutoExclusive(false);
        connect(button, &QRadioButton::clicked, this, [this, mode = mode] { setMode(mode); });
        m_modes[std::size_t(mode)] = button;
        row->addWidget(button);
    }
    m_modes[std::size_t(PreviewMode::Source)]->setChecked(true);
    row->addStretch(1);
    m_thumbnails = new QCheckBox(QStringLiteral("On-air thumbnails"), this);
    m_thumbnails->setObjectName(QStringLiteral("thumbnailsOnAir"));
    m_thumbnails->setToolTip(QStringLiteral("Show the on-air picture in the logo strip's thumbnails too."));
    // Set before toggled is connected, so starting from the stored setting writes nothing and
    // renders nothing.
    m_thumbnails->setChecked(rules::TrueTest(m_settings.read(settings::ThumbnailsOnAir)));
    connect(m_thumbnails, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.write(settings::ThumbnailsOnAir, on ? QStringLiteral("True") : QStringLiteral("False"));
        render();
        Q_EMIT changed();
    });
    row->addWidget(m_thumbnails);

    // Made without a parent and hidden; the window lays it out through figuresLabel, and only a
    // Difference line shows it.
    m_figures = new QLabel;
    m_figures->setObjectName(QStringLiteral("lblDifference"));
    m_figures->setVisible(false);
}

void OnAirView::setPictures(PictureView* large, std::vector<PictureView*> slotViews,
                            std::vector<PictureView*> thumbnails) {
    m_large = large;
    m_slotViews = std::move(slotViews);
    m_thumbnailViews = std::move(thumbnails);
    // Every thumbnail starts as undrawn, so the first render with on-air thumbnails draws each
    // one, and with them off restores none.
    m_thumbnailDrawn.assign(m_thumbnailViews.size(), std::nullopt);
}

void OnAirView::setMode(PreviewMode mode) {
    m_preview.setMode(mode);
    for (std::size_t i = 0; i < m_modes.size(); ++i)
        m_modes[i]->setChecked(i == std::size_t(mode));
    render();
    Q_EMIT changed();
}

bool OnAirView::thumbnailsOnAir() const {
    return m_thumbnails->isChecked();
}

// Equal tuples mean the drawn picture is still current: they hold the slot (or slot and mode), the
// file, its load generation, the colour key, the HD flag, the first RGB option and Negative.
OnAirView::Inputs OnAirView::inputs(int slot, const QString& path, int generation) const {
    return {slot,
            path,
            generation,
            m_state.ColourKey,
            m_model.hdFlag(),
            m_form.optRGB[0].value,
            m_form.NEGATE.value != 0};
}

void OnAirView::render() {
    renderPreview();
    renderThumbnails();
}

void OnAirView::restore(PictureView* view, const PictureBox& member) {
    if (view)
        view->loadImage(member.imagePath);
}

void OnAirView::renderPreview() {
    const LogoStripForm& strip = m_form.strip;
    const int slot = m_state.SelectedLogo;
    // Slot 0 is never drawn; the selected slot also needs a non-null view inside the list.
    const bool hasView = slot >= 1 && slot < int(m_slotViews.size()) && m_slotViews[std::size_t(slot)];
    const PreviewMode mode = m_preview.mode();
    // The slot drawn before gets its file back when the drawing moves on or the switch returns to Source.
    auto restoreDrawn = [&] {
        if (m_drawnSlot >= 1 && m_drawnSlot < int(m_slotViews.size()))
            restore(m_slotViews[std::size_t(m_drawnSlot)], strip.picPicture2[std::size_t(m_drawnSlot)]);
        restore(m_large, strip.picPicture1);
        m_drawnSlot = -1;
        m_drawn.reset();
    };
    // Source, or a slot with no view, shows the files themselves: whatever was drawn over gets its
    // file back and the figures line hides.
    if (mode == PreviewMode::Source || !hasView) {
        if (m_drawnSlot >= 0)
            restoreDrawn();
        m_figures->setVisible(false);
        return;
    }
    const PictureBox& member = strip.picPicture2[std::size_t(slot)];
    // Slot and mode fold into one number (slot 3 with a mode of value 2 gives 14), so a mode
    // change alone forces a redraw; the generation adds the slot's and the large preview's, so
    // reloading either counts.
    const Inputs now = inputs(slot * 4 + int(mode), member.imagePath,
                              member.redrawGeneration + strip.picPicture1.redrawGeneration);
    if (m_drawn == now)
        return;
    // Moving to another slot first gives the previous slot and the large preview their files back.
    if (m_drawnSlot != slot && m_drawnSlot >= 0)
        restoreDrawn();
    // The file is loaded again only on a first draw, a different file or a new generation; a
    // change of mode or controls only asks picture() again.
    if (!m_drawn || std::get<1>(*m_drawn) != member.imagePath || std::get<2>(*m_drawn) != std::get<2>(now))
        m_preview.load(member.imagePath);
    const QImage picture = m_preview.picture();
    m_slotViews[std::size_t(slot)]->setImage(picture);
    if (m_large)
        m_large->setImage(picture);
    m_drawn = now;
    m_drawnSlot = slot;
    // Only Difference shows a line: the preview's error when no picture came out, otherwise its
    // figures.
    const QString line = mode == PreviewMode::Difference
                             ? (picture.isNull() ? m_preview.error() : m_preview.figuresLine())
                             : QString();
    m_figures->setText(line);
    m_figures->setVisible(!line.isEmpty());
}

void OnAirView::renderThumbnails() {
    const bool onAir = thumbnailsOnAir();
    // Thumbnails are always drawn in the on-air mode, whatever the switch shows.
    m_thumbnailPreview.setMode(PreviewMode::OnAir);
    for (std::size_t n = 1; n < m_thumbnailViews.size(); ++n) {
        PictureView* view = m_thumbnailViews[n];
        if (!view)
            continue;
        const PictureBox& member = m_form.strip.picPicture2[n];
        if (!onAir) {
            // The window's own thumbnail drawing takes over again from its file.
            if (m_thumbnailDrawn[n]) {
                view->loadImage(member.imagePath);
                m_thumbnailDrawn[n].reset();
            }
            continue;
        }
        const Inputs now = inputs(int(n), member.imagePath, member.redrawGeneration);
        // Keyed on the thumbnail's own slot number, so turning the switch never redraws
        // thumbnails.
        if (m_thumbnailDrawn[n] == now)
            continue;
        // One preview object serves every thumbnail in turn, so each one loads its own file first.
        m_thumbnailPreview.load(member.imagePath);
        view->setImage(m_thumbnailPreview.picture());
        m_thumbnailDrawn[n] = now;
    }
}

} // namespace hdv::ui
