#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace hdv {

/// 24-bit blue-green-red colour number (0xFF0000 is blue), or a system colour 0x800000nn.
using Colour = std::uint32_t;

namespace colours {
constexpr Colour Rgb(int r, int g, int b) {
    return Colour(r) | (Colour(g) << 8) | (Colour(b) << 16);
}
inline constexpr Colour Red = Rgb(255, 0, 0);
inline constexpr Colour Green = Rgb(0, 255, 0);
inline constexpr Colour Cyan = Rgb(0, 255, 255);
inline constexpr Colour White = Rgb(255, 255, 255);
inline constexpr Colour Black = Rgb(0, 0, 0);
inline constexpr Colour WindowBackground = 0x80000005;
inline constexpr Colour WindowText = 0x80000008;
inline constexpr Colour ButtonFace = 0x8000000F;
inline constexpr Colour ButtonText = 0x80000012;
constexpr bool IsSystem(Colour c) {
    return (c & 0xFF000000u) == 0x80000000u;
}
} // namespace colours

/// Position and size in twips (15 twips per pixel at 96 dpi).
struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

/// A menu item. A caption of "-" is a divider.
struct MenuItem {
    QString caption;
    QString tag;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    bool operator==(const MenuItem&) const = default;
};

struct Label {
    QString caption;
    Colour backColour = colours::ButtonFace;
    Colour foreColour = colours::ButtonText;
    bool visible = true;
    Geometry geometry;
    bool operator==(const Label&) const = default;
};

struct TextBox {
    QString text;
    Colour backColour = colours::WindowBackground;
    Colour foreColour = colours::WindowText;
    bool visible = true;
    bool enabled = true;
    Geometry geometry;
    bool operator==(const TextBox&) const = default;
};

struct CommandButton {
    QString caption;
    Colour backColour = colours::ButtonFace;
    bool visible = true;
    bool enabled = true;
    Geometry geometry;
    bool operator==(const CommandButton&) const = default;
};

struct OptionButton {
    QString caption;
    bool value = false;
    Colour backColour = colours::ButtonFace;
    Colour foreColour = colours::ButtonText;
    bool visible = true;
    bool enabled = true;
    Geometry geometry;
    bool operator==(const OptionButton&) const = default;
};

struct CheckBox {
    QString caption;
    int value = 0; // 0 unchecked, 1 checked
    bool visible = true;
    bool enabled = true;
    Geometry geometry;
    bool operator==(const CheckBox&) const = default;
};

struct ScrollBar {
    int value = 0;
    int min = 0;
    int max = 32767;
    int smallChange = 1;
    int largeChange = 1;
    bool visible = true;
    bool enabled = true;
    Geometry geometry;
    bool operator==(const ScrollBar&) const = default;
};

struct Frame {
    QString caption;
    bool visible = true;
    Geometry geometry;
    bool operator==(const Frame&) const = default;
};

/// A marker shape beside a logo option button.
struct Shape {
    Colour fillColour = colours::ButtonFace;
    bool visible = false;
    Geometry geometry;
    bool operator==(const Shape&) const = default;
};

/// A picture box showing a bitmap file scaled to its size; an empty path shows only the background.
struct PictureBox {
    QString imagePath;
    Colour backColour = colours::ButtonFace;
    Colour foreColour = colours::ButtonText;
    bool visible = true;
    bool enabled = true;
    Geometry geometry;
    /// Raised whenever the picture must be drawn again although the path did not change.
    int redrawGeneration = 0;
    bool operator==(const PictureBox&) const = default;
};

struct ProgressBar {
    int value = 0;
    int min = 0;
    int max = 100;
    bool visible = false;
    bool enabled = true;
    QString text; // estimated time remaining, shown beside the bar
    /// Bytes of the transfer done so far and in all; a total of 0 means the transfer counts no bytes.
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    bool operator==(const ProgressBar&) const = default;
};

/// Drag is shown while the operator moves the logo preview with the mouse.
enum class MousePointer { Default, Busy, Drag };

struct WindowState {
    QString caption;
    bool visible = true;
    Geometry geometry;
    MousePointer pointer = MousePointer::Default;
    bool operator==(const WindowState&) const = default;
};

} // namespace hdv
