/*
 * Speaks the Telnet side of a network serial link. start() offers COM-port control and binary
 * mode, encode() doubles IAC in outgoing data, and decode() runs a byte-by-byte state machine
 * whose state survives between calls, so commands split across reads still parse. Option requests
 * are answered under a per-option state, and agreement to the COM-port option sends the line
 * settings. setDtr and setRts remember the line and only send a control command once that option
 * is agreed.
 */
#include "link/TelnetCodec.h"

namespace hdv {
namespace {

// Raw bytes, not passed through encode(), so an IAC here is sent as a command.
QByteArray Bytes(std::initializer_list<std::uint8_t> values) {
    QByteArray bytes;
    for (const std::uint8_t value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

/// A subnegotiation longer than this is no COM-port message; its end is still awaited, its bytes dropped.
constexpr qsizetype kMaxSubnegotiation = 64;

} // namespace

QByteArray TelnetCodec::start() {
    // WantYes marks our own offers, so the server's agreement is taken without answering it again.
    m_local[kComPortOption] = OptionState::WantYes;
    m_local[kBinaryOption] = OptionState::WantYes;
    m_remote[kBinaryOption] = OptionState::WantYes;
    return Bytes({kIac, kWill, kComPortOption, kIac, kWill, kBinaryOption, kIac, kDo, kBinaryOption});
}

QByteArray TelnetCodec::encode(const QByteArray& data) {
    // Data without IAC goes out unchanged.
    if (!data.contains(static_cast<char>(kIac)))
        return data;
    QByteArray wire;
    // The 16 spare bytes cover that many doubled IACs before the array has to grow.
    wire.reserve(data.size() + 16);
    for (const char byte : data) {
        wire.append(byte);
        if (static_cast<std::uint8_t>(byte) == kIac)
            wire.append(byte);
    }
    return wire;
}

TelnetCodec::Decoded TelnetCodec::decode(const QByteArray& fromServer) {
    Decoded out;
    out.data.reserve(fromServer.size());
    for (const char c : fromServer) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (m_state) {
        case State::Data:
            if (byte == kIac)
                m_state = State::Command;
            else
                out.data.append(c);
            break;
        case State::Command:
            if (byte == kIac) {
                // IAC IAC is one literal 255 data byte.
                out.data.append(c);
                m_state = State::Data;
            } else if (byte >= kWill && byte <= kDont) {
                m_verb = byte;
                m_state = State::Option;
            } else if (byte == kSb) {
                m_sub.clear();
                m_state = State::Sub;
            } else {
                // NOP, data mark, go-ahead and the other two-byte commands carry nothing for the device.
                m_state = State::Data;
            }
            break;
        case State::Option:
            receiveOption(m_verb, byte, out.answer);
            m_state = State::Data;
            break;
        case State::Sub:
            if (byte == kIac)
                m_state = State::SubCommand;
            else if (m_sub.size() < kMaxSubnegotiation)
                m_sub.append(c);
            break;
        case State::SubCommand:
            if (byte == kIac) {
                // A doubled IAC inside a subnegotiation is one literal byte of its content.
                if (m_sub.size() < kMaxSubnegotiation)
                    m_sub.append(c);
                m_state = State::Sub;
            } else {
                // IAC SE ends it; any other command inside a subnegotiation is a broken one, ended alike.
                receiveSubnegotiation();
                m_state = State::Data;
            }
            break;
        }
    }
    return out;
}

bool TelnetCodec::acceptLocally(std::uint8_t option) {
    return option == kBinaryOption || option == kSuppressGoAheadOption || option == kComPortOption;
}

bool TelnetCodec::acceptRemotely(std::uint8_t option) {
    return option == kBinaryOption || option == kSuppressGoAheadOption;
}

void TelnetCodec::receiveOption(std::uint8_t verb, std::uint8_t option, QByteArray& answer) {
    // Once negotiatesWithoutEnd() holds, requests get no answer and are not counted.
    if (negotiatesWithoutEnd())
        return;
    // Only requests that draw an answer count: one that changes nothing costs the client nothing.
    const qsizetype answered = answer.size();
    answerOption(verb, option, answer);
    if (answer.size() > answered)
        ++m_negotiations;
}

void TelnetCodec::answerOption(std::uint8_t verb, std::uint8_t option, QByteArray& answer) {
    switch (verb) {
    case kDo:
        // Line settings follow only a fresh agreement to COM-port control. This includes WantYes
        // to Yes, where our earlier WILL stands and no second one is sent.
        if (receiveEnable(m_local[option], acceptLocally(option), kWill, kWont, option, answer) &&
            option == kComPortOption)
            answer += lineSettings();
        return;
    case kDont:
        receiveDisable(m_local[option], kWont, option, answer);
        return;
    case kWill:
        receiveEnable(m_remote[option], acceptRemotely(option), kDo, kDont, option, answer);
        return;
    case kWont:
        receiveDisable(m_remote[option], kDont, option, answer);
        return;
    default:
        return;
    }
}

bool TelnetCodec::receiveEnable(OptionState& state, bool acceptable, std::uint8_t agree, std::uint8_t refuse,
                                std::uint8_t option, QByteArray& answer) {
    switch (state) {
    case OptionState::No:
        // From No, a refused option stays No after the refusal is sent.
        answer += Bytes({kIac, acceptable ? agree : refuse, option});
        if (!acceptable)
            return false;
        state = OptionState::Yes;
        return true;
    case OptionState::Yes:
        return false; // already so: an answer would only start an echo
    case OptionState::WantNo:
        // Our refusal crossed its offer; the refusal stands.
        state = OptionState::No;
        return false;
    case OptionState::WantYes:
        state = OptionState::Yes;
        return true;
    }
    return false;
}

void TelnetCodec::receiveDisable(OptionState& state, std::uint8_t refuse, std::uint8_t option,
                                 QByteArray& answer) {
    // Only an option that is on draws a refusal, so a disable of one already off is not echoed
    // back.
    if (state == OptionState::Yes)
        answer += Bytes({kIac, refuse, option});
    state = OptionState::No;
}

void TelnetCodec::receiveSubnegotiation() {
    // The message needs at least the option byte and the command byte.
    if (m_sub.size() < 2 || static_cast<std::uint8_t>(m_sub[0]) != kComPortOption)
        return;
    const auto command = static_cast<std::uint8_t>(m_sub[1]);
    // The server answers with the client's command code plus kServerAnswerOffset. Its four value
    // bytes are read big-endian: 00 00 25 80 gives 9600.
    if (command == SetBaudRate + kServerAnswerOffset && m_sub.size() == 6) {
        m_serverBaudRate = 0;
        for (int i = 2; i < 6; ++i)
            m_serverBaudRate = (m_serverBaudRate << 8) | static_cast<std::uint8_t>(m_sub[i]);
    }
    // The server's other answers and its line and modem state notifications need nothing from the client.
}

QByteArray TelnetCodec::comPortCommand(std::uint8_t command, const QByteArray& value) {
    // The value goes through encode(), so a 255 byte in it is doubled and cannot end the
    // subnegotiation early.
    return Bytes({kIac, kSb, kComPortOption, command}) + encode(value) + Bytes({kIac, kSe});
}

QByteArray TelnetCodec::lineSettings() const {
    const QByteArray baud =
        Bytes({static_cast<std::uint8_t>(kBaudRate >> 24), static_cast<std::uint8_t>(kBaudRate >> 16),
               static_cast<std::uint8_t>(kBaudRate >> 8), static_cast<std::uint8_t>(kBaudRate)});
    // The settings go out in this order: baud rate, data size, parity, stop bits, no flow control,
    // then DTR and RTS as remembered.
    return comPortCommand(SetBaudRate, baud) + comPortCommand(SetDataSize, Bytes({8})) +
           comPortCommand(SetParity, Bytes({kParityNone})) +
           comPortCommand(SetStopSize, Bytes({kOneStopBit})) +
           comPortCommand(SetControl, Bytes({kControlNoFlowControl})) + lineControl(true) +
           lineControl(false);
}

QByteArray TelnetCodec::lineControl(bool dtrLine) const {
    const std::uint8_t value =
        dtrLine ? (m_dtr ? kControlDtrOn : kControlDtrOff) : (m_rts ? kControlRtsOn : kControlRtsOff);
    return comPortCommand(SetControl, Bytes({value}));
}

QByteArray TelnetCodec::setDtr(bool on) {
    m_dtr = on;
    // Before agreement the line is only remembered; lineSettings() sends it when the option is
    // agreed.
    return comPortAgreed() ? lineControl(true) : QByteArray();
}

QByteArray TelnetCodec::setRts(bool on) {
    m_rts = on;
    return comPortAgreed() ? lineControl(false) : QByteArray();
}

} // namespace hdv
