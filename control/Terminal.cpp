/*
 * Runs the terminal window. txt_window turns each text that crosses the line into one log line and
 * cuts the log back to kLogLimit characters at a whole-piece boundary. It also keeps the text
 * itself in m_entries, so a view change can rebuild every line. Opening, EXIT and closing set the
 * session's open and paused flags. Each change to the log, focus or window order is signalled by
 * bumping a counter in the form.
 */
#include "control/Terminal.h"

#include "core/files/WholeFile.h"
#include "core/settings/SettingKeys.h"
#include "core/text/ByteText.h"

#include <algorithm>

namespace hdv {
namespace {

const QByteArray kTail("    ");
constexpr qsizetype kMarkLength = 2;
const QString kTimeFormat = QStringLiteral("HH:mm:ss.zzz");
/// "HH:mm:ss.zzz " in front of a line.
constexpr qsizetype kTimeLength = 13;
/// A line takes at least its mark and line break besides its bytes, one character each at the fewest.
constexpr qsizetype kLeastLineLength = kMarkLength + 1;

QString mark(TrafficDirection direction) {
    return direction == TrafficDirection::Sent ? QStringLiteral("> ") : QStringLiteral("< ");
}

bool isMarkAt(const QString& log, qsizetype at) {
    if (at + kMarkLength > log.size())
        return false;
    const QStringView piece = QStringView(log).mid(at, kMarkLength);
    return piece == mark(TrafficDirection::Sent) || piece == mark(TrafficDirection::Received);
}

bool isTimeAt(const QString& log, qsizetype at) {
    return at + kTimeLength <= log.size() && log[at + 2] == QLatin1Char(':') &&
           log[at + 5] == QLatin1Char(':') && log[at + 8] == QLatin1Char('.') &&
           log[at + kTimeLength - 1] == QLatin1Char(' ');
}

/// The time and mark a line starts with, or 0 where an earlier cut took them.
qsizetype prefixLength(const QString& log, qsizetype at, TerminalView view) {
    const qsizetype time = view.times ? kTimeLength : 0;
    if (view.times && !isTimeAt(log, at))
        return 0;
    return isMarkAt(log, at + time) ? time + kMarkLength : 0;
}

/// "NN " within a line, "NN" at its end, the line break alone.
qsizetype hexTokenLength(const QString& log, qsizetype at) {
    // In "41 54" the token at 0 is 3 long and the one at 3 is 2 long, as it ends the log.
    if (log[at] == QLatin1Char('\n'))
        return 1;
    if (at + 2 < log.size() && log[at + 2] == QLatin1Char(' '))
        return 3;
    return std::min<qsizetype>(2, log.size() - at);
}

} // namespace

Terminal::Terminal(LinkSession& session, Label& lblUpLoadStatus, Operator& ask, ErrorFrame& errors,
                   Settings& settings, const Clock& clock, std::function<void(const QByteArray&)> sendCom)
    : m_session(session), m_lblUpLoadStatus(lblUpLoadStatus), m_ask(ask), m_errors(errors),
      m_settings(settings), m_clock(clock), m_sendCom(std::move(sendCom)), m_form(DesignTerminalForm()) {}

void Terminal::mnuTerm_Click() {
    m_lblUpLoadStatus.caption.clear();
    if (isOpen()) {
        // An open window keeps its log and entry text; only the raise counter changes.
        ++m_form.raiseGeneration;
        return;
    }
    Form_Load();
}

void Terminal::Form_Load() {
    // A freshly opened terminal is never paused, and clearLog below also drops the kept texts, so
    // the log starts empty.
    m_session.setTerminalOpen(true);
    m_session.setTerminalPaused(false);
    m_form.Command1[2].caption = QStringLiteral("Pause");
    m_form.txtKbd.text.clear();
    readViewOptions();
    clearLog();
    m_form.window.visible = true;
    focusEntry();
}

void Terminal::readViewOptions() {
    m_form.chkTimes.value = m_settings.readTrueTest(settings::TerminalTimes) ? 1 : 0;
    m_form.chkHex.value = m_settings.readTrueTest(settings::TerminalHex) ? 1 : 0;
}

void Terminal::Form_Unload() {
    if (!isOpen())
        return;
    m_session.setTerminalOpen(false);
    m_session.setTerminalPaused(false);
    m_form.window.visible = false;
}

void Terminal::txt_window(const QByteArray& text, TrafficDirection direction) {
    if (!m_session.terminalOpen())
        return;
    // A text that arrives while the window is closed is neither shown nor kept, so it never
    // reappears after a view change.
    Entry entry{m_clock.now().time(), direction, text};
    QString& log = m_form.RichTextBox1.text;
    appendLine(log, entry);
    // The cut comes after the append, so the log is measured with the new line in it, in the view
    // that line was written in.
    CutLog(log, kLogLimit, view());
    keepEntry(std::move(entry));
    ++m_form.logGeneration;
}

TerminalView Terminal::view() const {
    return TerminalView{m_form.chkTimes.value != 0, m_form.chkHex.value != 0};
}

void Terminal::appendLine(QString& log, const Entry& entry) const {
    const TerminalView options = view();
    if (!log.isEmpty())
        log += QLatin1Char('\n');
    if (options.times)
        log += entry.at.toString(kTimeFormat) + QLatin1Char(' ');
    log += mark(entry.direction);
    log += options.hex ? QString::fromLatin1(entry.bytes.toHex(' ').toUpper()) : VisibleBytes(entry.bytes);
}

void Terminal::keepEntry(Entry entry) {
    // With 97-byte texts each counts 100. At 156 texts the newest 155 total 15500, more than
    // 15400, so the oldest goes. At 155 the newest 154 total exactly 15400, so all stay.
    m_entriesLength += entry.bytes.size() + kLeastLineLength;
    m_entries.push_back(std::move(entry));
    // A text goes once the newer ones fill the log by themselves in every view.
    while (m_entries.size() > 1 &&
           m_entriesLength - (m_entries.front().bytes.size() + kLeastLineLength) > kLogLimit) {
        m_entriesLength -= m_entries.front().bytes.size() + kLeastLineLength;
        m_entries.pop_front();
    }
}

void Terminal::chkTimes_Click() {
    viewChanged(settings::TerminalTimes, m_form.chkTimes);
}

void Terminal::chkHex_Click() {
    viewChanged(settings::TerminalHex, m_form.chkHex);
}

void Terminal::viewChanged(const settings::Key& key, const CheckBox& option) {
    m_settings.writeBool(key, option.value != 0);
    showEntries();
}

void Terminal::showEntries() {
    // The log is rebuilt from scratch, so lines cut away in another view come back as far as
    // m_entries and the limit allow.
    QString log;
    for (const Entry& entry : m_entries)
        appendLine(log, entry);
    CutLog(log, kLogLimit, view());
    m_form.RichTextBox1.text = log;
    ++m_form.logGeneration;
}

void Terminal::clearLog() {
    m_form.RichTextBox1.text.clear();
    m_entries.clear();
    m_entriesLength = 0;
    ++m_form.logGeneration;
}

void Terminal::CutLog(QString& log, qsizetype limit, TerminalView view) {
    if (log.size() <= limit)
        return;
    const qsizetype cut = log.size() - limit;
    // Walk the line the cut falls into from its start, so the cut lands between two whole pieces.
    qsizetype at = log.lastIndexOf(QLatin1Char('\n'), cut - 1) + 1;
    // For "> 41 54 54" in hex view cut to 7, cut is 3. The line starts at 0, the mark moves to 2,
    // and "41 " moves to 5. So 5 characters go and "54 54" remains. When the cut falls exactly on
    // a line start, nothing more is removed.
    if (at < cut)
        at += prefixLength(log, at, view);
    while (at < cut)
        at += view.hex ? hexTokenLength(log, at) : VisibleTokenLength(log, at);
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
        // The caption names what the next click will do.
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
    // Enter sends before the tail is trimmed. A line that could not be sent stays and is then held
    // to its last kEntryLimit characters.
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
    // The four-space tail follows every typed line; the entry clears once the bytes are handed on.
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
    // The saved file ends with a line break after the last line, which the shown log does not
    // have.
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    // The log holds only ASCII: every other byte is already in its visible form.
    QString error;
    // Text mode writes each \n as the platform's line ending.
    if (!WriteWholeFile(path, text.toLatin1(), error, QIODevice::Text)) {
        m_errors.ShowError(QStringLiteral("The log could not be saved. ") + error, QStringLiteral("SaveLog"));
        return;
    }
    focusEntry();
}

} // namespace hdv
