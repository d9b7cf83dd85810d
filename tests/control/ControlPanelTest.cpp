/*
 * Tests ControlPanel against a designed MainForm, in-memory settings and a RecordingRequests stub
 * that keeps each operation and parameter instead of sending. Hooks record each slot whose bitmap
 * is loaded, whether Loading was raised during that load, and how many preview redraws were asked
 * for. The cases cover the TAKE and level controls, the video standard, time labels, typed and
 * dragged positions with their clamping, device bytes and preview place, and the drag throttle.
 * They also cover logo selection and the strip's groups of four, show modes and the panel lock. A
 * second fixture puts a real CommandBuilder behind the panel, so the text that would go on the
 * line can be checked.
 */
#include "control/ControlPanel.h"
#include "control/CommandBuilder.h"
#include "core/settings/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace hdv;

namespace {

/// One request as the panel hands it to the command builder.
struct Request {
    // The default only fills a value; each recorded request sets both fields.
    Operation operation = Operation::ToggleTake;
    QByteArray parameter;
    // The defaulted comparison lets EXPECT_EQ compare whole request lists.
    bool operator==(const Request&) const = default;
};

// gtest finds PrintTo by argument-dependent lookup, so a mismatch shows as the operation number
// and the hex parameter.
void PrintTo(const Request& r, std::ostream* os) {
    *os << "{" << int(r.operation) << ", \"" << r.parameter.toHex(' ').toStdString() << "\"}";
}

using Requests = std::vector<Request>;

class RecordingRequests final : public CommandRequests {
public:
    void request(Operation operation, QByteArray parameter) override {
        calls.push_back({operation, parameter});
    }
    // Always true, so the panel is never held back and each request reaches calls.
    bool canSend() const override { return true; }
    Requests calls;
};

std::string str(const QString& text) {
    return text.toStdString();
}

class ControlPanelTest : public ::testing::Test {
protected:
    ControlPanelTest() {
        // The hooks are set before the panel is built from them; they capture this, so they read
        // Loading and duringLoad when called, not when set.
        hooks.loadSlotBitmap = [this](int slot) {
            loads.push_back(slot);
            loadingDuringLoad.push_back(state.Loading);
            if (duringLoad)
                duringLoad();
        };
        hooks.redrawPreview = [this] { ++redraws; };
        // Built in the body, after every member the panel takes has been initialised.
        panel =
            std::make_unique<ControlPanel>(state, model,
                                           ControlPanel::FormParts{form.panel, form.strip, form.menus,
                                                                   form.window, form.link.lblUpLoadStatus},
                                           settings, errors, requests, hooks);
        // Model 15 allows slots 1 to 15; slot 1 is current and its preview shown, the state most
        // tests start from.
        model.setModelNumber(15);
        state.SelectedLogo = 1;
        form.strip.picPicture2[1].visible = true;
    }

    std::optional<QString> stored(const char* key) const { return store.value(QString::fromLatin1(key)); }

    /// Puts the current slot's preview where a test wants it, and lets the throttle run out.
    void placePicture(int left, int top) {
        // Runs kDragThrottleTicks ticks after placing the preview, so a throttle armed by an
        // earlier move has run out and the next move is acted on.
        form.strip.picPicture2[state.SelectedLogo].geometry.left = left;
        form.strip.picPicture2[state.SelectedLogo].geometry.top = top;
        for (int i = 0; i < ControlPanel::kDragThrottleTicks; ++i)
            panel->dragThrottleTick();
    }

    void usePal(bool pal) {
        // Index 0 is NTSC and index 1 PAL; both are set so exactly one is on.
        form.panel.NTSC_PAL[0].value = !pal;
        form.panel.NTSC_PAL[1].value = pal;
    }

    MemorySettingsStore store;
    Settings settings{store};
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    RecordingRequests requests;
    ControlPanelHooks hooks;
    std::unique_ptr<ControlPanel> panel;

