/*
 * Feeds device report lines through the event parser and checks how the panel mirror copies the
 * reported settings onto the control panel, the picture strip and the device model. The mirror
 * reaches the parser through a confirmed-state object built over a link session and a virtual
 * clock. It reports slot choices through a callback that records the slot and stores it as the
 * selected logo, so the tests can see which slots were accepted.
 */
#include "control/PanelMirror.h"
#include "control/CommandBuilder.h"
#include "core/time/VirtualTime.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

class PanelMirrorTest : public ::testing::Test {
protected:
    // Model 15 is set so the low slots these reports name are accepted.
    PanelMirrorTest() { model.setModelNumber(15); }
    void report(const QByteArray& line) { events.ParseReply(line); }

    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    DeviceEvents events;
    VirtualTime time;
    LinkSession link{form.link, state};
    ConfirmedState device{events, link, time};
    QList<int> selected;
    PanelMirror mirror{device, state, model, form.panel, form.strip, [this](int slot) {
                           selected << slot;
                           state.SelectedLogo = slot;
                       }};
};

} // namespace

TEST_F(PanelMirrorTest, SettingsReportMirrorsTheDeviceOnThePanel) {
    // A full report led by a newline: 255 reads as 99 on the intensity bar, mix and both position
    // boxes read 50, the slot's picture moves, and the take button turns green.
    report("\nLogo3,255,100,50,128,128,1,19,");
    EXPECT_EQ(selected, QList<int>{3});
    EXPECT_EQ(form.panel.hscrIntensity.value, 99);
    EXPECT_EQ(form.panel.hscrFade.value, 1);
    EXPECT_EQ(form.panel.lblFade.caption, CommandBuilder::FadeLabel(1));
    EXPECT_EQ(form.panel.hscrMix.value, 50);
    EXPECT_EQ(form.panel.lblRatio.caption, QStringLiteral("50"));
    EXPECT_EQ(form.panel.txtHPOS.text, QStringLiteral("50"));
    EXPECT_EQ(form.strip.picPicture2[3].geometry.left, 2078);
    EXPECT_EQ(form.panel.txtVPOS.text, QStringLiteral("50"));
    EXPECT_EQ(form.strip.picPicture2[3].geometry.top, 1686);
    EXPECT_EQ(form.panel.optTAKE.backColour, colours::Green);
    EXPECT_EQ(form.strip.RORU_mode.caption, QStringLiteral(" Video Mode:\r\n HDTV 1080p/30 16:9 4:2:2"));
    EXPECT_TRUE(model.hdVideo());
}

TEST_F(PanelMirrorTest, OnlyTheFieldsTheReportCarriesChangeAnything) {
    form.panel.hscrIntensity.value = 40;
    // A report that carries only one value after the slot changes the selection but leaves the
    // intensity bar at its earlier 40.
    report("Logo2,255");
    EXPECT_EQ(selected, QList<int>{2});
    EXPECT_EQ(form.panel.hscrIntensity.value, 40);
}

TEST_F(PanelMirrorTest, FieldsAreLimitedAsTheyStand) {
    struct Case {
        QByteArray line;
        int intensity, fade, mix;
        QString mode;
        bool hdVideo;
    };
    // Intensity 128 reads 50, and negative values read 0. Fade reads inverted within 1 to 100, so
    // 40 gives 60, 0 gives 100 and 200 gives 1. Mix stops at 99 and at 0. A line with leading junk
    // is still read.
    const Case cases[] = {
        {"Logo1,128,40,150,0,0,0,51,", 50, 60, 99, QStringLiteral("HDTV 1080p/30 16:9 4:2:2"), true},
        {"Logo1,0,0,0,255,255,0,3,", 0, 100, 0, QStringLiteral("SDTV 486i 4:3 4:2:2"), false},
        {"xxLogo1,-5,200,-3,0,0,0,7,", 0, 1, 0, QStringLiteral("unknown"), false},
    };
    for (const Case& c : cases) {
        report(c.line);
        EXPECT_EQ(form.panel.hscrIntensity.value, c.intensity) << c.line.constData();
        EXPECT_EQ(form.panel.hscrFade.value, c.fade) << c.line.constData();
        EXPECT_EQ(form.panel.hscrMix.value, c.mix) << c.line.constData();
        EXPECT_EQ(form.strip.RORU_mode.caption, QStringLiteral(" Video Mode:\r\n ") + c.mode)
            << c.line.constData();
        EXPECT_EQ(model.hdVideo(), c.hdVideo) << c.line.constData();
    }
    // Positions are checked once, after the last row, for slot 1, which all three rows named.
    EXPECT_EQ(form.strip.picPicture2[1].geometry.left, 60);
    EXPECT_EQ(form.strip.picPicture2[1].geometry.top, 240);
}

TEST_F(PanelMirrorTest, ASlotTheModelLacksIsNeverSelected) {
    // Model 5 lacks slot 9, so that report is dropped, while slot 4 is accepted.
    model.setModelNumber(5);
    report("Logo9,1,2,3,4,5,6,7,");
    EXPECT_TRUE(selected.isEmpty());
    report("Logo4,1,2,3,4,5,6,7,");
    EXPECT_EQ(selected, QList<int>{4});
}
