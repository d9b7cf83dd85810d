#include "ui/ScheduleEditorWindow.h"

#include "schedule/ScheduleEditor.h"
#include "ui/ControlHelp.h"
#include "ui/FormBinder.h"
#include "ui/HeadedTableArea.h"
#include "ui/Twips.h"
#include "ui/WeekTimelineView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

namespace hdv::ui {

namespace {

QString indexed(const char* name, std::size_t index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

template <class W> W* named(QWidget* parent, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

// Columns of the table: the rows' selector, four times, logo, seven days and "All". The panel beside it has
// the four sliders side by side, under which the rest of the panel spans all four.
constexpr int kSelectorColumn = 0;
constexpr int kFirstTimeColumn = 1;
constexpr int kLogoColumn = kFirstTimeColumn + 4;
constexpr int kFirstDayColumn = kLogoColumn + 1;
constexpr int kAllColumn = kFirstDayColumn + int(ScheduleEditorForm::kDays);
constexpr int kSliders = 4;
// Rows of the panel: the sliders' headings, the sliders, then one row each for the rest.
constexpr int kPanelHeadingRow = 0;
constexpr int kSliderRow = 1;
// Lines of notes shown at once at most, and at least on a small screen; more scroll.
constexpr int kNotesLinesAtMost = 5;
constexpr int kNotesLinesAtLeast = 2;
// Rows of the client: the table beside the panel, the week picture, the notes.
constexpr int kTableRow = 0;
constexpr int kTimelineRow = 1;
constexpr int kNotesRow = 2;

const char* const kDayNames[ScheduleEditorForm::kDays] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                          "Thursday", "Friday", "Saturday"};

/// A text field whose preferred width is that of a sample text rather than Qt's general seventeen
/// characters, so twenty rows of six fields sit side by side.
class FieldEdit : public QLineEdit {
public:
    FieldEdit(QWidget* parent, QString sample) : QLineEdit(parent), m_sample(std::move(sample)) {}
    QSize sizeHint() const override {
        QSize size = QLineEdit::sizeHint();
        const QMargins margins = textMargins() + contentsMargins();
        // Room for the frame and the cursor beside the text.
        size.setWidth(fontMetrics().horizontalAdvance(m_sample) + margins.left() + margins.right() + 8);
        return size;
    }
    QSize minimumSizeHint() const override {
        return {sizeHint().width(), QLineEdit::minimumSizeHint().height()};
    }

private:
    QString m_sample;
};

/// Hands the mouse presses and double clicks of a logo field to the editor; the field itself stays as it is.
/// Space on the field counts as a press, so the logo can be chosen without a mouse.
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
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Space)
                return false;
            if (!key->isAutoRepeat())
                m_onPress(QEvent::MouseButtonPress);
            return true;
        }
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
    // Only the table scrolls, and only on a screen too small for it: the panel with SAVE and EXIT, the week
    // picture and the notes stay in view at any size.
    m_client = addClientArea();
    m_layout = new QGridLayout(m_client);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setHorizontalSpacing(m_client->fontMetrics().averageCharWidth() * 2);
    m_layout->setVerticalSpacing(4);
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("scheduleTable"));
    m_grid = new QGridLayout(table);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(2);
    m_grid->setVerticalSpacing(1);
    for (int k = 0; k < 4; ++k)
        m_grid->setColumnStretch(kFirstTimeColumn + k, 1);
    m_tableArea = new HeadedTableArea(table, m_grid, m_client);
    m_tableArea->setObjectName(QStringLiteral("scheduleRows"));
    m_layout->addWidget(m_tableArea, kTableRow, 0);
    m_panel = new QGridLayout;
    m_panel->setHorizontalSpacing(4);
    m_panel->setVerticalSpacing(1);
    m_layout->addLayout(m_panel, kTableRow, 1);
    m_layout->setRowStretch(kTableRow, 1);
    m_layout->setColumnStretch(0, 1);

    m_controls = std::make_unique<FormBinder>([this] { afterEvent(); }, FormBinder::Placement::ByLayout);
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
    m_import = file->addAction(m_form.mnuImport.caption);
    m_export = file->addAction(m_form.mnuExport.caption);
    file->addSeparator();
    m_exit = file->addAction(m_form.mnuExit.caption);
    m_import->setObjectName(QStringLiteral("mnuImport"));
    m_export->setObjectName(QStringLiteral("mnuExport"));
    m_import->setStatusTip(QStringLiteral("Replace the schedule with one from a schedule file"));
    m_export->setStatusTip(QStringLiteral("Write the schedule as shown to a schedule file"));
    QMenu* help = bar->addMenu(m_form.mnuHelpMenu.caption);
    m_help = help->addAction(m_form.mnuHelp.caption);
    m_about = bar->addAction(m_form.mnuAbout.caption);
    m_exit->setObjectName(QStringLiteral("mnuExit"));
    m_help->setObjectName(QStringLiteral("mnuHelp"));
    m_about->setObjectName(QStringLiteral("mnuAbout"));
}

