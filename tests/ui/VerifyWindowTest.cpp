/*
 * Drives the main window's verify-after-download option and its per-slot holding strip end to end
 * against a scripted logo device. The fixture brings the link up on port 1, feeds the device's
 * first reply, selects slot 1 and opens a freshly written 32 x 16 bitmap through the Open menu
 * item, so each test begins with that file loaded in slot 1. ScriptedLogoDevice answers a download
 * with whatever its readBack function returns, which lets a test alter the stored bytes or split
 * the stream. Menu items are fired through the window's MenuBinder actions, and RunToEnd is handed
 * the operation together with a lambda that starts it, with results read only after it returns.
 */
#include "control/ControlPanel.h"
#include "core/messages/MessageLog.h"
#include "image/BitmapWriter.h"
#include "image/VerifiedDownload.h"
#include "support/EventLoopWait.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedLogoDevice.h"
#include "ui/MainWindow.h"
#include "ui/MenuBinder.h"
#include "ui/SlotHoldingView.h"
#include "ui/SlotHoldings.h"
#include "ui/VerifyResultWindow.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

/// The window's "Verify after download" through its real menu, against a scripted HD device.
class VerifyWindowUi : public ::testing::Test, protected ProgramFixture {
protected:
    // Port 1 is made present and stored as ComPort before start(), and ticks(90) lets the link
    // become ready before any reply is fed.
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        options.otherInstanceRunning = true;
        start();
        window = std::make_unique<ui::MainWindow>(vistrel());
        window->show();
        ticks(90);
        ASSERT_TRUE(link().ready());
        // The device's first reply offers the download.
        port.feed("Logo1,230,90,40,128,128,0,19,\r\n");
        ticks(5);
        // Runs the panel's slot-1 click inside vistrel().handle before the file is opened, so the
        // file lands in slot 1, the slot the strip test reads as slotHolding_1.
        vistrel().handle([&] { vistrel().panel().optLOGO_Click(1); });
        // 32 * 16 * 3 = 1536 bytes, all 120: a uniform true-colour picture of 512 pixels, the
        // count the verify message reports.
        const std::vector<std::uint8_t> colour(32 * 16 * 3, 120);
        const QString path = dir.filePath(QStringLiteral("logo.bmp"));
        QString error;
        ASSERT_TRUE(SaveWholeFile(path, TrueColourBitmap(32, 16, colour), error)) << error.toStdString();
        // The file question is scripted, so the Open action receives this path as its answer.
        ask.fileAnswers = {path};
        action(form().menus.mnuOpenLogoFile)->trigger();
    }
    QAction* action(const MenuItem& item) const { return window->menus().action(item); }

    QTemporaryDir dir;
    // The scripted device is built on the fixture itself.
    ScriptedLogoDevice device{*this};
    std::unique_ptr<ui::MainWindow> window;
};

} // namespace

TEST_F(VerifyWindowUi, TheCheckedOptionIsStoredAndADifferingReadBackShowsItsDifferencePicture) {
    QAction* verify = action(form().menus.mnuVerifyAfterDownload);
    ASSERT_NE(verify, nullptr);
    // The option starts unchecked; one trigger checks it and writes "True" to the store.
    EXPECT_FALSE(verify->isChecked());
    verify->trigger();
    EXPECT_TRUE(verify->isChecked());
    EXPECT_EQ(store.value(QStringLiteral("VerifyAfterDownload")), QStringLiteral("True"));

    // The device stores one luma sample wrong; the row shows the read-back as the second phase meanwhile.
    // The stream comes in two parts, so that the window can be seen between them.
    QByteArray rest;
    device.readBack = [&rest](const QByteArray& stored) {
        QByteArray altered = stored;
        // Index 200 * 2 + 1 = 401 lies in pixel 200 when each pixel takes two bytes, which is why
        // the picture is expected marked at pixel 200.
        altered[200 * 2 + 1] = char(altered[200 * 2 + 1] + 30);
        const QByteArray stream = ScriptedLogoDevice::Stream(altered);
        // Only the first 300 bytes reach the device reply now; the remainder waits in rest until
        // the watcher feeds it.
        rest = stream.mid(300);
        return stream.left(300);
    };
    QString phase;
    // Fires every 100 on the fixture's own clock, so it runs while the download is being pumped.
    std::unique_ptr<Timer> watcher = time.createTimer(QStringLiteral("watcher"), 100);
    watcher->setHandler([&] {
        // The rest follows the first part, never overtakes it.
        if (link().uploading() && link().hdUploadBytes() > 0 && !rest.isEmpty()) {
            window->render();
            auto* bar = window->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
            auto* remaining = window->findChild<QLabel*>(QStringLiteral("ProgressBar1Text"));
            // The label's text is kept only if the bar is visible at that moment; otherwise
            // "hidden" is stored and the Verifying check below fails.
            phase = bar && bar->isVisible() && remaining ? remaining->text() : QStringLiteral("hidden");
            // std::exchange empties rest, so the condition fails on every later tick and the
            // remainder is fed exactly once.
            port.feed(std::exchange(rest, {}));
        }
    });
    watcher->setEnabled(true);
    RunToEnd(pump, vistrel().verifiedDownload(),
             [&] { action(form().menus.mnuDownloadLogotoRam)->trigger(); });

    EXPECT_TRUE(phase.contains(QStringLiteral("Verifying")))
        << phase.toStdString() << form().error.lblErrMsg.caption.toStdString();
    auto* result = window->findChild<ui::VerifyResultWindow*>(QStringLiteral("frmVerifyResult"));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isVisible());
    auto* text = result->findChild<QLabel*>(QStringLiteral("lblVerifyResult"));
    ASSERT_NE(text, nullptr);
    // 1 of 512: the 32 * 16 pixels with the single altered sample.
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Logo 1: verified: differs: 1 of 512 pixels differ")))
        << text->text().toStdString();
    auto* picture = result->findChild<QLabel*>(QStringLiteral("picVerifyDifference"));
    ASSERT_NE(picture, nullptr);
    // The difference picture is the logo scaled by the zoom both ways; with a zoom of 8 it would
    // be 256 x 128.
    EXPECT_EQ(picture->pixmap().size(), QSize(32, 16) * ui::VerifyResultWindow::ZoomFor(32));
    // Pixel 200 is 6 * 32 + 8, so row 6, column 8; its scaled block starts at (8 * zoom, 6 *
    // zoom).
    EXPECT_EQ(picture->pixmap().toImage().pixel(8 * result->zoom(), 6 * result->zoom()), qRgb(255, 0, 0))
        << "pixel 200 (row 6 from the top, column 8) is marked";
    // The log's newest entry carries the same text as the verify result.
    EXPECT_EQ(vistrel().messages().entries().last().text, vistrel().verifiedDownload().lastResult()->text());

    // A faithful read-back leaves the picture alone and says so in the log.
    result->close();
    // The unaltered, undivided stream leaves rest empty, so the watcher never acts in this second
    // run.
    device.readBack = ScriptedLogoDevice::Stream;
    RunToEnd(pump, vistrel().verifiedDownload(),
             [&] { action(form().menus.mnuDownloadLogotoRam)->trigger(); });
    // The closed result window is not reopened when the read-back is identical.
    EXPECT_FALSE(result->isVisible());
    EXPECT_EQ(vistrel().messages().entries().last().text, QStringLiteral("verified: identical"));
}

