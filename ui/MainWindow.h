#pragma once

#include "core/form/MainForm.h"

#include <QMainWindow>
#include <memory>
#include <optional>

namespace hdv {
class Vistrel;
}

namespace hdv::ui {

class FormBinder;
class MenuBinder;

/// The main window (frmVistrel4): the menu bar and every control of the main form, rendered from the core's
/// form on each change, with the operator's events handed to the core's handlers.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Vistrel& vistrel, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// The bindings of the controls and of the menus; wiring a further event is one line on one of them
    /// (see wireHandlers()).
    FormBinder& controls() { return *m_controls; }
    MenuBinder& menus() { return *m_menus; }

    /// Copies the form onto the window when it changed since the last time; runs on every change of the core.
    void render();
    /// Copies the whole form onto the window.
    void renderAll();

    /// The window height in twips counts the title and menu bars, as the form's designer measured it; this
    /// much of it is not client area.
    static constexpr int kNonClientTwips = 780;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void wireHandlers();
    void renderWindow();

    Vistrel& m_vistrel;
    MainForm& m_form;
    QWidget* m_central = nullptr;
    std::unique_ptr<FormBinder> m_controls;
    std::unique_ptr<MenuBinder> m_menus;
    bool m_closed = false;

    std::optional<MainForm> m_rendered;
    // What renderWindow() last applied.
    std::optional<Geometry> m_geometry;
    std::optional<bool> m_visible;
    std::optional<MousePointer> m_pointer;
};

} // namespace hdv::ui
