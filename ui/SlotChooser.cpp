/*
 * Builds a modal dialog with one radio button per logo slot, 1 to kSlots. A click does not pick
 * the slot itself: it hands the choice to the panel through Vistrel::handle. The core's state
 * comes back through the Vistrel::changed connection to render, which sets every button's check
 * and enabled state. choose() builds the dialog on the stack and blocks in exec() until OK or
 * close.
 */
#include "ui/SlotChooser.h"

#include "app/program/Vistrel.h"
#include "control/ControlPanel.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hdv::ui {

SlotChooser::SlotChooser(Vistrel& vistrel, QWidget* parent) : QDialog(parent), m_vistrel(vistrel) {
    setObjectName(QStringLiteral("frmSelectBin"));
    setWindowTitle(QStringLiteral("Select Logo Storage Bin"));
    setModal(true);

    auto* group = new QGroupBox(QStringLiteral("Logo"), this);
    auto* options = new QVBoxLayout(group);
    for (int n = 1; n <= kSlots; ++n) {
        auto* option = new QRadioButton(QStringLiteral("Logo %1").arg(n), group);
        option->setObjectName(QStringLiteral("optLOGO_%1").arg(n));
        // The button checks itself on click, but the core answer decides the final state: render,
        // run on changed, resets every check from SelectedLogo.
        connect(option, &QRadioButton::clicked, this,
                [this, n] { m_vistrel.handle([this, n] { m_vistrel.panel().optLOGO_Click(n); }); });
        options->addWidget(option);
        // optLOGO is indexed by slot number, so entry 0 stays null.
        optLOGO[n] = option;
    }
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(cmdOK);

    connect(&m_vistrel, &Vistrel::changed, this, &SlotChooser::render);
    render();
}

void SlotChooser::render() {
    const SharedState& state = m_vistrel.state();
    for (int n = 1; n <= kSlots; ++n) {
        // With a slotLimit of 2, Logo 3 and Logo 4 stay shown but disabled.
        optLOGO[n]->setEnabled(n <= m_vistrel.deviceModel().slotLimit());
        // The core decides the slot: a refused choice shows the slot that is still current.
        optLOGO[n]->setAutoExclusive(false);
        optLOGO[n]->setChecked(n == state.SelectedLogo);
        optLOGO[n]->setAutoExclusive(true);
    }
}

void SlotChooser::choose(Vistrel& vistrel, QWidget* parent) {
    // The dialog lives only for this call and is destroyed when exec() returns.
    SlotChooser chooser(vistrel, parent);
    chooser.exec();
}

} // namespace hdv::ui
