#pragma once

#include "ui/ModalFormDialog.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;

namespace hdv {
class ClockWindow;
struct ClockForm;
} // namespace hdv

namespace hdv::ui {

class FormBinder;

/// The clock window "RORU Clock Set" as a modal dialog over the core's ClockWindow. Its buttons close it
/// through the core; the close box counts as "EXIT WithoutTime Set".
class ClockWindowDialog : public ModalFormDialog {
    Q_OBJECT
public:
    /// comparison: the line with the PC's and the device's time, refreshed each second while open (none:
    /// no such line).
    explicit ClockWindowDialog(ClockWindow& window, QWidget* parent = nullptr,
                               std::function<QString()> comparison = {});
    ~ClockWindowDialog() override;

    FormBinder& controls() { return *m_controls; }
    void render();

private:
    void buildControls();
    void wireHandlers();
    void afterEvent();

    ClockWindow& m_window;
    ClockForm& m_form;
    QWidget* m_client = nullptr;
    std::unique_ptr<FormBinder> m_controls;
    std::function<QString()> m_comparison;
    QLabel* m_clocks = nullptr;
};

/// Shows the clock window modally until it closes; the program passes this to "Send Time and Date".
void ShowClockWindow(ClockWindow& window, QWidget* parent, std::function<QString()> comparison = {});

} // namespace hdv::ui
