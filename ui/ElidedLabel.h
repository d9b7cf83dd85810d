#pragma once

#include <QLabel>

namespace hdv::ui {

/// A one-line label that asks for its whole text but makes do with a few characters: given less room, it
/// shows the text cut with an ellipsis and keeps the whole in its tooltip, so a long text never widens its
/// window. Its accessible name is the whole text, so a screen reader hears the state, not the label's role.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    /// The whole text; what is shown is cut to the label's width.
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    /// Said before the text to a screen reader and in the tooltip ("Link: ").
    void setPrefix(const QString& prefix) { m_prefix = prefix; }
    /// Where the text is cut (the right by default; the middle keeps both ends).
    void setElideMode(Qt::TextElideMode mode) { m_mode = mode; }
    /// A text the label always has room for, such as its shortest state ("Scheduler off").
    void setMinimumText(const QString& text) { m_minimumText = text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_full;
    QString m_prefix;
    QString m_minimumText;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};

} // namespace hdv::ui
