#include "link/ReplyParser.h"

#include "core/settings/ValueRules.h"

#include <algorithm>
#include <optional>

namespace hdv {
namespace {

/// A field of the settings reply as a number, or nothing when it is not one (which ends the line).
std::optional<double> fieldValue(const QByteArray& field) {
    const QString text = QString::fromLatin1(field).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

int roundHalfEven(double value) {
    return rules::ToInt32(value);
}

} // namespace

ReplyParser::ReplyParser(SharedState& state, MainForm& form, Settings& settings, ErrorFrame& errors,
                         ParserHooks hooks)
    : m_state(state), m_form(form), m_settings(settings), m_errors(errors), m_hooks(std::move(hooks)) {}

QString ReplyParser::VideoModeName(int mode) {
    switch (mode & 31) {
    case 1:
        return QStringLiteral("SDTV 486i/M 4:3 4:4:4");
    case 2:
        return QStringLiteral("SDTV 486i 16:9 4:2:2");
    case 3:
        return QStringLiteral("SDTV 486i 4:3 4:2:2");
    case 9:
        return QStringLiteral("SDTV 568i/50 4:3 4:2:2");
    case 10:
        return QStringLiteral("SDTV 586i 16:9 4:2:2");
    case 11:
        return QStringLiteral("SDTV 586i 4:3 4:2:2");
    case 17:
        return QStringLiteral("HDTV 1035i/29.97/30 4:3 4:2:2");
    case 18:
        return QStringLiteral("HDTV 1080i/29.97/30 16:9 4:2:2");
    case 19:
        return QStringLiteral("HDTV 1080p/30 16:9 4:2:2");
    case 20:
        return QStringLiteral("HDTV 720p/M/60 16:9 4:2:2");
    case 25:
        return QStringLiteral("HDTV 1080i/25 16:9 4:2:2");
    case 26:
        return QStringLiteral("HDTV 1080p/25 16:9 4:2:2");
    case 28:
        return QStringLiteral("HDTV 1080i/50 16:9 4:2:2");
    case 29:
        return QStringLiteral("HDTV 1080i/23.98/24 16:9 4:2:2");
    default:
        return QStringLiteral("unknown");
    }
}

void ReplyParser::count() {
    const int recognised = (rules::Number(m_form.link.lblCount.caption) + 1) % 10000;
    m_form.link.lblCount.caption = QString::number(recognised);
}

void ReplyParser::becomeHdModel() {
    if (m_state.ModelNumber != 5) {
        m_state.ModelNumber = 5;
        m_settings.write(settings::QX_Model, QStringLiteral("5"));
    }
}

void ReplyParser::ParseReply(const QByteArray& line) {
    if (m_hooks.terminalLog)
        m_hooks.terminalLog(line);
    if (m_state.HdUploadCount < 0) {
        m_state.HdUploadCount = 0;
        if (m_hooks.hdUploadComplete)
            m_hooks.hdUploadComplete();
    }
    if (line.contains("RORU")) {
        becomeHdModel();
        if (m_hooks.applyHdSet)
            m_hooks.applyHdSet();
        return;
    }
    if (const qsizetype at = line.indexOf("DO001D"); at >= 0) {
        m_state.HdFlag = true;
        becomeHdModel();
        m_form.window.caption = QStringLiteral("HDVistrel - Model DIRU001D");
        const QByteArray identity = line.mid(at);
        m_form.link.lblFirmware.caption =
            QStringLiteral("Firmware: ") + QString::fromLatin1(identity.left(identity.size() - 1));
        if (m_hooks.applyHdSet)
            m_hooks.applyHdSet();
        return;
    }
    if (!line.contains("Logo")) {
        if (parseTaskReply(line))
            count();
        return;
    }
    parseSettingsReply(line);
}

bool ReplyParser::parseTaskReply(const QByteArray& line) {
    const QString slot = QString::number(m_state.SelectedLogo);
    if (line.contains("Time=")) {
        const qsizetype from = line.indexOf("Time");
        const qsizetype fot = line.indexOf("FOT");
        if (fot >= 0)
            m_form.link.lblDiag.caption =
                QString::fromLatin1(line.mid(from, std::max<qsizetype>(0, fot - from)));
        if (m_hooks.clockReply)
            m_hooks.clockReply(line);
        return true;
    }
    if (line.contains("BGERA")) {
        m_errors.ShowError(QStringLiteral("Image ") + slot + QStringLiteral(" is now erased."),
                           QStringLiteral("Task Done"));
        m_state.EraseConfirmed = true;
        return true;
    }
    if (line.contains("BGERR")) {
        m_errors.ShowError(QStringLiteral("A file transfer error has occured."),
                           QStringLiteral("Task incomplete"));
        return true;
    }
    if (line.contains("BGPGM")) {
        m_errors.ShowError(QStringLiteral("Image ") + slot +
                               QStringLiteral(" has been downloaded and saved."),
                           QStringLiteral("Task Done"));
        return true;
    }
    if (line.contains("BGTIM")) {
        m_errors.ShowError(QStringLiteral("Timing table has been downloaded and saved."),
                           QStringLiteral("Task Done"));
        return true;
    }
    if (line.contains("BGCLK")) {
        m_errors.ShowError(QStringLiteral("RORU Time Has Been Set."), QStringLiteral("Task Done"));
        return true;
    }
    return line.contains("FOT") && line.contains("PPS");
}

void ReplyParser::parseSettingsReply(const QByteArray& line) {
    ControlPanelForm& panel = m_form.panel;
    QByteArray rest = line.mid(line.indexOf("Logo") + 4);
    int index = 0;
    for (;;) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0 || index == 8)
            break;
        const QByteArray field = rest.left(comma);
        rest = rest.mid(comma + 1);
        const std::optional<double> value = fieldValue(field);
        if (!value)
            return; // a field that is not a number ends this line
        const double v = *value;
        switch (index++) {
        case 0: {
            const int slot = roundHalfEven(v);
            if (slot >= 1 && slot <= m_state.slotLimit() && m_hooks.selectSlot)
                m_hooks.selectSlot(slot);
            break;
        }
        case 1:
            panel.hscrIntensity.value = std::clamp(roundHalfEven(v * 100.0 / 255.0), 0, 99);
            break;
        case 2:
            panel.hscrFade.value = std::clamp(roundHalfEven(100.0 - v), 1, 100);
            if (m_hooks.refreshFadeLabel)
                m_hooks.refreshFadeLabel();
            break;
        case 3:
            panel.hscrMix.value = std::clamp(roundHalfEven(v), 0, 99);
            m_form.panel.lblRatio.caption = QString::fromLatin1(field).trimmed();
            break;
        case 4: {
            if (m_state.SelectedLogo > 15)
                m_state.SelectedLogo = 1;
            panel.txtHPOS.text = QString::number(roundHalfEven(v * 100.0 / 255.0));
            PictureBox& preview = m_form.strip.picPicture2[m_state.SelectedLogo];
            preview.geometry.left = std::clamp(roundHalfEven(v / 255.0 * 4020.0 + 60.0), 60, 4080);
            break;
        }
        case 5: {
            if (m_state.SelectedLogo > 15)
                m_state.SelectedLogo = 1;
            panel.txtVPOS.text = QString::number(roundHalfEven(v / 255.0 * 100.0));
            PictureBox& preview = m_form.strip.picPicture2[m_state.SelectedLogo];
            preview.geometry.top = std::clamp(roundHalfEven(v / 255.0 * 2880.0 + 240.0), 240, 3120);
            break;
        }
        case 6:
            panel.optTAKE.backColour = v != 0 ? colours::Green : colours::ButtonFace;
            break;
        case 7: {
            const int mode = roundHalfEven(v) & 31;
            m_state.HdVideo = mode >= 12;
            m_form.strip.RORU_mode.caption = QStringLiteral(" Video Mode:\r\n ") + VideoModeName(mode);
            break;
        }
        }
    }
    if (index == 8)
        count();
}

} // namespace hdv
