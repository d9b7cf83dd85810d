/*
 * Drives the model selection controller through its menu handlers and device callbacks, using a
 * designed main form, an in-memory settings store and a device model. The fixture builds the
 * controller from the form parts it edits and counts the model's changed signal. Its helpers read
 * back which model items are checked, how many logo items show, and the visibility of every
 * element the two control sets decide. Tests compare these readings with the expected standard or
 * HD set and with the values stored under the QX_Model and DiagTools keys.
 */
#include "control/ModelSelection.h"
#include "core/settings/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace hdv;

namespace {

std::string str(const QString& text) {
    return text.toStdString();
}

class ModelSelectionTest : public ::testing::Test {
protected:
    ModelSelectionTest() {
        // Connected before the controller exists, so no announced change is missed.
        QObject::connect(&model, &DeviceModel::changed, [this] { ++modelChanges; });
        models = std::make_unique<ModelSelection>(
            model, ModelSelection::FormParts{form.window, form.menus, form.link, form.panel, form.strip},
            settings);
    }

    std::optional<QString> stored(const char* key) const { return store.value(QString::fromLatin1(key)); }

    // Returns the indices of every checked model menu item; the tests expect exactly one, which
    // shows that a click clears the other check marks.
    std::vector<int> checkedModelItems() const {
        std::vector<int> checked;
        for (int i = 0; i < int(form.menus.mnuSetQXx.size()); ++i) {
            if (form.menus.mnuSetQXx[i].checked)
                checked.push_back(i);
        }
        return checked;
    }

    // Counts visible logo items 1 to 15 and fails the test if a hidden item sits below a visible
    // one, so the count also proves the shown items run unbroken from 1.
    int visibleLogoItems() const {
        int count = 0;
        for (int n = 1; n <= 15; ++n) {
            if (form.menus.mnuLogoSel[n].visible) {
                EXPECT_EQ(n, count + 1) << "the visible logo items are 1 upwards, without gaps";
                ++count;
            }
        }
        return count;
    }

    /// Every element the two control sets decide, as (name, visible or enabled).
    std::vector<std::pair<std::string, bool>> controlSet() const {
        const ControlPanelForm& p = form.panel;
        const MenuBarForm& m = form.menus;
        return {
            {"Label6", p.Label6.visible},
            {"Label7", p.Label7.visible},
            {"lblCycTime", p.lblCycTime.visible},
            {"lblOnTime", p.lblOnTime.visible},
            {"hscrTimeInt", p.hscrTimeInt.visible},
            {"hscrTimeOn", p.hscrTimeOn.visible},
            {"NEGATE", p.NEGATE.visible},
            {"NTSC", p.NTSC_PAL[0].visible},
            {"PAL", p.NTSC_PAL[1].visible},
            {"lblImgSize", form.strip.lblImgSize.visible},
            {"RORU_mode", form.strip.RORU_mode.visible},
            {"mnu_Erase_RORU_Logo", m.mnu_Erase_RORU_Logo.visible},
            {"mnu_RORU_Setup", m.mnu_RORU_Setup.visible},
            {"mnu_send_time_date", m.mnu_send_time_date.visible},
            {"mnu_send_timing_schedule", m.mnu_send_timing_schedule.visible},
            {"mnuUpLoadLogo", m.mnuUpLoadLogo.visible},
            {"INTENSITY", p.INTENSITY.visible},
            {"Label3", p.Label3.visible},
            {"hscrIntensity", p.hscrIntensity.visible},
            {"lblIntensity", p.lblIntensity.visible},
            {"IRE Level", m.mnuDiagSub[5].visible},
            {"Show Intensity", m.mnuShowMode[0].visible},
            {"Show Mix", m.mnuShowMode[1].visible},
            {"Show Fade", m.mnuShowMode[2].visible},
        };
    }

    // Lists the same elements in the same order as controlSet. Standard-set elements show when hd
    // is false and HD-set elements when it is true. The erase item stays hidden in both sets and
    // the upload item stays shown in both.
    static std::vector<std::pair<std::string, bool>> expectedSet(bool hd) {
        return {
            {"Label6", !hd},
            {"Label7", !hd},
            {"lblCycTime", !hd},
            {"lblOnTime", !hd},
            {"hscrTimeInt", !hd},
            {"hscrTimeOn", !hd},
            {"NEGATE", !hd},
            {"NTSC", !hd},
            {"PAL", !hd},
            {"lblImgSize", hd},
            {"RORU_mode", hd},
            {"mnu_Erase_RORU_Logo", false},
            {"mnu_RORU_Setup", hd},
            {"mnu_send_time_date", hd},
            {"mnu_send_timing_schedule", hd},
            {"mnuUpLoadLogo", true},
            {"INTENSITY", !hd},
            {"Label3", !hd},
            {"hscrIntensity", !hd},
            {"lblIntensity", !hd},
            {"IRE Level", !hd},
            {"Show Intensity", !hd},
            {"Show Mix", !hd},
            {"Show Fade", !hd},
        };
    }

