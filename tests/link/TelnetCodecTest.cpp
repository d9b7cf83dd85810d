#include "link/TelnetCodec.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace hdv {
namespace {

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

QByteArray AllByteValues() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

/// Feeds the server's bytes in pieces of this size and gathers what comes out.
TelnetCodec::Decoded DecodeInPieces(TelnetCodec& codec, const QByteArray& wire, qsizetype piece) {
    TelnetCodec::Decoded all;
    for (qsizetype at = 0; at < wire.size(); at += piece) {
        const TelnetCodec::Decoded part = codec.decode(wire.mid(at, piece));
        all.data += part.data;
        all.answer += part.answer;
    }
    return all;
}

// What ser2net sends on a new RFC 2217 connection: WILL and DO suppress-go-ahead, WILL ECHO, DONT ECHO,
// DO and WILL binary, DO COM-PORT-OPTION; then the device's bytes, its 0xFF doubled.
const QByteArray kServerGreeting =
    Bytes({255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44}) +
    QByteArray("BGERA\r") + Bytes({255, 255, 0});

// 9600 baud, 8 data bits, no parity, one stop bit, no flow control, DTR on, RTS on.
const QByteArray kLineSettings =
    Bytes({255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240}) + Bytes({255, 250, 44, 2, 8, 255, 240}) +
    Bytes({255, 250, 44, 3, 1, 255, 240}) + Bytes({255, 250, 44, 4, 1, 255, 240}) +
    Bytes({255, 250, 44, 5, 1, 255, 240}) + Bytes({255, 250, 44, 5, 8, 255, 240}) +
    Bytes({255, 250, 44, 5, 11, 255, 240});

TEST(TelnetCodec, OffersBinaryAndTheComPortOptionAndSetsTheLineOnceAgreed) {
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(5), kServerGreeting.size()}) {
        SCOPED_TRACE(piece);
        TelnetCodec codec;
        EXPECT_EQ(codec.setDtr(true), QByteArray());
        EXPECT_EQ(codec.setRts(true), QByteArray());
        EXPECT_EQ(codec.start(), Bytes({255, 251, 44, 255, 251, 0, 255, 253, 0}));
        const TelnetCodec::Decoded out = DecodeInPieces(codec, kServerGreeting, piece);
        EXPECT_EQ(out.data, QByteArray("BGERA\r") + Bytes({255, 0}));
        // DO suppress-go-ahead, WILL suppress-go-ahead, DONT ECHO; the offers already made need no answer.
        EXPECT_EQ(out.answer.toHex(' '),
                  (Bytes({255, 253, 3, 255, 251, 3, 255, 254, 1}) + kLineSettings).toHex(' '));
        EXPECT_TRUE(codec.comPortAgreed());
        // Said again, an agreed option is not answered again.
        EXPECT_EQ(codec.decode(Bytes({255, 253, 44, 255, 251, 0})).answer, QByteArray());
    }
}

TEST(TelnetCodec, LineControlFollowsTheRememberedStateAndGoesOutOnlyWhenAgreed) {
    TelnetCodec codec;
    codec.start();
    codec.setDtr(true); // RTS stays off
    const QByteArray agreed = codec.decode(Bytes({255, 253, 44})).answer;
    EXPECT_TRUE(agreed.endsWith(Bytes({255, 250, 44, 5, 8, 255, 240, 255, 250, 44, 5, 12, 255, 240})));
    EXPECT_EQ(codec.setDtr(false), Bytes({255, 250, 44, 5, 9, 255, 240}));
    EXPECT_EQ(codec.setRts(true), Bytes({255, 250, 44, 5, 11, 255, 240}));

    TelnetCodec refused;
    refused.start();
    const TelnetCodec::Decoded out = refused.decode(Bytes({255, 254, 44}) + QByteArray("ok"));
    EXPECT_EQ(out.answer, QByteArray()) << "a refusal of our own offer needs no answer";
    EXPECT_EQ(out.data, QByteArray("ok"));
    EXPECT_FALSE(refused.comPortAgreed());
    EXPECT_EQ(refused.setDtr(true), QByteArray());
}

