/*
 * Tests LogoLoader.Read_File and its menu handlers. For each model it checks which images are
 * accepted, the error frame's title and text on refusal, and how an accepted image is recorded in
 * shared state, image state, settings and the recent-file menu. The fixture selects slot 2 on
 * model 5 with the HD flag and answers open dialogs from DialogOperator's queue. Tests clear a
 * shown error with cmdErrOK_Click before the next read, so errorShown reflects only that read.
 * RecentFiles is also tested alone: its eight menu items are ordered and mirrored to FileSelect1
 * to FileSelect8.
 */
#include "image/LogoLoader.h"
#include "TestBitmaps.h"
#include "core/settings/MemorySettingsStore.h"
#include "image/RecentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

/// Answers open dialogs from a list and remembers how each was asked.
class DialogOperator final : public Operator {
public:
    bool askOkCancel(const QString&, const QString&) override { return true; }
    void message(const QString&, const QString&) override {}
    std::optional<QString> enterData(const QString&, const QString&) override { return std::nullopt; }
    // Each dialog's title, folder and filter are recorded. When the queue is empty an empty name
    // is returned, which the loader treats as a cancelled dialog.
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override {
        asked.append({title, folder, filter});
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void beep() override {}
    void showSplash() override {}

    QStringList answers;
    QList<QStringList> asked; // title, folder, filter
};

class LogoLoaderTest : public ::testing::Test {
protected:
    LogoLoaderTest() {
        model.setModelNumber(5);
        model.setHdFlag(true);
        state.SelectedLogo = 2;
    }

    QString file(const QString& name, const BitmapLayout& layout) {
        const QString path = dir.filePath(name);
        WriteBytes(path, MakeBitmap(layout));
        return path;
    }

    int read(QString path) { return loader.Read_File(path); }

    QString errorText() const { return form.error.lblErrMsg.caption; }
    QString errorTitle() const { return form.error.frameError.caption; }
    bool errorShown() const { return form.error.frameError.visible; }

