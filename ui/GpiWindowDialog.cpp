#include "ui/GpiWindowDialog.h"

#include "schedule/GpiSetup.h"
#include "ui/ControlHelp.h"
#include "ui/FormBinder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace hdv::ui {
namespace {

template <class W> W* named(QWidget* parent, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

/// An option button whose caption breaks into lines where the caption's run of spaces says; its text()
/// stays the caption itself.
class WrappedRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString shown = GpiWindowDialog::WrappedCaption(option.text);
        option.text.clear();
        painter.drawControl(QStyle::CE_RadioButton, option);
        const QRect area = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
        painter.drawItemText(area, Qt::AlignLeft | Qt::AlignVCenter, option.palette, isEnabled(), shown,
                             QPalette::WindowText);
    }
    // The whole box answers a click, not only the first line's width.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

public:
    // The size of the caption as shown, on its lines, so a layout gives it room for every line.
    QSize sizeHint() const override {
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString shown = GpiWindowDialog::WrappedCaption(option.text);
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, shown);
        return style()->sizeFromContents(QStyle::CT_RadioButton, &option, text, this);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

QString GpiWindowDialog::WrappedCaption(const QString& caption) {
    static const QRegularExpression kWrap(QStringLiteral(" {2,}"));
    return QString(caption).replace(kWrap, QStringLiteral("\n"));
}

GpiWindowDialog::GpiWindowDialog(GpiWindow& window, QWidget* parent)
    : ModalFormDialog([&window] { return window.closed(); }, [&window] { window.cmd_Cancel_Click(); },
                      parent),
      m_window(window), m_form(window.form()) {
    setObjectName(QStringLiteral("frmGPI"));
    m_client = addClientArea();

    m_controls = std::make_unique<FormBinder>([this] { afterEvent(); }, FormBinder::Placement::ByLayout);
    buildControls();
    wireHandlers();
    render();
    fitToClient();
}

GpiWindowDialog::~GpiWindowDialog() = default;

// The scheduler modes down the left; on the right the GPI control options in their frame, and under them
// the two buttons. Tab runs down the modes, then the frame's options, then the buttons.
void GpiWindowDialog::buildControls() {
    FormBinder& b = *m_controls;
    auto* grid = new QGridLayout(m_client);
    grid->setHorizontalSpacing(grid->horizontalSpacing() * 3);
    auto* modes = new QVBoxLayout;
    // Each mode is two lines: a little more room between them than within them.
    modes->setSpacing(fontMetrics().height() / 2);
    QList<QWidget*> order;
    for (std::size_t i = 0; i < m_form.optSelectLogo.size(); ++i) {
        auto* option = named<WrappedRadioButton>(m_client, QStringLiteral("optSelectLogo_%1").arg(i));
        b.bind(option, m_form.optSelectLogo[i]);
        Describe(option, option->text().simplified(),
                 QStringLiteral("How the device's scheduler and its GPI input work together (mode %1)")
                     .arg(i + 1));
        MakeArrowKeysChoose(option);
        modes->addWidget(option);
        order << option;
    }
    modes->addStretch(1);
    grid->addLayout(modes, 0, 0, 4, 1);

    // The GPI options share the frame as their container, so they form a group apart from the modes.
    auto* frame = named<QGroupBox>(m_client, QStringLiteral("frameGpi"));
    b.bind(frame, m_form.frameGpi);
    auto* inFrame = new QVBoxLayout(frame);
    for (std::size_t i = 0; i < m_form.opt_GPI.size(); ++i) {
        auto* option = named<QRadioButton>(frame, QStringLiteral("opt_GPI_%1").arg(i));
        b.bind(option, m_form.opt_GPI[i]);
        Describe(option, option->text(),
                 QStringLiteral("How the device reads its GPI input: %1").arg(option->text()));
        MakeArrowKeysChoose(option);
        inFrame->addWidget(option);
        order << option;
    }
    grid->addWidget(frame, 0, 1);
    grid->setRowMinimumHeight(1, grid->verticalSpacing() * 2);

    auto* ok = named<QPushButton>(m_client, QStringLiteral("Cmd_OK"));
    auto* cancel = named<QPushButton>(m_client, QStringLiteral("cmd_Cancel"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    b.bind(ok, m_form.Cmd_OK);
    b.bind(cancel, m_form.cmd_Cancel);
    ok->setToolTip(QStringLiteral("Store the choice and send it to the device"));
    cancel->setToolTip(QStringLiteral("Close without storing or sending the choice"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 1);
    grid->setColumnStretch(0, 1);
    order << ok << cancel;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void GpiWindowDialog::wireHandlers() {
    FormBinder& b = *m_controls;
    GpiWindow& w = m_window;
    b.onClick(m_form.optSelectLogo, [&w](int i) { w.optSelectLogo_Click(i); });
    b.onClick(m_form.opt_GPI, [&w](int i) { w.opt_GPI_Click(i); });
    b.onClick(m_form.Cmd_OK, [&w] { w.Cmd_OK_Click(); });
    b.onClick(m_form.cmd_Cancel, [&w] { w.cmd_Cancel_Click(); });
}

void GpiWindowDialog::render() {
    m_controls->render();
    if (windowTitle() != m_form.window.caption)
        setWindowTitle(m_form.window.caption);
}

void GpiWindowDialog::afterEvent() {
    render();
    acceptIfClosed();
}

void ShowGpiWindow(GpiWindow& window, QWidget* parent) {
    if (window.closed())
        return;
    GpiWindowDialog dialog(window, parent);
    dialog.exec();
}

} // namespace hdv::ui