TEST(TelnetCodec, EveryByteValuePassesBothWays) {
    const QByteArray all = AllByteValues() + AllByteValues();
    const QByteArray wire = TelnetCodec::encode(all);
    EXPECT_EQ(wire.size(), all.size() + 2);
    EXPECT_EQ(wire.count(Bytes({255, 255})), 2);
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(255), wire.size()}) {
        SCOPED_TRACE(piece);
        TelnetCodec codec;
        const TelnetCodec::Decoded out = DecodeInPieces(codec, wire, piece);
        EXPECT_EQ(out.data, all);
        EXPECT_EQ(out.answer, QByteArray());
    }
}

TEST(TelnetCodec, ServerAnswersAndNotificationsNeverReachTheDevicesBytes) {
    TelnetCodec codec;
    const QByteArray wire =
        QByteArray("AB") + Bytes({255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240}) + // baud answer
        QByteArray("C") + Bytes({255, 250, 44, 107, 255, 255, 255, 240}) +          // modem state 0xFF
        Bytes({255, 241}) + QByteArray("D") + Bytes({255, 249}) +                   // NOP, go-ahead
        Bytes({255, 250, 24, 1, 255, 240}) + QByteArray("E");                       // a foreign one
    for (const qsizetype piece : {qsizetype(1), wire.size()}) {
        SCOPED_TRACE(piece);
        const TelnetCodec::Decoded out = DecodeInPieces(codec, wire, piece);
        EXPECT_EQ(out.data, QByteArray("ABCDE"));
        EXPECT_EQ(out.answer, QByteArray());
        EXPECT_EQ(codec.serverBaudRate(), 9600u);
    }
    // A subnegotiation that never ends in time holds back only its own bytes.
    const TelnetCodec::Decoded flood = codec.decode(Bytes({255, 250, 44, 107}) + QByteArray(10000, 'x') +
                                                    Bytes({255, 240}) + QByteArray("F"));
    EXPECT_EQ(flood.data, QByteArray("F"));
}

TEST(TelnetCodec, OptionsItDoesNotKnowAreRefusedWithoutEndlessAnswers) {
    TelnetCodec codec;
    codec.start();
    // DO terminal-type, WILL ECHO, WILL status: refused one by one.
    EXPECT_EQ(codec.decode(Bytes({255, 253, 24, 255, 251, 1, 255, 251, 5})).answer,
              Bytes({255, 252, 24, 255, 254, 1, 255, 254, 5}));
    // The server withdraws binary after agreeing to it: acknowledged once, then silence.
    codec.decode(Bytes({255, 251, 0}));
    EXPECT_EQ(codec.decode(Bytes({255, 252, 0})).answer, Bytes({255, 254, 0}));
    EXPECT_EQ(codec.decode(Bytes({255, 252, 0})).answer, QByteArray());
}

// A server that repeats WILL/WONT/DO/DONT without a pause was answered every time (463 MB held, 328 MB of
// answers sent back). Each request that changes a state is answered once; past the limit nothing is, and
// the codec says the server negotiates without end, while the device's bytes still pass.
TEST(TelnetCodec, AServerThatNegotiatesWithoutEndIsAnsweredOnlyUpToTheLimit) {
    TelnetCodec codec;
    codec.start();
    const QByteArray round = Bytes({255, 251, 0, 255, 252, 0, 255, 253, 24, 255, 254, 24});
    // The first round: WILL binary completes our request (no answer), WONT binary is acknowledged, DO
    // terminal-type is refused, DONT terminal-type changes nothing.
    EXPECT_EQ(codec.decode(round).answer, Bytes({255, 254, 0, 255, 252, 24}));
    qsizetype answered = 0;
    for (int i = 0; i < 10000; ++i)
        answered += codec.decode(round).answer.size();
    EXPECT_TRUE(codec.negotiatesWithoutEnd());
    EXPECT_LE(answered, qsizetype(TelnetCodec::kNegotiationLimit) * 3);
    const TelnetCodec::Decoded after = codec.decode(round + QByteArray("ok"));
    EXPECT_EQ(after.answer, QByteArray());
    EXPECT_EQ(after.data, QByteArray("ok"));

    // A server that only says what it already said is never answered, and never cut off for it.
    TelnetCodec calm;
    calm.start();
    calm.decode(Bytes({255, 251, 3}));
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(calm.decode(Bytes({255, 251, 3})).answer, QByteArray());
}

} // namespace
} // namespace hdv