    // Slots passed to loadSlotBitmap, in call order.
    std::vector<int> loads;
    // Loading as seen inside each load call.
    std::vector<bool> loadingDuringLoad;
    // Optional extra action run inside a load.
    std::function<void()> duringLoad;
    int redraws = 0;
};

// ---- TAKE, levels, video standard ------------------------------------------------------------------------

TEST_F(ControlPanelTest, LiveControlsRequestTheirOperationWithAnEmptyParameter) {
    // Member function pointers convert to std::function<void(ControlPanel&)>, so each handler is
    // called with the panel as its argument; Scroll and Change of a slider ask for the same
    // operation.
    const std::pair<std::function<void(ControlPanel&)>, Operation> cases[] = {
        {&ControlPanel::optTAKE_Click, Operation::ToggleTake},
        {&ControlPanel::hscrFade_Scroll, Operation::SetFadeRate},
        {&ControlPanel::hscrFade_Change, Operation::SetFadeRate},
        {&ControlPanel::hscrMix_Scroll, Operation::SetMixLevel},
        {&ControlPanel::hscrMix_Change, Operation::SetMixLevel},
        {&ControlPanel::hscrIntensity_Scroll, Operation::SetIntensity},
        {&ControlPanel::hscrIntensity_Change, Operation::SetIntensity},
    };
    for (const auto& [handler, operation] : cases) {
        requests.calls.clear();
        handler(*panel);
        // Each handler sends one request with an empty parameter, which leaves the builder to read
        // the level from the slider.
        EXPECT_EQ(requests.calls, (Requests{{operation, {}}})) << "operation " << int(operation);
    }
    requests.calls.clear();
    panel->NEGATE_Click();
    // NEGATE sends nothing through the panel.
    EXPECT_TRUE(requests.calls.empty());
}

TEST_F(ControlPanelTest, VideoStandardIsStoredBeforeItIsSent) {
    // The stored value starts at 0 so the later check shows a change.
    store.set(QStringLiteral("NTSC_PAL"), QStringLiteral("0"));
    panel->NTSC_PAL_Click(1);
    EXPECT_EQ(stored("NTSC_PAL"), QStringLiteral("1"));
    EXPECT_TRUE(form.panel.NTSC_PAL[1].value);
    EXPECT_FALSE(form.panel.NTSC_PAL[0].value);
    panel->NTSC_PAL_Click(0);
    EXPECT_EQ(stored("NTSC_PAL"), QStringLiteral("0"));
    EXPECT_TRUE(form.panel.NTSC_PAL[0].value);
    // PAL is asked for on index 1 and NTSC on index 0, in click order.
    EXPECT_EQ(requests.calls, (Requests{{Operation::SelectPal, {}}, {Operation::SelectNtsc, {}}}));

    requests.calls.clear();
    // Index 2 is neither standard: nothing is sent and the stored 0 stays.
    panel->NTSC_PAL_Click(2);
    EXPECT_TRUE(requests.calls.empty());
    EXPECT_EQ(stored("NTSC_PAL"), QStringLiteral("0"));
}

// ---- On time and cycle time ------------------------------------------------------------------------------

TEST_F(ControlPanelTest, TimeLabelIsHoursMinutesSecondsOfQuarterMinutes) {
    // Each unit is 15 seconds: 255 gives 3,825 seconds, which is 1:03:45, and 510 gives 7,650
    // seconds, which is 2:07:30.
    const std::pair<int, const char*> cases[] = {
        {1, "0:00:15"},   {3, "0:00:45"},   {4, "0:01:00"},   {239, "0:59:45"},
        {240, "1:00:00"}, {255, "1:03:45"}, {510, "2:07:30"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(str(ControlPanel::TimeLabel(value)), text) << value;
}

TEST_F(ControlPanelTest, CycleLabelShowsOnTimePlusOffTime) {
    // The cycle is on time plus off time: 4 + 236 = 240 quarter minutes, one hour.
    form.panel.hscrTimeOn.value = 4;
    form.panel.hscrTimeInt.value = 236;
    panel->hscrTimeInt_Scroll();
    EXPECT_EQ(str(form.panel.lblOnTime.caption), "0:01:00");
    EXPECT_EQ(str(form.panel.lblCycTime.caption), "1:00:00");
    EXPECT_TRUE(requests.calls.empty()) << "scrolling only updates the labels";
}

TEST_F(ControlPanelTest, TimeChangesSendTheValueAsOneBinaryByte) {
    // The value goes out as one raw byte (255 as 0xFF), not as text; the cycle becomes 255 + 1 =
    // 256 quarter minutes, 1:04:00.
    form.panel.hscrTimeOn.value = 255;
    form.panel.hscrTimeInt.value = 1;
    panel->hscrTimeOn_Change();
    panel->hscrTimeInt_Change();
    EXPECT_EQ(requests.calls, (Requests{{Operation::SetOnTime, QByteArray(1, '\xff')},
                                        {Operation::SetOffTime, QByteArray(1, '\x01')}}));
    EXPECT_EQ(str(form.panel.lblCycTime.caption), "1:04:00");
}

// ---- Typed position --------------------------------------------------------------------------------------

struct TypedCase {
    // The text typed, whether PAL is chosen, the text left in the box, and the two hex digits
    // sent.
    const char* typed;
    bool pal;
    const char* rewritten;
    QByteArray hex;
    int place; // preview top (vertical) or left (horizontal), twips
};

TEST_F(ControlPanelTest, TypedVerticalPositionIsClampedSentAndMovesThePreview) {
    // The percent is clamped to 0..100 (-20 to 0; 150 and 99999 to 100), spaces are trimmed, "1e2"
    // reads as 100 and "12.5" as 12. The bytes lie on a line from 0x04 to 0x37 for NTSC and 0x06
    // to 0x44 for PAL. So 50 percent NTSC lands on 29.5 and 75 percent PAL on 52.5, expected as
    // the even 0x1E and 0x34. The top runs from 240 to 3120 twips, 28.8 per percent, so 12 gives
    // 585.6, kept as 586.
    const TypedCase cases[] = {
        {"150", false, "100", "37", 3120},   {"150", true, "100", "44", 3120},
        {"0", false, "0", "04", 240},        {"0", true, "0", "06", 240},
        {"50", false, "50", "1E", 1680},     {"50", true, "50", "25", 1680},
        {"-20", false, "0", "04", 240},      {"12.5", false, "12", "0A", 586},
        {" 7 ", false, "7", "08", 442},      {"1e2", false, "100", "37", 3120},
        {"99999", false, "100", "37", 3120}, {"75", true, "75", "34", 2400},
    };
    for (const TypedCase& c : cases) {
        requests.calls.clear();
        usePal(c.pal);
        form.panel.txtVPOS.text = QString::fromLatin1(c.typed);
        panel->txtVPOS_KeyUp();
        EXPECT_EQ(str(form.panel.txtVPOS.text), c.rewritten) << c.typed;
        EXPECT_EQ(requests.calls, (Requests{{Operation::SetVerticalPosition, c.hex}}))
            << c.typed << (c.pal ? " PAL" : " NTSC");
        // The preview of slot 1, the current one, moves to the typed place.
        EXPECT_EQ(form.strip.picPicture2[1].geometry.top, c.place) << c.typed;
    }
    EXPECT_FALSE(form.error.frameError.visible);
}

TEST_F(ControlPanelTest, TypedHorizontalPositionIsClampedSentAndMovesThePreview) {
    // Horizontal bytes run from 0x22 to 0x9A for NTSC and from 0x2A to 0xCE for PAL, and the left
    // edge from 60 to 4080 twips. 50 percent NTSC gives 34 + 120/2 = 94, which is 0x5E.
    const TypedCase cases[] = {
        {"100", false, "100", "9A", 4080}, {"100", true, "100", "CE", 4080},  {"0", false, "0", "22", 60},
        {"0", true, "0", "2A", 60},        {"50", false, "50", "5E", 2070},   {"33", false, "33", "49", 1386},
        {"33", true, "33", "60", 1386},    {"250", false, "100", "9A", 4080},
    };
    for (const TypedCase& c : cases) {
        requests.calls.clear();
        usePal(c.pal);
        form.panel.txtHPOS.text = QString::fromLatin1(c.typed);
        panel->txtHPOS_Click();
        EXPECT_EQ(str(form.panel.txtHPOS.text), c.rewritten) << c.typed;
        EXPECT_EQ(requests.calls, (Requests{{Operation::SetHorizontalPosition, c.hex}}))
            << c.typed << (c.pal ? " PAL" : " NTSC");
        EXPECT_EQ(form.strip.picPicture2[1].geometry.left, c.place) << c.typed;
    }
}

TEST_F(ControlPanelTest, NonNumericPositionIsReportedAndResetEmptyTextIsLeftAlone) {
    struct Case {
        std::function<void(ControlPanel&)> handler;
        TextBox* box;
        const char* message;
        const char* title;
    };
    // The vertical box is tried through Click and the horizontal one through KeyUp, the events the
    // previous tests did not use. The horizontal message gives 34 to 154, the NTSC byte range 0x22
    // to 0x9A.
    const Case cases[] = {
        {&ControlPanel::txtVPOS_Click, &form.panel.txtVPOS, "Allowable Range 0 to 100%", "txtVPOS"},
        {&ControlPanel::txtHPOS_KeyUp, &form.panel.txtHPOS, "Allowable Range 34 to 154  ", "txtHPOS"},
    };
    const Geometry before = form.strip.picPicture2[1].geometry;
    for (const Case& c : cases) {
        for (const char* typed : {"abc", "12x", " ", "-"}) {
            // Dismissing the error first lets each case show the frame again on its own.
            errors.cmdErrOK_Click();
            c.box->text = QString::fromLatin1(typed);
            c.handler(*panel);
            // Text that is not a number is reset to "0" with an error titled by the box's name;
            // empty text stays empty and raises nothing.
            EXPECT_EQ(str(c.box->text), "0") << typed;
            EXPECT_TRUE(form.error.frameError.visible) << typed;
            EXPECT_EQ(str(form.error.lblErrMsg.caption), c.message);
            EXPECT_EQ(str(form.error.frameError.caption), c.title);
        }
        errors.cmdErrOK_Click();
        c.box->text.clear();
        c.handler(*panel);
        EXPECT_TRUE(c.box->text.isEmpty());
        EXPECT_FALSE(form.error.frameError.visible);
    }
    EXPECT_TRUE(requests.calls.empty());
    // Nothing was sent and the preview has not moved.
    EXPECT_EQ(form.strip.picPicture2[1].geometry, before);
}

// ---- Dragging --------------------------------------------------------------------------------------------

TEST_F(ControlPanelTest, DraggedPlaceBecomesPercentAndDeviceValues) {
    struct Case {
        bool pal;
        double dx, dy;
        int left, top;
        const char *hpos, *vpos;
        QByteArray vertical, horizontal;
    };
    // Moves of 9000 twips either way push the preview past both edges, so it clamps to 60..4080
    // left and 240..3120 top, and the bytes are the end values. The last case moves the top to
    // 1680 - 1368 = 312, which is (312 - 240) / 28.8 = 2.5 percent.
    const Case cases[] = {
        {false, -9000, -9000, 60, 240, "0", "0", "04", "22"},
        {true, -9000, -9000, 60, 240, "0", "0", "06", "2A"},
        {false, 9000, 9000, 4080, 3120, "100", "100", "37", "9A"},
        {true, 9000, 9000, 4080, 3120, "100", "100", "44", "CE"},
        {false, 0, -1368, 2078, 312, "50", "2", "05", "5E"}, // 2.5 percent rounds to the even 2
    };
    for (const Case& c : cases) {
        requests.calls.clear();
        usePal(c.pal);
        placePicture(2078, 1680);
        // The first argument is the slot; it matches the current slot 1, so the drag starts and
        // the pointer changes.
        panel->picPicture2_MouseDown(1, 300, 100);
        EXPECT_EQ(form.window.pointer, MousePointer::Drag);
        panel->picPicture2_MouseMove(1, 300 + c.dx, 100 + c.dy);
        EXPECT_EQ(form.strip.picPicture2[1].geometry.left, c.left);
        EXPECT_EQ(form.strip.picPicture2[1].geometry.top, c.top);
        EXPECT_EQ(str(form.panel.txtHPOS.text), c.hpos);
        EXPECT_EQ(str(form.panel.txtVPOS.text), c.vpos);
        // Each accepted move sends the vertical position before the horizontal one.
        EXPECT_EQ(requests.calls, (Requests{{Operation::SetVerticalPosition, c.vertical},
                                            {Operation::SetHorizontalPosition, c.horizontal}}));
        // Release ends the drag and restores the default pointer.
        panel->picPicture2_MouseUp(1, 0, 0);
        EXPECT_EQ(form.window.pointer, MousePointer::Default);
        EXPECT_FALSE(panel->dragging());
    }
}

TEST_F(ControlPanelTest, DragFollowsThePointerRelativeToThePicture) {
    placePicture(2078, 1680);
    // The grab point is (500, 200) in picture coordinates. A move to (1220, 488) is an offset of
    // (720, 288), so the preview goes to 2078 + 720 = 2798 and 1680 + 288 = 1968, which are 68 and
    // 60 percent.
    panel->picPicture2_MouseDown(1, 500, 200);
    panel->picPicture2_MouseMove(1, 500 + 720, 200 + 288);
    EXPECT_EQ(form.strip.picPicture2[1].geometry.left, 2798);
    EXPECT_EQ(form.strip.picPicture2[1].geometry.top, 1968);
    EXPECT_EQ(str(form.panel.txtVPOS.text), "60");
    EXPECT_EQ(str(form.panel.txtHPOS.text), "68");
    EXPECT_EQ(requests.calls,
              (Requests{{Operation::SetVerticalPosition, "23"}, {Operation::SetHorizontalPosition, "73"}}));

    // The picture moved with the pointer, so the pointer is back on the grab point in picture coordinates.
    placePicture(2798, 1968);
    requests.calls.clear();
    // A zero offset leaves the place alone, but the same two positions are still sent again.
    panel->picPicture2_MouseMove(1, 500, 200);
    EXPECT_EQ(form.strip.picPicture2[1].geometry.left, 2798);
    EXPECT_EQ(form.strip.picPicture2[1].geometry.top, 1968);
    EXPECT_EQ(requests.calls,
              (Requests{{Operation::SetVerticalPosition, "23"}, {Operation::SetHorizontalPosition, "73"}}));
}

TEST_F(ControlPanelTest, DragSendsAtMostOncePerThreeTicks) {
    placePicture(2078, 1680);
    panel->picPicture2_MouseDown(1, 0, 0);
    // The first move is acted on at once: it sends two requests and arms the throttle at 3.
    panel->picPicture2_MouseMove(1, 40, 0);
    ASSERT_EQ(requests.calls.size(), 2u);
    EXPECT_EQ(panel->dragThrottle(), 3);

    // While the throttle runs, moves neither send nor move the preview; each tick counts it down
    // by one.
    for (int tick = 0; tick < 3; ++tick) {
        panel->picPicture2_MouseMove(1, 80, 0);
        EXPECT_EQ(requests.calls.size(), 2u) << "tick " << tick;
        EXPECT_EQ(form.strip.picPicture2[1].geometry.left, 2118) << "held moves leave the picture";
        panel->dragThrottleTick();
    }
    panel->picPicture2_MouseMove(1, 80, 0);
    EXPECT_EQ(requests.calls.size(), 4u);
    // After three ticks the next move is acted on: the whole offset of 80 from the grab point is
    // applied to the preview, now at 2118, giving 2198.
    EXPECT_EQ(form.strip.picPicture2[1].geometry.left, 2198) << "the held offset is caught up";

    // Extra ticks stop the count at 0 rather than going below.
    for (int tick = 0; tick < 10; ++tick)
        panel->dragThrottleTick();
    EXPECT_EQ(panel->dragThrottle(), 0);
}

TEST_F(ControlPanelTest, HoverArmsTheThrottleButMovesNothing) {
    placePicture(2078, 1680);
    // A move without a drag still arms the throttle but sends nothing; the preview keeps its place
    // and its 2048 by 512 size.
    panel->picPicture2_MouseMove(1, 400, 400);
    EXPECT_EQ(panel->dragThrottle(), 3);
    EXPECT_TRUE(requests.calls.empty());
    EXPECT_EQ(form.strip.picPicture2[1].geometry, (Geometry{2078, 1680, 2048, 512}));
}

TEST_F(ControlPanelTest, DragIgnoresOtherSlotsAndTheLockedPanel) {
    placePicture(2078, 1680);
    // Slot 2 is not the current slot, so neither a press nor a move on it does anything, not even
    // arm the throttle.
    panel->picPicture2_MouseDown(2, 0, 0);
    EXPECT_FALSE(panel->dragging());
    EXPECT_EQ(form.window.pointer, MousePointer::Default);
    panel->picPicture2_MouseMove(2, 900, 900);
    EXPECT_EQ(panel->dragThrottle(), 0);

    // With the panel locked, a press and move on the current slot send nothing and leave the
    // preview where it is.
    panel->mnuPanelLock_Click();
    panel->picPicture2_MouseDown(1, 0, 0);
    panel->picPicture2_MouseMove(1, 900, 900);
    EXPECT_TRUE(requests.calls.empty());
    EXPECT_EQ(form.strip.picPicture2[1].geometry.left, 2078);
}

TEST_F(ControlPanelTest, ReleaseEndsTheDragEvenAfterTheSlotChanged) {
    placePicture(2078, 1680);
    panel->picPicture2_MouseDown(1, 0, 0);
    // The slot changes during the drag; releasing on the old slot must still end it, so a later
    // move on slot 2 sends nothing.
    panel->selectSlotFromDevice(2);
    panel->picPicture2_MouseUp(1, 0, 0);
    EXPECT_FALSE(panel->dragging());
    placePicture(2078, 1680);
    panel->picPicture2_MouseMove(2, 900, 900);
    EXPECT_TRUE(requests.calls.empty());
}

TEST_F(ControlPanelTest, ReleaseKeepsABusyPointer) {
    // Release leaves a Busy pointer as it is, where a Drag pointer goes back to the default.
    form.window.pointer = MousePointer::Busy;
    panel->picPicture2_MouseUp(1, 0, 0);
    EXPECT_EQ(form.window.pointer, MousePointer::Busy);
}

// ---- Logo selection --------------------------------------------------------------------------------------

TEST_F(ControlPanelTest, LogoClickSelectsSendsStoresAndShowsItsPreview) {
    // Leftover captions and checks from slot 1 are set so the test can see they are replaced.
    form.link.lblUpLoadStatus.caption = QStringLiteral("Reading Data 100");
    form.menus.mnuLogoSel[1].checked = true;
    form.strip.optLOGO[1].value = true;
    form.strip.lblImgSize.caption = QStringLiteral("Image:\r\n64 Wide X 32 High\r\n2048 Pixels");
    form.strip.lblImageSettings.caption = QStringLiteral("Image Parameters: 000 000 000 000 000 0C8");
    panel->optLOGO_Click(3);

    // The slot goes out as two decimal digits, "03" here and "12" below.
    EXPECT_EQ(requests.calls, (Requests{{Operation::SelectLogo, "03"}}));
    EXPECT_EQ(state.SelectedLogo, 3);
    EXPECT_EQ(stored("LogoSelect"), QStringLiteral("3"));
    EXPECT_TRUE(form.link.lblUpLoadStatus.caption.isEmpty());
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(form.menus.mnuLogoSel[n].checked, n == 3) << n;
        EXPECT_EQ(form.strip.optLOGO[n].value, n == 3) << n;
    }
    EXPECT_FALSE(form.strip.picPicture2[1].visible);
    EXPECT_TRUE(form.strip.picPicture2[3].visible);
    // No bitmap path is recorded for slot 3, so no load runs; the size caption is emptied and the
    // settings caption is cut back to its heading.
    EXPECT_TRUE(loads.empty()) << "no bitmap recorded for the slot";
    EXPECT_TRUE(form.strip.lblImgSize.caption.isEmpty())
        << "an empty slot keeps no figures of the slot before";
    EXPECT_EQ(form.strip.lblImageSettings.caption, QStringLiteral("Image Parameters:"));

    requests.calls.clear();
    // The menu entry follows the same path as the option button.
    panel->mnuLogoSel_Click(12);
    EXPECT_EQ(requests.calls, (Requests{{Operation::SelectLogo, "12"}}));
    EXPECT_TRUE(form.menus.mnuLogoSel[12].checked);
    EXPECT_FALSE(form.strip.picPicture2[3].visible);
}

TEST_F(ControlPanelTest, LogoClicksOutsideTheModelOrOnTheCurrentSlotDoNothing) {
    // Model 5 has four slots. Each pair is the current slot and the clicked slot: the current slot
    // itself, then 0, 5, -1 and 16 outside the range, and slot 4 while it is current.
    model.setModelNumber(5); // four slots
    const std::pair<int, int> cases[] = {{1, 1}, {1, 0}, {1, 5}, {1, -1}, {1, 16}, {4, 4}};
    // Takes a snapshot of 60 flags, four for each of the 15 slots, to show nothing in the strip or
    // menu changed.
    const auto strip = [this] {
        std::vector<bool> seen;
        for (int n = 1; n <= 15; ++n) {
            seen.push_back(form.strip.optLOGO[n].visible);
            seen.push_back(form.strip.optLOGO[n].value);
            seen.push_back(form.strip.picPicture2[n].visible);
            seen.push_back(form.menus.mnuLogoSel[n].checked);
        }
        return seen;
    };
    form.link.lblUpLoadStatus.caption = QStringLiteral("kept");
    for (const auto& [current, clicked] : cases) {
        state.SelectedLogo = current;
        const std::vector<bool> before = strip();
        panel->optLOGO_Click(clicked);
        // All three entry points (button, menu and device report) must ignore these slots.
        panel->mnuLogoSel_Click(clicked);
        panel->selectSlotFromDevice(clicked);
        EXPECT_TRUE(requests.calls.empty()) << clicked;
        EXPECT_EQ(state.SelectedLogo, current);
        EXPECT_FALSE(store.contains(QStringLiteral("LogoSelect")));
        EXPECT_EQ(strip(), before) << clicked;
        EXPECT_EQ(str(form.link.lblUpLoadStatus.caption), "kept");
    }
}

TEST_F(ControlPanelTest, StripShowsTheGroupOfFourHoldingTheSlotUpToTheLimit) {
    // Model number, slot chosen, and the slots the strip then shows.
    struct Case {
        int model;
        int slot;
        std::vector<int> shown;
    };
    // The strip shows the group of four that holds the slot, cut at the model's last slot. Slot 13
    // in model 15 shows 13 to 15, slot 6 in model 7 shows 5 to 7, and model 31 is cut at 15.
    const Case cases[] = {
        {15, 3, {1, 2, 3, 4}}, {15, 7, {5, 6, 7, 8}},  {15, 13, {13, 14, 15}}, {7, 6, {5, 6, 7}},
        {5, 2, {1, 2, 3, 4}},  {31, 15, {13, 14, 15}}, {3, 2, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        model.setModelNumber(c.model);
        // Starts from another slot so the click is not ignored as a click on the current one.
        state.SelectedLogo = c.slot == 1 ? 2 : 1;
        panel->optLOGO_Click(c.slot);
        ASSERT_EQ(state.SelectedLogo, c.slot);
        for (int n = 1; n <= 15; ++n) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), n) != c.shown.end();
            EXPECT_EQ(form.strip.optLOGO[n].visible, shown)
                << "model " << c.model << " slot " << c.slot << " n " << n;
            EXPECT_EQ(form.strip.Shape1[n].visible, shown) << n;
            EXPECT_EQ(form.strip.lblLogoName[n].visible, shown) << n;
        }
    }
}

