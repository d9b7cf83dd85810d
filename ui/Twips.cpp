#include "ui/Twips.h"

#include <QtMath>

namespace hdv::ui {

int toPixels(int twips) {
    return qRound(double(twips) / kTwipsPerPixel);
}

int toTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

QRect toPixels(const Geometry& geometry) {
    // Convert the edges rather than the sizes so neighbouring controls that touch in twips touch on screen.
    const int left = toPixels(geometry.left);
    const int top = toPixels(geometry.top);
    const int right = toPixels(geometry.left + geometry.width);
    const int bottom = toPixels(geometry.top + geometry.height);
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

QColor toQColor(Colour colour, const QPalette& palette) {
    if (!colours::IsSystem(colour))
        return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    switch (colour & 0xFF) {
    case 0x00: // scroll bars
    case 0x0F: // button face
        return palette.color(QPalette::Button);
    case 0x04: // menu
        return palette.color(QPalette::Window);
    case 0x05: // window background
        return palette.color(QPalette::Base);
    case 0x07: // menu text
        return palette.color(QPalette::WindowText);
    case 0x08: // window text
        return palette.color(QPalette::Text);
    case 0x0D: // highlight
        return palette.color(QPalette::Highlight);
    case 0x0E: // highlighted text
        return palette.color(QPalette::HighlightedText);
    case 0x10: // button shadow
        return palette.color(QPalette::Dark);
    case 0x11: // grey text
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 0x12: // button text
        return palette.color(QPalette::ButtonText);
    case 0x14: // button highlight
        return palette.color(QPalette::Light);
    case 0x15: // dark shadow
        return palette.color(QPalette::Shadow);
    case 0x16: // light 3-D face
        return palette.color(QPalette::Midlight);
    case 0x17: // tooltip text
        return palette.color(QPalette::ToolTipText);
    case 0x18: // tooltip background
        return palette.color(QPalette::ToolTipBase);
    default:
        return palette.color(QPalette::Window);
    }
}

} // namespace hdv::ui
