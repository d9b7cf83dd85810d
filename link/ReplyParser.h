#pragma once

#include "core/form/MainForm.h"
#include "core/settings/Settings.h"
#include "core/state/SharedState.h"
#include "link/ErrorFrame.h"

#include <functional>

namespace hdv {

/// What a recognised reply asks of other parts of the window.
struct ParserHooks {
    /// Every line goes to the terminal's traffic log.
    std::function<void(const QByteArray& line)> terminalLog;
    /// An HD upload ended: its data is complete.
    std::function<void()> hdUploadComplete;
    /// The device identified itself as the HD model.
    std::function<void()> applyHdSet;
    /// The device reports its slot: select it locally, without sending anything back.
    std::function<void(int slot)> selectSlot;
    /// The fade label follows the fade slider.
    std::function<void()> refreshFadeLabel;
    /// A "Time=" line: the device reports its clock.
    std::function<void(const QByteArray& line)> clockReply;
};

/// Recognises one reply line by its marker texts and mirrors what it reports in the window.
class ReplyParser {
public:
    ReplyParser(SharedState& state, MainForm& form, Settings& settings, ErrorFrame& errors,
                ParserHooks hooks);

    void ParseReply(const QByteArray& line);

    /// The name of a video mode (only its low five bits count).
    static QString VideoModeName(int mode);

private:
    void parseSettingsReply(const QByteArray& line);
    bool parseTaskReply(const QByteArray& line);
    void becomeHdModel();
    void count();

    SharedState& m_state;
    MainForm& m_form;
    Settings& m_settings;
    ErrorFrame& m_errors;
    ParserHooks m_hooks;
};

} // namespace hdv
