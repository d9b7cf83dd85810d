#pragma once

#include "emulator/CommandParser.h"
#include "emulator/DeviceState.h"
#include "emulator/Responder.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>

#include <functional>

namespace hdv::emu {

/// The device's side of the line as the logo generator sees it: where its answers go, and the plug it
/// can pull. DeviceEmulator is one; tests use a recording one.
class ReplyLine {
public:
    virtual ~ReplyLine() = default;
    virtual void send(const QByteArray& bytes) = 0;
    virtual void hangUp() = 0;
};

/// A logo generator of one model: keeps the device's state, applies the program's commands and answers
/// those that have an answer. Attach it to a DeviceEmulator with setResponder(); or feed it directly
/// with receive().
///
/// It can be told to misbehave, to exercise the program's failure handling: answer nothing, answer
/// random bytes, answer too briefly for the program to take notice, or vanish from the line after a
/// number of bytes.
class LogoGenerator : public Responder {
public:
    enum class Misbehaviour {
        None,
        Silent,       // commands still act, but nothing is sent
        Garbage,      // each answer replaced by as many random bytes (at least 11)
        ShortReplies, // each answer cut to kShortReplyLength bytes
    };
    static constexpr qsizetype kShortReplyLength = 8;
    /// The program ignores anything shorter.
    static constexpr qsizetype kMinimumReplyLength = 11;

    using Clock = std::function<QDateTime()>;

    explicit LogoGenerator(int model = DeviceState::kHdModel);

    void onBytes(const QByteArray& chunk, DeviceEmulator& line) override;
    /// Takes the next bytes from the program; answers go to `line`.
    void receive(const QByteArray& chunk, ReplyLine& line);

    const DeviceState& state() const { return m_state; }
    DeviceState& state() { return m_state; }

    void setMisbehaviour(Misbehaviour misbehaviour) { m_misbehaviour = misbehaviour; }
    Misbehaviour misbehaviour() const { return m_misbehaviour; }
    /// Hangs the line up once this many more bytes have arrived (those bytes still act); negative:
    /// never. Also brings a vanished device back for a line that was opened again.
    void setVanishAfter(qint64 bytes) {
        m_vanishAfter = bytes;
        m_vanished = false;
    }
    bool hasVanished() const { return m_vanished; }
    void setGarbageSeed(quint32 seed) { m_random.seed(seed); }
    /// Stores every logo with one pixel changed, the one at the image's centre: a faulty memory that a
    /// read-back must catch.
    void setCorruptStoredPixel(bool on) { m_corruptPixel = on; }

    /// The host clock the device clock runs from (local time); the default is the real one.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDateTime deviceTime() const;

    /// What the device sends for the banner request: "(C)" line and identity line.
    QByteArray banner() const;
    /// The identity line's text without its line end; the HD model's carries "DO001D".
    QByteArray identity() const;

private:
    void apply(const Command& command);
    void answer(QByteArray reply);
    void resetSettings();

    DeviceState m_state;
    CommandParser m_parser;
    ReplyLine* m_line = nullptr;
    Misbehaviour m_misbehaviour = Misbehaviour::None;
    qint64 m_vanishAfter = -1;
    bool m_vanished = false;
    bool m_corruptPixel = false;
    QRandomGenerator m_random;
    Clock m_clock;
};

} // namespace hdv::emu