// The headings are one text each in the form; on screen each word stands over its own column.
void ScheduleEditorWindow::buildHeadings() {
    // The table's headings stay above it as it scrolls; the sliders' stand in the panel.
    const auto place = [this](const Label& heading, const char* name, int firstColumn, int columns,
                              const std::function<void(QLabel*, int, int)>& add) {
        const QStringList words = heading.caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() != columns) {
            auto* whole = named<QLabel>(m_client, QLatin1String(name));
            whole->setText(heading.caption);
            whole->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            add(whole, firstColumn, columns);
            return;
        }
        for (qsizetype w = 0; w < words.size(); ++w) {
            auto* label = named<QLabel>(m_client, indexed(name, std::size_t(w)));
            label->setText(words[w]);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            add(label, firstColumn + int(w), 1);
        }
    };
    place(
        m_form.Label1, "Label1", kFirstTimeColumn, kAllColumn - kFirstTimeColumn + 1,
        [this](QLabel* label, int column, int columns) { m_tableArea->addHeading(label, column, columns); });
    place(m_form.Label3, "Label3", 0, kSliders, [this](QLabel* label, int column, int columns) {
        m_panel->addWidget(label, kPanelHeadingRow, column, 1, columns);
    });
}

void ScheduleEditorWindow::buildControls() {
    FormBinder& b = *m_controls;
    QWidget* c = m_grid->parentWidget();
    QGridLayout& grid = *m_grid;
    QList<QWidget*> order; // Tab order: row by row, then the panel top to bottom

    const struct {
        const char* name;
        std::array<TextBox, ScheduleEditorForm::kRows>* boxes;
        const char* what;
        const char* sample;
    } columns[] = {{"txtStart", &m_form.txtStart, "start", "23:59:45 "},
                   {"txtTON", &m_form.txtTON, "on time (T-ON)", "23:59:45 "},
                   {"txtOFF", &m_form.txtOFF, "repeat time", "23:59:45 "},
                   {"txtEnd", &m_form.txtEnd, "end", "23:59:45 "},
                   {"txtLogo", &m_form.txtLogo, "logo", "Off "}};
    // Row buttons are no taller than the fields beside them, so twenty rows stay compact.
    const int rowHeight = FieldEdit(c, QString()).sizeHint().height();
    const QFontMetrics metrics = c->fontMetrics();
    const int dayWidth = std::max(rowHeight - 2, metrics.horizontalAdvance(QStringLiteral("W")) + 6);
    const int allWidth = std::max(rowHeight + 4, metrics.horizontalAdvance(QStringLiteral("All")) + 10);
    for (std::size_t i = 0; i < ScheduleEditorForm::kRows; ++i) {
        const int row = int(i);
        const QString entry = QStringLiteral("Entry %1").arg(i + 1);
        auto* selector = named<QRadioButton>(c, indexed("Option1", i));
        b.bind(selector, m_form.Option1[i]);
        Describe(selector, entry, QStringLiteral("Select entry %1 for the sliders").arg(i + 1));
        MakeArrowKeysChoose(selector);
        grid.addWidget(selector, row, kSelectorColumn);
        order << selector;
        for (int k = 0; k < int(std::size(columns)); ++k) {
            auto* edit = new FieldEdit(c, QLatin1String(columns[k].sample));
            edit->setObjectName(indexed(columns[k].name, i));
            // A click on a field selects its row. A time may also be typed (Enter or leaving the field
            // takes it, as the slider would set it); the logo field takes Space as a press.
            const bool logo = columns[k].boxes == &m_form.txtLogo;
            edit->setReadOnly(logo);
            // Tab runs along the selector, the logo and the days; a time field takes focus when clicked.
            edit->setFocusPolicy(logo ? Qt::StrongFocus : Qt::ClickFocus);
            if (logo)
                order << edit;
            if (!logo)
                connect(edit, &QLineEdit::editingFinished, this, [this, edit, row = int(i), field = k] {
                    if (!edit->isModified())
                        return;
                    edit->setModified(false);
                    m_editor.typeTime(row, field, edit->text());
                    afterEvent();
                });
            b.bind(edit, (*columns[k].boxes)[i]);
            const QString what = QLatin1String(columns[k].what);
            Describe(edit, QStringLiteral("%1 %2").arg(entry, what),
                     k < 4 ? QStringLiteral(
                                 "The %1 of entry %2; click to select the entry, or type a time (H:MM:SS, "
                                 "15-second steps) and press Enter")
                                 .arg(what)
                                 .arg(i + 1)
                           : QStringLiteral(
                                 "The logo of entry %1; each click (or Space) moves on to the next logo")
                                 .arg(i + 1));
            grid.addWidget(edit, row, kFirstTimeColumn + k);
        }
        for (std::size_t d = 0; d < ScheduleEditorForm::kDays; ++d) {
            const std::size_t k = i * ScheduleEditorForm::kDays + d;
            auto* day = named<QPushButton>(c, indexed("Command1", k));
            day->setAutoDefault(false);
            day->setFixedSize(dayWidth, rowHeight);
            b.bind(day, m_form.Command1[k]);
            const QString dayName = QLatin1String(kDayNames[d]);
            Describe(
                day, QStringLiteral("%1 %2").arg(entry, dayName),
                QStringLiteral("Entry %1 runs on %2 when marked x; click to change").arg(i + 1).arg(dayName));
            grid.addWidget(day, row, kFirstDayColumn + int(d));
            m_dayTips.push_back({day, day->toolTip()});
            order << day;
        }
        auto* all = named<QPushButton>(c, indexed("Command2", i));
        all->setAutoDefault(false);
        all->setFixedSize(allWidth, rowHeight);
        b.bind(all, m_form.Command2[i]);
        Describe(all, QStringLiteral("%1 all days").arg(entry),
                 QStringLiteral("Set all seven days of entry %1, or clear them").arg(i + 1));
        grid.addWidget(all, row, kAllColumn);
        order << all;
    }
    // The selector that stands for no row is never shown and has no place.
    b.bind(named<QRadioButton>(c, indexed("Option1", ScheduleEditorForm::kRows)),
           m_form.Option1[ScheduleEditorForm::kRows]);

    // The panel: the four sliders side by side under their headings, taking the height the rest leaves;
    // below them the scan, the clock, the trim and SAVE and EXIT, each across the panel.
    c = m_client;
    QGridLayout& panel = *m_panel;
    const char* const sliderNames[kSliders] = {"Start", "T-ON", "Repeat", "End"};
    const char* const sliderSteps[kSliders] = {"1 hour", "5 minutes", "5 minutes", "1 hour"};
    for (std::size_t k = 0; k < m_form.VScroll1.size(); ++k) {
        auto* bar = named<QScrollBar>(c, indexed("VScroll1", k));
        bar->setOrientation(Qt::Vertical);
        MakeKeyboardSlider(bar);
        b.bind(bar, m_form.VScroll1[k]);
        Describe(bar, QStringLiteral("%1 of the selected entry").arg(QLatin1String(sliderNames[k])),
                 QStringLiteral("%1 of the selected entry: arrow keys 15 seconds, Page Up and Down %2")
                     .arg(QLatin1String(sliderNames[k]), QLatin1String(sliderSteps[k])));
        panel.addWidget(bar, kSliderRow, int(k), Qt::AlignHCenter);
        panel.setColumnMinimumWidth(int(k), bar->sizeHint().width() * 2);
        order << bar;
    }
    panel.setRowStretch(kSliderRow, 1);
    int row = kSliderRow + 1;
    const auto across = [&](QWidget* w) { panel.addWidget(w, row++, 0, 1, kSliders); };
    // A caption and its value side by side, no wider than the two texts, so the panel leaves the table room.
    const auto pair = [&](QWidget* left, QWidget* right) {
        auto* line = new QHBoxLayout;
        line->setSpacing(c->fontMetrics().averageCharWidth());
        line->addWidget(left);
        line->addWidget(right);
        line->addStretch(1);
        panel.addLayout(line, row++, 0, 1, kSliders);
    };
    auto* scan = named<QPushButton>(c, QStringLiteral("cmdScan"));
    scan->setAutoDefault(false);
    b.bind(scan, m_form.cmdScan);
    scan->setToolTip(
        QStringLiteral("Mark the entries and days on which two entries are on at the same time"));
    across(scan);
    m_autoScan = named<QCheckBox>(c, QStringLiteral("chkAutoScan"));
    // The box carries its own background, so the scan's green and white text read on it.
    m_autoScan->setAutoFillBackground(true);
    m_autoScan->setBackgroundRole(QPalette::Window);
    b.bind(m_autoScan, m_form.chkAutoScan);
    m_autoScan->setToolTip(QStringLiteral("Scan for conflicts by itself a few seconds after each change"));
    across(m_autoScan);
    order << scan << m_autoScan;
    auto* caption = named<QLabel>(c, QStringLiteral("Label12"));
    auto* time = named<QLabel>(c, QStringLiteral("lblCurrentTime"));
    b.bind(caption, m_form.Label12);
    b.bind(time, m_form.lblCurrentTime);
    pair(caption, time);
    auto* locked = named<QLabel>(c, QStringLiteral("lblLocked"));
    b.bind(locked, m_form.lblLocked);
    across(locked);
    auto* syncCaption = named<QLabel>(c, QStringLiteral("Label2"));
    auto* syncText = named<QLabel>(c, QStringLiteral("Lbl_tim_adj"));
    b.bind(syncCaption, m_form.Label2);
    b.bind(syncText, m_form.Lbl_tim_adj);
    pair(syncCaption, syncText);
    auto* sync = named<QScrollBar>(c, QStringLiteral("HS_Sync_adjust"));
    sync->setOrientation(Qt::Horizontal);
    MakeKeyboardSlider(sync);
    b.bind(sync, m_form.HS_Sync_adjust);
    Describe(sync, QStringLiteral("PC sync adjust"),
             QStringLiteral("Trims the PC scheduler's clock, -30 to 30 seconds; kept by SAVE"));
    across(sync);
    order << sync;
    QPushButton* buttons[2] = {};
    for (std::size_t i = 0; i < m_form.cmdButtons.size(); ++i) {
        buttons[i] = named<QPushButton>(c, indexed("cmdButtons", i));
        buttons[i]->setAutoDefault(false);
        b.bind(buttons[i], m_form.cmdButtons[i]);
        // SAVE and EXIT share the panel's width rather than asking for the style's usual button width, which
        // would widen the panel and leave the table less room; they never get narrower than their captions.
        const QFontMetrics buttonMetrics = buttons[i]->fontMetrics();
        buttons[i]->setSizePolicy(QSizePolicy::Ignored, buttons[i]->sizePolicy().verticalPolicy());
        buttons[i]->setMinimumWidth(buttonMetrics.horizontalAdvance(buttons[i]->text()) +
                                    buttonMetrics.averageCharWidth() * 4);
    }
    buttons[1]->setToolTip(QStringLiteral("Store the schedule"));
    buttons[0]->setToolTip(
        QStringLiteral("Close the editor; what is not saved stays until the program ends"));
    // SAVE on the left and EXIT on the right, at the foot of the panel, level with the table's last row.
    panel.addWidget(buttons[1], row, 0, 1, kSliders / 2, Qt::AlignBottom);
    panel.addWidget(buttons[0], row, kSliders / 2, 1, kSliders / 2, Qt::AlignBottom);
    // The week picture under the table and the panel, across the window; a click on an on-phase selects its
    // row.
    m_timeline = new WeekTimelineView(
        {&m_editor.table(), [this] { return m_editor.syncAdjust(); },
         [this] { return m_editor.clock().now(); }},
        [this](int entry) {
            if (!m_form.Option1[std::size_t(entry)].enabled)
                return;
            m_editor.Option1_Click(entry);
            afterEvent();
        },
        c);
    m_layout->addWidget(m_timeline, kTimelineRow, 0, 1, 2);
    // What the marks mean and whether SAVE stored the table, in words, under the week picture; a long list
    // scrolls in its few lines rather than pushing SAVE and EXIT off a small screen.
    m_notes = named<QLabel>(nullptr, QStringLiteral("lblScheduleNotes"));
    m_notes->setWordWrap(true);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notesArea = named<QScrollArea>(c, QStringLiteral("scheduleNotes"));
    m_notesArea->setFrameShape(QFrame::NoFrame);
    m_notesArea->setWidgetResizable(true);
    m_notesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_notesArea->setWidget(m_notes);
    m_notesArea->setVisible(false);
    m_layout->addWidget(m_notesArea, kNotesRow, 0, 1, 2);
    order << buttons[1] << buttons[0];
    // The panel's texts are short: one line each, which the layout gives room for at any size.
    for (QLabel* label : {caption, time, locked, syncCaption, syncText})
        label->setWordWrap(false);
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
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

    connect(m_import, &QAction::triggered, this, [this] {
        m_editor.mnuImport_Click();
        afterEvent();
    });
    connect(m_export, &QAction::triggered, this, [this] {
        m_editor.mnuExport_Click();
        afterEvent();
    });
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
    renderNotes();
    renderAutoScanColours();
    m_timeline->refresh();
    if (windowTitle() != m_form.window.caption)
        setWindowTitle(m_form.window.caption);
    m_import->setEnabled(m_form.mnuImport.enabled);
    m_help->setEnabled(bool(m_links.openHelp));
    m_about->setEnabled(bool(m_links.openAbout));
}

