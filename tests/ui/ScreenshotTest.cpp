// Writes a picture of every window for the documentation when HDV_SCREENSHOT_DIR names a folder; skipped
// otherwise. Run once plainly and once with QT_SCALE_FACTOR=2 (the pictures get an "@2x" suffix).
#include "image/LogoDownload.h"
#include "image/PixelConversion.h"
#include "image/ReadBackCheck.h"
#include "image/SlotRecorder.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"
#include "schedule/ScheduleTable.h"
#include "support/EventLoopWait.h"
#include "support/ProgramFixture.h"
#include "ui/AirLock.h"
#include "ui/DarkTheme.h"
#include "ui/EnterDataDialog.h"
#include "ui/MainWindow.h"
#include "ui/MenuBinder.h"
#include "ui/MessageLogWindow.h"
#include "ui/SlotHoldings.h"
#include "ui/TerminalWindow.h"
#include "ui/VerifyResultWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

class Screenshots : public ::testing::Test, protected test::ProgramFixture {
protected:
    void save(QWidget* w, const QString& name) {
        test::runPendingEvents();
        const QString suffix = w->devicePixelRatioF() > 1.0 ? QStringLiteral("@2x") : QString();
        const QString path = QDir(folder).filePath(name + suffix + QStringLiteral(".png"));
        EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    }
    void saveModal(const std::function<void()>& open, const QString& name) {
        QTimer::singleShot(0, [this, name] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            save(modal, name);
            modal->close();
        });
        open();
    }
    QString folder = qEnvironmentVariable("HDV_SCREENSHOT_DIR");
};

} // namespace

