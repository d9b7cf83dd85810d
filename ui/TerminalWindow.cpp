#include "ui/TerminalWindow.h"

#include "app/program/Vistrel.h"
#include "control/Terminal.h"
#include "ui/ControlHelp.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace hdv::ui {

TerminalWindow::TerminalWindow(Vistrel& vistrel, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), m_vistrel(vistrel), m_terminal(vistrel.terminal()) {
    setObjectName(QStringLiteral("frmTerm"));
    // Closing the main window ends the program even while the terminal is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    const TerminalForm& f = m_terminal.form();
    resize(QSize(toPixels(f.window.geometry.width), toPixels(f.window.geometry.height))
               .boundedTo(screenRoom(this)));

    RichTextBox1 = new QPlainTextEdit(this);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setReadOnly(true);
    // The log is rewritten often and can hold a single line of thousands of characters: no undo history, and
    // lines wrap anywhere so that a long escaped line needs no sideways scrolling.
    RichTextBox1->setUndoRedoEnabled(false);
    RichTextBox1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RichTextBox1->setWordWrapMode(QTextOption::WrapAnywhere);
    RichTextBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    RichTextBox1->viewport()->installEventFilter(this);

    txtKbd = new QLineEdit(this);
    txtKbd->setObjectName(QStringLiteral("txtKbd"));
    txtKbd->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(txtKbd, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_terminal.form().txtKbd.text = text;
        m_vistrel.handle([this] { m_terminal.txtKbd_Change(); });
    });
    connect(txtKbd, &QLineEdit::returnPressed, this,
            [this] { m_vistrel.handle([this] { m_terminal.txtKbd_KeyPress(Terminal::kEnter); }); });

    auto* buttons = new QHBoxLayout;
    for (std::size_t i = 0; i < Command1.size(); ++i) {
        Command1[i] = new QPushButton(this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setAutoDefault(false);
        connect(Command1[i], &QPushButton::clicked, this,
                [this, i] { m_vistrel.handle([this, i] { m_terminal.Command1_Click(int(i)); }); });
        buttons->addWidget(Command1[i]);
    }
    buttons->addStretch();
    chkTimes = new QCheckBox(this);
    chkTimes->setObjectName(QStringLiteral("chkTimes"));
    chkHex = new QCheckBox(this);
    chkHex->setObjectName(QStringLiteral("chkHex"));
    for (QCheckBox* option : {chkTimes, chkHex}) {
        // A click leaves the keyboard in the entry line; Tab still reaches the options.
        option->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(option);
    }
    connect(chkTimes, &QCheckBox::clicked, this, [this](bool on) {
        m_terminal.form().chkTimes.value = on ? 1 : 0;
        m_vistrel.handle([this] { m_terminal.chkTimes_Click(); });
    });
    connect(chkHex, &QCheckBox::clicked, this, [this](bool on) {
        m_terminal.form().chkHex.value = on ? 1 : 0;
        m_vistrel.handle([this] { m_terminal.chkHex_Click(); });
    });

    Describe(RichTextBox1, QStringLiteral("Line traffic"),
             QStringLiteral("What went to the device and what came back; click to return to the entry line"));
    Describe(txtKbd, QStringLiteral("Text to send"),
             QStringLiteral("Type a command; Enter sends it to the device"));
    const char* const tips[] = {"Close the terminal", "Empty the traffic view",
                                "Hold the traffic view still, or let it run again",
                                "Save the traffic to a file"};
    for (std::size_t i = 0; i < Command1.size(); ++i)
        Command1[i]->setToolTip(QLatin1String(tips[i]));
    Describe(chkTimes, QStringLiteral("Show times"),
             QStringLiteral("Show the time each text was sent or received, to the millisecond"));
    Describe(chkHex, QStringLiteral("Hex view"),
             QStringLiteral("Show every byte as two hex digits instead of as text"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RichTextBox1, 1);
    layout->addWidget(txtKbd);
    layout->addLayout(buttons);

    connect(&m_vistrel, &Vistrel::changed, this, &TerminalWindow::render);
    render();
}

void TerminalWindow::render() {
    const TerminalForm& f = m_terminal.form();
    if (windowTitle() != f.window.caption)
        setWindowTitle(f.window.caption);
    for (std::size_t i = 0; i < Command1.size(); ++i) {
        if (Command1[i]->text() != f.Command1[i].caption)
            Command1[i]->setText(f.Command1[i].caption);
    }
    for (auto [box, option] : {std::pair{chkTimes, &f.chkTimes}, std::pair{chkHex, &f.chkHex}}) {
        if (box->text() != option->caption)
            box->setText(option->caption);
        if (box->isChecked() != (option->value != 0)) {
            const QSignalBlocker quiet(box);
            box->setChecked(option->value != 0);
        }
    }
    if (m_logGeneration != f.logGeneration) {
        m_logGeneration = f.logGeneration;
        RichTextBox1->setPlainText(f.RichTextBox1.text);
        // The view follows the newest traffic.
        RichTextBox1->verticalScrollBar()->setValue(RichTextBox1->verticalScrollBar()->maximum());
    }
    if (txtKbd->text() != f.txtKbd.text) {
        const QSignalBlocker quiet(txtKbd);
        txtKbd->setText(f.txtKbd.text);
    }

    if (f.window.visible && !isVisible()) {
        placeBesideMainWindow();
        show();
        raise();
        activateWindow();
        m_raiseGeneration = f.raiseGeneration;
    } else if (!f.window.visible && isVisible()) {
        hide();
    }
    if (m_raiseGeneration != f.raiseGeneration) {
        m_raiseGeneration = f.raiseGeneration;
        raise();
        activateWindow();
    }
    if (m_focusGeneration != f.focusEntryGeneration) {
        m_focusGeneration = f.focusEntryGeneration;
        if (isVisible())
            txtKbd->setFocus();
    }
}

void TerminalWindow::placeBesideMainWindow() {
    QWidget* main = parentWidget();
    if (!main)
        return;
    // Beside the main window's right edge when the screen has room there, otherwise overlapping it a little.
    // Before the window is first shown its frame is not known yet: the window system's usual frame is
    // allowed for, as for every window's first size.
    const QSize frame = isVisible() && frameGeometry().size() != size() ? frameGeometry().size() - size()
                                                                        : kWindowFrameAllowance;
    const QRect beside(main->frameGeometry().topRight() + QPoint(8, 0), size() + frame);
    const QScreen* screen = main->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (available.isEmpty() || available.contains(beside)) {
        move(beside.topLeft());
        return;
    }
    // Overlapping, yet never past the screen's edge: the Hex box and the buttons sit at the bottom right.
    const QSize whole = beside.size().boundedTo(available.size());
    if (whole != beside.size())
        resize(whole - frame);
    const QPoint wanted = main->frameGeometry().topLeft() + QPoint(60, 60);
    move(std::clamp(wanted.x(), available.left(),
                    std::max(available.left(), available.right() + 1 - whole.width())),
         std::clamp(wanted.y(), available.top(),
                    std::max(available.top(), available.bottom() + 1 - whole.height())));
}

void TerminalWindow::closeEvent(QCloseEvent* event) {
    // The close box closes the terminal as EXIT does; EXIT itself only hides the window.
    if (m_terminal.isOpen())
        m_vistrel.handle([this] { m_terminal.Form_Unload(); });
    event->accept();
}

bool TerminalWindow::eventFilter(QObject* watched, QEvent* event) {
    // A click in the log returns to the entry line, unless it selected text the operator may want to copy.
    if (watched == RichTextBox1->viewport() && event->type() == QEvent::MouseButtonRelease &&
        !RichTextBox1->textCursor().hasSelection())
        m_vistrel.handle([this] { m_terminal.RichTextBox1_Click(); });
    return QWidget::eventFilter(watched, event);
}

} // namespace hdv::ui
