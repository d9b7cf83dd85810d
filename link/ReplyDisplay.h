#pragma once

#include "core/form/MainForm.h"
#include "link/DeviceEvents.h"
#include "link/ErrorFrame.h"

#include <QObject>
#include <functional>

namespace hdv {

/// Shows what the device reported: the task replies as messages in the error frame, the time report in the
/// reply diagnostics label, and every counted event in the reply counter.
class ReplyDisplay : public QObject {
    Q_OBJECT
public:
    /// selectedSlot names the image the task messages speak of: the slot selected when the reply arrives.
    ReplyDisplay(DeviceEvents& events, ErrorFrame& errors, LinkStatusForm& link,
                 std::function<int()> selectedSlot);

    static constexpr int kCounterWrap = 10000;

private:
    void show(const QString& message, const QString& title);
    QString image() const;
    void count();

    ErrorFrame& m_errors;
    LinkStatusForm& m_link;
    std::function<int()> m_selectedSlot;
};

} // namespace hdv
