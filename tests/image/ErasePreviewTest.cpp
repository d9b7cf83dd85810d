/*
 * Tests PreviewCommands: the static intensity/mix colour mapping, redrawing the selected slot's
 * preview, the zoom toggle, launching a paint program and opening documents. The fixture hands one
 * form, shared state, model and image state to both a LogoLoader and a PreviewCommands, so the
 * preview works on the slot data the loader records. Slot 2 is selected on model 5 with the HD
 * flag, which is why the tests inspect picPicture2[2].
 */
#include "TestBitmaps.h"
#include "core/settings/MemorySettingsStore.h"
#include "image/PreviewCommands.h"
#include "support/ScriptedOperator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

/// Starts only the programs it is told are installed, and remembers every attempt.
class InstalledPrograms final : public Shell {
public:
    bool openDocument(const QString& path) override {
        documents << path;
        return true;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        // The program and its arguments are stored as one list, so a test can compare the exact
        // command line of each attempt.
        attempts << (QStringList{program} + arguments);
        // A start succeeds only for names listed in installed, which lets a test choose which
        // editor in the list is the first to start.
        return installed.contains(program);
    }
    QStringList installed;
    QList<QStringList> attempts;
    QStringList documents;
};

class PreviewTest : public ::testing::Test {
protected:
    PreviewTest() {
        state.SelectedLogo = 2;
        model.setModelNumber(5);
        model.setHdFlag(true);
    }

    QTemporaryDir dir;
    MemorySettingsStore store;
    Settings settings{store};
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    ScriptedOperator ask;
    ImageState images;
    // Members are built in declaration order, so loader, shell and images exist before preview,
    // which takes them by reference.
    LogoLoader loader{
        state,
        model,
        LogoLoader::FormParts{form.strip, form.menus, form.panel.NEGATE, form.link.lblUpLoadStatus},
        settings,
        errors,
        ask,
        images};
    InstalledPrograms shell;
    // The editors are tried in this order.
    PreviewCommands preview{
        state,
        model,
        PreviewCommands::FormParts{form.strip, form.menus, form.panel, form.link.lblUpLoadStatus},
        images,
        loader,
        shell,
        {QStringLiteral("editor-a"), QStringLiteral("editor-b"), QStringLiteral("editor-c")}};
};

} // namespace

TEST(PreviewColourTest, LogoLevelIsGreenAndRedBackgroundLevelIsBlue) {
    struct Case {
        int intensity;
        int mix;
        Colour expected;
    };
    // At the ends of the range, both levels at 0 give pure red, and both at 100 give white.
    for (const Case c : {Case{50, 50, 12533824u}, Case{100, 100, 0xFFFFFFu}, Case{0, 0, 0xFF0000u},
                         Case{100, 0, 0xFF0000u}, Case{0, 100, 0x000000u}, Case{25, 50, 0x9F2020u}}) {
        EXPECT_EQ(PreviewCommands::PreviewColour(c.intensity, c.mix), c.expected)
            << c.intensity << " / " << c.mix;
    }
}

TEST_F(PreviewTest, RedrawColoursTheSlotPreviewByTheShownLevelsAndDrawsAgain) {
    const QString path = dir.filePath(QStringLiteral("slot two.bmp"));
    WriteBytes(path, MakeBitmap(Solid(64, 32, 0x808080)));
    // The slot's logo name points at the written bitmap so that the redraw can read it again.
    images.LogoName[2] = path;
    form.panel.hscrIntensity.value = 50;
    form.panel.hscrMix.value = 50;
    struct Case {
        bool showIntensity;
        bool showMix;
        bool negative;
        Colour fore;
        Colour back;
    };
    // With both levels shown, the foreground is the 50/50 colour on red. Negative swaps the two
    // colours. With neither level shown, the foreground is white on red.
    for (const Case c :
         {Case{true, true, false, 12533824u, 0xFF0000u}, Case{true, true, true, 0xFF0000u, 12533824u},
          Case{false, false, false, 0xFFFFFFu, 0xFF0000u}}) {
        state.ShowIntensity = c.showIntensity;
        state.ShowMix = c.showMix;
        form.panel.NEGATE.value = c.negative ? 1 : 0;
        // Generations are captured before each redraw so the test can show that both picture boxes
        // were drawn again in that pass.
        const int large = form.strip.picPicture1.redrawGeneration;
        const int small = form.strip.picPicture2[2].redrawGeneration;
        preview.RedrawPreview();
        EXPECT_EQ(form.strip.picPicture2[2].foreColour, c.fore);
        EXPECT_EQ(form.strip.picPicture2[2].backColour, c.back);
        EXPECT_GT(form.strip.picPicture1.redrawGeneration, large);
        EXPECT_GT(form.strip.picPicture2[2].redrawGeneration, small) << "the slot's bitmap is read again";
        EXPECT_EQ(form.strip.picPicture2[2].imagePath, path);
    }
}

