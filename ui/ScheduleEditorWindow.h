#pragma once

#include "core/form/Controls.h"

#include "ui/ModalFormDialog.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace hdv {
class ScheduleEditor;
struct ScheduleEditorForm;
} // namespace hdv

namespace hdv::ui {

class FormBinder;
class HeadedTableArea;
class WeekTimelineView;

/// What the editor's Help > "&Help" and "&About" open, with the editor window as parent. The program
/// passes its schedule help and about windows; an entry left empty is shown disabled.
struct ScheduleEditorLinks {
    std::function<void(QWidget* parent)> openHelp;
    std::function<void(QWidget* parent)> openAbout;
};

/// The schedule editor "RORU Take Scheduler" as a modal dialog: the editor's form rendered onto widgets,
/// the operator's events handed to its handlers. It closes when the editor says so (EXIT, File > Exit) or
/// through its close box, which counts as EXIT.
class ScheduleEditorWindow : public ModalFormDialog {
    Q_OBJECT
public:
    explicit ScheduleEditorWindow(ScheduleEditor& editor, ScheduleEditorLinks links = {},
                                  QWidget* parent = nullptr);
    ~ScheduleEditorWindow() override;

    FormBinder& controls() { return *m_controls; }
    QAction* importAction() const { return m_import; }
    QAction* exportAction() const { return m_export; }
    QAction* exitAction() const { return m_exit; }
    QAction* helpAction() const { return m_help; }
    QAction* aboutAction() const { return m_about; }

    /// Copies the form onto the widgets.
    void render();

private:
    void buildControls();
    void buildHeadings();
    void buildMenus();
    void wireHandlers();
    /// After every operator event: render, and close once the editor is closed.
    void afterEvent();
    void renderAutoScanColours();
    void renderNotes();

    ScheduleEditor& m_editor;
    ScheduleEditorForm& m_form;
    ScheduleEditorLinks m_links;
    QWidget* m_client = nullptr;
    /// The client: the table beside the panel, the week picture and the notes under both.
    QGridLayout* m_layout = nullptr;
    /// The table's rows, which scroll inside m_tableArea under their fixed headings.
    QGridLayout* m_grid = nullptr;
    HeadedTableArea* m_tableArea = nullptr;
    /// The sliders, the scan, the clock, the trim, SAVE and EXIT: never scrolled out of view.
    QGridLayout* m_panel = nullptr;
    QCheckBox* m_autoScan = nullptr;
    WeekTimelineView* m_timeline = nullptr;
    QLabel* m_notes = nullptr;
    QScrollArea* m_notesArea = nullptr;
    /// Each day button with its own tooltip, to which the overlaps found for it are added.
    std::vector<std::pair<QPushButton*, QString>> m_dayTips;
    QAction* m_import = nullptr;
    QAction* m_export = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_help = nullptr;
    QAction* m_about = nullptr;
    std::unique_ptr<FormBinder> m_controls;
    std::optional<Colour> m_autoScanBack;
    std::optional<Colour> m_autoScanFore;
};

/// Shows the editor modally until it closes; the program passes this to the main menu's "Schedule &View".
void ShowScheduleEditor(ScheduleEditor& editor, const ScheduleEditorLinks& links, QWidget* parent);

} // namespace hdv::ui
