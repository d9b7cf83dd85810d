/*
 * Turns each Diag menu item into one command request. askNumber is the only input path: it asks
 * through Operator::enterData, treats an empty or absent answer as a cancel, and otherwise reads a
 * number and clamps it to the item's range. The value is then encoded and handed to
 * CommandRequests. The logo-retrieve and factory-reset items also begin an upload on LinkSession
 * before their request so the reply is collected. Send Logo and the HD upload preparation run
 * through the optional hooks. Show Replies only toggles a menu check, a stored setting and the
 * window height.
 */
#include "control/Diagnostics.h"

#include "core/settings/ValueRules.h"
#include "core/text/ByteEncoding.h"

#include <algorithm>

namespace hdv {
namespace {

// Four spaces, the parameter sent with Sleep Nodes and Retrieve Settings.
const QByteArray kBlank("    ");

// Maps a percent 0..99 linearly onto offset..offset+span: 0 gives exactly offset and 99 gives
// offset+span, with the result passed through rules::ToInt32.
int scaled(int percent, double span, double offset) {
    return rules::ToInt32(percent / 99.0 * span + offset);
}

} // namespace

Diagnostics::Diagnostics(const DeviceModel& model, LinkSession& link, FormParts form, Settings& settings,
                         CommandRequests& commands, ReplyReceiver& receiver, Operator& ask,
                         DiagnosticsHooks hooks)
    : m_model(model), m_link(link), m_form(form), m_settings(settings), m_commands(commands),
      m_receiver(receiver), m_ask(ask), m_hooks(std::move(hooks)) {}

// For example, 0 percent gives 42 on PAL and 34 on NTSC, and 99 percent gives 206 and 154.
int Diagnostics::HorizontalValue(int percent, bool pal) {
    return pal ? scaled(percent, 164, 42) : scaled(percent, 120, 34);
}

int Diagnostics::VerticalValue(int percent, bool pal) {
    return pal ? scaled(percent, 64, 4) : scaled(percent, 51, 4);
}

// Maps 15..3825 seconds onto 1..255: 15 gives 1, 30 gives 2, and 3825 gives 3810*255/3825+1 = 255.
int Diagnostics::TimeValue(int seconds) {
    return rules::ToInt32((seconds - 15) * 255.0 / 3825.0 + 1);
}

bool Diagnostics::pal() const {
    return m_form.panel.NTSC_PAL[1].value;
}

std::optional<int> Diagnostics::askNumber(const QString& question) {
    // A missing answer becomes the empty string, so both cases are treated as a cancel.
    const QString answer = m_ask.enterData(question).value_or(QString());
    if (answer.isEmpty())
        return std::nullopt;
    return rules::Number(answer);
}

std::optional<int> Diagnostics::askNumber(const QString& question, int low, int high) {
    const std::optional<int> n = askNumber(question);
    if (!n)
        return std::nullopt;
    return std::clamp(*n, low, high);
}

void Diagnostics::mnuDiagSub_Click(int index) {
    if (index < 0 || index >= kItems)
        return;
    // The item's index is its operation's code.
    const auto item = static_cast<Operation>(index);
    switch (item) {
    case Operation::SetFadeRate:
    case Operation::SetMixLevel:
        // Fade and mix are sent inverted: an entry of 0 sends 99, and an entry of 99 sends 0.
        if (const auto n =
                askNumber(item == Operation::SetFadeRate ? QStringLiteral("Enter a Fade Rate (0-99)")
                                                         : QStringLiteral("Enter a Mix Percent (0-99)"),
                          0, 99))
            request(item, byteWrapped(99 - *n));
        break;
    case Operation::SetIntensity:
        if (const auto n = askNumber(QStringLiteral("Enter an Intensity Percent (0-99)"), 0, 99))
            request(item, byteWrapped(*n));
        break;
    case Operation::SetHorizontalPosition:
        if (const auto n = askNumber(QStringLiteral("Enter a Horizontal Position Percent (0-99)"), 0, 99))
            request(item, hexDigits(HorizontalValue(*n, pal())));
        break;
    case Operation::SetVerticalPosition:
        if (const auto n = askNumber(QStringLiteral("Enter a Vertical Position Percent (0-99)"), 0, 99))
            request(item, hexDigits(VerticalValue(*n, pal())));
        break;
    case Operation::BeginLogoLoad:
        m_form.link.lblUpLoadStatus.caption.clear();
        if (m_hooks.sendLogo)
            m_hooks.sendLogo();
        break;
    case Operation::ChangeNodeId:
        if (const auto n = askNumber(QStringLiteral("Enter an ID Number (1-255)"), 0, 255))
            request(item, hexDigits(*n));
        break;
    case Operation::SetOnTime:
    case Operation::SetOffTime:
        if (const auto n = askNumber(item == Operation::SetOnTime
                                         ? QStringLiteral("Enter Take ON Time (15-3825)Seconds")
                                         : QStringLiteral("Enter Take OFF Time (15-3825)Seconds"),
                                     15, 3825))
            request(item, byteWrapped(TimeValue(*n)));
        break;
    case Operation::WakeNode:
        // Without the factory items only the broadcast wake-up is offered.
        if (!m_form.menus.mnuDiagSub[int(Operation::FactoryReset)].visible) {
            request(item, "00");
        } else if (const auto n = askNumber(QStringLiteral("Enter Node to Wake-up (1-255) 0=All."), 0, 255)) {
            request(Operation::SleepNodes);
            request(item, hexDigits(*n));
        }
        break;
    case Operation::SleepNodes:
    case Operation::RetrieveSettings:
        request(item, kBlank);
        break;
    case Operation::SelectLogo: {
        const int limit = m_model.slotLimit();
        // The answer is clamped to 1..slotLimit, so an entry of 0 selects slot 1 and an entry
        // above the limit selects the last slot.
        if (const auto n = askNumber(QStringLiteral("Enter a Logo number (1-%1)").arg(limit), 1, limit))
            request(item, decimalDigits(*n));
        break;
    }
    case Operation::RetrieveLogo:
        retrieveLogo();
        break;
    case Operation::FactoryReset:
        startUploadWait(item);
        break;
    case Operation::SetModel:
        if (const auto n = askNumber(QStringLiteral("Enter a Model number (01,04,07,15,31)"))) {
            // Any number outside the five listed codes becomes 4; for instance, an entry of 5
            // sends 4.
            const int model = (*n == 1 || *n == 4 || *n == 7 || *n == 15 || *n == 31) ? *n : 4;
            request(item, decimalDigits(model));
        }
        break;
    case Operation::RetrieveBanner:
        m_form.link.lblCopyRight.caption.clear();
        request(item);
        break;
    case Operation::ShowReplies:
        showDialog();
        break;
    default:
        // Toggle TAKE, TAKE OFF, TAKE ON, the two saves to EEPROM and the blink test: no value.
        request(item);
        break;
    }
}

void Diagnostics::request(Operation operation, QByteArray parameter) {
    m_commands.request(operation, std::move(parameter));
}

void Diagnostics::startUploadWait(Operation operation) {
    // The upload is begun and the receiver's countdown set to kUploadWaitTicks before the request
    // goes out, so a reply arriving at once is already collected.
    m_link.beginUpload(LinkSession::Upload::Standard);
    m_receiver.ReplyCountdown = kUploadWaitTicks;
    m_form.link.lblUpLoadStatus.caption = QStringLiteral("Waiting for Reply");
    request(operation);
}

void Diagnostics::retrieveLogo() {
    if (!m_model.hdFlag()) {
        startUploadWait(Operation::RetrieveLogo);
        return;
    }
    // The HD model answers "    BGU" with a stream that only the HD collection keeps.
    m_form.link.lblUpLoadStatus.caption = QStringLiteral("Waiting for Reply");
    // Unlike the standard path, no countdown is set here; the hook runs after the HD upload begins
    // and before the request, so the HD collection is ready when the stream arrives.
    m_link.beginUpload(LinkSession::Upload::Hd);
    if (m_hooks.prepareHdUpload)
        m_hooks.prepareHdUpload();
    request(Operation::RetrieveLogo);
}

void Diagnostics::showDialog() {
    MenuItem& item = m_form.menus.mnuDiagSub[int(Operation::ShowReplies)];
    item.checked = !item.checked;
    m_settings.writeBool(settings::ShowReply, item.checked);
    // Showing only ever enlarges the window, to at least the height with replies, so a window that
    // is already larger keeps its size.
    int& height = m_form.window.geometry.height;
    if (item.checked)
        height = std::max(height, kWindowHeightWithReplies);
    else
        // The reply line lies below the normal height; hiding it again gives the window its normal size.
        height = kWindowHeightNormal;
}

} // namespace hdv
