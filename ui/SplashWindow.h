#pragma once

#include <QDialog>

namespace hdv::ui {

/// The window shown at start-up: the program's name and version. It closes itself after a moment, or at
/// once when clicked or when a key is pressed.
class SplashWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShowMilliseconds = 2500;

    explicit SplashWindow(QWidget* parent = nullptr, int showMilliseconds = kShowMilliseconds);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace hdv::ui
