/*
 * Checks CommandBuilder through typed Operation requests. It covers the command text written to
 * the fake port for each operation, the rewritten node-id parameter, the TAKE colour, the fade
 * label and stored sliders, the banner countdown, and refusal while a hold is active. Holds here
 * are objects from link() whose lifetime decides how long sending stays blocked, plus a terminal
 * pause set and cleared by calls. One test builds a CommandBuilder by hand from its own settings,
 * state, model, form and LinkSession, with a lambda that keeps the last text sent, so no program
 * or port is involved.
 */
#include "control/CommandBuilder.h"
#include "core/settings/MemorySettingsStore.h"
#include "support/ProgramFixture.h"

#include <QScopedValueRollback>
#include <functional>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

class CommandBuilderTest : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        start();
        port.clearWritten();
    }
    // Clears the port so the returned bytes belong to this request alone.
    QByteArray run(Operation operation, QByteArray parameter = {}) {
        port.clearWritten();
        vistrel().request(operation, parameter);
        return port.written();
    }
};

} // namespace

TEST_F(CommandBuilderTest, EveryOperationBuildsItsCommandText) {
    form().panel.hscrFade.value = 100;
    form().panel.hscrMix.value = 99;
    form().panel.hscrIntensity.value = 0;
    // Model 5 gives RetrieveLogo its "    BGU" form; model 7, set at the end, gives "ARM    ".
    deviceModel().setModelNumber(5);
    // The texts match the integer codes of CmdTree. Unassigned27, Unassigned28 and ShowReplies
    // write nothing.
    const std::tuple<Operation, QByteArray, QByteArray> cases[] = {
        {Operation::ToggleTake, "", "ATT    "},
        {Operation::TakeOff, "", "AT0    "},
        {Operation::TakeOn, "", "AT1    "},
        {Operation::SetFadeRate, "", QByteArray("AFR\x00    ", 8)},
        {Operation::SetFadeRate, "\x10", "AFR\x10    "},
        {Operation::SetMixLevel, "", "AFL\x01    "},
        {Operation::SetIntensity, "", QByteArray("AIR\x00    ", 8)},
        {Operation::SetHorizontalPosition, "4D", "AHP4D    "},
        {Operation::SetVerticalPosition, "0A", "AVP0A    "},
        {Operation::BeginLogoLoad, "", "ALD    "},
        {Operation::SaveSettingsToEeprom, "", "ASS    "},
        {Operation::SaveLogoToEeprom, "", "ASI    "},
        {Operation::BlinkTest, "", "ACI    "},
        {Operation::ChangeNodeId, "7", "ANI,01"},
        {Operation::ChangeNodeId, "1F", "ANI,1F"},
        {Operation::SetOnTime, "\xff", "APA\xff    "},
        {Operation::SetOffTime, "\x01", "API\x01    "},
        {Operation::WakeNode, "00", "WK,00    "},
        {Operation::SleepNodes, "    ", "SP    "},
        {Operation::RetrieveSettings, "    ", "ARS    "},
        {Operation::SelectLogo, "03", "AJ03    "},
        {Operation::RetrieveLogo, "", "    BGU"},
        {Operation::FactoryReset, "", "ACM    "},
        {Operation::SetModel, "04", "ACT04    "},
        {Operation::RetrieveBanner, "    ", "ARC    BGS    "},
        {Operation::ShowReplies, "", ""},
        {Operation::SelectNtsc, "", "ATN    "},
        {Operation::SelectPal, "", "ATP    "},
        {Operation::RetrieveTime, "    ", "ART    "},
        {Operation::Unassigned27, "", ""},
        {Operation::Unassigned28, "", ""},
        {Operation::SetGpiMode, "12", "AGP12    "},
    };
    for (const auto& [operation, parameter, expected] : cases) {
        link().takePortReset(); // keep every command on the same open port
        EXPECT_EQ(run(operation, parameter).toHex(' '), expected.toHex(' ')) << "code " << int(operation);
    }
    deviceModel().setModelNumber(7);
    EXPECT_EQ(run(Operation::RetrieveLogo), QByteArray("ARM    "));
}

TEST_F(CommandBuilderTest, ChangeNodeIdRewritesTheCallersShortParameter) {
    // The builder gets bare state, model and form of its own and a send function that stores the
    // text, so the bytes can be read without a serial port.
    MemorySettingsStore memory;
    Settings settings{memory};
    SharedState bare;
    DeviceModel bareModel;
    MainForm bareForm = DesignMainForm();
    ErrorFrame errors{bareForm.error};
    QByteArray sent;
    LinkSession session{bareForm.link, bare};
    CommandBuilder builder(bare, bareModel, session, bareForm.panel, bareForm.link.lblUpLoadStatus, settings,
                           errors, [&](const QByteArray& text) { sent = text; }, {});
    QByteArray parameter("7");
    // The parameter is passed so the builder can change it: the one-character "7" comes back as
    // "01", and the sent text uses the rewritten value.
    builder.CmdTree(Operation::ChangeNodeId, parameter);
    EXPECT_EQ(parameter, QByteArray("01"));
    EXPECT_EQ(sent, QByteArray("ANI,01"));
}

