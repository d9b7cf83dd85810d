#pragma once

#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/DeviceModel.h"
#include "core/state/SharedState.h"
#include "link/CommandRequests.h"
#include "link/ErrorFrame.h"
#include "link/LinkSession.h"

#include <functional>
#include <optional>

namespace hdv {

/// The single place where a live-control operation becomes a command text. It also keeps the window's
/// mirror of what it changed: the TAKE colour, the fade, mix and intensity labels and their stored values.
class CommandBuilder final : public CommandRequests {
public:
    CommandBuilder(SharedState& state, const DeviceModel& model, LinkSession& session,
                   ControlPanelForm& panel, Label& lblUpLoadStatus, Settings& settings, ErrorFrame& errors,
                   std::function<void(const QByteArray&)> sendCom, std::function<void()> refreshPreview);

    /// Builds and sends the command of an operation.
    void request(Operation operation, QByteArray parameter = {}) override;
    /// The link session's answer: nothing is built while loading, while a transfer holds the line or while
    /// another command is being built.
    bool canSend() const override { return m_session.canSend(); }

    /// The original routine: as request(), but a short node number for ChangeNodeId is replaced by "01"
    /// in the caller's own text as well.
    void CmdTree(Operation operation, QByteArray& parameter);

    /// Told after a command went out: the operation and the command text as sent.
    using SentListener = std::function<void(Operation operation, const QByteArray& text)>;
    void setSentListener(SentListener listener) { m_sentListener = std::move(listener); }

    /// The fade time label for a fade slider value: " .05" at 100, "2.55" at 50, "5.00" at 1.
    static QString FadeLabel(int sliderValue);

    static constexpr int kBannerTicks = 200;

private:
    void build(Operation operation, QByteArray& parameter, std::optional<QByteArray>& sent);

    SharedState& m_state;
    const DeviceModel& m_model;
    LinkSession& m_session;
    ControlPanelForm& m_panel;
    Label& m_lblUpLoadStatus;
    Settings& m_settings;
    ErrorFrame& m_errors;
    std::function<void(const QByteArray&)> m_sendCom;
    std::function<void()> m_refreshPreview;
    SentListener m_sentListener;
};

} // namespace hdv