    MemorySettingsStore store;
    Settings settings{store};
    DeviceModel model;
    MainForm form = DesignMainForm();
    std::unique_ptr<ModelSelection> models;
    int modelChanges = 0;
};

TEST_F(ModelSelectionTest, ModelMenuSetsCodeStoredValueCaptionCheckMarkAndLogoItems) {
    struct Case {
        int index;
        int model;
        const char* stored;
        const char* caption;
        int checked;
        int logoItems;
        bool hd;
    };
    // Indices 2, 6, -1 and 32 fall back to model 1, store 1, check item 1 and leave the caption
    // alone; index 0 does the same but stores and checks 0. Index 5 is the only HD row and shows 4
    // logo items. Index 31 shows 15 logo items because the menu holds no more.
    const Case cases[] = {
        {0, 1, "0", "unchanged", 0, 1, false},
        {1, 1, "1", "unchanged", 1, 1, false},
        {3, 3, "3", "HDVistrel - QX3 Selected", 3, 3, false},
        {4, 4, "4", "HDVistrel - ZO4 Selected", 4, 4, false},
        {5, 5, "5", "HDVistrel - RORU", 5, 4, true},
        {7, 7, "7", "HDVistrel - QX7 Selected", 7, 7, false},
        {15, 15, "15", "HDVistrel - QX15 Selected", 15, 15, false},
        {31, 31, "31", "HDVistrel - QX31 Selected", 31, 15, false},
        {2, 1, "1", "unchanged", 1, 1, false},
        {6, 1, "1", "unchanged", 1, 1, false},
        {-1, 1, "1", "unchanged", 1, 1, false},
        {32, 1, "1", "unchanged", 1, 1, false},
    };
    // Each case starts from a state opposite to its expectation: every model item checked, a
    // marker caption and status, model 9 and the HD flag inverted. Each assertion can therefore
    // pass only if the click itself set the value.
    for (const Case& c : cases) {
        for (int item : kModelMenuIndices)
            form.menus.mnuSetQXx[item].checked = true;
        form.window.caption = QStringLiteral("unchanged");
        form.link.lblUpLoadStatus.caption = QStringLiteral("Transfering");
        model.setModelNumber(9);
        model.setHdFlag(!c.hd);
        const int changesBefore = modelChanges;

        models->mnuSetQXx_Click(c.index);

        EXPECT_EQ(model.modelNumber(), c.model) << c.index;
        EXPECT_EQ(stored("QX_Model"), QString::fromLatin1(c.stored)) << c.index;
        EXPECT_EQ(str(form.window.caption), c.caption) << c.index;
        EXPECT_EQ(checkedModelItems(), std::vector<int>{c.checked}) << c.index;
        EXPECT_EQ(visibleLogoItems(), c.logoItems) << c.index;
        EXPECT_EQ(model.hdFlag(), c.hd) << c.index;
        // The upload status line is cleared by every click, even one with a rejected index.
        EXPECT_TRUE(form.link.lblUpLoadStatus.caption.isEmpty()) << c.index;
        EXPECT_GT(modelChanges, changesBefore) << "the change is announced, " << c.index;
    }
}

TEST_F(ModelSelectionTest, RoruFromTheMenuWaitsForTheHdControlSet) {
    // After the standard set, picking index 5 raises the HD flag but leaves every control as the
    // standard set shows it; the elements switch only when a control set is applied.
    models->applyQxSet();
    models->mnuSetQXx_Click(5);
    EXPECT_TRUE(model.hdFlag());
    EXPECT_EQ(controlSet(), expectedSet(false));
}

TEST_F(ModelSelectionTest, ControlSetsShowAndHideTheirElements) {
    // Applying the HD set also enables GPI setup and checks model item 4, both of which the
    // standard set leaves as they were.
    models->applyControlSet(true);
    EXPECT_TRUE(model.hdFlag());
    EXPECT_EQ(controlSet(), expectedSet(true));
    EXPECT_TRUE(form.menus.mnu_GPI_Setup.enabled);
    EXPECT_TRUE(form.menus.mnuSetQXx[4].checked);

    models->applyControlSet(false);
    EXPECT_FALSE(model.hdFlag());
    EXPECT_EQ(controlSet(), expectedSet(false));
}

TEST_F(ModelSelectionTest, StandardSetLeavesGpiAndModelCheckMarksAlone) {
    form.menus.mnu_GPI_Setup.enabled = false;
    form.menus.mnuSetQXx[4].checked = false;
    models->applyQxSet();
    EXPECT_FALSE(form.menus.mnu_GPI_Setup.enabled);
    EXPECT_FALSE(form.menus.mnuSetQXx[4].checked);

    form.menus.mnu_GPI_Setup.enabled = true;
    models->applyQxSet();
    EXPECT_TRUE(form.menus.mnu_GPI_Setup.enabled);
}

TEST_F(ModelSelectionTest, ChoosingAStandardModelAfterTheHdSetRestoresItsControls) {
    // After the HD set, choosing model 7 drops the HD flag, restores the standard controls and
    // replaces item 4's check mark with item 7's.
    models->applyHdSet();
    models->mnuSetQXx_Click(7);
    EXPECT_FALSE(model.hdFlag());
    EXPECT_EQ(controlSet(), expectedSet(false));
    EXPECT_EQ(checkedModelItems(), std::vector<int>{7}) << "the HD set's QX-4 check mark is cleared too";
    EXPECT_EQ(str(form.window.caption), "HDVistrel - QX7 Selected");
}

TEST_F(ModelSelectionTest, DiagnosticToolsToggleBothMenusAndStoreTheirState) {
    // Runs from both starting states, so one click shows and the next hides; the stored value
    // follows the new state as the text True or False.
    for (bool startShown : {false, true}) {
        form.menus.mnuDiag.visible = startShown;
        form.menus.MnuSyncSlider.visible = startShown;
        form.menus.mnuDiagTools.checked = startShown;

        models->mnuDiagTools_Click();
        EXPECT_EQ(form.menus.mnuDiag.visible, !startShown);
        EXPECT_EQ(form.menus.MnuSyncSlider.visible, !startShown);
        EXPECT_EQ(form.menus.mnuDiagTools.checked, !startShown);
        EXPECT_EQ(stored("DiagTools"), startShown ? QStringLiteral("False") : QStringLiteral("True"));

        models->mnuDiagTools_Click();
        EXPECT_EQ(form.menus.mnuDiag.visible, startShown);
        EXPECT_EQ(form.menus.MnuSyncSlider.visible, startShown);
        EXPECT_EQ(form.menus.mnuDiagTools.checked, startShown);
        EXPECT_EQ(stored("DiagTools"), startShown ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

TEST_F(ModelSelectionTest, DiagnosticToolsFollowTheDiagMenuNotTheSyncItem) {
    // The trim item can be shown on its own by the stored slider option; the Diag menu decides the toggle.
    form.menus.mnuDiag.visible = false;
    form.menus.MnuSyncSlider.visible = true;
    models->mnuDiagTools_Click();
    EXPECT_TRUE(form.menus.mnuDiag.visible);
    EXPECT_TRUE(form.menus.MnuSyncSlider.visible);
    EXPECT_EQ(stored("DiagTools"), QStringLiteral("True"));
}

} // namespace

TEST_F(ModelSelectionTest, DeviceNamingOrIdentifyingTheHdModelSwitchesToIt) {
    // The bare device banner moves the model to 5, stores it and applies the HD set, but leaves
    // the window title as designed.
    model.setModelNumber(15);
    models->deviceNamedHdModel();
    EXPECT_EQ(model.modelNumber(), 5);
    EXPECT_EQ(stored("QX_Model"), QStringLiteral("5"));
    EXPECT_TRUE(model.hdFlag()) << "the HD control set applies";
    EXPECT_EQ(form.window.caption, QStringLiteral("HDVistrel")) << "the banner alone changes no title";

    // Model and flag are reset first, so the identity callback alone must bring them back; unlike
    // the banner, it also sets the title and the firmware label.
    model.setModelNumber(3);
    model.setHdFlag(false);
    models->deviceIdentified(Identity{"DO001D rev 4.2"});
    EXPECT_EQ(model.modelNumber(), 5);
    EXPECT_TRUE(model.hdFlag());
    EXPECT_EQ(form.window.caption, QStringLiteral("HDVistrel - Model DIRU001D"));
    EXPECT_EQ(form.link.lblFirmware.caption, QStringLiteral("Firmware: DO001D rev 4.2"));
}
