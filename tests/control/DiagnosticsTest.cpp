/*
 * Tests for the diagnostics menu items: each test builds a DiagProgram, picks items through run()
 * and checks the bytes on the simulated port, the questions asked and the changes to the form, the
 * store and the link session. DiagProgram starts the program on port 1 with a chosen model and,
 * optionally, the factory items, then clears what start-up wrote. run() must load the answers
 * before it clicks the item, and it clears earlier questions and bytes so each result covers one
 * click only.
 */
#include "control/Diagnostics.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

/// The whole program with the port open and the device link settled, so that the status poll is the only
/// other writer and is out of the way for a while.
struct DiagProgram : ProgramFixture {
    // The model string and the factory-items flag are written to the store before start(), so the
    // program reads them as it starts.
    explicit DiagProgram(const QString& model = QStringLiteral("5"), bool factoryItems = false) {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        store.set(QStringLiteral("QX_Model"), model);
        // These two store entries make the factory items visible: item 20 is then shown, and
        // Wake-up asks for a node and sends SP first.
        if (factoryItems) {
            store.set(QStringLiteral("Enables_A"), QStringLiteral("DIAG,"));
            store.set(QStringLiteral("Enables_B"), QStringLiteral("1,"));
        }
        start();
        // Start-up traffic is dropped here so a test sees only the bytes of the item it runs.
        port.clearWritten();
    }

    /// Runs the item with the operator's answers and returns the bytes it put on the line.
    QByteArray run(int index, QStringList answers = {}) {
        ask.dataAnswers = std::move(answers);
        ask.dataQuestions.clear();
        port.clearWritten();
        vistrel().mnuDiagSub_Click(index);
        return port.written();
    }
};

// A size is passed because several expected commands hold a 0x00 byte, and building a QByteArray
// from a char pointer alone would stop at that byte.
QByteArray bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

// One row of the table: the item index, the operator's answer, the one question expected (or none)
// and the exact bytes expected on the line.
struct ItemCase {
    int index;
    QString answer; // empty: the item asks nothing
    QString question;
    QByteArray sent;
};

} // namespace

TEST(Diagnostics, EachItemAsksItsQuestionAndPutsExactlyItsBytesOnTheLine) {
    const QString fade = QStringLiteral("Enter a Fade Rate (0-99)");
    const QString mix = QStringLiteral("Enter a Mix Percent (0-99)");
    const QString ire = QStringLiteral("Enter an Intensity Percent (0-99)");
    const QString horiz = QStringLiteral("Enter a Horizontal Position Percent (0-99)");
    const QString vert = QStringLiteral("Enter a Vertical Position Percent (0-99)");
    const QString id = QStringLiteral("Enter an ID Number (1-255)");
    const QString on = QStringLiteral("Enter Take ON Time (15-3825)Seconds");
    const QString off = QStringLiteral("Enter Take OFF Time (15-3825)Seconds");
    const QString logo = QStringLiteral("Enter a Logo number (1-4)");
    const QString model = QStringLiteral("Enter a Model number (01,04,07,15,31)");
    // The numbers show the scaling. Fade Rate sends 99 minus the answer clamped to 0-99, so 0
    // gives 0x63, 150 gives 0x00 and 2.5 gives 0x61. Mix does the same: 40% gives 59, which is
    // 0x3B. Intensity is clamped but not inverted. ID is clamped to 0-255 and sent as two hex
    // digits. Take times map 15-3825 onto 1-255, and answers outside that range are clamped. Logo
    // answers are held to 1-4.
    const ItemCase cases[] = {
        {0, {}, {}, "ATT    "},
        {1, {}, {}, "AT0    "},
        {2, {}, {}, "AT1    "},
        {3, "0", fade, bytes("AFR\x63    ", 8)},
        {3, "150", fade, bytes("AFR\x00    ", 8)},
        {3, "-7", fade, bytes("AFR\x63    ", 8)},
        {3, "slow", fade, bytes("AFR\x63    ", 8)}, // no number counts as 0
        {3, "2.5", fade, bytes("AFR\x61    ", 8)},  // halves round to even: 2
        {4, "99", mix, bytes("AFL\x00    ", 8)},
        {4, "40%", mix, bytes("AFL\x3B    ", 8)},
        {5, "0", ire, bytes("AIR\x00    ", 8)},
        {5, "120", ire, bytes("AIR\x63    ", 8)},
        {6, "0", horiz, "AHP22    "},  // 34
        {6, "50", horiz, "AHP5F    "}, // 50 / 99 * 120 + 34 = 94.6
        {6, "99", horiz, "AHP9A    "}, // 154
        {7, "0", vert, "AVP04    "},
        {7, "99", vert, "AVP37    "}, // 55
        {9, {}, {}, "ASS    "},
        {10, {}, {}, "ASI    "},
        {11, {}, {}, "ACI    "},
        {12, "200", id, "ANI,C8"},
        {12, "7", id, "ANI,07"},
        {12, "0", id, "ANI,00"},
        {12, "999", id, "ANI,FF"},
        {13, "15", on, bytes("APA\x01    ", 8)},
        {13, "3825", on, bytes("APA\xFF    ", 8)},
        {13, "1", on, bytes("APA\x01    ", 8)},
        {13, "99999", on, bytes("APA\xFF    ", 8)},
        {14, "1920", off, bytes("API\x80    ", 8)}, // 1905 * 255 / 3825 + 1 = 128
        {16, {}, {}, "SP    "},
        {17, {}, {}, "ARS    "},
        {18, "3", logo, "AJ03    "},
        {18, "9", logo, "AJ04    "},
        {18, "0", logo, "AJ01    "},
        {21, "3", model, "ACT04    "},
        {21, "15", model, "ACT15    "},
        {21, "1", model, "ACT01    "},
        {21, "31", model, "ACT31    "},
        {21, "none", model, "ACT04    "},
        {22, {}, {}, "ARC    BGS    "},
    };
    // Each row gets a fresh program, so no row can leave a checked menu, a stored value or an
    // upload state behind for the next row.
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.index << " answer " << c.answer.toStdString());
        DiagProgram p;
        // Both sides are compared as spaced hex, so a failure shows byte by byte where the
        // commands differ.
        EXPECT_EQ(p.run(c.index, {c.answer}).toHex(' '), c.sent.toHex(' '));
        // Items that take no answer must ask no question, and items that take an answer must ask
        // exactly one.
        EXPECT_EQ(p.ask.dataQuestions, c.question.isEmpty() ? QStringList{} : QStringList{c.question});
    }
}

