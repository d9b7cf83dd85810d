#include "ui/ElidedLabel.h"

#include <QEvent>

namespace hdv::ui {

namespace {
// Enough to recognise a cut text by its start.
constexpr int kMinimumCharacters = 6;
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString& text) {
    if (m_full == text && !text.isEmpty())
        return;
    m_full = text;
    const QString spoken = m_prefix + text;
    setAccessibleName(spoken);
    setToolTip(spoken);
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_full) + 2 * margin() + m.left() + m.right() + 1,
            QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const int few = std::max(fontMetrics().averageCharWidth() * kMinimumCharacters,
                             fontMetrics().horizontalAdvance(m_minimumText) + 1);
    return {std::min(sizeHint().width(), few), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A label is often given its text before its window's font or style reaches it: cut again in the font
    // it is drawn in.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(m_full, m_mode, contentsRect().width());
    if (text() != shown)
        setText(shown);
}

} // namespace hdv::ui
