#include "ui/MainStatusBar.h"

#include "app/program/Vistrel.h"
#include "core/messages/MessageLog.h"
#include "link/ConfirmedState.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"
#include "schedule/LocalClock.h"
#include "ui/ElidedLabel.h"
#include "ui/MessageLogWindow.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>

namespace hdv::ui {

namespace {
// The most room the latest message claims before the link and device texts are cut.
constexpr int kMessageRoomCharacters = 56;
} // namespace

MainStatusBar::MainStatusBar(Vistrel& vistrel, QWidget* parent) : QStatusBar(parent), m_vistrel(vistrel) {
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(true);
    // The link, device and scheduler texts give way to the latest message: each is cut to the room left and
    // whole in its tooltip, and a screen reader hears the state itself ("Link: /dev/ttyUSB0 — ready").
    m_link = new ElidedLabel(this);
    m_link->setObjectName(QStringLiteral("statusLink"));
    m_link->setPrefix(QStringLiteral("Link: "));
    m_link->setElideMode(Qt::ElideMiddle); // the port's name at the start, its state at the end
    m_device = new ElidedLabel(this);
    m_device->setObjectName(QStringLiteral("statusDevice"));
    m_device->setPrefix(QStringLiteral("Device: "));
    m_identityWarning = new QLabel(this);
    m_identityWarning->setObjectName(QStringLiteral("statusIdentityWarning"));
    m_identityWarning->setAccessibleName(QStringLiteral("Model warning"));
    m_identityWarning->setToolTip(
        QStringLiteral("The device on the line is not the model selected in the Model menu"));
    m_identityWarning->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: #b00020; padding: 0 4px; }"));
    m_identityWarning->setVisible(false);
    m_scheduler = new ElidedLabel(this);
    m_scheduler->setObjectName(QStringLiteral("statusScheduler"));
    m_scheduler->setPrefix(QStringLiteral("PC scheduler: "));
    m_scheduler->setMinimumText(SchedulerStatusText(false, std::nullopt, {}));
    m_message = new QToolButton(this);
    m_message->setObjectName(QStringLiteral("statusMessage"));
    m_message->setAutoRaise(true);
    m_message->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_message->setAccessibleName(QStringLiteral("Latest message"));
    m_message->setToolTip(QStringLiteral("The latest message; click to open the message log"));
    // The message has room first (its minimum width, up to a line's worth) and takes what is left over;
    // it never asks for more.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->installEventFilter(this);
    connect(m_message, &QToolButton::clicked, this, [this] { Q_EMIT messageClicked(m_messageEntry); });
    addWidget(m_link, 0);
    addWidget(m_device, 0);
    addWidget(m_identityWarning);
    connect(&m_vistrel.deviceEvents(), &DeviceEvents::hdModelNamed, this, &MainStatusBar::deviceSaidHdModel);
    connect(&m_vistrel.deviceEvents(), &DeviceEvents::identified, this, &MainStatusBar::deviceSaidHdModel);
    addWidget(m_message, 1);
    addPermanentWidget(m_scheduler);
}

QString MainStatusBar::portName() const {
    const int port = m_vistrel.state().ComPortNumber;
    if (port <= 0)
        return QStringLiteral("no port");
    const QString device = m_deviceOf ? m_deviceOf(port) : QString();
    return device.isEmpty() ? QStringLiteral("port %1").arg(port) : device;
}

QString MainStatusBar::linkText() const {
    const SharedState& state = m_vistrel.state();
    const LinkSession& link = m_vistrel.link();
    if (state.ComPortNumber <= 0)
        return QStringLiteral("No port selected");
    const LinkReason& reason = link.reason();
    QString words;
    switch (link.state()) {
    case LinkState::Unopened:
    case LinkState::Closed:
        words = QStringLiteral("closed");
        if (!reason.portError.isEmpty())
            words += QStringLiteral(": ") + reason.portError;
        else if (reason.silentSeconds > 0)
            words += QStringLiteral(" after %1 s without a reply").arg(reason.silentSeconds);
        break;
    case LinkState::Opened:
    case LinkState::Answered:
        words = link.ready() ? QStringLiteral("ready") : QStringLiteral("initialising");
        break;
    case LinkState::AwaitingReply:
        words = link.ready() ? QStringLiteral("waiting for a reply") : QStringLiteral("initialising");
        break;
    case LinkState::NoReply:
        words = QStringLiteral("no reply for %1 s").arg(reason.silentSeconds);
        break;
    }
    return portName() + QStringLiteral(" \u2014 ") + words;
}

QString MainStatusBar::deviceText() const {
    // The device named once: the model, its designation when it identified itself, and its firmware, as
    // in "RORU (DIRU001D), firmware DO001D 2.1".
    QString text = m_vistrel.deviceModel().modelName();
    // The firmware as the device last named it; once the link has gone it may be another device.
    const DeviceReading& firmware = m_vistrel.deviceState().reading(DeviceValue::Firmware);
    const QString name = firmware.value.toString().simplified();
    if (firmware.everReported() && !name.isEmpty()) {
        if (m_vistrel.deviceModel().modelNumber() == DeviceModel::kHdModel)
            text += QStringLiteral(" (") + QLatin1String(DeviceModel::kHdDesignation) + QLatin1Char(')');
        text += QStringLiteral(", firmware ") + name +
                (firmware.confirmed() ? QString() : QStringLiteral(" (not current)"));
    }
    return text;
}

void MainStatusBar::deviceSaidHdModel() {
    m_hdModelOnPort = m_vistrel.state().ComPortNumber;
}

QString MainStatusBar::identityWarning() const {
    const int model = m_vistrel.deviceModel().modelNumber();
    // The program takes the HD model on itself when the device names it; the operator may choose another
    // model afterwards, and then the controls no longer match the device on the line.
    if (m_hdModelOnPort <= 0 || m_hdModelOnPort != m_vistrel.state().ComPortNumber ||
        model == DeviceModel::kHdModel)
        return {};
    const QString selected = model == 1   ? QStringLiteral("ZO-1")
                             : model == 4 ? QStringLiteral("ZO4")
                                          : QStringLiteral("QX-%1").arg(model);
    return QStringLiteral("The device is the RORU model; %1 is selected").arg(selected);
}

QString MainStatusBar::schedulerText() {
    const SharedState& state = m_vistrel.state();
    if (!state.SchedulerRunning)
        return SchedulerStatusText(false, std::nullopt, {});
    const QDateTime now = m_vistrel.pcClock().now();
    return SchedulerStatusText(
        true, m_nextTake.next(m_vistrel.schedule(), state.SyncAdjust, LocalClock::zoneOf(now), now), now);
}

void MainStatusBar::render() {
    const QString link = linkText();
    m_link->setFullText(link);
    if (m_portBox && m_portBox->accessibleDescription() != link)
        m_portBox->setAccessibleDescription(link);
    m_device->setFullText(deviceText());
    m_scheduler->setFullText(schedulerText());
    const QString warning = identityWarning();
    if (m_identityWarning->text() != warning) {
        m_identityWarning->setText(warning);
        m_identityWarning->setVisible(!warning.isEmpty());
    }
    const LoggedMessage* last = m_vistrel.messages().latest();
    QString message = last ? QStringLiteral("%1  %2: %3")
                                 .arg(last->time.toString(QStringLiteral("HH:mm:ss")), last->title,
                                      last->text.section(QLatin1Char('\n'), 0, 0).trimmed())
                           : QString();
    // A run of the same message shows as one, with its count and times.
    if (last && last->count > 1)
        message += QStringLiteral(" (") + last->repeats() + QLatin1Char(')');
    m_messageEntry = m_vistrel.messages().startedCount() - 1;
    if (m_messageText != message) {
        m_messageText = message;
        m_message->setIcon(last ? MessageLogWindow::iconFor(last->kind, style()) : QIcon());
        m_message->setToolTip(message.isEmpty()
                                  ? QStringLiteral("The latest message; click to open the message log")
                                  : message + QStringLiteral("\n(click to open the message log)"));
        m_message->setAccessibleName(message.isEmpty() ? QStringLiteral("No message")
                                                       : QStringLiteral("Latest message: ") + message);
        // Room for the whole message up to about a line's worth, taken from the texts beside it.
        const QFontMetrics metrics = m_message->fontMetrics();
        const int iconRoom = m_message->icon().isNull() ? 0 : m_message->iconSize().width();
        const int wanted = metrics.horizontalAdvance(message) + iconRoom + 6 * metrics.averageCharWidth();
        m_message->setMinimumWidth(std::min(wanted, kMessageRoomCharacters * metrics.averageCharWidth()));
        showMessageText();
    }
}

void MainStatusBar::showMessageText() {
    // What the button keeps for its icon, frame and padding; the text gets the rest, so that the button
    // never cuts it a second time.
    const QFontMetrics metrics = m_message->fontMetrics();
    const int iconRoom =
        m_message->icon().isNull() ? 0 : m_message->iconSize().width() + metrics.averageCharWidth();
    const int room = std::max(0, m_message->width() - iconRoom - 4 * metrics.averageCharWidth());
    const QString shown = m_message->fontMetrics().elidedText(m_messageText, Qt::ElideRight, room);
    if (m_message->text() != shown)
        m_message->setText(shown);
}

bool MainStatusBar::eventFilter(QObject* watched, QEvent* event) {
    // The layout gives the button its width after the bar's own resize: cut the text to the width it got.
    if (watched == m_message && event->type() == QEvent::Resize)
        showMessageText();
    return QStatusBar::eventFilter(watched, event);
}

} // namespace hdv::ui