TEST_F(VerifyWindowUi, TheStripSaysWhatTheDeviceHoldsApartFromTheFileOnDisk) {
    window->render();
    // The holding line and the option button of slot 1, looked up by object name.
    auto* line = window->findChild<ui::SlotHoldingView*>(QStringLiteral("slotHolding_1"));
    auto* option = window->findChild<QRadioButton*>(QStringLiteral("optLOGO_1"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_FALSE(window->findChild<ui::SlotHoldingView*>(QStringLiteral("slotHolding_5"))->isVisible())
        << "the HD model has four slots";
    // Before any download the device's holding is unknown, while the disk side names the opened
    // file.
    EXPECT_EQ(line->accessibleDescription(), QStringLiteral("on the device: unknown; on disk: logo.bmp"));

    // Verify is switched on so that the stored holding reads "verified".
    action(form().menus.mnuVerifyAfterDownload)->trigger();
    RunToEnd(pump, vistrel().verifiedDownload(),
             [&] { action(form().menus.mnuDownloadLogotoRam)->trigger(); });
    window->render();
    const QString stored =
        QStringLiteral("on the device: logo.bmp, just now, verified; on disk: logo.bmp, the same");
    EXPECT_EQ(line->toolTip(), stored);
    EXPECT_EQ(option->accessibleDescription(), stored) << "heard where the keyboard lands";
    EXPECT_TRUE(line->findChild<QLabel*>(QStringLiteral("slotHoldingVerified_1"))->isVisible());
    EXPECT_TRUE(line->findChild<QWidget*>(QStringLiteral("slotHoldingPicture_1"))->isVisible());

    // The file is edited after the download; days pass. Repainting ages the line but leaves the disk alone.
    QString error;
    ASSERT_TRUE(SaveWholeFile(dir.filePath(QStringLiteral("logo.bmp")),
                              TrueColourBitmap(32, 8, std::vector<std::uint8_t>(32 * 8 * 3, 7)), error));
    // hashes() counts file comparisons; the baseline shows that repainting adds none.
    const int hashes = window->slotHoldings().hashes();
    // Three days on the fixture clock turn "just now" into "3 days ago" at the next render.
    time.setNow(time.now().addDays(3));
    for (int i = 0; i < 3; ++i)
        window->render();
    EXPECT_EQ(line->toolTip(),
              QStringLiteral("on the device: logo.bmp, 3 days ago, verified; on disk: logo.bmp, the same"));
    EXPECT_EQ(window->slotHoldings().hashes(), hashes);

    // Resting the pointer on the line compares the file again.
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), line->mapToGlobal(QPoint(2, 2)));
    // A ToolTip help event at (2, 2) compares the file once: the count rises by exactly one, and
    // the file rewritten as 32 x 8 in colour 7 now reads "changed since".
    QApplication::sendEvent(line, &hover);
    EXPECT_EQ(line->toolTip(), QStringLiteral("on the device: logo.bmp, 3 days ago, verified; on disk: "
                                              "logo.bmp, changed since"));
    EXPECT_EQ(window->slotHoldings().hashes(), hashes + 1);

    // Erasing runs through the plain download operation; afterwards the line reports an empty slot
    // and hides the verified mark.
    RunToEnd(pump, vistrel().download(), [&] { action(form().menus.mnu_Erase_RORU_Logo)->trigger(); });
    window->render();
    EXPECT_EQ(line->toolTip(), QStringLiteral("on the device: empty, erased just now; on disk: logo.bmp"));
    EXPECT_FALSE(line->findChild<QLabel*>(QStringLiteral("slotHoldingVerified_1"))->isVisible());
}
