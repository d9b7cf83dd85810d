#pragma once

#include "ui/ModalFormDialog.h"

#include <QDialog>
#include <memory>

namespace hdv {
class GpiWindow;
struct GpiForm;
} // namespace hdv

namespace hdv::ui {

class FormBinder;

/// The window "RORU: Scheduler Mode & GPI Control Setup" as a modal dialog over the core's GpiWindow. The
/// close box counts as "Cancel", so a choice that was not confirmed is never sent.
class GpiWindowDialog : public ModalFormDialog {
    Q_OBJECT
public:
    explicit GpiWindowDialog(GpiWindow& window, QWidget* parent = nullptr);
    ~GpiWindowDialog() override;

    FormBinder& controls() { return *m_controls; }
    void render();

    /// A mode caption as shown: the run of spaces that wraps it becomes a line break.
    static QString WrappedCaption(const QString& caption);

private:
    void buildControls();
    void wireHandlers();
    void afterEvent();

    GpiWindow& m_window;
    GpiForm& m_form;
    QWidget* m_client = nullptr;
    std::unique_ptr<FormBinder> m_controls;
};

/// Shows the GPI window modally until it closes; the program passes this to "GPI Setup".
void ShowGpiWindow(GpiWindow& window, QWidget* parent);

} // namespace hdv::ui
