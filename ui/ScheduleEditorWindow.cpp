#include "ui/ScheduleEditorWindow.h"

#include "schedule/ScheduleEditor.h"
#include "ui/FormBinder.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hdv::ui {

namespace {

// The same 8-point dialog font as the main window, 11 pixels high at 96 dpi.

QString indexed(const char* name, std::size_t index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

template <class W> W* named(QWidget* parent, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

/// Hands the mouse presses and double clicks of a logo field to the editor; the field itself stays as it is.
class LogoPressTap : public QObject {
public:
    LogoPressTap(QWidget* target, std::function<void(QEvent::Type)> onPress)
        : QObject(target), m_onPress(std::move(onPress)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_onPress(event->type());
        return false;
    }

private:
    std::function<void(QEvent::Type)> m_onPress;
};

} // namespace

ScheduleEditorWindow::ScheduleEditorWindow(ScheduleEditor& editor, ScheduleEditorLinks links, QWidget* parent)
    : ModalFormDialog([&editor] { return editor.closed(); }, [&editor] { editor.mnuExit_Click(); }, parent),
      m_editor(editor), m_form(editor.form()), m_links(std::move(links)) {
    setObjectName(QStringLiteral("frmSchedule"));
    m_client = addClientArea(m_form.window.geometry.width, m_form.window.geometry.height);

    m_controls = std::make_unique<FormBinder>([this] { afterEvent(); });
    buildMenus();
    buildHeadings();
    buildControls();
    wireHandlers();

    m_editor.setView({[this] { render(); },
                      [this] {
                          render();
                          m_autoScan->repaint();
                      }});
    render();
    fitToClient();
}

ScheduleEditorWindow::~ScheduleEditorWindow() {
    m_editor.setView({});
}

void ScheduleEditorWindow::buildMenus() {
    auto* bar = named<QMenuBar>(this, QStringLiteral("menuBar"));
    layout()->setMenuBar(bar);
    QMenu* file = bar->addMenu(m_form.mnuFile.caption);
    m_exit = file->addAction(m_form.mnuExit.caption);
    QMenu* help = bar->addMenu(m_form.mnuHelpMenu.caption);
    m_help = help->addAction(m_form.mnuHelp.caption);
    m_about = bar->addAction(m_form.mnuAbout.caption);
    m_exit->setObjectName(QStringLiteral("mnuExit"));
    m_help->setObjectName(QStringLiteral("mnuHelp"));
    m_about->setObjectName(QStringLiteral("mnuAbout"));
}

// The headings are one text each in the form; on screen each word stands over its own column.
void ScheduleEditorWindow::buildHeadings() {
    const auto place = [this](const Label& heading, const char* name, const std::vector<Geometry>& columns) {
        const QStringList words = heading.caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() != qsizetype(columns.size())) {
            auto* whole = named<QLabel>(m_client, QLatin1String(name));
            whole->setText(heading.caption);
            whole->setGeometry(toPixels(heading.geometry));
            return;
        }
        for (qsizetype w = 0; w < words.size(); ++w) {
            auto* label = named<QLabel>(m_client, indexed(name, std::size_t(w)));
            label->setText(words[w]);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            const Geometry& column = columns[std::size_t(w)];
            // A word may be wider than its column (the day letters are not, the slider names are).
            const int extra = std::max(0, 600 - column.width);
            label->setGeometry(toPixels(Geometry{column.left - extra / 2, heading.geometry.top,
                                                 column.width + extra, heading.geometry.height}));
        }
    };
    std::vector<Geometry> rowColumns{m_form.txtStart[0].geometry, m_form.txtTON[0].geometry,
                                     m_form.txtOFF[0].geometry, m_form.txtEnd[0].geometry,
                                     m_form.txtLogo[0].geometry};
    for (std::size_t d = 0; d < ScheduleEditorForm::kDays; ++d)
        rowColumns.push_back(m_form.Command1[d].geometry);
    rowColumns.push_back(m_form.Command2[0].geometry);
    place(m_form.Label1, "Label1", rowColumns);

    std::vector<Geometry> sliderColumns;
    for (const ScrollBar& bar : m_form.VScroll1)
        sliderColumns.push_back(bar.geometry);
    place(m_form.Label3, "Label3", sliderColumns);
}

void ScheduleEditorWindow::buildControls() {
    FormBinder& b = *m_controls;
    QWidget* c = m_client;
    for (std::size_t i = 0; i < m_form.Option1.size(); ++i)
        b.bind(named<QRadioButton>(c, indexed("Option1", i)), m_form.Option1[i]);
    const struct {
        const char* name;
        std::array<TextBox, ScheduleEditorForm::kRows>* boxes;
    } columns[] = {{"txtStart", &m_form.txtStart},
                   {"txtTON", &m_form.txtTON},
                   {"txtOFF", &m_form.txtOFF},
                   {"txtEnd", &m_form.txtEnd},
                   {"txtLogo", &m_form.txtLogo}};
    for (const auto& column : columns)
        for (std::size_t i = 0; i < ScheduleEditorForm::kRows; ++i) {
            auto* edit = named<QLineEdit>(c, indexed(column.name, i));
            // The fields only show the table; the sliders and logo presses change it.
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
            b.bind(edit, (*column.boxes)[i]);
        }
    for (std::size_t k = 0; k < m_form.Command1.size(); ++k) {
        auto* day = named<QPushButton>(c, indexed("Command1", k));
        day->setFocusPolicy(Qt::NoFocus);
        b.bind(day, m_form.Command1[k]);
    }
    for (std::size_t i = 0; i < m_form.Command2.size(); ++i)
        b.bind(named<QPushButton>(c, indexed("Command2", i)), m_form.Command2[i]);
    for (std::size_t k = 0; k < m_form.VScroll1.size(); ++k) {
        auto* bar = named<QScrollBar>(c, indexed("VScroll1", k));
        bar->setOrientation(Qt::Vertical);
        b.bind(bar, m_form.VScroll1[k]);
    }
    b.bind(named<QPushButton>(c, QStringLiteral("cmdScan")), m_form.cmdScan);
    m_autoScan = named<QCheckBox>(c, QStringLiteral("chkAutoScan"));
    // The box carries its own background, so the scan's green and white text read on it.
    m_autoScan->setAutoFillBackground(true);
    m_autoScan->setBackgroundRole(QPalette::Window);
    b.bind(m_autoScan, m_form.chkAutoScan);
    b.bind(named<QLabel>(c, QStringLiteral("Label12")), m_form.Label12);
    b.bind(named<QLabel>(c, QStringLiteral("lblCurrentTime")), m_form.lblCurrentTime);
    b.bind(named<QLabel>(c, QStringLiteral("lblLocked")), m_form.lblLocked);
    b.bind(named<QLabel>(c, QStringLiteral("Label2")), m_form.Label2);
    b.bind(named<QLabel>(c, QStringLiteral("Lbl_tim_adj")), m_form.Lbl_tim_adj);
    auto* sync = named<QScrollBar>(c, QStringLiteral("HS_Sync_adjust"));
    sync->setOrientation(Qt::Horizontal);
    b.bind(sync, m_form.HS_Sync_adjust);
    for (std::size_t i = 0; i < m_form.cmdButtons.size(); ++i)
        b.bind(named<QPushButton>(c, indexed("cmdButtons", i)), m_form.cmdButtons[i]);
}

void ScheduleEditorWindow::wireHandlers() {
    FormBinder& b = *m_controls;
    ScheduleEditor& e = m_editor;
    b.onClick(m_form.Option1, [&e](int i) { e.Option1_Click(i); });
    b.onClick(m_form.txtStart, [&e](int i) { e.txtStart_Click(i); });
    b.onClick(m_form.txtTON, [&e](int i) { e.txtTON_Click(i); });
    b.onClick(m_form.txtOFF, [&e](int i) { e.txtOFF_Click(i); });
    b.onClick(m_form.txtEnd, [&e](int i) { e.txtEnd_Click(i); });
    for (std::size_t i = 0; i < m_form.txtLogo.size(); ++i)
        new LogoPressTap(b.widget(&m_form.txtLogo[i]), [this, i](QEvent::Type type) {
            if (type == QEvent::MouseButtonDblClick)
                m_editor.txtLogo_DblClick(int(i));
            else
                m_editor.txtLogo_MouseDown(int(i));
            afterEvent();
        });
    b.onClick(m_form.Command1, [&e](int k) { e.Command1_Click(k); });
    b.onClick(m_form.Command2, [&e](int i) { e.Command2_Click(i); });
    for (std::size_t k = 0; k < m_form.VScroll1.size(); ++k) {
        b.onChange(m_form.VScroll1[k], [&e, k] { e.VScroll1_Change(int(k)); });
        b.onScroll(m_form.VScroll1[k], [&e, k] { e.VScroll1_Scroll(int(k)); });
    }
    b.onClick(m_form.cmdButtons, [&e](int i) { e.cmdButtons_Click(i); });
    b.onClick(m_form.cmdScan, [&e] { e.cmdScan_Click(); });
    b.onClick(m_form.chkAutoScan, [&e] { e.chkAutoScan_Click(); });
    b.onChange(m_form.HS_Sync_adjust, [&e] { e.HS_Sync_adjust_Change(); });

    connect(m_exit, &QAction::triggered, this, [this] {
        m_editor.mnuExit_Click();
        afterEvent();
    });
    connect(m_help, &QAction::triggered, this, [this] {
        if (m_links.openHelp)
            m_links.openHelp(this);
    });
    connect(m_about, &QAction::triggered, this, [this] {
        if (m_links.openAbout)
            m_links.openAbout(this);
    });
}

void ScheduleEditorWindow::afterEvent() {
    render();
    acceptIfClosed();
}

void ScheduleEditorWindow::render() {
    m_controls->render();
    renderAutoScanColours();
    if (windowTitle() != m_form.window.caption)
        setWindowTitle(m_form.window.caption);
    m_help->setEnabled(bool(m_links.openHelp));
    m_about->setEnabled(bool(m_links.openAbout));
}

void ScheduleEditorWindow::renderAutoScanColours() {
    if (m_autoScanBack == m_form.chkAutoScanBackColour && m_autoScanFore == m_form.chkAutoScanForeColour)
        return;
    m_autoScanBack = m_form.chkAutoScanBackColour;
    m_autoScanFore = m_form.chkAutoScanForeColour;
    const QPalette system = QApplication::palette(m_autoScan);
    QPalette palette = m_autoScan->palette();
    palette.setColor(QPalette::Window, toQColor(*m_autoScanBack, system));
    palette.setColor(QPalette::WindowText, toQColor(*m_autoScanFore, system));
    m_autoScan->setPalette(palette);
}

void ShowScheduleEditor(ScheduleEditor& editor, const ScheduleEditorLinks& links, QWidget* parent) {
    if (editor.closed())
        return;
    ScheduleEditorWindow window(editor, links, parent);
    window.exec();
}

} // namespace hdv::ui
