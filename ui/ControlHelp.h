#pragma once

class QRadioButton;
class QWidget;

namespace hdv::ui {

/// Gives every control of the main window that the operator can reach an accessible name and a tooltip,
/// by its object name (indexed controls share one text with their number filled in).
void DescribeControls(QWidget* window);

/// Arrow keys move the choice among the option's visible, enabled siblings, as in a radio group: the
/// neighbour is clicked, so the core hears the same event as from the mouse.
void MakeArrowKeysChoose(QRadioButton* option);

} // namespace hdv::ui