    QTemporaryDir dir;
    MemorySettingsStore store;
    Settings settings{store};
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    DialogOperator ask;
    ImageState images;
    LogoLoader loader{
        state,
        model,
        LogoLoader::FormParts{form.strip, form.menus, form.panel.NEGATE, form.link.lblUpLoadStatus},
        settings,
        errors,
        ask,
        images};
};

struct LimitCase {
    const char* name;
    int model;
    bool hd;
    int width;
    int height;
    int bits;
    const char* message; // nullptr: accepted
};

TEST_F(LogoLoaderTest, ModelLimits) {
    const char* mono = "Logo must be a 256x32 or 256x64 Monochrome bitmap!";
    const char* hdHeight =
        "Image height must be less than 2048 pixels, and width must less than 4096 pixels. ";
    // Models 1 and 15 accept only 1-bit logos 256 wide and 32 or 64 high, and model 4 refuses even
    // with the HD flag. On model 5 with HD, 512x512 (262144 pixels), 4096 wide and 2048 high all
    // pass, while an odd width, more pixels, 4098 wide or 2049 high are refused.
    const std::vector<LimitCase> cases = {
        {"ZO-1 256x64", 1, false, 256, 64, 1, nullptr},
        {"ZO-1 256x32", 1, false, 256, 32, 1, nullptr},
        {"ZO-1 256x48", 1, false, 256, 48, 1, mono},
        {"ZO-1 24-bit 256x64", 1, false, 256, 64, 24, mono},
        {"QX-4 128x64", 4, false, 128, 64, 1, mono},
        {"QX-4 under the HD flag", 4, true, 512, 512, 8, mono},
        {"QX-15 256x64", 15, false, 256, 64, 1, nullptr},
        {"QX-15 8-bit", 15, false, 256, 64, 8, mono},
        {"RORU 512x512", 5, true, 512, 512, 8, nullptr},
        {"RORU 514x512", 5, true, 514, 512, 8,
         "Image must be smaller than 262144 pixels.  Width must be divisible by 2. Actual size: 263168 "
         "pixels "
         "514W by 512 h"},
        {"RORU 3 wide", 5, true, 3, 2, 24,
         "Image must be smaller than 262144 pixels.  Width must be divisible by 2. Actual size: 6 pixels 3W "
         "by "
         "2 h"},
        {"RORU 4096x64", 5, true, 4096, 64, 1, nullptr},
        {"RORU 4098x2", 5, true, 4098, 2, 1, hdHeight},
        {"RORU 100x2049", 5, true, 100, 2049, 1, hdHeight},
        {"RORU 2x2048", 5, true, 2, 2048, 1, nullptr},
        {"model 5 without the HD flag", 5, false, 64, 64, 24, nullptr},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        errors.cmdErrOK_Click();
        model.setModelNumber(c.model);
        model.setHdFlag(c.hd);
        BitmapLayout layout = Solid(c.width, c.height, 0x808080, c.bits);
        const QString path = file(QStringLiteral("limit.bmp"), layout);
        const int status = read(path);
        if (!c.message) {
            EXPECT_EQ(status, 0);
            EXPECT_FALSE(errorShown()) << errorText().toStdString();
            continue;
        }
        EXPECT_EQ(status, -1);
        EXPECT_EQ(errorTitle(), QStringLiteral("Read_File-A"));
        // Only the width/height refusal has the actual size appended; every other message is
        // compared whole.
        if (QLatin1String(c.message) == QLatin1String(hdHeight))
            EXPECT_EQ(errorText(),
                      QString::fromLatin1(c.message) + QStringLiteral("Actual size: %1 pixels %2W by %3 h")
                                                           .arg(c.width * c.height)
                                                           .arg(c.width)
                                                           .arg(c.height));
        else
            EXPECT_EQ(errorText(), QString::fromLatin1(c.message));
    }
}

TEST_F(LogoLoaderTest, RefusedNamesAndEmptyFiles) {
    // A name of spaces only fails quietly, as a cancelled dialog does; any other extension gets
    // the Read_File-B error.
    EXPECT_EQ(read(QStringLiteral("   ")), -1);
    EXPECT_FALSE(errorShown()); // a cancelled dialog

    EXPECT_EQ(read(QStringLiteral("logo.doc")), -1);
    EXPECT_EQ(errorTitle(), QStringLiteral("Read_File-B"));
    EXPECT_EQ(errorText(), QStringLiteral("Invalid File Name or Missing File!"));
    errors.cmdErrOK_Click();

    const QString missing = dir.filePath(QStringLiteral("missing.bmp"));
    // The spaces around the name are trimmed before use, so the message quotes the bare path and
    // reading never creates the file.
    EXPECT_EQ(read(QStringLiteral("  ") + missing + QStringLiteral(" ")), -1);
    EXPECT_EQ(errorTitle(), QStringLiteral("Read_File-A"));
    EXPECT_EQ(errorText(), missing + QStringLiteral("\r\n Is an empty Image file. "));
    EXPECT_FALSE(QFileInfo::exists(missing));
    errors.cmdErrOK_Click();

    // Upper-case extensions are bitmaps too; a zero-width header is empty.
    BitmapLayout zeroWide = Solid(0, 4, 0);
    // The upper-case .BMP name is still treated as a bitmap, and a header of width 0 is reported
    // as empty.
    const QString empty = file(QStringLiteral("EMPTY.BMP"), zeroWide);
    EXPECT_EQ(read(empty), -1);
    EXPECT_EQ(errorText(), empty + QStringLiteral("\r\n Is an empty Image file. "));
}

TEST_F(LogoLoaderTest, BitmapsTheConversionCannotUseAreRefusedWithTheReason) {
    BitmapLayout layout = Solid(4, 4, 0x102030);
    layout.bitCount = 2;
    const QString path = file(QStringLiteral("twobits.bmp"), layout);
    // The decoder's reason follows the path and a line break. A refused file leaves the slot path
    // and the large picture untouched.
    EXPECT_EQ(read(path), -1);
    EXPECT_EQ(errorTitle(), QStringLiteral("Read_File-A"));
    EXPECT_TRUE(errorText().startsWith(path + QStringLiteral("\r\n")));
    EXPECT_TRUE(errorText().contains(QLatin1String("2 bits per pixel")));
    EXPECT_TRUE(state.LogoBitmapPath[2].isEmpty());
    EXPECT_TRUE(form.strip.picPicture1.imagePath.isEmpty());
}

TEST_F(LogoLoaderTest, LogosFromOtherToolsLoadOnTheHdModelAndTheMonochromeModelsKeepTheirRule) {
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 200, 30, 255));
    const QString png = dir.filePath(QStringLiteral("station.PNG"));
    ASSERT_TRUE(picture.save(png, "PNG"));
    BitmapLayout topDown = MonochromeLogo(64);
    topDown.topDown = true;
    const QString topDownPath = file(QStringLiteral("topdown.bmp"), topDown);
    BitmapLayout sixteen = Solid(256, 64, 0x7FFF, 16);
    const QString sixteenPath = file(QStringLiteral("sixteen.bmp"), sixteen);

    // On the HD model, a PNG with an upper-case extension loads as a 24-bit image; a top-down and
    // a 16-bit bitmap also load.
    EXPECT_EQ(read(png), 0) << errorText().toStdString();
    EXPECT_EQ(form.strip.lblImgSize.caption, QStringLiteral("Image:\r\n6 Wide X 4 High\r\n24 Pixels"));
    EXPECT_EQ(images.BitCount, 24);
    EXPECT_EQ(read(topDownPath), 0) << errorText().toStdString();
    EXPECT_EQ(images.ImageHeight, 64);
    EXPECT_EQ(read(sixteenPath), 0) << errorText().toStdString();

    model.setModelNumber(4);
    model.setHdFlag(false);
    // On model 4 the same three files are refused by the monochrome rule, since none is a 1-bit
    // 256-wide logo.
    for (const QString& path : {png, topDownPath, sixteenPath}) {
        SCOPED_TRACE(path.toStdString());
        errors.cmdErrOK_Click();
        EXPECT_EQ(read(path), -1);
        EXPECT_EQ(errorText(), QStringLiteral("Logo must be a 256x32 or 256x64 Monochrome bitmap!"));
    }
}

