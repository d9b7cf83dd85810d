#pragma once

#include "core/form/MainForm.h"

#include <functional>

namespace hdv {

/// The in-window error frame: messages pile up while it is shown and it hides itself after 25 ticks.
class ErrorFrame {
public:
    explicit ErrorFrame(ErrorFrameForm& form) : m_form(form) {}

    void ShowError(const QString& message, const QString& title);
    void cmdErrOK_Click();
    /// The tick's countdown duty: while positive decremented; on reaching 0 the frame hides and it becomes
    /// -1.
    void tick();

    int countdown() const { return m_countdown; }
    /// Hears every message shown (message, title), e.g. to keep a log of them.
    void setListener(std::function<void(const QString&, const QString&)> listener) {
        m_listener = std::move(listener);
    }
    static constexpr int kShowTicks = 25;

private:
    ErrorFrameForm& m_form;
    int m_countdown = -1;
    std::function<void(const QString&, const QString&)> m_listener;
};

} // namespace hdv
