#pragma once

#include <QScrollBar>

namespace hdv::ui {

/// A scroll bar used as a slider: while it has the keyboard focus it is outlined in the highlight colour,
/// since most styles draw no focus mark on a scroll bar and the arrow keys would move an unseen control.
class FocusMarkedScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit FocusMarkedScrollBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace hdv::ui