TEST_F(ControlPanelTest, RecordedBitmapIsLoadedWithLoadingRaised) {
    state.LogoBitmapPath[2] = QStringLiteral("/logos/station.bmp");
    // Slot 2 has a recorded path, so the load hook runs once with Loading raised; Loading is
    // lowered again afterwards and the selection is still sent.
    panel->optLOGO_Click(2);
    EXPECT_EQ(loads, std::vector<int>{2});
    EXPECT_EQ(loadingDuringLoad, std::vector<bool>{true});
    EXPECT_FALSE(state.Loading);
    EXPECT_EQ(requests.calls, (Requests{{Operation::SelectLogo, "02"}}));
}

TEST_F(ControlPanelTest, DuringLoadingASelectionIsOnlyShown) {
    state.LogoBitmapPath[2] = QStringLiteral("/logos/station.bmp");
    // With Loading already set, the panel only shows the choice: no request, no load and no stored
    // setting, and Loading stays set.
    state.Loading = true;
    panel->optLOGO_Click(2);
    EXPECT_EQ(state.SelectedLogo, 2);
    EXPECT_TRUE(form.strip.picPicture2[2].visible);
    EXPECT_TRUE(form.strip.optLOGO[2].visible);
    EXPECT_TRUE(requests.calls.empty());
    EXPECT_TRUE(loads.empty());
    EXPECT_FALSE(store.contains(QStringLiteral("LogoSelect")));
    EXPECT_TRUE(state.Loading);
}