TEST_F(CommandBuilderTest, TakeColourFollowsTheCommands) {
    // ToggleTake flips between ButtonFace and Green; TakeOff and TakeOn set them outright.
    form().panel.optTAKE.backColour = colours::Green;
    run(Operation::ToggleTake);
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::ButtonFace);
    run(Operation::ToggleTake);
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::Green);
    run(Operation::TakeOff);
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::ButtonFace);
    run(Operation::TakeOn);
    EXPECT_EQ(form().panel.optTAKE.backColour, colours::Green);
}

TEST_F(CommandBuilderTest, FadeLabelAndStoredSliders) {
    const std::pair<int, const char*> labels[] = {
        {100, " .05"}, {50, "2.55"}, {1, "5.00"}, {99, " .10"}, {80, "1.05"}};
    for (const auto& [value, text] : labels)
        EXPECT_EQ(CommandBuilder::FadeLabel(value), QString::fromLatin1(text)) << value;

    form().panel.hscrFade.value = 50;
    run(Operation::SetFadeRate,
        "\x05"); // a caller's own value still leaves label and setting following the slider
    EXPECT_EQ(form().panel.lblFade.caption, QStringLiteral("2.55"));
    EXPECT_EQ(store.value(QStringLiteral("Slider-FADE")), QStringLiteral("50"));
    form().panel.hscrMix.value = 42;
    run(Operation::SetMixLevel);
    EXPECT_EQ(form().panel.lblRatio.caption, QStringLiteral("42"));
    EXPECT_EQ(store.value(QStringLiteral("Slider-MIX")), QStringLiteral("42"));
    form().panel.hscrIntensity.value = 77;
    run(Operation::SetIntensity);
    EXPECT_EQ(form().panel.lblIntensity.caption, QStringLiteral("77"));
    EXPECT_EQ(store.value(QStringLiteral("Slider-INT")), QStringLiteral("77"));
}

TEST_F(CommandBuilderTest, BannerRequestsReopenThePortBeforeTheNextCommand) {
    // RetrieveBanner starts a 200-tick countdown and asks for a port reset, which ToggleTake then
    // consumes by reopening the port once.
    run(Operation::RetrieveBanner);
    EXPECT_EQ(state().BannerCountdown, 200);
    const int opens = port.openCount;
    run(Operation::ToggleTake);
    EXPECT_EQ(port.openCount, opens + 1);
    form().link.lblCopyRight.caption = QStringLiteral("(C) banner");
    run(Operation::RetrieveTime);
    const auto quiet = link().pauseForTransfer(); // keep the status poll from asking for the banner again
    ticks(200);
    EXPECT_TRUE(form().link.lblCopyRight.caption.isEmpty());
    EXPECT_EQ(state().BannerCountdown, -1);
}

TEST_F(CommandBuilderTest, RefusedWhileLoadingPausedOrBusy) {
    form().link.lblUpLoadStatus.caption = QStringLiteral("status");
    form().panel.hscrFade.value = 10;
    const auto refused = [&] { EXPECT_TRUE(run(Operation::SetFadeRate).isEmpty()); };
    // Each hold blocks sending in its own way and ends when its lambda returns. The rollback of
    // Loading, the transfer pause and the builder hold release at scope end, while the terminal
    // pause is cleared through its setter.
    const std::function<void()> holds[] = {
        [&] {
            // QScopedValueRollback puts Loading back to its earlier value when the lambda returns.
            const QScopedValueRollback loading(state().Loading, true);
            refused();
        },
        [&] {
            const auto transfer = link().pauseForTransfer();
            refused();
        },
        [&] {
            link().setTerminalPaused(true);
            refused();
            link().setTerminalPaused(false);
        },
        [&] {
            const auto busy = link().buildCommand();
            refused();
        },
    };
    for (const auto& hold : holds) {
        hold();
        // After each hold ends, canSend must be true again, so no hold outlives its scope.
        EXPECT_TRUE(link().canSend()) << "every hold lets go when it ends";
    }
    EXPECT_EQ(form().link.lblUpLoadStatus.caption, QStringLiteral("status"));
    // Refused requests leave Slider-FADE unstored and the status caption as it was.
    EXPECT_NE(store.value(QStringLiteral("Slider-FADE")), QStringLiteral("10"));
    run(Operation::Unassigned27);
    EXPECT_TRUE(form().link.lblUpLoadStatus.caption.isEmpty())
        << "codes that build nothing still clear the status";
}

TEST_F(CommandBuilderTest, FailureIsReportedAndClearsTheFlags) {
    form().panel.hscrIntensity.value = 300; // no byte has this value
    run(Operation::SetIntensity);
    EXPECT_EQ(form().error.frameError.caption, QStringLiteral("CmdTree"));
    // The failed build must release the builder and lower Loading, or the ToggleTake below would
    // be refused.
    EXPECT_FALSE(link().building());
    EXPECT_FALSE(state().Loading);
    EXPECT_FALSE(run(Operation::ToggleTake).isEmpty());
}
