#pragma once

#include "core/form/MainForm.h"
#include "core/messages/MessageLog.h"

#include <functional>

namespace hdv {

/// The in-window error frame: messages pile up while it is shown and it hides itself after 25 ticks.
class ErrorFrame {
public:
    explicit ErrorFrame(ErrorFrameForm& form) : m_form(form) {}

    /// Shows `message` under `title`; `kind` says what it is for the message log (the frame looks the same).
    void ShowError(const QString& message, const QString& title, MessageKind kind = MessageKind::Error);
    void cmdErrOK_Click();
    /// The tick's countdown duty: while positive decremented; on reaching 0 the frame hides and it becomes
    /// -1.
    void tick();

    int countdown() const { return m_countdown; }
    /// Hears every message shown (message, title, kind), e.g. to keep a log of them.
    using Listener = std::function<void(const QString&, const QString&, MessageKind)>;
    void setListener(Listener listener) { m_listener = std::move(listener); }
    static constexpr int kShowTicks = 25;

private:
    ErrorFrameForm& m_form;
    int m_countdown = -1;
    Listener m_listener;
};

} // namespace hdv