TEST(Diagnostics, PositionItemsUseThePalScalesWhenPalIsSelected) {
    const struct {
        int index;
        const char* answer;
        QByteArray sent;
    } cases[] = {
        {6, "0", "AHP2A    "},                          // 42
        {6, "50", "AHP7D    "},                         // 50 / 99 * 164 + 42 = 124.8
        {6, "99", "AHPCE    "},                         // 206
        {7, "0", "AVP04    "},  {7, "99", "AVP44    "}, // 68
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        DiagProgram p;
        // Both radio values are set, so that PAL, not NTSC, is the selected standard. Horizontal
        // then spans 42-206 in place of 34-154, and vertical tops out at 68 in place of 55.
        p.form().panel.NTSC_PAL[0].value = false;
        p.form().panel.NTSC_PAL[1].value = true;
        EXPECT_EQ(p.run(c.index, {QString::fromLatin1(c.answer)}), c.sent);
    }
}

TEST(Diagnostics, AnEmptyAnswerIsACancelAndSendsNothing) {
    // Model 15 with the factory items is used because Wake-up asks a question only when the
    // factory items are shown, so every index in the list takes an answer.
    DiagProgram p(QStringLiteral("15"), true);
    for (int index : {3, 4, 5, 6, 7, 12, 13, 14, 15, 18, 21}) {
        SCOPED_TRACE(index);
        // A null answer counts as a cancel: the question is still asked once, but no byte is sent.
        EXPECT_TRUE(p.run(index, {QString()}).isEmpty());
        EXPECT_EQ(p.ask.dataQuestions.size(), 1);
    }
}

TEST(Diagnostics, SelectLogoOffersTheModelsSlotLimit) {
    DiagProgram p(QStringLiteral("15"));
    // On model 15 the logo range grows to 1-15, and an answer of 16 is clamped to 15.
    EXPECT_EQ(p.run(18, {QStringLiteral("12")}), QByteArray("AJ12    "));
    EXPECT_EQ(p.ask.dataQuestions, QStringList{QStringLiteral("Enter a Logo number (1-15)")});
    EXPECT_EQ(p.run(18, {QStringLiteral("16")}), QByteArray("AJ15    "));
}

TEST(Diagnostics, WakeupWakesAllNodesUnlessTheFactoryItemsAreShownThenAsksAndSleepsFirst) {
    DiagProgram plain;
    ASSERT_FALSE(plain.form().menus.mnuDiagSub[20].visible);
    EXPECT_EQ(plain.run(15), QByteArray("WK,00    "));
    EXPECT_TRUE(plain.ask.dataQuestions.isEmpty());

    DiagProgram factory(QStringLiteral("5"), true);
    ASSERT_TRUE(factory.form().menus.mnuDiagSub[20].visible);
    EXPECT_EQ(factory.run(15, {QStringLiteral("31")}), QByteArray("SP    WK,1F    "));
    EXPECT_EQ(factory.ask.dataQuestions, QStringList{QStringLiteral("Enter Node to Wake-up (1-255) 0=All.")});
    EXPECT_EQ(factory.run(15, {QStringLiteral("0")}), QByteArray("SP    WK,00    "));
    // The node number is clamped to 255, which gives FF, and 0 selects all nodes.
    EXPECT_EQ(factory.run(15, {QStringLiteral("4096")}), QByteArray("SP    WK,FF    "));
}

