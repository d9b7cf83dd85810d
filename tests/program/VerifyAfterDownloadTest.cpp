/*
 * Runs "Send Logo" with verification on against a device scripted on the fake line. Setup stores
 * port 1, model 5 and the verify choice, waits for the link, saves a plain 16 by 8 true-colour
 * bitmap and loads it into logo slot 1. Each test then drives the verifier through the erase, the
 * device's word that the image was stored, and the read-back and comparison. Tests check the
 * result text, where it is shown or logged, the slot record, the progress row and the line being
 * freed.
 */
#include "control/ControlPanel.h"
#include "control/Diagnostics.h"
#include "core/Operation.h"
#include "core/messages/MessageLog.h"
#include "image/BitmapWriter.h"
#include "image/LogoDownload.h"
#include "image/LogoLoader.h"
#include "image/LogoUpload.h"
#include "image/SlotRecorder.h"
#include "image/VerifiedDownload.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedLogoDevice.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hdv::test {
namespace {

/// "Send Logo to RORU" with "Verify after download" on, the device scripted on the fake line: it answers the
/// erase and the end of the image, and sends as much of its read-back as the test lets it.
class VerifyAfterDownload : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        store.set(QStringLiteral("VerifyAfterDownload"), QStringLiteral("True"));
        options.otherInstanceRunning = true;
        start();
        ticks(90);
        ASSERT_TRUE(link().ready());
        ASSERT_TRUE(form().menus.mnuVerifyAfterDownload.checked) << "the stored choice";
        // The image is 16 × 8 pixels × 3 bytes, every byte 90, so every pixel has the same colour.
        const std::vector<std::uint8_t> colour(16 * 8 * 3, 90);
        const QString path = dir.filePath(QStringLiteral("logo.bmp"));
        QString error;
        ASSERT_TRUE(SaveWholeFile(path, TrueColourBitmap(16, 8, colour), error)) << error.toStdString();
        // The slot choice and the file open run as one handled event. The queued file answer is
        // what the open dialog returns.
        vistrel().handle([&] {
            vistrel().panel().optLOGO_Click(1);
            ask.fileAnswers = {path};
            vistrel().loader().mnuOpenLogoFile_Click();
        });
    }

    VerifiedDownload& verified() { return vistrel().verifiedDownload(); }

    QTemporaryDir dir;
    ScriptedLogoDevice device{*this};
};

// A faithful read-back yields "verified: identical", logged under "Send Logo 1". Nothing is
// offered to save, the progress bar is hidden, and slot 1's record gets a valid verifiedAt.
TEST_F(VerifyAfterDownload, AFaithfulReadBackIsLoggedAndMarksTheSlotVerified) {
    RunToEnd(pump, verified(), [&] { vistrel().handle([&] { verified().sendLogo(); }); });
    ASSERT_TRUE(verified().lastResult());
    EXPECT_EQ(verified().lastResult()->text(), QStringLiteral("verified: identical"));
    const QList<LoggedMessage> log = vistrel().messages().entries();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().text, QStringLiteral("verified: identical"));
    EXPECT_EQ(log.last().title, QStringLiteral("Send Logo 1"));
    EXPECT_EQ(vistrel().upload().lastSave(), LogoUpload::SaveEnd::NotOffered) << "nothing offered to save";
    EXPECT_FALSE(link().uploading());
    EXPECT_FALSE(form().transfer.ProgressBar1.visible);
    const std::optional<SlotRecord> record = vistrel().slotRecords().current(1);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->verifiedAt.isValid()) << "the inventory records the verification";
}

