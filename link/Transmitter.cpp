#include "link/Transmitter.h"

#include "core/Logging.h"
#include "core/text/ByteText.h"

namespace hdv {

void Transmitter::SendCom(const QByteArray& text) {
    if (m_state.Loading)
        return;
    if (m_session.terminalOpen() && m_echo)
        m_echo(text);
    if (m_session.takePortReset())
        m_port.close();
    if (!m_port.isOpen()) {
        if (m_state.ComPortNumber == 0)
            return;
        m_startCom();
    }
    m_link.lblDiag.caption.clear();
    if (m_port.dtr()) {
        qCDebug(lcTraffic).noquote() << "write" << VisibleBytes(text);
        if (!m_port.write(text))
            m_errors.ShowError(QStringLiteral("The port did not accept the data to send."),
                               QStringLiteral("SendCom"));
        m_session.commandSent();
    } else {
        // A port that was never set up reaches no device.
        m_session.portClosed({QStringLiteral("DTR is off: no device")});
        m_window.caption = QStringLiteral("HDVistrel (No Node Detected)");
    }
    // Labels show each byte as the character with the same code.
    m_link.lblDiagSend.caption = QStringLiteral("SendCom: ") + QString::fromLatin1(text);
    m_session.countSent();
}

} // namespace hdv