TEST_F(LogoLoaderTest, AFolderWithABitmapsNameIsRefusedAsAMissingFile) {
    // Only a regular file is a bitmap: a folder (like a FIFO or a device) reads as missing.
    const QString path = dir.filePath(QStringLiteral("folder.bmp"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));
    EXPECT_EQ(read(path), -1);
    EXPECT_EQ(errorText(), path + QStringLiteral("\r\n Is an empty Image file. "));
    EXPECT_EQ(errorTitle(), QStringLiteral("Read_File-A"));
}

TEST_F(LogoLoaderTest, AcceptedImageIsRecordedAndShown) {
    const QString path = file(QStringLiteral("station.bmp"), Solid(300, 400, 0x204060));
    const int thumbnailGeneration = form.strip.picPicture2[2].redrawGeneration;
    const int largeGeneration = form.strip.picPicture1.redrawGeneration;
    form.menus.mnu_set_1bit_color.visible = true;

    // The 300x400 image is 24-bit. Its byte count is 300 × 400 × 3 = 360000, because a 900-byte
    // row needs no padding to four bytes.
    ASSERT_EQ(read(path), 0) << errorText().toStdString();

    EXPECT_EQ(form.strip.lblImgSize.caption,
              QStringLiteral("Image:\r\n300 Wide X 400 High\r\n120000 Pixels"));
    EXPECT_EQ(
        form.strip.lblImageSettings.caption,
        QStringLiteral("Image Parameters: 000 000 000 000 000 0C8 04B 000 000 000 000 000 000 000 000 000"));
    // The 1-bit colour menu is hidden for this 24-bit image and shown again for the monochrome
    // logo below.
    EXPECT_FALSE(form.menus.mnu_set_1bit_color.visible);
    EXPECT_EQ(images.ImageWidth, 300);
    EXPECT_EQ(images.ImageHeight, 400);
    EXPECT_EQ(images.ImageByteCount, 360000);
    EXPECT_EQ(images.LogoName[2], path);
    EXPECT_EQ(images.PreviousSlot, 2);
    EXPECT_EQ(form.strip.lblLogoName[2].caption, QStringLiteral("station.bmp"));
    EXPECT_TRUE(form.strip.optLOGO[2].value);
    EXPECT_TRUE(form.strip.optLOGO[2].enabled);

    const PictureBox& large = form.strip.picPicture1;
    EXPECT_EQ(large.imagePath, path);
    EXPECT_EQ(large.redrawGeneration, largeGeneration + 1);
    EXPECT_EQ(large.foreColour, 0xFFFFFFu);
    EXPECT_EQ(large.backColour, 0xE00000u);
    EXPECT_EQ(large.geometry.width, 1950); // 6.5 twips per pixel from 256 pixels on
    // 400 pixels at 6.5 twips each give 2600.
    EXPECT_EQ(large.geometry.height, 2600);

    const PictureBox& thumbnail = form.strip.picPicture2[2];
    EXPECT_EQ(thumbnail.imagePath, path);
    EXPECT_EQ(thumbnail.redrawGeneration, thumbnailGeneration + 1);
    EXPECT_TRUE(thumbnail.visible);
    EXPECT_EQ(thumbnail.geometry.width, 900); // 3 twips per pixel on the HD model
    EXPECT_EQ(thumbnail.geometry.height, 1200);

    EXPECT_EQ(state.LogoBitmapPath[2], path);
    EXPECT_EQ(store.value(QStringLiteral("BMPpath2")), path);
    // FileSelect1 is the top recent entry, and BMPpath2 records the path for slot 2.
    EXPECT_EQ(store.value(QStringLiteral("FileSelect1")), path);
    EXPECT_EQ(form.menus.mnuRecentFile[0].caption, path);
    EXPECT_TRUE(form.menus.mnuRecentFile[0].visible);

    // A small image clears the large-image parameters again; a small width gives 15 twips per pixel.
    form.panel.NEGATE.value = 1;
    model.setModelNumber(15);
    model.setHdFlag(false);
    ASSERT_EQ(read(file(QStringLiteral("mono.bmp"), MonochromeLogo(32))), 0);
    // With NEGATE set, the large picture's colours below come out swapped compared with the first
    // load.
    EXPECT_TRUE(form.menus.mnu_set_1bit_color.visible);
    EXPECT_EQ(form.strip.lblImageSettings.caption.mid(17, 28), QStringLiteral(" 000 000 000 000 000 0C8 04B"))
        << "parameters stay without the HD flag";
    EXPECT_EQ(large.foreColour, 0xE00000u);
    EXPECT_EQ(large.backColour, 0xFFFFFFu);
    // The 256-pixel-wide logo is 256 × 6.5 = 1664 twips wide in the large picture and 256 × 8 =
    // 2048 in the thumbnail on model 15.
    EXPECT_EQ(large.geometry.width, 1664);
    EXPECT_EQ(thumbnail.geometry.width, 2048);
    EXPECT_EQ(images.LogoHeight, 32);

    model.setModelNumber(5);
    model.setHdFlag(true);
    ASSERT_EQ(read(file(QStringLiteral("small.bmp"), Solid(100, 20, 0))), 0);
    EXPECT_EQ(form.strip.lblImageSettings.caption.mid(17, 28),
              QStringLiteral(" 000 000 000 000 000 000 000"));
    // The 100x20 image at 15 twips per pixel is 1500 by 300.
    EXPECT_EQ(large.geometry.width, 1500);
    EXPECT_EQ(large.geometry.height, 300);
}

