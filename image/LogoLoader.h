#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "image/BitmapFile.h"
#include "image/ImageState.h"
#include "link/ErrorFrame.h"

#include <functional>

namespace hdv {

/// Opening a logo bitmap for a slot: the file is checked against the selected model, recorded as the
/// slot's image (path, name, one-bit logo bytes, geometry), shown in the previews and remembered in the
/// recent-files menu and the settings.
class LogoLoader {
public:
    /// The parts of the main window that show a loaded logo.
    struct FormParts {
        LogoStripForm& strip;
        MenuBarForm& menus; // the recent files and the one-bit colour item
        const CheckBox& NEGATE;
        Label& lblUpLoadStatus;
    };

    LogoLoader(SharedState& state, const DeviceModel& model, FormParts form, Settings& settings,
               ErrorFrame& errors, Operator& ask, ImageState& images);

    /// Loads a bitmap into the current slot. The path is trimmed in place. Returns 0 when the file was
    /// taken, -1 when it was refused (the reason is already in the error frame; an empty path is refused
    /// silently).
    int Read_File(QString& path);

    /// On the single-slot model, and while Loading, files always go to slot 1.
    void ResolveTargetSlot();

    /// How "&Open Logo File" ended.
    enum class OpenEnd {
        Loaded,
        NotChosen, // the dialog was cancelled, or there is no slot to load into
        Unreadable // the file could not be read as a logo (the error frame says why)
    };

    /// "&Open Logo File".
    void mnuOpenLogoFile_Click() { openLogoFile(); }
    /// The same, saying how it ended.
    OpenEnd openLogoFile();
    /// "Recent Logo files", entries 0..7.
    void mnuRecentFile_Click(int index);

    /// Told when the operator (or the tool) has loaded a file into a slot; reloads at start-up and on slot
    /// changes are not told.
    void setLoadedListener(std::function<void(int slot, const QString& path)> listener) {
        m_loaded = std::move(listener);
    }

    /// Reloads the bitmap recorded for a slot (start-up and slot changes, which raise Loading around it).
    void loadSlotBitmap(int slot);

    /// Why an HD device cannot store an image of this size (the loading message); empty when it can.
    static QString HdSizeRefusal(std::int32_t width, std::int32_t height);

    /// Points a picture box at a file; the window draws it scaled to the box.
    static void DrawBitmapFile(PictureBox& box, const QString& path);

    /// A Windows dialog filter ("Name|*.ext|...") in Qt's form ("Name (*.ext);;...").
    static QString QtFileFilter(const QString& windowsFilter);
    static constexpr const char* kBitmapFilter = "BMP Files (*.bmp)|*.bmp|All Files (*.*)|*.*";

private:
    int load(QString& path, int slot);
    bool monochromeModel() const;
    bool fitsModel(const LogoProbe& probe);
    /// The open dialog's filter: bitmaps, then (for the HD model) the pictures Qt reads, then all files.
    QString openFilter() const;
    void showImageText(const BitmapHeaders& headers);
    void recordSlot(int slot, const QString& path, const QByteArray& pixels);
    void showLargePreview(const QString& path);
    void showSlotPreview(int slot, const QString& path);
    void refuse(const QString& message, const char* title);

    std::function<void(int, const QString&)> m_loaded;
    SharedState& m_state;
    const DeviceModel& m_model;
    FormParts m_form;
    Settings& m_settings;
    ErrorFrame& m_errors;
    Operator& m_ask;
    ImageState& m_images;
};

} // namespace hdv
