#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "image/ImageState.h"
#include "image/LogoLoader.h"

#include <QStringList>

namespace hdv {

/// The small functions around the logo previews: the slot preview coloured by the live intensity and mix,
/// the switch between the large preview and the slot preview, the paint program and opening documents.
class PreviewCommands {
public:
    /// The parts of the main window the previews are drawn in, and the controls they follow.
    struct FormParts {
        LogoStripForm& strip;
        const MenuBarForm& menus; // the checked logo
        const ControlPanelForm& panel;
        Label& lblUpLoadStatus;
    };

    PreviewCommands(SharedState& state, const DeviceModel& model, FormParts form, ImageState& images,
                    LogoLoader& loader, Shell& shell, QStringList paintPrograms = DefaultPaintPrograms());

    /// Colours the current slot's preview by the shown intensity and mix, and draws it again.
    void RedrawPreview();
    /// "&Zoom".
    void mnuZoom_Click();
    /// "&PaintBrush": the first paint program that starts gets the checked slot's bitmap.
    void mnuPaintBrush_Click();
    /// Opens a document with the program the desktop associates with it; false when that failed.
    bool StartDoc(const QString& path);

    /// The logo and background levels as one blue-green-red colour: blue the background level, green and
    /// red the logo level.
    static Colour PreviewColour(int intensity, int mix);
    /// The image editors tried in order: the system's own paint program on Windows, common editors
    /// elsewhere.
    static QStringList DefaultPaintPrograms();

private:
    SharedState& m_state;
    const DeviceModel& m_model;
    FormParts m_form;
    ImageState& m_images;
    LogoLoader& m_loader;
    Shell& m_shell;
    QStringList m_paintPrograms;
    bool m_redrawing = false;
};

} // namespace hdv
