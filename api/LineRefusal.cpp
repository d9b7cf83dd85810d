/*
 * Checks in a fixed order whether the program may send to the device now, and returns the first
 * reason it may not as an error reply.
 */
#include "api/LineRefusal.h"

#include "app/program/Vistrel.h"
#include "core/settings/SettingKeys.h"
#include "image/LogoDownload.h"
#include "link/LinkSession.h"

namespace hdv::api {

std::optional<ApiReply> LineRefusal(Vistrel& program) {
    if (program.settings().readTrueTest(settings::AirControlsLocked))
        return ErrorReply(
            423, code::OperatorLock,
            QStringLiteral("The operator has locked the air controls in the window; nothing was sent."));
    if (program.state().PanelLocked)
        return ErrorReply(
            423, code::PanelLocked,
            QStringLiteral(
                "The control panel is locked (\"Control Panel Lock\" in the window); nothing was sent."));
    const LinkSession& link = program.link();
    // A transfer held by the Pause is not taken as a download here. It falls through to the upload
    // check and then to the Pause, so the client is told that the Pause holds the line.
    if (program.download().busy() || (link.transferring() && !link.terminalPaused()))
        return ErrorReply(409, code::TransferInProgress,
                          QStringLiteral("A logo download holds the line; nothing was sent."));
    if (link.uploading())
        return ErrorReply(409, code::TransferInProgress,
                          QStringLiteral("A logo upload from the device is in progress; nothing was sent."));
    if (link.terminalPaused())
        return ErrorReply(409, code::LineHeld,
                          QStringLiteral("The terminal's Pause holds the line; nothing was sent."));
    // canSend false with none of the above is reported as the program starting up.
    if (!link.canSend())
        return ErrorReply(409, code::Busy,
                          QStringLiteral("The program is busy starting up; nothing was sent."));
    return std::nullopt;
}

} // namespace hdv::api