TEST_F(LogoLoaderTest, LogoBytesComeFromThePixelDataOffset) {
    model.setModelNumber(4);
    model.setHdFlag(false);
    ImageState::LogoBytes& logo = images.LogoStore[2];
    // The slot store is pre-filled with 0x77 so the test can show which bytes the read overwrote.
    logo.fill(0x77);

    BitmapLayout shortLogo = MonochromeLogo(32);
    // A 124-byte header and a 10-byte gap move the pixel data, so the logo bytes must be taken
    // from the stated offset and not right after the header.
    shortLogo.infoSize = 124;
    shortLogo.gap = 10;
    ASSERT_EQ(read(file(QStringLiteral("short.bmp"), shortLogo)), 0) << errorText().toStdString();
    EXPECT_EQ(images.LogoHeight, 32);
    // A 32-row logo fills 32 × 32 = 1024 bytes, and the second half keeps the fill. A 64-row logo
    // then fills all 2048.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(logo[i], std::uint8_t((i / 32) * 7 + i % 32)) << i;
    for (int i = 1024; i < 2048; ++i)
        ASSERT_EQ(logo[i], 0x77) << i;

    ASSERT_EQ(read(file(QStringLiteral("tall.bmp"), MonochromeLogo(64))), 0);
    EXPECT_EQ(images.LogoHeight, 64);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(logo[i], std::uint8_t((i / 32) * 7 + i % 32)) << i;
}