TEST_F(ControlPanelTest, DeviceReportedSlotIsAppliedWithoutEchoingACommand) {
    state.LogoBitmapPath[6] = QStringLiteral("/logos/six.bmp");
    // A slot reported by the device is applied, stored and its bitmap loaded, but no SelectLogo
    // goes back; the strip moves to the group 5 to 8.
    panel->selectSlotFromDevice(6);
    EXPECT_TRUE(requests.calls.empty());
    EXPECT_EQ(state.SelectedLogo, 6);
    EXPECT_EQ(stored("LogoSelect"), QStringLiteral("6"));
    EXPECT_EQ(loads, std::vector<int>{6});
    EXPECT_TRUE(form.menus.mnuLogoSel[6].checked);
    EXPECT_TRUE(form.strip.optLOGO[6].value);
    EXPECT_TRUE(form.strip.picPicture2[6].visible);
    EXPECT_FALSE(form.strip.picPicture2[1].visible);
    EXPECT_TRUE(form.strip.optLOGO[5].visible);
    EXPECT_FALSE(form.strip.optLOGO[1].visible);
}

TEST_F(ControlPanelTest, LockFollowsTheCurrentPreview) {
    // Locking disables the current preview, and a preview that becomes current while locked is
    // disabled too; unlocking enables it again.
    panel->mnuPanelLock_Click();
    EXPECT_FALSE(form.strip.picPicture2[1].enabled);
    panel->optLOGO_Click(2);
    EXPECT_FALSE(form.strip.picPicture2[2].enabled);
    panel->mnuPanelLock_Click();
    EXPECT_TRUE(form.strip.picPicture2[2].enabled);
}