TEST_F(PreviewTest, RedrawWaitsWhileLoadingAndWhileTheSchedulerRunsOnAnOldPlatform) {
    state.ShowIntensity = true;
    state.ShowMix = true;
    form.panel.hscrIntensity.value = 50;
    form.panel.hscrMix.value = 50;
    // The thumbnail is captured before the redraw so the test can show that nothing at all changed
    // while Loading was set.
    const PictureBox before = form.strip.picPicture2[2];
    state.Loading = true;
    preview.RedrawPreview();
    EXPECT_EQ(form.strip.picPicture2[2], before);
    state.Loading = false;
    // With loading off and the scheduler flagged as running, the redraw still applies the colour,
    // so only Loading holds it back.
    state.SchedulerRunning = true;
    preview.RedrawPreview();
    EXPECT_EQ(form.strip.picPicture2[2].foreColour, 12533824u);
}

TEST_F(PreviewTest, ZoomTwiceReturnsToTheFirstView) {
    form.link.lblUpLoadStatus.caption = QStringLiteral("Done");
    form.strip.picPicture1.visible = true;
    form.strip.picPicture2[2].visible = false;
    // Zooming hides the large picture, shows the thumbnail and clears the upload status; a second
    // zoom swaps them back.
    preview.mnuZoom_Click();
    EXPECT_FALSE(form.strip.picPicture1.visible);
    EXPECT_TRUE(form.strip.picPicture2[2].visible);
    EXPECT_TRUE(form.link.lblUpLoadStatus.caption.isEmpty());
    preview.mnuZoom_Click();
    EXPECT_TRUE(form.strip.picPicture1.visible);

    form.strip.picPicture1.visible = false;
    form.strip.picPicture2[2].visible = false;
    preview.mnuZoom_Click();
    EXPECT_FALSE(form.strip.picPicture1.visible) << "with neither shown nothing changes";
    EXPECT_FALSE(form.strip.picPicture2[2].visible);
}

TEST_F(PreviewTest, PaintProgramGetsTheCheckedSlotsPathAsOneArgumentFromTheFirstEditorThatStarts) {
    // The path holds spaces and quotes; it must reach the editor as a single argument, unsplit and
    // unquoted.
    state.LogoBitmapPath[3] = QStringLiteral("/home/op/my logos/station \"id\".bmp");
    form.menus.mnuLogoSel[3].checked = true;
    form.menus.mnuLogoSel[4].checked = true;
    // Slot 3 is the first checked slot, so its path is the one used. editor-a fails, editor-b
    // starts, and editor-c is never tried.
    shell.installed = {QStringLiteral("editor-b"), QStringLiteral("editor-c")};
    preview.mnuPaintBrush_Click();
    const QStringList argument{state.LogoBitmapPath[3]};
    EXPECT_EQ(shell.attempts, (QList<QStringList>{QStringList{QStringLiteral("editor-a")} + argument,
                                                  QStringList{QStringLiteral("editor-b")} + argument}));

    shell.attempts.clear();
    form.menus.mnuLogoSel[3].checked = false;
    form.menus.mnuLogoSel[4].checked = false;
    // With no slot checked and nothing installed, each of the three editors is tried once, and
    // none gets an argument.
    shell.installed.clear();
    preview.mnuPaintBrush_Click();
    ASSERT_EQ(shell.attempts.size(), 3) << "every editor is tried when none starts";
    EXPECT_EQ(shell.attempts.first(), QStringList{QStringLiteral("editor-a")})
        << "no slot checked: no argument";
}

TEST_F(PreviewTest, StartDocOpensThroughTheDesktop) {
    // StartDoc hands the path to the shell's openDocument and returns its result.
    EXPECT_TRUE(preview.StartDoc(QStringLiteral("/opt/hdvistrel/RORU-Manual.pdf")));
    EXPECT_EQ(shell.documents, QStringList{QStringLiteral("/opt/hdvistrel/RORU-Manual.pdf")});
}
