#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace hdv::ui {

/// A mouse event on a picture as the core's handlers take it: button and shift codes as bit sets
/// (button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt) and the point in twips within the
/// picture.
struct PictureMouse {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    int button = 0;
    int shift = 0;
    double x = 0;
    double y = 0;
};

/// A picture box: its background colour, and a bitmap file stretched over its whole area when one is set.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setBackColour(const QColor& colour);
    /// Reads the file again even when the path is unchanged; an empty path or an unreadable file shows only
    /// the background.
    void loadImage(const QString& path);
    /// Shows a picture made by the program (the on-air preview) instead of a file's.
    void setImage(const QImage& image);
    bool hasImage() const { return !m_image.isNull(); }
    const QImage& image() const { return m_image; }
    /// How many twips one of the widget's pixels stands for in the mouse positions it reports; a pane that
    /// scales the form's twips to its own size sets it.
    void setTwipsPerPixel(double twips) { m_twipsPerPixel = twips; }
    /// Keeps the image's proportions inside the widget (a thumbnail) rather than filling it.
    void setKeepAspect(bool keep);

Q_SIGNALS:
    void mouse(const hdv::ui::PictureMouse& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void emitMouse(PictureMouse::Kind kind, QMouseEvent* event);

    QColor m_back;
    QImage m_image;
    double m_twipsPerPixel = 15.0;
    bool m_keepAspect = false;
    QPixmap m_scaled; // the image at the widget's size, made once per load or resize
};

/// A marker shape: a filled rectangle with a thin outline.
class ShapeView : public QWidget {
    Q_OBJECT
public:
    explicit ShapeView(QWidget* parent = nullptr);
    void setFillColour(const QColor& colour);
    QColor fillColour() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
};

} // namespace hdv::ui