// ---- Show modes and lock ---------------------------------------------------------------------------------

TEST_F(ControlPanelTest, ShowModesToggleTheirFlagCheckMarkAndStoredWord) {
    // Each show mode's index, its flag in SharedState as a member pointer, its stored key, and the
    // redraws one click asks for.
    struct Case {
        int index;
        bool SharedState::*flag;
        const char* key;
        int redraws;
    };
    const Case cases[] = {
        {0, &SharedState::ShowIntensity, "ShowInt", 1},
        {1, &SharedState::ShowMix, "ShowMix", 1},
        {2, &SharedState::ShowFade, "ShowFade", 0},
    };
    // Each mode is clicked twice, on then off, storing "True" then "False". Intensity and mix ask
    // for a redraw per click and fade for none, so the count is twice the per-click figure.
    for (const Case& c : cases) {
        redraws = 0;
        state.*c.flag = false;
        panel->mnuShowMode_Click(c.index);
        EXPECT_TRUE(state.*c.flag) << c.key;
        EXPECT_TRUE(form.menus.mnuShowMode[c.index].checked) << c.key;
        EXPECT_EQ(stored(c.key), QStringLiteral("True")) << c.key;
        panel->mnuShowMode_Click(c.index);
        EXPECT_FALSE(state.*c.flag) << c.key;
        EXPECT_FALSE(form.menus.mnuShowMode[c.index].checked) << c.key;
        EXPECT_EQ(stored(c.key), QStringLiteral("False")) << c.key;
        EXPECT_EQ(redraws, 2 * c.redraws) << c.key;
    }
    // Show modes send nothing to the device.
    EXPECT_TRUE(requests.calls.empty());
}