TEST_F(Screenshots, EveryWindow) {
    if (folder.isEmpty())
        GTEST_SKIP() << "set HDV_SCREENSHOT_DIR to write the pictures";
    port.present = {5};
    store.set(QStringLiteral("ComPort"), QStringLiteral("5"));
    start();
    ui::MainWindow window(vistrel());
    window.setPortNames([](int port) { return QStringLiteral("/dev/ttyUSB%1").arg(port - 5); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ticks(100);
    save(&window, QStringLiteral("main-window"));

    QTemporaryDir dir;
    QImage logo(256, 64, QImage::Format_RGB32);
    logo.fill(QColor(20, 40, 160));
    {
        QPainter painter(&logo);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(40);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("NEWS 24"));
    }
    const QString path = dir.filePath(QStringLiteral("news24.bmp"));
    ASSERT_TRUE(logo.save(path, "BMP"));
    ask.fileAnswers = {path};
    window.menus().action(form().menus.mnuOpenLogoFile)->trigger();
    ticks(4);
    save(&window, QStringLiteral("main-window-loaded"));

    // Under the strip, what the slot inventory says the device holds: the logo sent three days ago and
    // verified, another logo where the slot points at no file, an erased slot, and one nobody knows.
    {
        SlotRecorder& records = vistrel().slotRecords();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray thumbnail;
        QBuffer buffer(&thumbnail);
        buffer.open(QIODevice::WriteOnly);
        logo.scaled(96, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
        SlotRecord news;
        news.slot = 1;
        news.content = SlotRecord::Content::Logo;
        news.time = vistrel().pcClock().now().addDays(-3);
        news.fileName = QStringLiteral("news24.bmp");
        news.filePath = path;
        news.sha256 = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        news.confirmed = true;
        news.thumbnail = thumbnail;
        news.verifiedAt = news.time.addSecs(80);
        SlotRecord promo = news;
        promo.slot = 2;
        promo.fileName = QStringLiteral("promo.bmp");
        promo.filePath = dir.filePath(promo.fileName);
        promo.time = news.time.addSecs(-7200);
        promo.verifiedAt = {};
        SlotRecord erased;
        erased.slot = 3;
        erased.content = SlotRecord::Content::Empty;
        erased.time = news.time;
        for (const SlotRecord& record : {news, promo, erased})
            records.inventory().put(vistrel().deviceModel().modelNumber(), records.port(), record);
        window.slotHoldings().recheckDisk();
        save(&window, QStringLiteral("main-window-slots"));
    }

    // The on-air tally in each state: nothing reported yet, OFF AIR, TAKE sent, ON AIR, and the link gone
    // with the logo on air (the panel's values greyed).
    vistrel().link().portOpened();
    vistrel().link().replyArrived();
    window.render();
    save(&window, QStringLiteral("tally-unknown"));
    vistrel().deviceEvents().ParseReply("Logo1,230,90,40,128,128,0,19,");
    window.render();
    save(&window, QStringLiteral("tally-off-air"));
    window.findChild<QAbstractButton*>(QStringLiteral("optTAKE"))->click();
    window.render();
    save(&window, QStringLiteral("tally-take-sent"));
    vistrel().deviceEvents().ParseReply("Logo1,230,90,40,128,128,1,19,");
    window.render();
    save(&window, QStringLiteral("tally-on-air"));
    window.darkTheme().set(true);
    window.render();
    save(&window, QStringLiteral("main-window-dark"));
    window.darkTheme().set(false);
    window.render();
    window.airLock().lock();
    save(&window, QStringLiteral("main-window-locked"));
    ask.okAnswers = {true};
    window.airLock().unlock();
    vistrel().link().portClosed({QStringLiteral("Input/output error")});
    window.render();
    save(&window, QStringLiteral("tally-no-link"));

    // The preview's switch: the logo as the device will hold it with the blue keyed out, and where the
    // device changes it.
    state().ColourKey = {0, 20, 40, 160};
    window.findChild<QAbstractButton*>(QStringLiteral("previewMode1"))->click();
    save(&window, QStringLiteral("main-window-on-air"));
    window.findChild<QAbstractButton*>(QStringLiteral("previewMode2"))->click();
    save(&window, QStringLiteral("main-window-difference"));
    window.findChild<QAbstractButton*>(QStringLiteral("previewMode0"))->click();
    state().ColourKey = {};

    ProgressBar& bar = form().transfer.ProgressBar1;
    bar.visible = true;
    bar.value = 40;
    bar.text = QStringLiteral("0:58 remaining");
    bar.bytesDone = 13312;
    bar.bytesTotal = 32768;
    form().transfer.btn_download.visible = true;
    form().link.lblUpLoadStatus.caption = QStringLiteral("Sending Image");
    window.render();
    save(&window, QStringLiteral("main-window-downloading"));
    bar = ProgressBar{};
    form().transfer.btn_download.visible = false;
    form().link.lblUpLoadStatus.caption.clear();
    window.render();

    // A read-back in which the device holds a short run of pixels of the logo wrong.
    std::vector<std::int32_t> words;
    ASSERT_TRUE(vistrel().conversion().FetchLogo(state().SelectedLogo, words));
    SentLogo sent{state().SelectedLogo, true, 256, 64, {}, false, 0};
    for (int row = 63; row >= 0; --row)
        sent.bytes += LogoDownload::ImageLine(words, 256, row);
    QByteArray held = sent.bytes;
    for (int x = 100; x < 108; ++x)
        held[(20 * 256 + x) * 2 + 1] = char(held[(20 * 256 + x) * 2 + 1] ^ 0x20);
    window.verifyResult().showResult(sent.slot, CompareReadBack(sent, held));
    save(&window.verifyResult(), QStringLiteral("verify-differs"));
    window.verifyResult().close();

    // A station's week for the editor's picture: news logos on weekdays, a promo cycling in the evenings,
    // a weekend sponsor that runs into the promo.
    const auto entry = [this](int row, std::int32_t start, std::int32_t end, std::int32_t tOn,
                              std::int32_t repeat, std::int32_t logo, std::int32_t days) {
        ScheduleEntry& e = vistrel().schedule()[row];
        e = ScheduleEntry{start, end, tOn, repeat, logo, {}, false};
        e.setDayMask(days);
    };
    entry(0, 1440, 2160, 480, 480, 1, 62); // 06:00-09:00 weekdays
    entry(1, 4560, 5040, 20, 120, 2, 127); // 19:00-21:00, 5 of every 30 minutes
    entry(2, 2880, 3840, 240, 480, 3, 65); // 12:00-16:00 weekends, every other hour
    entry(3, 4680, 4800, 60, 60, 4, 65);   // 19:30-20:00 weekends: meets the promo
    entry(4, 5280, 5760, 40, 80, 1, 62);   // late news, weekdays
    saveModal([&] { window.menus().action(form().menus.mnuScheduleEdit[0])->trigger(); },
              QStringLiteral("schedule-editor"));
    // The same week in the dark theme: the day marks and the week picture read on their own backgrounds.
    window.darkTheme().set(true);
    saveModal([&] { window.menus().action(form().menus.mnuScheduleEdit[0])->trigger(); },
              QStringLiteral("schedule-editor-dark"));
    window.darkTheme().set(false);
    saveModal([&] { window.menus().action(form().menus.mnu_send_time_date)->trigger(); },
              QStringLiteral("clock"));
    saveModal([&] { window.menus().action(form().menus.mnu_GPI_Setup)->trigger(); }, QStringLiteral("gpi"));
    saveModal(
        [] {
            ui::EnterDataDialog::ask(QStringLiteral("Enter a Color Key value to use as transparent  (0-255)"),
                                     nullptr, QStringLiteral("0"));
        },
        QStringLiteral("data-entry"));

    window.menus().action(form().menus.mnuTerm)->trigger();
    ticks(2);
    auto* terminal = window.findChild<ui::TerminalWindow*>(QStringLiteral("frmTerm"));
    ASSERT_NE(terminal, nullptr);
    // A line typed and sent, so the picture shows the traffic view in use.
    QTest::keyClicks(terminal->txtKbd, QStringLiteral("AFR"));
    QTest::keyClick(terminal->txtKbd, Qt::Key_Return);
    ticks(2);
    save(terminal, QStringLiteral("terminal"));
    // The same traffic with the time of each line and its bytes in hex.
    terminal->chkTimes->click();
    terminal->chkHex->click();
    save(terminal, QStringLiteral("terminal-times-hex"));
    terminal->chkTimes->click();
    terminal->chkHex->click();
    terminal->close();

    vistrel().ShowError(QStringLiteral("Image 1 is now erased."), QStringLiteral("Task Done"),
                        MessageKind::TaskDone);
    vistrel().ShowError(QStringLiteral("Download aborted by user."), QStringLiteral("PicToQX"),
                        MessageKind::Note);
    vistrel().ShowError(QStringLiteral("Port in use by another process - Com-3 is not available."),
                        QStringLiteral("StartCom 02"));
    window.messageLog().open();
    save(&window.messageLog(), QStringLiteral("message-log"));
}
