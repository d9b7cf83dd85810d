/*
 * Shows the core's ClockWindow as a modal dialog. A FormBinder ties each widget to a member of the
 * window's form. Every bound event calls the core handler, then afterEvent re-renders the form and
 * ends the dialog once the core reports the window closed. The close box routes to the core's exit
 * handler. An optional comparison function supplies a line of times, refreshed every second.
 */
#include "ui/ClockWindowDialog.h"

#include "schedule/ClockWindow.h"
#include "ui/ControlHelp.h"
#include "ui/FormBinder.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace hdv::ui {
namespace {

template <class W> W* named(QWidget* parent, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

} // namespace

// ModalFormDialog is given the core's closed test and the exit handler. The dialog's own close
// path therefore goes through the core like the EXIT button.
ClockWindowDialog::ClockWindowDialog(ClockWindow& window, QWidget* parent,
                                     std::function<QString()> comparison)
    : ModalFormDialog([&window] { return window.closed(); }, [&window] { window.btn_Exit_Click(); }, parent),
      m_window(window), m_form(window.form()), m_comparison(std::move(comparison)) {
    setObjectName(QStringLiteral("frmClock"));
    m_client = addClientArea();

    // The binder reports every bound event to afterEvent. That is how clicks and slider moves
    // reach render and the closed check.
    m_controls = std::make_unique<FormBinder>([this] { afterEvent(); }, FormBinder::Placement::ByLayout);
    // Controls are built before handlers are wired and rendered once before fitting, so the fitted
    // size reflects the form's captions.
    buildControls();
    wireHandlers();
    render();
    fitToClient();
}

// Defined here, where FormBinder is complete, since the header only forward-declares it for the
// unique_ptr.
ClockWindowDialog::~ClockWindowDialog() = default;

// Two columns of buttons, top to bottom in the order the operator decides: set or clear the clock, then
// the offset (heading, slider running from "Sooner" on the left to "Later" on the right, as the slider's
// negative values make the logo events sooner), the one-second trims, and saving the offset or leaving.
void ClockWindowDialog::buildControls() {
    FormBinder& b = *m_controls;
    QWidget* c = m_client;
    const auto label = [&](const char* name, const Label& member) {
        auto* w = named<QLabel>(c, QLatin1String(name));
        b.bind(w, member);
        // Each text is short: one line, which the layout gives room for at any size.
        w->setWordWrap(false);
        w->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return w;
    };
    // Each button is bound to its form member and given a tool tip.
    const auto button = [&](const char* name, CommandButton& member, const QString& tip) {
        auto* w = named<QPushButton>(c, QLatin1String(name));
        // A trim button must not fire again because Enter was pressed somewhere in the window.
        w->setAutoDefault(false);
        b.bind(w, member);
        w->setToolTip(tip);
        return w;
    };

    auto* grid = new QGridLayout(c);
    // Equal stretch keeps the two button columns the same width at any size.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->addWidget(label("LblQuestion", m_form.LblQuestion), 0, 0, 1, 2);
    // An empty comparison function means no clocks line and no timer.
    if (m_comparison) {
        // Both clocks, live, so the operator sees what setting the clock will change.
        m_clocks = named<QLabel>(c, QStringLiteral("lblClocks"));
        m_clocks->setText(m_comparison());
        m_clocks->setAccessibleName(m_clocks->text());
        // Row 9 sits below the stretch row 8, so the clocks line stays at the bottom.
        grid->addWidget(m_clocks, 9, 0, 1, 2);
        // Parented to the dialog, the timer stops and is freed with it.
        auto* refresh = new QTimer(this);
        connect(refresh, &QTimer::timeout, this, [this] {
            m_clocks->setText(m_comparison());
            m_clocks->setAccessibleName(m_clocks->text());
        });
        refresh->start(1000);
    }
    QPushButton* ok = button("btn_OK", m_form.btn_OK,
                             QStringLiteral("Set the device's clock to the PC's time, "
                                            "with the logo offset below"));
    QPushButton* clear =
        button("btn_Clear", m_form.btn_Clear, QStringLiteral("Clear the device's clock and close"));
    grid->addWidget(ok, 1, 0);
    grid->addWidget(clear, 1, 1);
    // Rows 2 and 6 are empty spacers, twice the layout's vertical spacing high, separating the
    // groups of buttons.
    grid->setRowMinimumHeight(2, grid->verticalSpacing() * 2);
    grid->addWidget(label("Label5", m_form.Label5), 3, 0);
    grid->addWidget(label("Lbl_clockadj", m_form.Lbl_clockadj), 3, 1);

    auto* slider = named<QScrollBar>(c, QStringLiteral("HS_Clock_adjust"));
    slider->setOrientation(Qt::Horizontal);
    MakeKeyboardSlider(slider);
    // A minimum width of six times the bar's height keeps the slider usable when the dialog is
    // small.
    slider->setMinimumWidth(slider->sizeHint().height() * 6);
    b.bind(slider, m_form.HS_Clock_adjust);
    Describe(slider, QStringLiteral("Logo offset, seconds"),
             QStringLiteral("Makes the logo events sooner (left) or later (right), -30 to 30 seconds"));
    auto* sliderRow = new QHBoxLayout;
    QLabel* sooner = label("Label2", m_form.Label2);
    QLabel* later = label("Label1", m_form.Label1);
    sliderRow->addWidget(sooner);
    sliderRow->addWidget(slider, 1);
    sliderRow->addWidget(later);
    grid->addLayout(sliderRow, 4, 0, 1, 2);

    grid->addWidget(button("btn_sooner", m_form.btn_sooner,
                           QStringLiteral("Move the device's clock one second back at once")),
                    5, 0);
    grid->addWidget(button("btn_later", m_form.btn_later,
                           QStringLiteral("Move the device's clock one second on at once")),
                    5, 1);
    grid->setRowMinimumHeight(6, grid->verticalSpacing() * 2);
    grid->addWidget(button("btn_Save", m_form.btn_Save,
                           QStringLiteral("Keep and store the logo offset; the window stays open")),
                    7, 0);
    grid->addWidget(button("btn_Exit", m_form.btn_Exit, QStringLiteral("Close without setting the clock")), 7,
                    1);
    grid->setRowStretch(8, 1);

    // Reading order: the buttons row by row, the slider between them.
    QWidget* order[] = {ok,
                        clear,
                        slider,
                        b.widget(&m_form.btn_sooner),
                        b.widget(&m_form.btn_later),
                        b.widget(&m_form.btn_Save),
                        b.widget(&m_form.btn_Exit)};
    // Chains each control to the next, so Tab follows the order array from OK to Exit.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void ClockWindowDialog::wireHandlers() {
    FormBinder& b = *m_controls;
    ClockWindow& w = m_window;
    // Change and scroll both call the same core handler, so the offset follows a drag as well as a
    // release.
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
    // The title is set only when the form's caption differs from it.
    if (windowTitle() != m_form.window.caption)
        setWindowTitle(m_form.window.caption);
}

void ClockWindowDialog::afterEvent() {
    // Render first, so the form's last state is shown before acceptIfClosed may end the dialog.
    render();
    acceptIfClosed();
}

void ShowClockWindow(ClockWindow& window, QWidget* parent, std::function<QString()> comparison) {
    // A window the core already closed is not shown at all.
    if (window.closed())
        return;
    ClockWindowDialog dialog(window, parent, std::move(comparison));
    dialog.exec();
}

} // namespace hdv::ui