TEST_F(ControlPanelTest, PanelLockDisablesExactlyTheLiveControls) {
    // The ten controls that act on the device live, in a fixed order, so one vector comparison
    // checks them all.
    const auto liveEnabled = [this] {
        const ControlPanelForm& p = form.panel;
        return std::vector<bool>{form.strip.picPicture2[1].enabled,
                                 p.txtVPOS.enabled,
                                 p.txtHPOS.enabled,
                                 p.hscrTimeInt.enabled,
                                 p.hscrTimeOn.enabled,
                                 p.hscrIntensity.enabled,
                                 p.hscrMix.enabled,
                                 p.hscrFade.enabled,
                                 p.optTAKE.enabled,
                                 p.NEGATE.enabled};
    };
    panel->mnuPanelLock_Click();
    EXPECT_TRUE(state.PanelLocked);
    EXPECT_TRUE(form.menus.mnuPanelLock.checked);
    EXPECT_EQ(stored("PanelLock"), QStringLiteral("True"));
    EXPECT_EQ(liveEnabled(), std::vector<bool>(10, false));
    // Logo choice and the video standard stay enabled while locked.
    for (int n = 1; n <= 15; ++n) {
        EXPECT_TRUE(form.strip.optLOGO[n].enabled);
        EXPECT_TRUE(form.menus.mnuLogoSel[n].enabled);
    }
    EXPECT_TRUE(form.panel.NTSC_PAL[0].enabled);

    panel->mnuPanelLock_Click();
    EXPECT_FALSE(state.PanelLocked);
    EXPECT_FALSE(form.menus.mnuPanelLock.checked);
    EXPECT_EQ(stored("PanelLock"), QStringLiteral("False"));
    // The stored "False" must read back as not locked.
    EXPECT_FALSE(settings.readFalseTest(settings::PanelLock)) << "read back as unlocked at the next start";
    EXPECT_EQ(liveEnabled(), std::vector<bool>(10, true));
}

