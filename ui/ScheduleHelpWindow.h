#pragma once

#include <QWidget>

class QTabWidget;

namespace hdv::ui {

/// The schedule editor's help: one tab per part of the editor. A window of its own, so the operator can keep
/// it open beside the editor while working.
class ScheduleHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleHelpWindow(QWidget* parent = nullptr);

    /// The editor's Help menu: shows the help window beside `editor`, or brings an open one to the front.
    static ScheduleHelpWindow* open(QWidget* editor);

    QTabWidget* tabs = nullptr;
};

} // namespace hdv::ui
