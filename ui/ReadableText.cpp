/*
 * Keeps the wanted colour while its contrast reaches kLeastContrast, else picks black or white.
 */
#include "ui/ReadableText.h"

#include "image/ColourContrast.h"

namespace hdv::ui {

QColor ReadableOn(const QColor& background, const QColor& wanted) {
    if (ContrastRatio(background, wanted) >= kLeastContrast)
        return wanted;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // A tie goes to black.
    return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}

} // namespace hdv::ui
