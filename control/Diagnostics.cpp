#include "control/Diagnostics.h"

#include "core/settings/ValueRules.h"

#include <algorithm>

namespace hdv {
namespace {

const QByteArray kBlank("    ");

QByteArray byteOf(int value) {
    return QByteArray(1, static_cast<char>(static_cast<unsigned char>(value)));
}

QByteArray hex2(int value) {
    return QByteArray::number(value, 16).toUpper().rightJustified(2, '0');
}

QByteArray decimal2(int value) {
    return QByteArray::number(value).rightJustified(2, '0');
}

int scaled(int percent, double span, double offset) {
    return rules::ToInt32(percent / 99.0 * span + offset);
}

} // namespace

Diagnostics::Diagnostics(SharedState& state, MainForm& form, Settings& settings, CommandRequests& commands,
                         ReplyReceiver& receiver, Operator& ask, DiagnosticsHooks hooks)
    : m_state(state), m_form(form), m_settings(settings), m_commands(commands), m_receiver(receiver),
      m_ask(ask), m_hooks(std::move(hooks)) {}

int Diagnostics::HorizontalValue(int percent, bool pal) {
    return pal ? scaled(percent, 164, 42) : scaled(percent, 120, 34);
}

int Diagnostics::VerticalValue(int percent, bool pal) {
    return pal ? scaled(percent, 64, 4) : scaled(percent, 51, 4);
}

int Diagnostics::TimeValue(int seconds) {
    return rules::ToInt32((seconds - 15) * 255.0 / 3825.0 + 1);
}

bool Diagnostics::pal() const {
    return m_form.panel.NTSC_PAL[1].value;
}

std::optional<int> Diagnostics::askNumber(const QString& question) {
    const QString answer = m_ask.enterData(question);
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

void Diagnostics::request(int code, QByteArray parameter) {
    m_commands.CmdTree(code, parameter);
}

void Diagnostics::mnuDiagSub_Click(int index) {
    switch (index) {
    case 3:
    case 4:
        if (const auto n = askNumber(index == 3 ? QStringLiteral("Enter a Fade Rate (0-99)")
                                                : QStringLiteral("Enter a Mix Percent (0-99)"),
                                     0, 99))
            request(index, byteOf(99 - *n));
        break;
    case 5:
        if (const auto n = askNumber(QStringLiteral("Enter an Intensity Percent (0-99)"), 0, 99))
            request(5, byteOf(*n));
        break;
    case 6:
        if (const auto n = askNumber(QStringLiteral("Enter a Horizontal Position Percent (0-99)"), 0, 99))
            request(6, hex2(HorizontalValue(*n, pal())));
        break;
    case 7:
        if (const auto n = askNumber(QStringLiteral("Enter a Vertical Position Percent (0-99)"), 0, 99))
            request(7, hex2(VerticalValue(*n, pal())));
        break;
    case 8:
        m_form.link.lblUpLoadStatus.caption.clear();
        if (m_hooks.sendLogo)
            m_hooks.sendLogo();
        break;
    case 12:
        if (const auto n = askNumber(QStringLiteral("Enter an ID Number (1-255)"), 0, 255))
            request(12, hex2(*n));
        break;
    case 13:
    case 14:
        if (const auto n = askNumber(index == 13 ? QStringLiteral("Enter Take ON Time (15-3825)Seconds")
                                                 : QStringLiteral("Enter Take OFF Time (15-3825)Seconds"),
                                     15, 3825))
            request(index, byteOf(TimeValue(*n)));
        break;
    case 15:
        // Without the factory items only the broadcast wake-up is offered.
        if (!m_form.menus.mnuDiagSub[20].visible) {
            request(15, "00");
        } else if (const auto n = askNumber(QStringLiteral("Enter Node to Wake-up (1-255) 0=All."), 0, 255)) {
            request(16, QByteArray());
            request(15, hex2(*n));
        }
        break;
    case 16:
    case 17:
        request(index, kBlank);
        break;
    case 18: {
        const int limit = m_state.slotLimit();
        if (const auto n = askNumber(QStringLiteral("Enter a Logo number (1-%1)").arg(limit), 1, limit))
            request(18, decimal2(*n));
        break;
    }
    case 19:
        retrieveLogo();
        break;
    case 20:
        startUploadWait(20);
        break;
    case 21:
        if (const auto n = askNumber(QStringLiteral("Enter a Model number (01,04,07,15,31)"))) {
            const int model = (*n == 1 || *n == 4 || *n == 7 || *n == 15 || *n == 31) ? *n : 4;
            request(21, decimal2(model));
        }
        break;
    case 22:
        m_form.link.lblCopyRight.caption.clear();
        request(22, QByteArray());
        break;
    case 23:
        showDialog();
        break;
    default:
        // 0, 1, 2, 9, 10, 11: operations without a value.
        if (index >= 0 && index < kItems)
            request(index, QByteArray());
        break;
    }
}

void Diagnostics::startUploadWait(int code) {
    m_state.QxUploadActive = true;
    m_receiver.ReplyCountdown = kUploadWaitTicks;
    m_form.link.lblUpLoadStatus.caption = QStringLiteral("Waiting for Reply");
    request(code, QByteArray());
}

void Diagnostics::retrieveLogo() {
    if (!m_state.HdFlag) {
        startUploadWait(19);
        return;
    }
    // The HD model answers "    BGU" with a stream that only the HD collection keeps.
    m_state.HdUploadCount = 0;
    m_form.link.lblUpLoadStatus.caption = QStringLiteral("Waiting for Reply");
    m_state.HdUploadActive = true;
    if (m_hooks.prepareHdUpload)
        m_hooks.prepareHdUpload();
    request(19, QByteArray());
}

void Diagnostics::showDialog() {
    MenuItem& item = m_form.menus.mnuDiagSub[23];
    item.checked = !item.checked;
    m_state.ShowReply = item.checked;
    m_settings.writeBool(settings::ShowReply, m_state.ShowReply);
    int& height = m_form.window.geometry.height;
    if (m_state.ShowReply)
        height = std::max(height, kWindowHeightWithReplies);
    else
        // The reply line lies below the normal height; hiding it again gives the window its normal size.
        height = kWindowHeightNormal;
}

} // namespace hdv
