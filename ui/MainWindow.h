#pragma once

#include "core/form/MainForm.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace hdv {
class Vistrel;
}

class QAction;
class QGroupBox;
class QLabel;
class QScrollArea;

namespace hdv::ui {

class AirLock;
class DarkTheme;
class FormBinder;
class MainStatusBar;
class MenuBinder;
class OnAirView;
class MessageLogWindow;
class VerifyResultWindow;
class PictureView;
class PreviewPane;
class SlotHoldings;
class TallyView;
class WindowPlacement;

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

    /// How the status bar names a port number's device (the program passes its port map).
    void setPortNames(std::function<QString(int)> deviceOf);
    /// A further permanent field at the right of the status bar (e.g. the device clock's drift).
    void addPermanentStatusWidget(QWidget* widget);
    SlotHoldings& slotHoldings() { return *m_holdings; }
    /// The message log window, made when first asked for.
    MessageLogWindow& messageLog();
    /// The difference picture of the last verification whose read-back differed.
    VerifyResultWindow& verifyResult();
    MainStatusBar& status() { return *m_status; }
    /// The operator's lock on the air controls.
    AirLock& airLock() { return *m_airLock; }
    DarkTheme& darkTheme() { return *m_darkTheme; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// TAKE, the video standard and the on-air tally: the row above the scrolling controls.
    QWidget* buildAirArea();
    /// The scrolling controls; returns the transfer's row, which lies below them.
    QWidget* buildControls();
    void wireHandlers();
    /// After "Send Logo": a read-back that differed shows its difference picture.
    void showVerifyResult();
    void addOperatorAids();
    void renderWindow();
    void renderThumbnails();
    void renderTransfer();
    /// What the device confirmed: the tally, the strip's on-air mark, stale values greyed with their age.
    void renderDeviceState();
    void placeErrorFrame();
    /// "Lock air controls" in the View menu, and "LOCKED" on the tally and in the status bar while it holds.
    void addAirLock();
    /// Holds the window's air controls while the operator's lock does.
    void applyAirLock();

    Vistrel& m_vistrel;
    MainForm& m_form;
    QWidget* m_frame = nullptr; // the air row, the scrolling controls and the transfer row
    QScrollArea* m_scroll = nullptr;
    QWidget* m_central = nullptr;
    PreviewPane* m_preview = nullptr;
    OnAirView* m_onAir = nullptr; // the preview's Source / On air / Difference switch
    QWidget* m_diagnosticArea = nullptr;
    QGroupBox* m_errorFrame = nullptr;
    QLabel* m_transferBytes = nullptr;
    TallyView* m_tally = nullptr;
    QLabel* m_onAirAssumes = nullptr;
    std::array<QLabel*, kStripButtons + 1> m_onAirMarks{};
    QAction* m_logAction = nullptr;
    AirLock* m_airLock = nullptr;
    DarkTheme* m_darkTheme = nullptr;
    QLabel* m_lockedStatus = nullptr;
    MainStatusBar* m_status = nullptr;
    MessageLogWindow* m_log = nullptr;
    VerifyResultWindow* m_verifyResult = nullptr;
    std::array<PictureView*, kStripButtons + 1> m_thumbnails{};
    std::array<std::optional<std::pair<QString, int>>, kStripButtons + 1> m_thumbnailLoaded{};
    /// The strip's lines of what the device holds.
    std::unique_ptr<SlotHoldings> m_holdings;
    std::unique_ptr<FormBinder> m_controls;
    std::unique_ptr<MenuBinder> m_menus;
    std::unique_ptr<WindowPlacement> m_placement;
    bool m_closed = false;

    std::optional<MainForm> m_rendered;
    quint64 m_renderedLog = 0;
    // What renderWindow() last applied.
    std::optional<bool> m_visible;
    std::optional<MousePointer> m_pointer;
};

} // namespace hdv::ui
