#include "ui/ClockWindowDialog.h"

#include "schedule/ClockWindow.h"
#include "ui/FormBinder.h"
#include "ui/Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hdv::ui {
namespace {

// Client area in twips.
constexpr int kWidth = 5400;
constexpr int kHeight = 3180;

template <class W> W* named(QWidget* parent, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

/// Where each control stands. The offset runs from "Sooner" on the left to "Later" on the right, as the
/// slider's negative values make the logo events sooner.
void layOut(ClockForm& f) {
    f.LblQuestion.geometry = {240, 180, 4920, 285};
    f.btn_OK.geometry = {240, 600, 2340, 420};
    f.btn_Clear.geometry = {2820, 600, 2340, 420};
    f.Label5.geometry = {240, 1200, 2700, 240};
    f.Lbl_clockadj.geometry = {3000, 1200, 2160, 240};
    f.Label2.geometry = {240, 1500, 840, 255};
    f.HS_Clock_adjust.geometry = {1140, 1500, 3120, 255};
    f.Label1.geometry = {4320, 1500, 840, 255};
    f.btn_sooner.geometry = {240, 1920, 2340, 420};
    f.btn_later.geometry = {2820, 1920, 2340, 420};
    f.btn_Save.geometry = {240, 2520, 2340, 420};
    f.btn_Exit.geometry = {2820, 2520, 2340, 420};
}

} // namespace

ClockWindowDialog::ClockWindowDialog(ClockWindow& window, QWidget* parent)
    : ModalFormDialog([&window] { return window.closed(); }, [&window] { window.btn_Exit_Click(); }, parent),
      m_window(window), m_form(window.form()) {
    setObjectName(QStringLiteral("frmClock"));
    m_client = addClientArea(kWidth, kHeight);

    layOut(m_form);
    m_controls = std::make_unique<FormBinder>([this] { afterEvent(); });
    buildControls();
    wireHandlers();
    render();
    fitToClient();
}

ClockWindowDialog::~ClockWindowDialog() = default;

void ClockWindowDialog::buildControls() {
    FormBinder& b = *m_controls;
    QWidget* c = m_client;
    b.bind(named<QLabel>(c, QStringLiteral("LblQuestion")), m_form.LblQuestion);
    b.bind(named<QLabel>(c, QStringLiteral("Label5")), m_form.Label5);
    b.bind(named<QLabel>(c, QStringLiteral("Lbl_clockadj")), m_form.Lbl_clockadj);
    b.bind(named<QLabel>(c, QStringLiteral("Label1")), m_form.Label1);
    b.bind(named<QLabel>(c, QStringLiteral("Label2")), m_form.Label2);
    auto* slider = named<QScrollBar>(c, QStringLiteral("HS_Clock_adjust"));
    slider->setOrientation(Qt::Horizontal);
    b.bind(slider, m_form.HS_Clock_adjust);
    const struct {
        const char* name;
        CommandButton* button;
    } buttons[] = {{"btn_OK", &m_form.btn_OK},         {"btn_Clear", &m_form.btn_Clear},
                   {"btn_sooner", &m_form.btn_sooner}, {"btn_later", &m_form.btn_later},
                   {"btn_Save", &m_form.btn_Save},     {"btn_Exit", &m_form.btn_Exit}};
    for (const auto& button : buttons) {
        auto* w = named<QPushButton>(c, QLatin1String(button.name));
        // A trim button must not fire again because Enter was pressed somewhere in the window.
        w->setAutoDefault(false);
        b.bind(w, *button.button);
    }
}

void ClockWindowDialog::wireHandlers() {
    FormBinder& b = *m_controls;
    ClockWindow& w = m_window;
    b.onChange(m_form.HS_Clock_adjust, [&w] { w.HS_Clock_adjust_Change(); });
    b.onScroll(m_form.HS_Clock_adjust, [&w] { w.HS_Clock_adjust_Change(); });
    b.onClick(m_form.btn_OK, [&w] { w.btn_OK_Click(); });
    b.onClick(m_form.btn_Save, [&w] { w.btn_Save_Click(); });
    b.onClick(m_form.btn_Clear, [&w] { w.btn_Clear_Click(); });
    b.onClick(m_form.btn_Exit, [&w] { w.btn_Exit_Click(); });
    b.onClick(m_form.btn_sooner, [&w] { w.btn_sooner_Click(); });
    b.onClick(m_form.btn_later, [&w] { w.btn_later_Click(); });
}

void ClockWindowDialog::render() {
    m_controls->render();
    if (windowTitle() != m_form.window.caption)
        setWindowTitle(m_form.window.caption);
}

void ClockWindowDialog::afterEvent() {
    render();
    acceptIfClosed();
}

void ShowClockWindow(ClockWindow& window, QWidget* parent) {
    if (window.closed())
        return;
    ClockWindowDialog dialog(window, parent);
    dialog.exec();
}

} // namespace hdv::ui
