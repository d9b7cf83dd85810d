#pragma once

#include "core/messages/MessageLog.h"

#include <QIcon>
#include <QWidget>
#include <memory>

class QStyle;
class QTreeWidget;
class QTreeWidgetItem;

namespace hdv {
class Settings;
}

namespace hdv::ui {

class WindowPlacement;

/// The message log: every message the error frame has shown and every action on the device, with its
/// time, kind (an action with who asked for it), title and text, newest last; a run of the same message is
/// one line with its count and times; the operator can copy the chosen ones (all when none is chosen) and
/// save the whole log.
class MessageLogWindow : public QWidget {
    Q_OBJECT
public:
    MessageLogWindow(MessageLog& log, Settings& settings, QWidget* parent);
    ~MessageLogWindow() override;

    /// Shows the window at its newest entry and brings it to the front.
    void open();
    /// Shows the window with the given entry chosen (numbered from the first the log ever started, as
    /// MessageLog::startedCount() counts); at the newest when that entry has given way.
    void openAt(quint64 entry);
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
    void fill(QTreeWidgetItem* item, const LoggedMessage& message) const;

    MessageLog& m_log;
    QTreeWidget* m_list = nullptr;
    /// The number (counted from the log's first entry ever) of the entry in the list's first line.
    quint64 m_shownFirst = 0;
    std::unique_ptr<WindowPlacement> m_placement;
};

} // namespace hdv::ui
