#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/form/TerminalForm.h"
#include "core/settings/Settings.h"
#include "core/time/Clock.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"
#include "link/TrafficDirection.h"

#include <QByteArray>
#include <QTime>
#include <deque>
#include <functional>

namespace hdv {

/// Which way a text crossed the line.
/// How the terminal's log writes its lines: with the time in front, and the bytes as hex pairs.
struct TerminalView {
    bool times = false;
    bool hex = false;
};

/// The terminal window's behaviour: while it is open every text sent and every reply line is logged, the
/// operator types raw commands, and Pause holds the line for the command builder and the status poll.
///
/// The log shows bytes, not characters: each text is one line, "> " for sent and "< " for received,
/// with every byte that has no printable form written as "\xNN" (and a backslash as "\\"), so that a
/// binary parameter, 0x00, 0xFF, CR or LF is seen exactly and never garbles the view. The entry line
/// takes the same notation back, so a binary parameter can be typed.
///
/// Two view options, remembered in the settings, change how every line of the log is shown: "Times" puts
/// the time the text crossed the line in front of it ("12:00:00.125 > ATT    "), "Hex" shows its bytes as
/// hex pairs ("> 41 54 54 20 20 20 20"). The terminal keeps the texts themselves, so switching an option
/// shows the texts already logged the new way.
class Terminal {
public:
    Terminal(LinkSession& session, Label& lblUpLoadStatus, Operator& ask, ErrorFrame& errors,
             Settings& settings, const Clock& clock, std::function<void(const QByteArray&)> sendCom);

    TerminalForm& form() { return m_form; }
    const TerminalForm& form() const { return m_form; }
    bool isOpen() const { return m_form.window.visible; }

    /// "Terminal" on the main window's Help menu: opens the window, or brings an open one to the front.
    void mnuTerm_Click();
    /// Logs a text while the terminal is open; the transmitter and the reply parser call it.
    void txt_window(const QByteArray& text, TrafficDirection direction);

    void Form_Load();
    /// Reads the remembered view options into the form. Opening the window reads them; the program's
    /// start-up reads them too, so that their keys are in the settings from the first run on, as every
    /// other key the window reads.
    void readViewOptions();
    /// The window is closed other than by EXIT (its close box, the program's shut-down): as EXIT, so
    /// that a closed terminal never keeps the line paused.
    void Form_Unload();
    /// 0 EXIT, 1 CLEAR, 2 Pause/Run, 3 Save Log.
    void Command1_Click(int index);
    /// A key typed into the entry line; 13 (Enter) sends the line.
    void txtKbd_KeyPress(int keyAscii);
    /// The entry line's text changed (the window has copied it into the form).
    void txtKbd_Change();
    void RichTextBox1_Click();
    /// A view option was switched (the window has copied its state into the form).
    void chkTimes_Click();
    void chkHex_Click();
    /// Writes the log as shown to a file the operator chooses.
    void SaveLog();

    static constexpr qsizetype kLogLimit = 15400;
    static constexpr qsizetype kEntryLimit = 20;
    static constexpr int kEnter = 13;

    /// Cuts a log written in `view` to its last `limit` characters, moving the cut forward where it would
    /// split a line's time and direction mark or a byte's "\xNN", "\\" or hex pair.
    static void CutLog(QString& log, qsizetype limit, TerminalView view = {});

private:
    struct Entry {
        QTime at;
        TrafficDirection direction = TrafficDirection::Sent;
        QByteArray bytes;
    };
    TerminalView view() const;
    void appendLine(QString& log, const Entry& entry) const;
    void keepEntry(Entry entry);
    void viewChanged(const settings::Key& key, const CheckBox& option);
    void showEntries();
    void clearLog();
    void sendEntryLine();
    void keepEntryTail();
    void focusEntry() { ++m_form.focusEntryGeneration; }

    LinkSession& m_session;
    Label& m_lblUpLoadStatus; // the main window's
    Operator& m_ask;
    ErrorFrame& m_errors;
    Settings& m_settings;
    const Clock& m_clock;
    std::function<void(const QByteArray&)> m_sendCom;
    TerminalForm m_form;
    /// The texts behind the log, the newest that any view of it can show.
    std::deque<Entry> m_entries;
    /// The fewest characters m_entries take in any view.
    qsizetype m_entriesLength = 0;
};

} // namespace hdv