// ---- Through the real command builder: the bytes on the line ---------------------------------------------

class ControlPanelOnTheLine : public ::testing::Test {
protected:
    ControlPanelOnTheLine() {
        // The load hook moves the fade slider and fires its change handler. The panel raises
        // Loading around the hook, so the builder sends nothing and stores no Slider-FADE, which
        // the last test checks.
        hooks.loadSlotBitmap = [this](int) {
            form.panel.hscrFade.value = 50;
            panel->hscrFade_Change();
        };
        panel =
            std::make_unique<ControlPanel>(state, model,
                                           ControlPanel::FormParts{form.panel, form.strip, form.menus,
                                                                   form.window, form.link.lblUpLoadStatus},
                                           settings, errors, builder, hooks);
        model.setModelNumber(15);
    }
    MemorySettingsStore store;
    Settings settings{store};
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    std::vector<QByteArray> sent;
    LinkSession session{form.link, state};
    // Members are built in declaration order, so session exists before the builder takes it; the
    // send function collects each text instead of writing to a port.
    CommandBuilder builder{state,
                           model,
                           session,
                           form.panel,
                           form.link.lblUpLoadStatus,
                           settings,
                           errors,
                           [this](const QByteArray& text) { sent.push_back(text); },
                           [] {}};
    ControlPanelHooks hooks;
    std::unique_ptr<ControlPanel> panel;
};

