#pragma once

#include "core/form/MainForm.h"
#include "link/DeviceEvents.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"

#include <QObject>
#include <functional>

namespace hdv {

/// Shows what the device reported: the task replies as messages in the error frame, the time report in the
/// reply diagnostics label, and every counted event in the reply counter.
class ReplyDisplay : public QObject {
    Q_OBJECT
public:
    /// selectedSlot names the image the task messages speak of: the slot selected when the reply arrives.
    ReplyDisplay(DeviceEvents& events, ErrorFrame& errors, LinkStatusForm& link, LinkSession& session,
                 std::function<int()> selectedSlot);

private:
    void show(const QString& message, const QString& title, MessageKind kind);
    QString image() const;

    ErrorFrame& m_errors;
    LinkStatusForm& m_link;
    LinkSession& m_session;
    std::function<int()> m_selectedSlot;
};

} // namespace hdv
