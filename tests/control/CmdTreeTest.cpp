/*
 * Drives the program's integer-coded CmdTree through vistrel() and checks the bytes it writes to
 * the fake serial port. It covers the command text for each code, the rewrite of code 12's short
 * parameter, the TAKE button colour and the fade label and stored slider settings. It also covers
 * the banner countdown that reopens the port, refusal while Loading, LinkPaused or BuilderBusy is
 * set, and the report of a failure. The fixture marks port 1 present and stores it as the ComPort,
 * starts the program, and clears what start-up wrote.
 */
#include "control/CmdTree.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

class CmdTree : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        start();
        port.clearWritten();
    }
    // Clears the port first so only this call's bytes return; the parameter is kept afterwards
    // because CmdTree may rewrite it.
    QByteArray run(int code, QByteArray parameter = {}) {
        port.clearWritten();
        vistrel().CmdTree(code, parameter);
        lastParameter = parameter;
        return port.written();
    }
    QByteArray lastParameter;
};

} // namespace

TEST_F(CmdTree, EveryCodeBuildsItsCommandText) {
    // With an empty parameter, codes 3 to 5 take their byte from these sliders: fade 100 and
    // intensity 0 give 0x00, and mix 99 gives 0x01.
    form().panel.hscrFade.value = 100;
    form().panel.hscrMix.value = 99;
    form().panel.hscrIntensity.value = 0;
    state().ModelNumber = 5;
    // Most commands end in four spaces; code 12 has none, code 19 leads with them, and code 22
    // writes two commands. Codes 23, 27, 28, 30 and -1 write nothing.
    const std::tuple<int, QByteArray, QByteArray> cases[] = {
        {0, "", "ATT    "},
        {1, "", "AT0    "},
        {2, "", "AT1    "},
        {3, "", QByteArray("AFR\x00    ", 8)},
        {3, "\x10", "AFR\x10    "},
        {4, "", "AFL\x01    "},
        {5, "", QByteArray("AIR\x00    ", 8)},
        {6, "4D", "AHP4D    "},
        {7, "0A", "AVP0A    "},
        {8, "", "ALD    "},
        {9, "", "ASS    "},
        {10, "", "ASI    "},
        {11, "", "ACI    "},
        {12, "7", "ANI,01"},
        {12, "1F", "ANI,1F"},
        {13, "\xff", "APA\xff    "},
        {14, "\x01", "API\x01    "},
        {15, "00", "WK,00    "},
        {16, "    ", "SP    "},
        {17, "    ", "ARS    "},
        {18, "03", "AJ03    "},
        {19, "", "    BGU"},
        {20, "", "ACM    "},
        {21, "04", "ACT04    "},
        {22, "    ", "ARC    BGS    "},
        {23, "", ""},
        {24, "", "ATN    "},
        {25, "", "ATP    "},
        {26, "    ", "ART    "},
        {27, "", ""},
        {28, "", ""},
        {29, "12", "AGP12    "},
        {30, "", ""},
        {-1, "", ""},
    };
    for (const auto& [code, parameter, expected] : cases) {
        state().PortResetPending = false; // keep every command on the same open port
        EXPECT_EQ(run(code, parameter).toHex(' '), expected.toHex(' ')) << "code " << code;
    }
    state().ModelNumber = 7;
    // Model 7 turns code 19 into a different command from the one model 5 gets above.
    EXPECT_EQ(run(19), QByteArray("ARM    "));
}

TEST_F(CmdTree, CodeTwelveRewritesTheCallersShortParameter) {
    run(12, "7");
    EXPECT_EQ(lastParameter, QByteArray("01"));
}

TEST_F(CmdTree, TakeColourFollowsTheCommands) {
    // Code 0 toggles the colour between ButtonFace and Green, while codes 1 and 2 set ButtonFace
    // and Green outright.
    form().panel.optTAKE.backColour = colours::Green;
    run(0);
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::ButtonFace);
    run(0);
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::Green);
    run(1);
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::ButtonFace);
    run(2);
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::Green);
}

TEST_F(CmdTree, FadeLabelAndStoredSliders) {
    // Each slider value paired with the text FadeLabel must give for it.
    const std::pair<int, const char*> labels[] = {
        {100, " .05"}, {50, "2.55"}, {1, "5.00"}, {99, " .10"}, {80, "1.05"}};
    for (const auto& [value, text] : labels)
        EXPECT_EQ(CommandBuilder::FadeLabel(value), QString::fromLatin1(text)) << value;

    form().panel.hscrFade.value = 50;
    run(3, "\x05"); // a caller's own value still leaves label and setting following the slider
    EXPECT_EQ(form().panel.lblFade.caption, QStringLiteral("2.55"));
    EXPECT_EQ(store.value(QStringLiteral("Slider-FADE")), QStringLiteral("50"));
    form().panel.hscrMix.value = 42;
    run(4);
    EXPECT_EQ(form().panel.lblRatio.caption, QStringLiteral("42"));
    EXPECT_EQ(store.value(QStringLiteral("Slider-MIX")), QStringLiteral("42"));
    form().panel.hscrIntensity.value = 77;
    run(5);
    EXPECT_EQ(form().panel.lblIntensity.caption, QStringLiteral("77"));
    EXPECT_EQ(store.value(QStringLiteral("Slider-INT")), QStringLiteral("77"));
}

TEST_F(CmdTree, BannerRequestsReopenThePortBeforeTheNextCommand) {
    // Code 22 starts a countdown of 200 and flags the port for a reset, so the next command
    // reopens it once.
    run(22);
    EXPECT_EQ(state().BannerCountdown, 200);
    const int opens = port.openCount;
    run(0);
    EXPECT_EQ(port.openCount, opens + 1);
    form().link.lblCopyRight.caption = QStringLiteral("(C) banner");
    run(26);
    state().LinkPaused = true; // keep the status poll from asking for the banner again
    ticks(200);
    EXPECT_TRUE(form().link.lblCopyRight.caption.isEmpty());
    EXPECT_EQ(state().BannerCountdown, -1);
}

TEST_F(CmdTree, RefusedWhileLoadingPausedOrBusy) {
    form().link.lblUpLoadStatus.caption = QStringLiteral("status");
    form().panel.hscrFade.value = 10;
    // Each flag is raised and lowered again, so only one holds at a time, and nothing may be
    // written while it is set.
    for (bool* flag : {&state().Loading, &state().LinkPaused, &state().BuilderBusy}) {
        *flag = true;
        EXPECT_TRUE(run(3).isEmpty());
        *flag = false;
    }
    EXPECT_EQ(form().link.lblUpLoadStatus.caption, QStringLiteral("status"));
    // A refused command stores nothing, so Slider-FADE keeps its earlier value.
    EXPECT_NE(store.value(QStringLiteral("Slider-FADE")), QStringLiteral("10"));
    run(30);
    EXPECT_TRUE(form().link.lblUpLoadStatus.caption.isEmpty())
        << "codes that build nothing still clear the status";
}

TEST_F(CmdTree, FailureIsReportedAndClearsTheFlags) {
    form().panel.hscrIntensity.value = 300; // no byte has this value
    run(5);
    // The failure is reported under the title CmdTree, and both flags are lowered, so the command
    // at the end still goes out.
    EXPECT_EQ(form().error.frameError.caption, QStringLiteral("CmdTree"));
    EXPECT_FALSE(state().BuilderBusy);
    EXPECT_FALSE(state().Loading);
    EXPECT_FALSE(run(0).isEmpty());
}