TEST_F(LogoLoaderTest, LogoNameKeepsOnlyTheFileNameAtEitherSeparator) {
    // On this system a backslash is an ordinary file name character: the name below is one file.
    QDir(dir.path()).mkdir(QStringLiteral("logos"));
    const QString path = file(QStringLiteral("logos/C:\\art\\ident.bmp"), Solid(4, 4, 0));
    ASSERT_EQ(read(path), 0) << errorText().toStdString();
    // The label keeps the text after the last slash or backslash, while LogoName keeps the full
    // path.
    EXPECT_EQ(form.strip.lblLogoName[2].caption, QStringLiteral("ident.bmp"));
    EXPECT_EQ(images.LogoName[2], path);
}

TEST_F(LogoLoaderTest, WhileLoadingTheRecentListIsLeftAlone) {
    state.Loading = true;
    const QString path = file(QStringLiteral("start.bmp"), Solid(4, 4, 0));
    // While Loading is set, the recent menu and FileSelect1 are left alone, but the slot path is
    // still stored and the thumbnail drawn.
    ASSERT_EQ(read(path), 0);
    EXPECT_TRUE(form.menus.mnuRecentFile[0].caption.isEmpty());
    EXPECT_FALSE(store.contains(QStringLiteral("FileSelect1")));
    EXPECT_EQ(store.value(QStringLiteral("BMPpath2")), path);
    EXPECT_EQ(form.strip.picPicture2[2].imagePath, path);
}

TEST_F(LogoLoaderTest, RunningSchedulerDoesNotHoldBackTheSlotPreview) {
    state.SchedulerRunning = true;
    const QString path = file(QStringLiteral("sched.bmp"), Solid(4, 4, 0));
    EXPECT_EQ(read(path), 0);
    EXPECT_EQ(form.strip.picPicture2[2].imagePath, path);
    EXPECT_EQ(store.value(QStringLiteral("BMPpath2")), path);
}

class RecentFilesTest : public ::testing::Test {
protected:
    RecentFilesTest() {
        // Every item starts hidden and disabled, so the tests can see which ones promote turns on.
        for (MenuItem& item : menu)
            item.visible = item.enabled = false;
    }
    void fill(int count) {
        for (int i = 0; i < count; ++i) {
            menu[i].caption = QStringLiteral("f%1.bmp").arg(i);
            menu[i].visible = true;
        }
    }
    QStringList captions() const {
        QStringList list;
        for (const MenuItem& item : menu)
            list << item.caption;
        return list;
    }
    MemorySettingsStore store;
    Settings settings{store};
    std::array<MenuItem, 8> menu;
    RecentFiles recent{menu, settings};
};

