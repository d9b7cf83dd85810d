#include "control/Terminal.h"

#include "core/files/WholeFile.h"
#include "core/text/ByteText.h"

namespace hdv {
namespace {

const QByteArray kTail("    ");
constexpr qsizetype kMarkLength = 2;

QString mark(Traffic direction) {
    return direction == Traffic::Sent ? QStringLiteral("> ") : QStringLiteral("< ");
}

} // namespace

Terminal::Terminal(LinkSession& session, Label& lblUpLoadStatus, Operator& ask, ErrorFrame& errors,
                   std::function<void(const QByteArray&)> sendCom)
    : m_session(session), m_lblUpLoadStatus(lblUpLoadStatus), m_ask(ask), m_errors(errors),
      m_sendCom(std::move(sendCom)), m_form(DesignTerminalForm()) {}

void Terminal::mnuTerm_Click() {
    m_lblUpLoadStatus.caption.clear();
    if (isOpen()) {
        ++m_form.raiseGeneration;
        return;
    }
    Form_Load();
}

void Terminal::Form_Load() {
    m_session.setTerminalOpen(true);
    m_session.setTerminalPaused(false);
    m_form.Command1[2].caption = QStringLiteral("Pause");
    m_form.txtKbd.text.clear();
    clearLog();
    m_form.window.visible = true;
    focusEntry();
}

void Terminal::Form_Unload() {
    if (!isOpen())
        return;
    m_session.setTerminalOpen(false);
    m_session.setTerminalPaused(false);
    m_form.window.visible = false;
}

void Terminal::txt_window(const QByteArray& text, Traffic direction) {
    if (!m_session.terminalOpen())
        return;
    QString& log = m_form.RichTextBox1.text;
    if (!log.isEmpty())
        log += QLatin1Char('\n');
    log += mark(direction);
    log += VisibleBytes(text);
    CutLog(log, kLogLimit);
    ++m_form.logGeneration;
}

void Terminal::clearLog() {
    m_form.RichTextBox1.text.clear();
    ++m_form.logGeneration;
}

void Terminal::CutLog(QString& log, qsizetype limit) {
    if (log.size() <= limit)
        return;
    const qsizetype cut = log.size() - limit;
    // Walk the line the cut falls into from its start, so the cut lands between two whole pieces.
    qsizetype at = log.lastIndexOf(QLatin1Char('\n'), cut - 1) + 1;
    if (at < cut && at + kMarkLength <= log.size() &&
        (log.mid(at, kMarkLength) == mark(Traffic::Sent) ||
         log.mid(at, kMarkLength) == mark(Traffic::Received)))
        at += kMarkLength;
    while (at < cut)
        at += VisibleTokenLength(log, at);
    log.remove(0, at);
}

void Terminal::Command1_Click(int index) {
    switch (index) {
    case 0:
        m_session.setTerminalOpen(false);
        m_session.setTerminalPaused(false);
        m_form.window.visible = false;
        break;
    case 1:
        clearLog();
        focusEntry();
        break;
    case 2:
        m_session.setTerminalPaused(!m_session.terminalPaused());
        m_form.Command1[2].caption =
            m_session.terminalPaused() ? QStringLiteral("Run") : QStringLiteral("Pause");
        focusEntry();
        break;
    case 3:
        SaveLog();
        break;
    default:
        break;
    }
}

void Terminal::txtKbd_KeyPress(int keyAscii) {
    if (keyAscii == kEnter)
        sendEntryLine();
    keepEntryTail();
}

void Terminal::txtKbd_Change() {
    keepEntryTail();
}

void Terminal::keepEntryTail() {
    QString& text = m_form.txtKbd.text;
    if (text.size() > kEntryLimit)
        text = text.right(kEntryLimit);
}

void Terminal::sendEntryLine() {
    const std::optional<QByteArray> bytes = BytesFromVisible(m_form.txtKbd.text);
    if (!bytes) {
        // Sending a substitute would put something on the line the operator did not type.
        m_errors.ShowError(
            QStringLiteral("The line holds a character that is not a byte; type other bytes as "
                           "\\xNN. Nothing was sent."),
            QStringLiteral("txtKbd_KeyPress"));
        return;
    }
    m_sendCom(*bytes + kTail);
    m_form.txtKbd.text.clear();
}

void Terminal::RichTextBox1_Click() {
    focusEntry();
}

void Terminal::SaveLog() {
    const QString path = m_ask.saveFileName(QStringLiteral("Save Terminal Log"), QString(),
                                            QStringLiteral("Text Files (*.txt);;All Files (*)"));
    if (path.isEmpty())
        return;
    QString text = m_form.RichTextBox1.text;
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    // The log holds only ASCII: every other byte is already in its visible form.
    QString error;
    if (!WriteWholeFile(path, text.toLatin1(), error, QIODevice::Text)) {
        m_errors.ShowError(QStringLiteral("The log could not be saved. ") + error, QStringLiteral("SaveLog"));
        return;
    }
    focusEntry();
}

} // namespace hdv
