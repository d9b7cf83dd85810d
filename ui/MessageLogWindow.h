#pragma once

#include "core/messages/MessageLog.h"

#include <QIcon>
#include <QWidget>
#include <memory>

class QStyle;
class QTreeWidget;

namespace hdv {
class Settings;
}

namespace hdv::ui {

class WindowPlacement;

/// The message log: every message the error frame has shown, with its time, kind, title and text, newest
/// last; the operator can copy the chosen ones (all when none is chosen) and save the whole log.
class MessageLogWindow : public QWidget {
    Q_OBJECT
public:
    MessageLogWindow(MessageLog& log, Settings& settings, QWidget* parent);
    ~MessageLogWindow() override;

    /// Shows the window and brings it to the front.
    void open();
    /// Refills the list from the log.
    void render();

    /// Tab-separated text of the chosen messages, or of all when none is chosen.
    QString selectionText() const;
    /// Writes the whole log as text; false with a reason when the file could not be written.
    bool saveTo(const QString& path, QString& error) const;

    static QIcon iconFor(MessageKind kind, const QStyle* style);

private:
    void copy();
    void saveAs();

    MessageLog& m_log;
    QTreeWidget* m_list = nullptr;
    std::unique_ptr<WindowPlacement> m_placement;
};

} // namespace hdv::ui
