/*
 * Builds the command text for each live-control Operation and sends it through the send callback,
 * updating the panel's TAKE colour, level labels and stored slider values as it goes. Both request
 * and CmdTree go through the link session: nothing is built while it says it cannot send, and the
 * session's busy marker is held until CmdTree returns. The text actually sent then goes to the
 * sent listener. A std::exception from build is shown under "CmdTree" with Loading cleared, and no
 * listener call follows.
 */
#include "control/CommandBuilder.h"

#include "core/Logging.h"
#include "core/text/ByteEncoding.h"

namespace hdv {
namespace {

// Four blanks follow a command's parameter.
const QByteArray kTail("    ");

} // namespace

CommandBuilder::CommandBuilder(SharedState& state, const DeviceModel& model, LinkSession& session,
                               ControlPanelForm& panel, Label& lblUpLoadStatus, Settings& settings,
                               ErrorFrame& errors, std::function<void(const QByteArray&)> sendCom,
                               std::function<void()> refreshPreview)
    : m_state(state), m_model(model), m_session(session), m_panel(panel), m_lblUpLoadStatus(lblUpLoadStatus),
      m_settings(settings), m_errors(errors), m_sendCom(std::move(sendCom)),
      m_refreshPreview(std::move(refreshPreview)) {}

// Slider 1 gives (99 × 4.995 + 5.5) / 100 = 5.00005 s, cut to "5.00"; slider 100 gives 0.055 s,
// which becomes " .05" after the blank pad and cut.
QString CommandBuilder::FadeLabel(int sliderValue) {
    const float seconds = static_cast<float>(((100 - sliderValue) * 4.995 + 5.5) / 100.0);
    QString text = QString::number(static_cast<double>(seconds), 'g', 7);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    if (seconds < 1.0f)
        return (QLatin1Char(' ') + text).left(4);
    return text.left(4);
}

// The parameter is a copy here, so the ChangeNodeId replacement in CmdTree never reaches the
// caller of request.
void CommandBuilder::request(Operation operation, QByteArray parameter) {
    CmdTree(operation, parameter);
}

void CommandBuilder::CmdTree(Operation operation, QByteArray& parameter) {
    // A refused operation is only traced to the debug log; the caller is not told.
    if (!m_session.canSend()) {
        qCDebug(lcControl) << "operation" << int(operation) << "not built: loading, paused or busy";
        return;
    }
    qCDebug(lcControl) << "operation" << int(operation);
    // Held until CmdTree returns on either path, so by the header's canSend rule no other command
    // is built meanwhile.
    auto busy = m_session.buildCommand();
    m_lblUpLoadStatus.caption.clear();
    try {
        std::optional<QByteArray> sent;
        build(operation, parameter, sent);
        // Operations that send nothing leave sent empty, so the listener hears only commands that
        // went out.
        if (sent && m_sentListener)
            m_sentListener(operation, *sent);
    } catch (const std::exception& failure) {
        m_state.Loading = false;
        m_errors.ShowError(QString::fromLatin1(failure.what()), QStringLiteral("CmdTree"));
    }
}

void CommandBuilder::build(Operation operation, QByteArray& p, std::optional<QByteArray>& sent) {
    ControlPanelForm& panel = m_panel;
    // Each case sends at most once, so sent holds the operation's whole command text.
    const auto send = [this, &sent](const QByteArray& text) {
        m_sendCom(text);
        sent = text;
    };
    switch (operation) {
    case Operation::ToggleTake:
        panel.optTAKE.backColour =
            panel.optTAKE.backColour == colours::Green ? colours::ButtonFace : colours::Green;
        send("ATT    ");
        break;
    case Operation::TakeOff:
        send("AT0    ");
        panel.optTAKE.backColour = colours::ButtonFace;
        break;
    case Operation::TakeOn:
        send("AT1    ");
        panel.optTAKE.backColour = colours::Green;
        break;
    case Operation::SetFadeRate: {
        // An empty parameter means the slider's value inverted: slider 30 goes out as the byte 70;
        // a given parameter is sent as it is.
        const QByteArray value = p.isEmpty() ? byteOrThrow(100 - panel.hscrFade.value) : p;
        send("AFR" + value + kTail);
        panel.lblFade.caption = FadeLabel(panel.hscrFade.value);
        m_settings.write(settings::SliderFADE, QString::number(panel.hscrFade.value));
        break;
    }
    case Operation::SetMixLevel: {
        const QByteArray value = p.isEmpty() ? byteOrThrow(100 - panel.hscrMix.value) : p;
        send("AFL" + value + kTail);
        panel.lblRatio.caption = QString::number(panel.hscrMix.value);
        if (m_refreshPreview)
            m_refreshPreview();
        m_settings.write(settings::SliderMIX, panel.lblRatio.caption);
        break;
    }
    case Operation::SetIntensity: {
        const QByteArray value = p.isEmpty() ? byteOrThrow(panel.hscrIntensity.value) : p;
        send("AIR" + value + kTail);
        panel.lblIntensity.caption = QString::number(panel.hscrIntensity.value);
        if (m_refreshPreview)
            m_refreshPreview();
        m_settings.write(settings::SliderINT, panel.lblIntensity.caption);
        break;
    }
    case Operation::SetHorizontalPosition:
        send("AHP" + p + kTail);
        break;
    case Operation::SetVerticalPosition:
        send("AVP" + p + kTail);
        break;
    case Operation::BeginLogoLoad:
        send("ALD    ");
        break;
    case Operation::SaveSettingsToEeprom:
        send("ASS    ");
        break;
    case Operation::SaveLogoToEeprom:
        send("ASI    ");
        break;
    case Operation::BlinkTest:
        send("ACI    ");
        break;
    case Operation::ChangeNodeId:
        // A node number shorter than two characters becomes "01", written into the caller's text
        // as well; no tail follows.
        if (p.size() < 2)
            p = "01";
        send("ANI," + p);
        break;
    case Operation::SetOnTime:
        send("APA" + p + kTail);
        break;
    case Operation::SetOffTime:
        send("API" + p + kTail);
        break;
    case Operation::WakeNode:
        send("WK," + p + kTail);
        break;
    case Operation::SleepNodes:
        send("SP    ");
        break;
    case Operation::RetrieveSettings:
        send("ARS    ");
        // After the text goes out the session is asked for a port reset, as for the banner and
        // time requests below.
        m_session.requestPortReset();
        break;
    case Operation::SelectLogo:
        send("AJ" + p + kTail);
        break;
    case Operation::RetrieveLogo:
        // The HD model takes the text with the blanks before the letters.
        send(m_model.modelNumber() == DeviceModel::kHdModel ? QByteArray("    BGU") : QByteArray("ARM    "));
        break;
    case Operation::FactoryReset:
        send("ACM    ");
        break;
    case Operation::SetModel:
        send("ACT" + p + kTail);
        break;
    case Operation::RetrieveBanner:
        // Two commands in one text; the banner countdown restarts at kBannerTicks.
        send("ARC    BGS    ");
        m_state.BannerCountdown = kBannerTicks;
        m_session.requestPortReset();
        break;
    case Operation::SelectNtsc:
        send("ATN    ");
        break;
    case Operation::SelectPal:
        send("ATP    ");
        break;
    case Operation::RetrieveTime:
        send("ART    ");
        m_state.BannerCountdown = kBannerTicks;
        m_session.requestPortReset();
        break;
    case Operation::SetGpiMode:
        send("AGP" + p + kTail);
        break;
    // These operations build and send nothing.
    case Operation::ShowReplies: // the diagnostics menu's own item
    case Operation::Unassigned27:
    case Operation::Unassigned28:
        break;
    }
}

} // namespace hdv
