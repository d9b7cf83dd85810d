#pragma once

#include "core/Operator.h"
#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/DeviceModel.h"
#include "link/CommandRequests.h"
#include "link/LinkSession.h"
#include "link/ReplyReceiver.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace hdv {

/// What the diagnostics menu starts in modules wired in beside it. Every member may be left empty.
struct DiagnosticsHooks {
    /// "Send Logo": the download of the current image (PicToQX) as it stands, without the menu entry's
    /// confirmation and erase; service work wants the bare transfer.
    std::function<void()> sendLogo;
    /// "Retreive Logo" on the HD model: readies the HD upload's own collection (its sample count), as
    /// "Get Logo From RORU" does before its request. The upload flag and the receiver's count are set here.
    std::function<void()> prepareHdUpload;
};

/// The "Diag" menu: one item per operation code 0 to 23, each sending its operation by hand with a
/// value the operator types. Answers are read with the leading-number rule, so text that is no number
/// counts as 0; every value is then clamped into the item's range, never refused. An empty answer is
/// a cancel and sends nothing.
class Diagnostics {
public:
    /// The parts of the main window the diagnostics read and write.
    struct FormParts {
        MenuBarForm& menus;
        LinkStatusForm& link;
        WindowState& window;           // its height grows to show the replies
        const ControlPanelForm& panel; // the video standard
    };

    Diagnostics(const DeviceModel& model, LinkSession& link, FormParts form, Settings& settings,
                CommandRequests& commands, ReplyReceiver& receiver, Operator& ask,
                DiagnosticsHooks hooks = {});

    void setHooks(DiagnosticsHooks hooks) { m_hooks = std::move(hooks); }

    /// The item's index is its operation's code.
    void mnuDiagSub_Click(int index);

    static constexpr int kItems = 24;
    static constexpr int kUploadWaitTicks = 500;

    // Device values of the position items, from a percent 0..99.
    static int HorizontalValue(int percent, bool pal);
    static int VerticalValue(int percent, bool pal);
    /// The on or off time byte (1..255) for seconds already clamped to 15..3825.
    static int TimeValue(int seconds);

private:
    /// The answer as a number, or nothing when the operator cancelled.
    std::optional<int> askNumber(const QString& question);
    /// The same, clamped to [low, high].
    std::optional<int> askNumber(const QString& question, int low, int high);
    void request(Operation operation, QByteArray parameter = {});
    void startUploadWait(Operation operation);
    void retrieveLogo();
    void showDialog();
    bool pal() const;

    const DeviceModel& m_model;
    LinkSession& m_link;
    FormParts m_form;
    Settings& m_settings;
    CommandRequests& m_commands;
    ReplyReceiver& m_receiver;
    Operator& m_ask;
    DiagnosticsHooks m_hooks;
};

} // namespace hdv
