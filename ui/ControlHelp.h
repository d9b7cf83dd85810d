#pragma once

class QRadioButton;
class QScrollBar;
class QString;
class QWidget;

namespace hdv::ui {

/// Gives every control of the main window that the operator can reach an accessible name and a tooltip,
/// by its object name (indexed controls share one text with their number filled in).
void DescribeControls(QWidget* window);

/// Names a control for assistive tools and gives it its tooltip.
void Describe(QWidget* control, const QString& accessibleName, const QString& toolTip);

/// Makes a slider of the form take the keyboard: Tab reaches it, the arrows move it a step and Page Up and
/// Down a page, each key moving the thumb the way it points.
void MakeKeyboardSlider(QScrollBar* bar);

/// Arrow keys move the choice among the option's visible, enabled siblings, as in a radio group: the
/// neighbour is clicked, so the core hears the same event as from the mouse.
void MakeArrowKeysChoose(QRadioButton* option);

} // namespace hdv::ui