TEST_F(RecentFilesTest, ListedPathMovesUpAndOnlyTheEntriesAboveItMoveDown) {
    fill(8);
    recent.promote(QStringLiteral("f3.bmp"));
    // Entries above f3 move down one place and those below keep their places; only FileSelect1 to
    // FileSelect4 are written.
    EXPECT_EQ(captions(),
              (QStringList{"f3.bmp", "f0.bmp", "f1.bmp", "f2.bmp", "f4.bmp", "f5.bmp", "f6.bmp", "f7.bmp"}));
    EXPECT_EQ(store.value(QStringLiteral("FileSelect1")), QStringLiteral("f3.bmp"));
    EXPECT_EQ(store.value(QStringLiteral("FileSelect4")), QStringLiteral("f2.bmp"));
    EXPECT_FALSE(store.contains(QStringLiteral("FileSelect5")));
}

TEST_F(RecentFilesTest, NewPathPushesEveryEntryDownAndTheEighthFallsOff) {
    fill(8);
    recent.promote(QStringLiteral("new.bmp"));
    // A path not in the list pushes every entry down, and f7 is dropped from the eighth place.
    EXPECT_EQ(captions(),
              (QStringList{"new.bmp", "f0.bmp", "f1.bmp", "f2.bmp", "f3.bmp", "f4.bmp", "f5.bmp", "f6.bmp"}));
    EXPECT_EQ(store.value(QStringLiteral("FileSelect8")), QStringLiteral("f6.bmp"));
}

TEST_F(RecentFilesTest, EmptyEntriesAreNotMovedAndTheTopPathChangesNothing) {
    fill(2);
    recent.promote(QStringLiteral("new.bmp"));
    // Only the filled entries move down. The newly used third item is shown and enabled, and items
    // from the fourth on stay hidden and unwritten.
    EXPECT_EQ(captions(), (QStringList{"new.bmp", "f0.bmp", "f1.bmp", "", "", "", "", ""}));
    EXPECT_TRUE(menu[2].visible && menu[2].enabled);
    EXPECT_FALSE(menu[3].visible);
    EXPECT_FALSE(store.contains(QStringLiteral("FileSelect4")));

    // Promoting the path already at the top must not write settings at all.
    const int writes = store.writeCount;
    recent.promote(QStringLiteral("new.bmp"));
    EXPECT_EQ(store.writeCount, writes);
}

TEST_F(LogoLoaderTest, TargetSlot) {
    struct Case {
        bool loading;
        int model;
        int slot;
    };
    // Models 5 and 15 keep slot 3, while model 1 forces slot 1. Loading forces slot 1 even on
    // model 5.
    for (const Case& c : {Case{false, 5, 3}, Case{false, 15, 3}, Case{false, 1, 1}, Case{true, 5, 1}}) {
        state.SelectedLogo = 3;
        state.Loading = c.loading;
        model.setModelNumber(c.model);
        loader.ResolveTargetSlot();
        EXPECT_EQ(state.SelectedLogo, c.slot) << c.loading << " " << c.model;
    }
}

