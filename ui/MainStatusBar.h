#pragma once

#include "schedule/SchedulerStatus.h"

#include <QPointer>
#include <QStatusBar>
#include <functional>

class QLabel;
class QToolButton;

namespace hdv {
class Vistrel;
}

namespace hdv::ui {

class ElidedLabel;

/// The main window's status bar: the link in words with the port's device, the device's model and firmware
/// once it has said who it is, and the latest message until the next one. Further permanent fields can be
/// added at the right with addPermanentWidget().
class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    MainStatusBar(Vistrel& vistrel, QWidget* parent);

    void setPortNames(std::function<QString(int)> deviceOf) { m_deviceOf = std::move(deviceOf); }
    /// The port box, whose colour alone would tell a screen reader nothing: its accessible description is
    /// kept to the link's state in the status bar's words.
    void describeLinkOn(QWidget* portBox) { m_portBox = portBox; }
    void render();

    /// "/dev/ttyUSB0 — ready", "COM3 — no reply for 20 s", "closed: Port in use …": the link as the
    /// operator reads it.
    QString linkText() const;
    QString deviceText() const;
    /// "Next: logo 3 ON Thu 20:00:00 in 1:12:05" while the PC scheduler runs, else "Scheduler off".
    QString schedulerText();
    /// Empty, or why the device on the line is not the model the operator selected.
    QString identityWarning() const;

Q_SIGNALS:
    /// The latest message was clicked: the window opens the log at that entry (numbered as the log's
    /// startedCount() counts).
    void messageClicked(quint64 entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString portName() const;
    /// The latest message, cut to the room it has: a long message must not widen the window.
    void showMessageText();
    void deviceSaidHdModel();

    Vistrel& m_vistrel;
    std::function<QString(int)> m_deviceOf;
    ElidedLabel* m_link = nullptr;
    ElidedLabel* m_device = nullptr;
    QLabel* m_identityWarning = nullptr;
    ElidedLabel* m_scheduler = nullptr;
    NextTakeWatch m_nextTake;
    /// The port on which the device last said it is the HD model; another port forgets it.
    int m_hdModelOnPort = 0;
    QToolButton* m_message = nullptr;
    QPointer<QWidget> m_portBox;
    QString m_messageText;
    quint64 m_messageEntry = 0;
};

} // namespace hdv::ui