void ScheduleEditorWindow::renderNotes() {
    const QString notes = m_editor.notes().join(QLatin1Char('\n'));
    if (m_notes->text() != notes) {
        m_notes->setText(notes);
        m_notes->setAccessibleName(notes.isEmpty() ? QStringLiteral("No schedule notes") : notes);
        m_notesArea->setVisible(!notes.isEmpty());
        // Every line while there are few, a scrolling few beyond; never less than two, so one line can be
        // read whole and the scroll bar fits beside it.
        const int lines = int(notes.count(QLatin1Char('\n'))) + 1;
        const int line = m_notes->fontMetrics().lineSpacing();
        m_notesArea->setMaximumHeight(std::min(lines, kNotesLinesAtMost) * line + line / 2);
        m_notesArea->setMinimumHeight(std::min(lines, kNotesLinesAtLeast) * line + line / 2);
    }
    // A marked day says which entries it overlaps with, and when.
    for (std::size_t k = 0; k < m_dayTips.size(); ++k) {
        const int entry = int(k / ScheduleEditorForm::kDays);
        const int day = int(k % ScheduleEditorForm::kDays);
        const QStringList overlaps = m_editor.conflictsOf(entry, day);
        const QString tip = overlaps.isEmpty()
                                ? m_dayTips[k].second
                                : m_dayTips[k].second + QLatin1Char('\n') + overlaps.join(QLatin1Char('\n'));
        if (m_dayTips[k].first->toolTip() != tip)
            m_dayTips[k].first->setToolTip(tip);
    }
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
