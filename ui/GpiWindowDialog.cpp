#include "ui/GpiWindowDialog.h"

#include "schedule/GpiSetup.h"
#include "ui/FormBinder.h"
#include "ui/Twips.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace hdv::ui {
namespace {

constexpr int kWidth = 7680;
constexpr int kHeight = 3420;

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
};

void layOut(GpiForm& f) {
    for (std::size_t i = 0; i < f.optSelectLogo.size(); ++i)
        f.optSelectLogo[i].geometry = {240, 180 + int(i) * 600, 4200, 540};
    f.frameGpi.geometry = {4680, 120, 2760, 1860};
    // Inside the frame.
    for (std::size_t i = 0; i < f.opt_GPI.size(); ++i)
        f.opt_GPI[i].geometry = {120, 330 + int(i) * 360, 2520, 300};
    f.Cmd_OK.geometry = {4680, 2220, 2760, 420};
    f.cmd_Cancel.geometry = {4680, 2760, 2760, 420};
}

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
    m_client = addClientArea(kWidth, kHeight);

    layOut(m_form);
    m_controls = std::make_unique<FormBinder>([this] { afterEvent(); });
    buildControls();
    wireHandlers();
    render();
    fitToClient();
}

GpiWindowDialog::~GpiWindowDialog() = default;

void GpiWindowDialog::buildControls() {
    FormBinder& b = *m_controls;
    for (std::size_t i = 0; i < m_form.optSelectLogo.size(); ++i)
        b.bind(named<WrappedRadioButton>(m_client, QStringLiteral("optSelectLogo_%1").arg(i)),
               m_form.optSelectLogo[i]);
    // The GPI options share the frame as their container, so they form a group apart from the modes.
    auto* frame = named<QGroupBox>(m_client, QStringLiteral("frameGpi"));
    b.bind(frame, m_form.frameGpi);
    for (std::size_t i = 0; i < m_form.opt_GPI.size(); ++i)
        b.bind(named<QRadioButton>(frame, QStringLiteral("opt_GPI_%1").arg(i)), m_form.opt_GPI[i]);
    auto* ok = named<QPushButton>(m_client, QStringLiteral("Cmd_OK"));
    auto* cancel = named<QPushButton>(m_client, QStringLiteral("cmd_Cancel"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    b.bind(ok, m_form.Cmd_OK);
    b.bind(cancel, m_form.cmd_Cancel);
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