TEST(Diagnostics, RetrieveLogoOnAStandardModelWaitsForTheUploadStream) {
    DiagProgram p(QStringLiteral("4"));
    // The receiver counts its wait down only after about 120 ticks, when the link is ready.
    p.ticks(120); // the link settles, so the receiver counts its wait down
    ASSERT_TRUE(p.link().ready());
    ASSERT_FALSE(p.deviceModel().hdFlag());
    // A stale caption is set so the test can show that the wait countdown replaces it one tick
    // after the request.
    p.form().link.lblUpLoadStatus.caption = QStringLiteral("Done");
    EXPECT_EQ(p.run(19), QByteArray("ARM    "));
    EXPECT_TRUE(p.link().uploading(LinkSession::Upload::Standard));
    EXPECT_FALSE(p.link().uploading(LinkSession::Upload::Hd));
    p.ticks(1);
    EXPECT_EQ(p.form().link.lblUpLoadStatus.caption, QStringLiteral("Waiting for Reply 499"));
    p.port.clearWritten();
    // Nothing at all is written for 300 ticks, which shows that the status poll holds back while
    // the standard upload is awaited.
    p.ticks(300);
    EXPECT_TRUE(p.port.written().isEmpty())
        << "the status poll keeps off the line while the upload is awaited";
}

TEST(Diagnostics, RetrieveLogoOnTheHdModelPreparesTheHdUpload) {
    DiagProgram p(QStringLiteral("5"));
    ASSERT_TRUE(p.deviceModel().hdFlag());
    int prepared = 0;
    // The second hook runs during the HD preparation, and it checks that the HD upload is already
    // flagged at that point.
    p.vistrel().diagnostics().setHooks({{}, [&] {
                                            EXPECT_TRUE(p.link().uploading(LinkSession::Upload::Hd));
                                            ++prepared;
                                        }});
    // A stale byte count is planted so the test can check that the item resets it to 0.
    p.link().countHdUploadBytes(77);
    EXPECT_EQ(p.run(19), QByteArray("    BGU"));
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(p.link().uploading(LinkSession::Upload::Hd));
    EXPECT_EQ(p.link().hdUploadBytes(), 0);
    EXPECT_FALSE(p.link().uploading(LinkSession::Upload::Standard))
        << "a standard collection would swallow the HD stream";
}

TEST(Diagnostics, FactoryResetWaitsLikeAStandardUploadEvenOnTheHdModel) {
    DiagProgram p(QStringLiteral("5"), true);
    p.ticks(120);
    // On the HD model, item 20 still starts a standard wait and not the HD path that item 19
    // takes.
    EXPECT_EQ(p.run(20), QByteArray("ACM    "));
    EXPECT_TRUE(p.link().uploading(LinkSession::Upload::Standard));
    p.ticks(1);
    EXPECT_EQ(p.form().link.lblUpLoadStatus.caption, QStringLiteral("Waiting for Reply 499"));
}

TEST(Diagnostics, SendLogoClearsTheStatusAndStartsTheDownloadItself) {
    DiagProgram p;
    int downloads = 0;
    // The first hook stands in for the download, so the test can count that item 8 starts it once.
    p.vistrel().diagnostics().setHooks({[&] { ++downloads; }, {}});
    p.form().link.lblUpLoadStatus.caption = QStringLiteral("Saving Image");
    EXPECT_TRUE(p.run(8).isEmpty()) << "the item itself sends no command";
    EXPECT_EQ(downloads, 1);
    EXPECT_TRUE(p.form().link.lblUpLoadStatus.caption.isEmpty());
}

TEST(Diagnostics, RetrieveCopyrightBlanksTheBannerBeforeAskingForIt) {
    DiagProgram p;
    p.form().link.lblCopyRight.caption = QStringLiteral("(C) old banner");
    // The old banner is blanked first, so any later text can only come from the reply to ARC.
    EXPECT_EQ(p.run(22), QByteArray("ARC    BGS    "));
    EXPECT_TRUE(p.form().link.lblCopyRight.caption.isEmpty());
}

TEST(Diagnostics, ShowDialogTogglesTheReplyLineItsSettingAndTheWindowHeight) {
    DiagProgram p;
    ASSERT_FALSE(p.form().menus.mnuDiagSub[23].checked);
    ASSERT_EQ(p.form().window.geometry.height, kWindowHeightNormal);

    // The toggle writes nothing to the port. It flips the check mark, stores True or False under
    // ShowReply and switches the window height between the two constants.
    EXPECT_TRUE(p.run(23).isEmpty());
    EXPECT_TRUE(p.form().menus.mnuDiagSub[23].checked);
    EXPECT_EQ(p.store.value(QStringLiteral("ShowReply")), QStringLiteral("True"));
    EXPECT_EQ(p.form().window.geometry.height, kWindowHeightWithReplies);

    p.run(23);
    EXPECT_FALSE(p.form().menus.mnuDiagSub[23].checked);
    EXPECT_EQ(p.store.value(QStringLiteral("ShowReply")), QStringLiteral("False"));
    EXPECT_EQ(p.form().window.geometry.height, kWindowHeightNormal);

    // Turning the replies off only shrinks a window at the replies height. A window made taller by
    // hand keeps its height.
    p.form().window.geometry.height = 7000;
    p.run(23);
    EXPECT_EQ(p.form().window.geometry.height, 7000) << "a taller window is left as it is";
}
