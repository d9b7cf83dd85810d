#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace hdv {

/// The Telnet side of a terminal server's COM-port control (RFC 2217 over RFC 854), without any socket:
/// bytes from the server go in, the device's bytes and the answers owed to the server come out.
///
/// The client asks to send and receive binary (so carriage returns and NULs pass untouched) and offers the
/// COM-port option; once the server accepts it, the line is set to 9600 baud, 8 data bits, no parity, one
/// stop bit, no flow control, and DTR and RTS as last set. The Telnet escape byte 0xFF is doubled on the
/// way out and undoubled on the way in, so every byte value passes; negotiation and the server's COM-port
/// answers and notifications never appear among the device's bytes. Options other than binary, suppress-
/// go-ahead and the COM-port option are refused. A chunk may end anywhere, even inside a command.
///
/// Each option's state on each side follows the Q method of RFC 1143, so an answer goes out only when a
/// request changes the state (or refuses an option) and two sides never echo each other. A server that has
/// drawn kNegotiationLimit answers on one connection is not a terminal server at work: the codec stops
/// answering and says so (negotiatesWithoutEnd), and the port drops the connection.
class TelnetCodec {
public:
    struct Decoded {
        QByteArray data;   // the device's bytes
        QByteArray answer; // what the client owes the server now
    };

    /// The client's opening offers, sent as soon as the connection stands.
    QByteArray start();
    /// The device's bytes as they go on the wire.
    static QByteArray encode(const QByteArray& data);
    Decoded decode(const QByteArray& fromServer);

    /// Remembers the line's state; the bytes that set it on the server (empty until the option is agreed).
    QByteArray setDtr(bool on);
    QByteArray setRts(bool on);

    /// The server accepted the COM-port option (the line settings went out with its acceptance).
    bool comPortAgreed() const { return m_local[kComPortOption] == OptionState::Yes; }
    /// The speed the server reported after the client set it, or 0.
    quint32 serverBaudRate() const { return m_serverBaudRate; }
    /// The server made more option requests that needed an answer than any honest negotiation does.
    bool negotiatesWithoutEnd() const { return m_negotiations >= kNegotiationLimit; }

    /// Answered option requests a connection may bring: a terminal server makes about a dozen when it starts.
    static constexpr int kNegotiationLimit = 200;

    static constexpr std::uint8_t kIac = 255;
    static constexpr std::uint8_t kDont = 254;
    static constexpr std::uint8_t kDo = 253;
    static constexpr std::uint8_t kWont = 252;
    static constexpr std::uint8_t kWill = 251;
    static constexpr std::uint8_t kSb = 250;
    static constexpr std::uint8_t kSe = 240;
    static constexpr std::uint8_t kBinaryOption = 0;
    static constexpr std::uint8_t kSuppressGoAheadOption = 3;
    static constexpr std::uint8_t kComPortOption = 44;

    /// COM-port commands from client to server; the server answers each with the code plus 100.
    enum ComPortCommand : std::uint8_t {
        SetBaudRate = 1,
        SetDataSize = 2,
        SetParity = 3,
        SetStopSize = 4,
        SetControl = 5,
    };
    static constexpr std::uint8_t kServerAnswerOffset = 100;
    static constexpr std::uint8_t kParityNone = 1;
    static constexpr std::uint8_t kOneStopBit = 1;
    static constexpr std::uint8_t kControlNoFlowControl = 1;
    static constexpr std::uint8_t kControlDtrOn = 8;
    static constexpr std::uint8_t kControlDtrOff = 9;
    static constexpr std::uint8_t kControlRtsOn = 11;
    static constexpr std::uint8_t kControlRtsOff = 12;
    static constexpr quint32 kBaudRate = 9600;

private:
    /// One side of one option, after RFC 1143 without the queue (this client never changes its mind while
    /// a request of its own is unanswered).
    enum class OptionState : std::uint8_t { No, Yes, WantNo, WantYes };
    enum class State { Data, Command, Option, Sub, SubCommand };

    void receiveOption(std::uint8_t verb, std::uint8_t option, QByteArray& answer);
    void answerOption(std::uint8_t verb, std::uint8_t option, QByteArray& answer);
    /// The server offers to enable (WILL) or asks this client to (DO); true when the option became enabled.
    static bool receiveEnable(OptionState& state, bool acceptable, std::uint8_t agree, std::uint8_t refuse,
                              std::uint8_t option, QByteArray& answer);
    /// The server will not (WONT) or asks this client not to (DONT).
    static void receiveDisable(OptionState& state, std::uint8_t refuse, std::uint8_t option,
                               QByteArray& answer);
    void receiveSubnegotiation();
    static bool acceptLocally(std::uint8_t option);
    static bool acceptRemotely(std::uint8_t option);
    static QByteArray comPortCommand(std::uint8_t command, const QByteArray& value);
    QByteArray lineSettings() const;
    QByteArray lineControl(bool dtrLine) const;

    std::array<OptionState, 256> m_local{};  // what this client does (WILL/WONT)
    std::array<OptionState, 256> m_remote{}; // what the server does (DO/DONT from us)
    int m_negotiations = 0;
    State m_state = State::Data;
    std::uint8_t m_verb = 0;
    QByteArray m_sub;
    bool m_dtr = false;
    bool m_rts = false;
    quint32 m_serverBaudRate = 0;
};

} // namespace hdv