TEST_F(LogoLoaderTest, OpenMenuAsksWithTheSlotsPathAndReportsFailures) {
    state.LogoBitmapPath[2] = QStringLiteral("/logos/old.bmp");
    form.link.lblUpLoadStatus.caption = QStringLiteral("Done");

    // Cancelling clears the upload status, opens the dialog in the slot's recorded path and shows
    // no error.
    loader.mnuOpenLogoFile_Click(); // cancelled
    ASSERT_EQ(ask.asked.size(), 1);
    EXPECT_EQ(ask.asked[0][1], QStringLiteral("/logos/old.bmp"));
    // The HD model is offered the pictures Qt reads after the bitmaps; the monochrome models only bitmaps.
    const QString filter = ask.asked[0][2];
    EXPECT_TRUE(filter.startsWith(QLatin1String("BMP Files (*.bmp);;Picture Files (*.")))
        << filter.toStdString();
    EXPECT_TRUE(filter.contains(QLatin1String("*.png")));
    EXPECT_TRUE(filter.endsWith(QLatin1String(");;All Files (*)")));
    EXPECT_TRUE(form.link.lblUpLoadStatus.caption.isEmpty());
    EXPECT_FALSE(errorShown());

    ask.answers << QStringLiteral("notes.txt");
    loader.mnuOpenLogoFile_Click();
    // A refused name is reported with a second line and the menu handler's own title.
    EXPECT_EQ(errorText(),
              QStringLiteral("Invalid File Name or Missing File!\r\nRead of image file failed."));
    EXPECT_EQ(errorTitle(), QStringLiteral("mnuOpenLogoFile"));

    // On the single-slot model the file goes to slot 1 whatever is selected.
    model.setModelNumber(1);
    model.setHdFlag(false);
    const QString logo = file(QStringLiteral("one.bmp"), MonochromeLogo(64));
    // The leading space in the answer is trimmed; the logo is stored for slot 1 and slot 2's path
    // is kept.
    ask.answers << QStringLiteral(" ") + logo;
    loader.mnuOpenLogoFile_Click();
    EXPECT_EQ(ask.asked.back()[2], QStringLiteral("BMP Files (*.bmp);;All Files (*)"));
    EXPECT_EQ(state.SelectedLogo, 1);
    EXPECT_EQ(state.LogoBitmapPath[1], logo);
    EXPECT_TRUE(state.LogoBitmapPath[2] == QStringLiteral("/logos/old.bmp"));
}

TEST_F(LogoLoaderTest, RecentMenuLoadsTheStoredEntry) {
    const QString path = file(QStringLiteral("recent.bmp"), Solid(8, 8, 0));
    store.set(QStringLiteral("FileSelect3"), path);
    // Menu index 2 reads FileSelect3, one above the index. The load also moves the path to
    // FileSelect1 and sets UploadTargetMarker to -1.
    loader.mnuRecentFile_Click(2);
    EXPECT_EQ(images.UploadTargetMarker, -1);
    EXPECT_EQ(state.LogoBitmapPath[2], path);
    EXPECT_EQ(store.value(QStringLiteral("FileSelect1")), path);

    store.set(QStringLiteral("FileSelect4"), dir.filePath(QStringLiteral("gone.bmp")));
    // A missing recent file reports the reader's message plus a line that the read failed, under
    // the title MnuRecentFile.
    loader.mnuRecentFile_Click(3);
    EXPECT_EQ(errorTitle(), QStringLiteral("MnuRecentFile"));
    EXPECT_TRUE(
        errorText().endsWith(QLatin1String(" Is an empty Image file. \r\nRead of image file failed.")));
}

TEST_F(LogoLoaderTest, SlotHookLoadsTheSlotsRecordedBitmap) {
    const QString path = file(QStringLiteral("slot3.bmp"), Solid(6, 6, 0));
    state.LogoBitmapPath[3] = path;
    state.Loading = true;
    state.SelectedLogo = 3;
    // Loads the path recorded for slot 3 into that slot's image, thumbnail and PreviousSlot.
    loader.loadSlotBitmap(3);
    EXPECT_EQ(images.LogoName[3], path);
    EXPECT_EQ(form.strip.picPicture2[3].imagePath, path);
    EXPECT_EQ(images.PreviousSlot, 3);
    loader.loadSlotBitmap(99); // no such slot: nothing happens
}

TEST(LogoLoaderFilter, WindowsFiltersBecomeQtFilters) {
    // Windows filters of the form "Name|*.a;*.b" become "Name (*.a *.b)", and each pair is joined
    // by ";;".
    EXPECT_EQ(LogoLoader::QtFileFilter(QString::fromLatin1(LogoLoader::kBitmapFilter)),
              QStringLiteral("BMP Files (*.bmp);;All Files (*)"));
    EXPECT_EQ(LogoLoader::QtFileFilter(QStringLiteral("Pictures|*.bmp;*.dib")),
              QStringLiteral("Pictures (*.bmp *.dib)"));
}

} // namespace
