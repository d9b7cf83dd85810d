/*
 * Builds the modal About dialog from the About form the core's help object holds. Captions,
 * visibility and enabled states are copied from that form once, at construction. Clicks on the
 * system-information button go back to the core through the program's event handler. open() has
 * the core prepare the form first, then constructs the dialog and runs it.
 */
#include "ui/AboutWindow.h"

#include "app/program/Vistrel.h"
#include "control/HelpMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hdv::ui {

namespace {

// Gives a label its object name, caption and visibility from one form entry.
QLabel* namedLabel(QWidget* parent, const char* name, const Label& form) {
    auto* label = new QLabel(form.caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setVisible(form.visible);
    return label;
}

// Same as namedLabel for a button, taking the enabled state instead of visibility.
QPushButton* namedButton(QWidget* parent, const char* name, const CommandButton& form) {
    auto* button = new QPushButton(form.caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setEnabled(form.enabled);
    return button;
}

} // namespace

AboutWindow::AboutWindow(Vistrel& vistrel, QWidget* parent) : QDialog(parent) {
    // The form is only read here, so later changes to it do not reach an open dialog.
    const AboutForm& f = vistrel.help().about();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(f.window.caption);
    setModal(true);

    lblTitle = namedLabel(this, "lblTitle", f.lblTitle);
    QFont big = lblTitle->font();
    // Title at twice the base point size, bold.
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion = namedLabel(this, "lblVersion", f.lblVersion);
    lblDescription = namedLabel(this, "lblDescription", f.lblDescription);
    lblDescription->setWordWrap(true);

    cmdSysInfo = namedButton(this, "cmdSysInfo", f.cmdSysInfo);
    // Keeps Enter going to OK, the default button, rather than to the focused system-information
    // button.
    cmdSysInfo->setAutoDefault(false);
    // The click runs inside vistrel.handle, so the core handler runs through the program's own
    // event path.
    connect(cmdSysInfo, &QPushButton::clicked, this,
            [&vistrel] { vistrel.handle([&vistrel] { vistrel.help().cmdSysInfo_Click(); }); });
    cmdOK = namedButton(this, "cmdOK", f.cmdOK);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblVersion);
    layout->addWidget(lblDescription);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    // Set after the layout: a hidden button takes no room.
    cmdSysInfo->setVisible(f.cmdSysInfo.visible);
}

// The menu handler runs first because the constructor reads the form it prepares; reversing them
// would show stale captions.
void AboutWindow::open(Vistrel& vistrel, QWidget* parent) {
    vistrel.handle([&vistrel] { vistrel.help().mnuAbout_Click(); });
    // A stack dialog: exec blocks until it is closed and the dialog is destroyed on return.
    AboutWindow window(vistrel, parent);
    window.exec();
}

} // namespace hdv::ui
