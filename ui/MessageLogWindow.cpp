/*
 * Shows a MessageLog as a four-column list in its own top-level window, with buttons to copy,
 * save, clear and close. The constructor registers render() as the log's listener, so each change
 * of the log updates the list in place, and the destructor removes that listener. render() keeps
 * list rows aligned with log entries through m_shownFirst, the log-wide number of the top row. It
 * drops rows the log has let go, refreshes the last row and appends new ones. open() and openAt()
 * show and raise the window, and openAt() also selects an entry by its log-wide number.
 */
#include "ui/MessageLogWindow.h"

#include "core/files/WholeFile.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hdv::ui {

MessageLogWindow::MessageLogWindow(MessageLog& log, Settings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), m_log(log) {
    setObjectName(QStringLiteral("frmMessageLog"));
    setWindowTitle(QStringLiteral("Message Log"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstMessages"));
    m_list->setAccessibleName(QStringLiteral("Messages"));
    m_list->setToolTip(QStringLiteral("Every message shown in the window, oldest first"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Kind"), QStringLiteral("Title"), QStringLiteral("Message")});
    m_list->header()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(this);
    auto* copyButton = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    copyButton->setObjectName(QStringLiteral("cmdCopy"));
    copyButton->setToolTip(QStringLiteral("Copy the chosen messages (all when none is chosen)"));
    auto* saveButton = buttons->addButton(QStringLiteral("&Save..."), QDialogButtonBox::ActionRole);
    saveButton->setObjectName(QStringLiteral("cmdSave"));
    saveButton->setToolTip(QStringLiteral("Save the whole log as a text file"));
    auto* clearButton = buttons->addButton(QStringLiteral("C&lear"), QDialogButtonBox::ResetRole);
    clearButton->setObjectName(QStringLiteral("cmdClear"));
    clearButton->setToolTip(QStringLiteral("Empty the log"));
    auto* closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setObjectName(QStringLiteral("cmdClose"));
    closeButton->setToolTip(QStringLiteral("Close the log; it keeps collecting messages"));
    connect(copyButton, &QPushButton::clicked, this, &MessageLogWindow::copy);
    connect(saveButton, &QPushButton::clicked, this, &MessageLogWindow::saveAs);
    // Only the log is emptied here; the list follows through the listener, whose render() drops
    // every row.
    connect(clearButton, &QPushButton::clicked, this, [this] { m_log.clear(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Because of the widget context, the copy key works only while the list has focus.
    auto* copyKey = new QShortcut(QKeySequence::Copy, m_list);
    copyKey->setContext(Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, &MessageLogWindow::copy);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    // The default 640 by 300 size is capped to what screenRoom() reports for this window.
    resize(QSize(640, 300).boundedTo(screenRoom(this)));
    m_placement = std::make_unique<WindowPlacement>(this, settings, QStringLiteral("MessageLog"));

    // The listener captures this, which is why the destructor resets it.
    m_log.setListener([this] { render(); });
    render();
}

MessageLogWindow::~MessageLogWindow() {
    m_log.setListener({});
}

// A kind not handled by the switch falls through to an empty icon.
QIcon MessageLogWindow::iconFor(MessageKind kind, const QStyle* style) {
    switch (kind) {
    case MessageKind::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case MessageKind::Note:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case MessageKind::TaskDone:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case MessageKind::Action:
        return style->standardIcon(QStyle::SP_ArrowRight);
    }
    return {};
}

void MessageLogWindow::open() {
    render();
    show();
    raise();
    activateWindow();
    m_list->scrollToBottom();
}

void MessageLogWindow::openAt(quint64 entry) {
    open();
    // The signed difference keeps an entry older than the top row negative instead of wrapping
    // around. Example: with m_shownFirst at 40, entry 42 is row 2, and entry 38 leaves the window
    // open with nothing selected.
    const qint64 row = qint64(entry) - qint64(m_shownFirst);
    if (row < 0 || row >= m_list->topLevelItemCount())
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(int(row));
    m_list->clearSelection();
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
}

void MessageLogWindow::fill(QTreeWidgetItem* item, const LoggedMessage& m) const {
    QString text = m.text;
    // CRLF becomes LF, and a folded repeat adds its count in parentheses; the tooltip carries the
    // same full text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m.count > 1)
        text += QStringLiteral("  (") + m.repeats() + QLatin1Char(')');
    item->setText(0, m.time.toString(QStringLiteral("HH:mm:ss")));
    item->setText(1, m.kindText());
    item->setText(2, m.title);
    item->setText(3, text);
    item->setIcon(1, iconFor(m.kind, style()));
    item->setToolTip(3, text);
}

void MessageLogWindow::render() {
    const QList<LoggedMessage>& entries = m_log.entries();
    // Entries are numbered from the first the log ever started; the oldest give way at its capacity, a
    // clear drops them all, and the newest can grow by folding a repeat into it.
    const quint64 first = m_log.startedCount() - quint64(entries.size());
    while (m_list->topLevelItemCount() > 0 && m_shownFirst < first) {
        delete m_list->takeTopLevelItem(0);
        ++m_shownFirst;
    }
    // An empty list is rebased onto the log's current first entry.
    if (m_list->topLevelItemCount() == 0)
        m_shownFirst = first;
    const qsizetype shown = m_list->topLevelItemCount();
    // The last row shown is refilled because the newest entry may have folded in another repeat
    // since it was drawn.
    if (shown > 0 && shown <= entries.size())
        fill(m_list->topLevelItem(int(shown - 1)), entries[shown - 1]);
    for (qsizetype i = shown; i < entries.size(); ++i) {
        auto* item = new QTreeWidgetItem;
        fill(item, entries[i]);
        m_list->addTopLevelItem(item);
    }
    // The list scrolls to the end only while the window is visible, and only when the log holds
    // entries.
    if (!entries.isEmpty() && isVisible())
        m_list->scrollToBottom();
}

QString MessageLogWindow::selectionText() const {
    QList<LoggedMessage> chosen;
    const QList<LoggedMessage>& entries = m_log.entries();
    // Row i stands for entry i, which holds because render() keeps the list aligned with the log.
    // When no row is selected, the whole log is returned.
    for (int i = 0; i < m_list->topLevelItemCount() && i < entries.size(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            chosen.append(entries[i]);
    return MessageLog::AsText(chosen.isEmpty() ? entries : chosen);
}

void MessageLogWindow::copy() {
    QApplication::clipboard()->setText(selectionText());
}

bool MessageLogWindow::saveTo(const QString& path, QString& error) const {
    // Every write, the flush and the commit must succeed, or the old file stays.
    return WriteWholeFile(path, MessageLog::AsText(m_log.entries()).toUtf8(), error);
}

void MessageLogWindow::saveAs() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Message Log"), QStringLiteral("messages.txt"),
                                     QStringLiteral("Text Files (*.txt);;All Files (*)"));
    // An empty path means the dialog was cancelled, so nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    // On failure the operator sees the error text that WriteWholeFile reported.
    if (!saveTo(path, error))
        QMessageBox::warning(this, QStringLiteral("Save Message Log"), error);
}

} // namespace hdv::ui
