#include "ui/SplashWindow.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace hdv::ui {

SplashWindow::SplashWindow(QWidget* parent, int showMilliseconds)
    // A dialog without a frame rather than Qt's splash-screen window type: a modal exec() of the latter never
    // returns once it is hidden.
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setModal(true);
    setWindowTitle(QStringLiteral("HDVistrel"));

    // Without a title bar the window draws its own edge.
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    auto* name = new QLabel(QStringLiteral("HDVistrel"), panel);
    name->setObjectName(QStringLiteral("lblProductName"));
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 2.5);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);

    auto* version = new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(HDV_VERSION)), panel);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setAlignment(Qt::AlignCenter);

    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(48, 32, 48, 32);
    inner->addWidget(name);
    inner->addWidget(version);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QDialog::accept);
    timer->start(showMilliseconds);
}

void SplashWindow::mousePressEvent(QMouseEvent*) {
    accept();
}

void SplashWindow::keyPressEvent(QKeyEvent*) {
    accept();
}

} // namespace hdv::ui
