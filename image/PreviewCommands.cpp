/*
 * Colours and redraws the logo previews in the main window from the shared state and the form's
 * controls. RedrawPreview reads the live intensity and mix and colours the selected slot's small
 * preview with PreviewColour. It then advances the large preview's redraw generation and has the
 * loader read the slot's logo file again. mnuZoom_Click switches which preview shows,
 * mnuPaintBrush_Click hands the checked slot's bitmap to the first paint program that starts, and
 * StartDoc passes a document to the shell.
 */
#include "image/PreviewCommands.h"

#include "core/settings/ValueRules.h"

#include <QFileInfo>

namespace hdv {
PreviewCommands::PreviewCommands(SharedState& state, const DeviceModel& model, FormParts form,
                                 ImageState& images, LogoLoader& loader, Shell& shell,
                                 QStringList paintPrograms)
    : m_state(state), m_model(model), m_form(form), m_images(images), m_loader(loader), m_shell(shell),
      m_paintPrograms(std::move(paintPrograms)) {}

// Both inputs are percentages. The logo level is intensity times mix, and the background level
// rises towards full as intensity rises or mix falls. Intensity 100 with mix 0 gives logo 0 and
// background 255, so the result is 255 x 65536 = 0xFF0000; intensity 0 with mix 0 gives the same.
Colour PreviewCommands::PreviewColour(int intensity, int mix) {
    const double i = intensity / 100.0;
    const double m = mix / 100.0;
    const int logo = rules::ToInt32(i * m * 255.0);
    const int background = rules::ToInt32(((1.0 - i) * (1.0 - m) + i) * 255.0);
    return Colour(background) * 65536u + Colour(logo) * 256u + Colour(logo);
}

QStringList PreviewCommands::DefaultPaintPrograms() {
#ifdef Q_OS_WIN
    return {QStringLiteral("C:\\winnt\\System32\\mspaint.exe"),
            QStringLiteral("C:\\windows\\System32\\mspaint.exe"), QStringLiteral("C:\\Windows\\Pbrush.exe")};
#else
    return {QStringLiteral("kolourpaint"), QStringLiteral("pinta"), QStringLiteral("mtpaint"),
            QStringLiteral("drawing"),     QStringLiteral("gimp"),  QStringLiteral("krita")};
#endif
}

void PreviewCommands::RedrawPreview() {
    // Nothing is drawn while the state is loading, and m_redrawing makes a redraw started from
    // inside this one return at once.
    if (m_state.Loading || m_redrawing)
        return;
    m_redrawing = true;
    const ControlPanelForm& panel = m_form.panel;
    const int intensity = m_state.ShowIntensity ? panel.hscrIntensity.value : 100;
    const int mix = m_state.ShowMix ? panel.hscrMix.value : 100;
    const Colour colour = PreviewColour(intensity, mix);
    const int slot = m_state.SelectedLogo;
    if (HasSlotPlace(slot)) {
        PictureBox& preview = m_form.strip.picPicture2[slot];
        // NEGATE swaps the pair: the computed colour becomes the background and 0xFF0000 the
        // foreground.
        const bool negative = panel.NEGATE.value != 0;
        preview.foreColour = negative ? Colour(0xFF0000) : colour;
        preview.backColour = negative ? colour : Colour(0xFF0000);
    }
    ++m_form.strip.picPicture1.redrawGeneration;
    if (slot >= 0 && slot < ImageState::kSlots) {
        QString path = m_images.LogoName[std::size_t(slot)];
        m_loader.Read_File(path);
    }
    m_redrawing = false;
}

void PreviewCommands::mnuZoom_Click() {
    m_form.lblUpLoadStatus.caption.clear();
    const int slot = m_state.SelectedLogo;
    if (!HasSlotPlace(slot))
        return;
    PictureBox& large = m_form.strip.picPicture1;
    PictureBox& small = m_form.strip.picPicture2[slot];
    // If the large preview shows, it gives way to the small one. If only the small one shows, the
    // large one appears and the small one stays visible. If neither shows, nothing changes.
    if (large.visible) {
        small.visible = true;
        large.visible = false;
    } else if (small.visible) {
        large.visible = true;
    }
}

void PreviewCommands::mnuPaintBrush_Click() {
    m_form.lblUpLoadStatus.caption.clear();
    QStringList arguments;
    // Items from 1 up to the model number are checked, clipped to the menu's last item.
    const int last = std::min<int>(m_model.modelNumber(), int(m_form.menus.mnuLogoSel.size()) - 1);
    for (int i = 1; i <= last; ++i) {
        if (m_form.menus.mnuLogoSel[i].checked) {
            // The path is one argument however many spaces it holds; the process layer quotes it. It goes
            // absolute, so that a stored path beginning with "-" cannot be read as an option of the program.
            if (i < int(m_state.LogoBitmapPath.size()) && !m_state.LogoBitmapPath[i].isEmpty())
                arguments << QFileInfo(m_state.LogoBitmapPath[i]).absoluteFilePath();
            // The first checked item ends the search even when its path is empty; with none
            // checked or no path, the program starts without a file.
            break;
        }
    }
    // One editor is enough: the first that starts gets the file, and a missing one is passed over.
    for (const QString& program : m_paintPrograms) {
        if (m_shell.startProgram(program, arguments))
            return;
    }
}

bool PreviewCommands::StartDoc(const QString& path) {
    return m_shell.openDocument(path);
}

} // namespace hdv