TEST_F(ControlPanelOnTheLine, PositionsAndSlotsGoOutAsTextWithTheTail) {
    // The vertical 150 is clamped to 100 and sent under NTSC (0x37), then PAL (0x44); the
    // horizontal 100 is sent under PAL (0xCE), then NTSC (0x9A). Each position goes out as two hex
    // digits and four spaces.
    form.panel.txtVPOS.text = QStringLiteral("150");
    panel->txtVPOS_Click();
    form.panel.NTSC_PAL[1].value = true;
    form.panel.txtVPOS.text = QStringLiteral("150");
    panel->txtVPOS_Click();
    form.panel.txtHPOS.text = QStringLiteral("100");
    panel->txtHPOS_Click();
    form.panel.NTSC_PAL[1].value = false;
    panel->txtHPOS_Click();
    panel->optLOGO_Click(9);
    EXPECT_EQ(sent,
              (std::vector<QByteArray>{"AVP37    ", "AVP44    ", "AHPCE    ", "AHP9A    ", "AJ09    "}));
}

TEST_F(ControlPanelOnTheLine, BitmapLoadOnSlotChangeSendsNothingItself) {
    state.LogoBitmapPath[2] = QStringLiteral("/logos/two.bmp");
    // Choosing slot 2 runs the load hook, yet only the slot selection reaches the line.
    panel->optLOGO_Click(2);
    EXPECT_EQ(sent, (std::vector<QByteArray>{"AJ02    "}));
    EXPECT_FALSE(store.contains(QStringLiteral("Slider-FADE")));
    EXPECT_FALSE(state.Loading);
}

} // namespace
