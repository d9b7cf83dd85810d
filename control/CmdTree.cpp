/*
 * Turns a numbered control code into a device command text, hands it to the send callback, and
 * keeps the panel's TAKE colour, level labels and stored slider values in step. CmdTree refuses to
 * build while loading, while the link is paused or while another build runs. It marks the builder
 * busy for the call and shows any std::exception from build through the error frame rather than
 * letting it escape.
 */
#include "control/CmdTree.h"

#include <stdexcept>

namespace hdv {
namespace {

// Four blanks follow a command's parameter; the fixed commands carry the same four blanks in their
// literal.
const QByteArray kTail("    ");

/// A failure inside one call: reported under the builder's name, never past it.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

CommandBuilder::CommandBuilder(SharedState& state, MainForm& form, Settings& settings, ErrorFrame& errors,
                               std::function<void(const QByteArray&)> sendCom,
                               std::function<void()> refreshPreview)
    : m_state(state), m_form(form), m_settings(settings), m_errors(errors), m_sendCom(std::move(sendCom)),
      m_refreshPreview(std::move(refreshPreview)) {}

// Turns a slider-derived number into the single raw byte a command carries; anything outside
// 0..255 throws BuildError, which CmdTree catches and shows.
QByteArray CommandBuilder::byteOf(int value) {
    if (value < 0 || value > 255)
        throw BuildError("Invalid procedure call or argument");
    return QByteArray(1, static_cast<char>(static_cast<unsigned char>(value)));
}

QString CommandBuilder::FadeLabel(int sliderValue) {
    // Slider 50 gives (50 × 4.995 + 5.5) / 100 = 2.5525 s and slider 100 gives 0.055 s, held at
    // float precision before printing.
    const float seconds = static_cast<float>(((100 - sliderValue) * 4.995 + 5.5) / 100.0);
    QString text = QString::number(static_cast<double>(seconds), 'g', 7);
    // The leading zero is dropped so a sub-second time reads ".055"; a negative one keeps its sign
    // and loses only the zero.
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    // Under a second one blank is put in front before cutting to four characters: 0.055 becomes "
    // .05", while 2.5525 becomes "2.55".
    if (seconds < 1.0f)
        return (QLatin1Char(' ') + text).left(4);
    return text.left(4);
}

void CommandBuilder::CmdTree(int code, QByteArray& parameter) {
    if (m_state.Loading || m_state.LinkPaused || m_state.BuilderBusy)
        return;
    m_state.BuilderBusy = true;
    m_form.link.lblUpLoadStatus.caption.clear();
    try {
        build(code, parameter);
    } catch (const std::exception& failure) {
        // Both flags are cleared on failure; a BuilderBusy left set would make every later call
        // return at the guard above.
        m_state.Loading = false;
        m_state.BuilderBusy = false;
        m_errors.ShowError(QString::fromLatin1(failure.what()), 0, QStringLiteral("CmdTree"));
        return;
    }
    m_state.BuilderBusy = false;
}

void CommandBuilder::build(int code, QByteArray& p) {
    ControlPanelForm& panel = m_form.panel;
    const auto send = [this](const QByteArray& text) { m_sendCom(text); };
    switch (code) {
    case 0:
        panel.optTAKE.backColour =
            panel.optTAKE.backColour == colours::Green ? colours::ButtonFace : colours::Green;
        send("ATT    ");
        break;
    case 1:
        send("AT0    ");
        panel.optTAKE.backColour = colours::ButtonFace;
        break;
    case 2:
        send("AT1    ");
        panel.optTAKE.backColour = colours::Green;
        break;
    case 3: {
        // An empty parameter means the slider's own value, sent inverted: slider 30 goes out as
        // byte 70.
        const QByteArray value = p.isEmpty() ? byteOf(100 - panel.hscrFade.value) : p;
        send("AFR" + value + kTail);
        panel.lblFade.caption = FadeLabel(panel.hscrFade.value);
        m_settings.write(settings::SliderFADE, QString::number(panel.hscrFade.value));
        break;
    }
    case 4: {
        const QByteArray value = p.isEmpty() ? byteOf(100 - panel.hscrMix.value) : p;
        send("AFL" + value + kTail);
        panel.lblRatio.caption = QString::number(panel.hscrMix.value);
        if (m_refreshPreview)
            m_refreshPreview();
        m_settings.write(settings::SliderMIX, panel.lblRatio.caption);
        break;
    }
    case 5: {
        const QByteArray value = p.isEmpty() ? byteOf(panel.hscrIntensity.value) : p;
        send("AIR" + value + kTail);
        panel.lblIntensity.caption = QString::number(panel.hscrIntensity.value);
        if (m_refreshPreview)
            m_refreshPreview();
        m_settings.write(settings::SliderINT, panel.lblIntensity.caption);
        break;
    }
    case 6:
        send("AHP" + p + kTail);
        break;
    case 7:
        send("AVP" + p + kTail);
        break;
    case 8:
        send("ALD    ");
        break;
    case 9:
        send("ASS    ");
        break;
    case 10:
        send("ASI    ");
        break;
    case 11:
        send("ACI    ");
        break;
    case 12:
        // The parameter is a reference, so a node number shorter than two characters becomes "01"
        // in the caller's text too; no tail follows.
        if (p.size() < 2)
            p = "01";
        send("ANI," + p);
        break;
    case 13:
        send("APA" + p + kTail);
        break;
    case 14:
        send("API" + p + kTail);
        break;
    case 15:
        send("WK," + p + kTail);
        break;
    case 16:
        send("SP    ");
        break;
    case 17:
        send("ARS    ");
        m_state.PortResetPending = true;
        break;
    case 18:
        send("AJ" + p + kTail);
        break;
    case 19:
        // Model number 5 gets the text with the blanks before the letters.
        send(m_state.ModelNumber == 5 ? QByteArray("    BGU") : QByteArray("ARM    "));
        break;
    case 20:
        send("ACM    ");
        break;
    case 21:
        send("ACT" + p + kTail);
        break;
    case 22:
        send("ARC    BGS    ");
        m_state.BannerCountdown = kBannerTicks;
        m_state.PortResetPending = true;
        break;
    case 24:
        send("ATN    ");
        break;
    case 25:
        send("ATP    ");
        break;
    case 26:
        send("ART    ");
        m_state.BannerCountdown = kBannerTicks;
        m_state.PortResetPending = true;
        break;
    case 29:
        send("AGP" + p + kTail);
        break;
    default:
        // 23 belongs to the diagnostics menu; 27, 28 and 30 on build nothing.
        break;
    }
}

} // namespace hdv
