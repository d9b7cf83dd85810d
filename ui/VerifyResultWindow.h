#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace hdv {
struct VerifyResult;
}

namespace hdv::ui {

/// Where the device's read-back differs from the logo that was sent: the result in words and the
/// difference picture (the pixels that differ in red over a faint copy of the logo), enlarged by whole
/// pixels so that a single one can be seen.
class VerifyResultWindow : public QWidget {
    Q_OBJECT
public:
    explicit VerifyResultWindow(QWidget* parent);

    /// Shows the result of the slot's verification and brings the window to the front.
    void showResult(int slot, const VerifyResult& result);
    /// The enlargement the picture is shown at (whole pixels per logo pixel).
    int zoom() const { return m_zoom; }

    /// Whole pixels per logo pixel so that the picture is about 512 pixels wide, 1 to 8.
    static int ZoomFor(int width);

private:
    QLabel* m_text = nullptr;
    QLabel* m_picture = nullptr;
    QScrollArea* m_scroll = nullptr;
    int m_zoom = 1;
};

} // namespace hdv::ui