TEST_F(VerifyAfterDownload, WhatTheDeviceDidNotConfirmOrSentBackIsNotVerifiedAndSaysWhy) {
    struct Case {
        const char* name;
        QByteArray storeWord;
        std::function<QByteArray(const QByteArray&)> readBack;
        QString text;
    };
    // 256 is the stored image size, 16 × 8 × 2 bytes. An empty store word means the device never
    // answers, which ends in the 10 s wait.
    const Case cases[] = {
        {"refused", "BGERR image transfer incomplete\r\n", ScriptedLogoDevice::Stream,
         QStringLiteral("not verified: the device did not store the image")},
        {"never confirmed",
         {},
         ScriptedLogoDevice::Stream,
         QStringLiteral("not verified: the device did not confirm it stored the image within 10 s")},
        {"stream broke off", device.storeWord,
         [](const QByteArray& stored) { return "BGLOGO:" + stored.left(100); },
         QStringLiteral("not verified: the read-back ended after 100 of 256 bytes")},
        {"nothing back", device.storeWord, [](const QByteArray&) { return QByteArray(); },
         QStringLiteral("not verified: the device sent no logo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.storeWord = c.storeWord;
        device.readBack = c.readBack;
        RunToEnd(pump, verified(), [&] { vistrel().handle([&] { verified().sendLogo(); }); });
        ASSERT_TRUE(verified().lastResult());
        EXPECT_EQ(verified().lastResult()->text(), c.text);
        EXPECT_TRUE(form().error.lblErrMsg.caption.contains(c.text))
            << "shown, not only logged: " << form().error.lblErrMsg.caption.toStdString();
        // 600 ticks pass before the next case, and the line must be free by then.
        ticks(600);
        EXPECT_FALSE(link().uploading()) << "the line is free again";
    }
}

TEST_F(VerifyAfterDownload, CancelDuringTheReadBackEndsItAndTheRestOfTheStreamIsDropped) {
    QByteArray rest;
    // The device sends the first 100 bytes, and keeps the rest plus a 0xFF byte for the test to
    // feed after the cancel.
    device.readBack = [&rest](const QByteArray& stored) {
        rest = stored.mid(100) + char(0xFF);
        return "BGLOGO:" + stored.left(100);
    };
    // The operator presses CANCEL half a second into the read-back; the row shows the second phase then.
    std::unique_ptr<Timer> operatorTimer = time.createTimer(QStringLiteral("operator"), 500);
    QString progressText;
    qint64 bytesTotal = 0;
    // The timer may fire before the read-back starts. It does nothing until then, and it disables
    // itself after the one cancel.
    operatorTimer->setHandler([&] {
        if (!link().uploading())
            return;
        progressText = form().transfer.ProgressBar1.text;
        bytesTotal = form().transfer.ProgressBar1.bytesTotal;
        EXPECT_TRUE(form().transfer.btn_download.visible);
        vistrel().handle([&] { verified().cancel(); });
        operatorTimer->setEnabled(false);
    });
    operatorTimer->setEnabled(true);
    RunToEnd(pump, verified(), [&] { vistrel().handle([&] { verified().sendLogo(); }); });

    ASSERT_TRUE(verified().lastResult());
    EXPECT_EQ(verified().lastResult()->text(),
              QStringLiteral("not verified: cancelled during the read-back"));
    EXPECT_TRUE(progressText.startsWith(QStringLiteral("Verifying, ")) &&
                progressText.endsWith(QStringLiteral(" remaining")))
        << progressText.toStdString();
    // The progress total is the 256 image bytes plus 8, which gives 264.
    EXPECT_EQ(bytesTotal, 16 * 8 * 2 + 8);
    EXPECT_FALSE(form().transfer.btn_download.visible);
    // The device still sends the rest; it is taken in and dropped, and nothing is offered to save.
    port.feed(rest);
    ticks(40);
    EXPECT_FALSE(link().uploading());
    EXPECT_EQ(vistrel().upload().lastSave(), LogoUpload::SaveEnd::NotOffered);
}

TEST_F(VerifyAfterDownload, NothingElseStartsWhileTheVerificationWaitsOrReadsBack) {
    // The device's word on the stored image comes when the test gives it, so that both waits can be tried.
    device.storeWord.clear();
    vistrel().handle([&] { verified().sendLogo(); });
    while (!verified().readingBack())
        pump.pump();
    LogoDownload& download = vistrel().download();
    // Tries every other way to use the line in one handled event: the diagnostic BeginLogoLoad,
    // another download, a second verification, an erase and an upload. None may write or ask
    // anything, and the download reports busy throughout.
    auto othersAreRefused = [&](const char* phase) {
        SCOPED_TRACE(phase);
        const QByteArray written = port.written();
        const qsizetype questions = ask.questions.size();
        vistrel().handle([&] {
            vistrel().diagnostics().mnuDiagSub_Click(int(Operation::BeginLogoLoad));
            EXPECT_FALSE(download.sendLogo(LogoDownload::Confirmation::Given));
            EXPECT_FALSE(verified().sendLogo());
            download.mnu_Erase_RORU_Logo_Click();
            vistrel().upload().mnuUpLoadLogo_Click();
        });
        EXPECT_TRUE(download.busy());
        ticks(1);
        EXPECT_EQ(port.written(), written) << "nothing else went out";
        EXPECT_EQ(ask.questions.size(), questions) << "nothing was asked";
    };
    othersAreRefused("awaiting the device's word");
    port.feed("BGPGM image 1 stored\r\n");
    while (!link().uploading())
        pump.pump();
    othersAreRefused("reading back");

    // The refused attempts must leave the verification free to finish as identical, after which
    // the download is no longer busy.
    while (verified().busy())
        pump.pump();
    ASSERT_TRUE(verified().lastResult());
    EXPECT_EQ(verified().lastResult()->text(), QStringLiteral("verified: identical")) << "undisturbed";
    EXPECT_FALSE(download.busy()) << "free again once the verification has ended";
}

} // namespace
} // namespace hdv::test
