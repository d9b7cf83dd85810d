/*
 * Drives the clock-set and GPI setup dialogs through their real widgets and checks what leaves
 * them: the bytes handed to the send callback, the settings written to the in-memory store, and
 * the captions and state changed on the form. Each test queues its dialog actions with
 * whenModalShows before calling the menu handler, because the handler blocks in the dialog's modal
 * loop and the queued timer only fires inside that loop. The fixtures wire the handlers to a fake
 * serial port, a scripted operator, virtual time and a recording sender, so nothing reaches a
 * device.
 */
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "link/ErrorFrame.h"
#include "schedule/DeviceClock.h"
#include "schedule/GpiSetup.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedOperator.h"
#include "ui/ClockWindowDialog.h"
#include "ui/GpiWindowDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

// The zero-delay timer fires from whichever event loop runs next, which is the dialog's own modal
// loop, so the action sees the dialog as the active modal widget; the ASSERT only leaves this
// lambda, not the test.
void whenModalShows(std::function<void(QWidget*)> action) {
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        action(modal);
    });
}

// The failing lookup reports the object name, so a renamed widget shows up by name in the test
// output.
template <class W> W* in(QWidget* modal, const QString& name) {
    W* w = modal->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

void click(QWidget* modal, const QString& name) {
    QTest::mouseClick(in<QWidget>(modal, name), Qt::LeftButton);
}

// Six 0xFF bytes are what the tests expect to be sent right after each trim command.
const QByteArray kTrimTail(6, char(0xFF));

class ClockWindowUi : public ::testing::Test {
protected:
    // Port 1 is made present and opened, and the link is marked ready, so the clock handler
    // reaches the point of sending.
    ClockWindowUi() {
        port.present = {1};
        port.open(1);
        link.setReady(true);
    }

    // Members are built in declaration order, and clock takes references to everything above it,
    // so new members it uses must be declared before it.
    SharedState state;
    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    ErrorFrame errors{form.error};
    test::FakeSerialPort port;
    test::ScriptedOperator ask;
    VirtualTime time{QDateTime(QDate(2026, 12, 4), QTime(14, 30, 7))};
    // Every byte string the handlers send is appended here in order, standing in for the serial
    // write.
    QList<QByteArray> sent;
    LinkSession link{form.link, state};
    DeviceClock clock{state,
                      link,
                      form.menus,
                      settings,
                      errors,
                      port,
                      ask,
                      time,
                      [this](const QByteArray& text) { sent << text; },
                      [](ClockWindow& window) {
                          // The PC clock text is fixed so the label check does not depend on the
                          // host clock.
                          ui::ShowClockWindow(window, nullptr, [] { return QStringLiteral("PC 14:30:07"); });
                      }};
};

class GpiWindowUi : public ::testing::Test {
protected:
    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    QList<QByteArray> sent;
    // Same recording sender as the clock fixture; this one has no link or port, so the GPI handler
    // needs neither.
    GpiSetup gpi{form.menus, settings, [this](const QByteArray& text) { sent << text; },
                 [](GpiWindow& window) { ui::ShowGpiWindow(window, nullptr); }};
};

} // namespace

TEST_F(ClockWindowUi, TrimsAtOnceAndSetsTheClockWithTheOffsetChosenOnTheSlider) {
    // Seeding the offset shows that the slider opens at the shared state's value: -2 reads as "2
    // sec Sooner".
    state.ClockAdjust = -2;
    whenModalShows([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("RORU Clock Set"));
        EXPECT_EQ(in<QLabel>(modal, QStringLiteral("LblQuestion"))->text(),
                  QStringLiteral("RORU Clock Will Be Set To PC Time"));
        EXPECT_EQ(in<QLabel>(modal, QStringLiteral("lblClocks"))->text(), QStringLiteral("PC 14:30:07"));
        auto* slider = in<QScrollBar>(modal, QStringLiteral("HS_Clock_adjust"));
        EXPECT_TRUE(slider->isVisible());
        EXPECT_EQ(slider->value(), -2);
        EXPECT_EQ(in<QLabel>(modal, QStringLiteral("Lbl_clockadj"))->text(),
                  QStringLiteral("Logo 2 sec Sooner"));
        // One page step moves the slider from -2 to 1, which flips the label from Sooner to Later.
        slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(in<QLabel>(modal, QStringLiteral("Lbl_clockadj"))->text(),
                  QStringLiteral("Logo 1 sec Later"));
        // "Sooner" lies at the slider's low end, "Later" at its high end.
        EXPECT_LT(in<QLabel>(modal, QStringLiteral("Label2"))->x(), slider->x());
        EXPECT_GT(in<QLabel>(modal, QStringLiteral("Label1"))->x(), slider->x());

        // Each trim sends its command at once, followed by the trim tail, and the window stays
        // open; OK then sends the clock command with the slider's offset.
        click(modal, QStringLiteral("btn_sooner"));
        click(modal, QStringLiteral("btn_later"));
        EXPECT_TRUE(modal->isVisible()) << "trims keep the window open";
        click(modal, QStringLiteral("btn_OK"));
    });
    clock.mnu_send_time_date_Click();

    // The five sends are, in order: two trims each followed by its tail, then a single clock
    // command.
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0], QByteArray("    ASO+ "));
    EXPECT_EQ(sent[1], kTrimTail);
    EXPECT_EQ(sent[2], QByteArray("    ASO- "));
    EXPECT_EQ(sent[3], kTrimTail);
    EXPECT_EQ(sent[4], QByteArray("    BGC063014041226") + "05 " + QByteArray(4, char(0xFF)) + "    ");
    // The slider's value is copied back into the shared state, but it is not persisted.
    EXPECT_EQ(state.ClockAdjust, 1);
    EXPECT_FALSE(store.contains(QStringLiteral("gclock_adjust"))) << "only Save Offset stores it";
    EXPECT_EQ(form.error.lblErrMsg.caption.contains(QStringLiteral("Time set with New offset.")), true);
}

TEST_F(ClockWindowUi, SaveOffsetStaysOpenAndTheCloseBoxSetsNothing) {
    whenModalShows([](QWidget* modal) {
        // A page step down from the fixture's starting offset lands on -3, the value expected in
        // the store below.
        in<QScrollBar>(modal, QStringLiteral("HS_Clock_adjust"))
            ->triggerAction(QAbstractSlider::SliderPageStepSub);
        click(modal, QStringLiteral("btn_Save"));
        EXPECT_TRUE(modal->isVisible());
        // Escape does not dismiss this window; only the close call that follows does, and closing
        // sends nothing.
        QTest::keyClick(modal, Qt::Key_Escape);
        EXPECT_TRUE(modal->isVisible());
        modal->close();
    });
    clock.mnu_send_time_date_Click();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(store.value(QStringLiteral("gclock_adjust")), QStringLiteral("-3"));
    EXPECT_EQ(state.ClockAdjust, -3);
    EXPECT_TRUE(form.error.lblErrMsg.caption.contains(QStringLiteral("Time Not Changed")));

    // Clear sends exactly one clock command whose fields differ from the PC-time command checked
    // in the first test.
    whenModalShows([](QWidget* modal) { click(modal, QStringLiteral("btn_Clear")); });
    clock.mnu_send_time_date_Click();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].startsWith("    BGC00000001010006 "));
}

TEST_F(GpiWindowUi, ConfirmedChoiceIsStoredCaptionedAndSent) {
    whenModalShows([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("RORU: Scheduler Mode & GPI Control Setup"));
        // The caption is checked through WrappedCaption, the text as the dialog lays it out on two
        // lines.
        auto* mode3 = in<QRadioButton>(modal, QStringLiteral("optSelectLogo_3"));
        EXPECT_EQ(ui::GpiWindowDialog::WrappedCaption(mode3->text()),
                  QStringLiteral("Scheduler: Disabled\nGPI: Sequences through Logos 1-2-3-4-1"));
        EXPECT_TRUE(in<QRadioButton>(modal, QStringLiteral("optSelectLogo_0"))->isChecked());
        // The control options sit inside their own group box, which keeps their exclusivity apart
        // from the mode options.
        EXPECT_EQ(in<QRadioButton>(modal, QStringLiteral("opt_GPI_2"))->parentWidget(),
                  in<QGroupBox>(modal, QStringLiteral("frameGpi")));
        click(modal, QStringLiteral("optSelectLogo_3"));
        click(modal, QStringLiteral("opt_GPI_2"));
        // Mode and control are separate groups: choosing a control keeps the mode.
        EXPECT_TRUE(mode3->isChecked());
        EXPECT_FALSE(in<QRadioButton>(modal, QStringLiteral("optSelectLogo_0"))->isChecked());
        EXPECT_FALSE(in<QRadioButton>(modal, QStringLiteral("opt_GPI_0"))->isChecked());
        EXPECT_EQ(in<QPushButton>(modal, QStringLiteral("Cmd_OK"))->text(), QStringLiteral("Save && Update"));
        // OK sends the command built from mode 3 and control 2, stores both indexes, and rewrites
        // the menu caption.
        click(modal, QStringLiteral("Cmd_OK"));
    });
    gpi.mnu_GPI_Setup_Click();
    EXPECT_EQ(sent, QList<QByteArray>{GpiSetup::BuildGpiCommand(3, 2)});
    EXPECT_EQ(store.value(QStringLiteral("GPI_Mode")), QStringLiteral("3"));
    EXPECT_EQ(store.value(QStringLiteral("GPI_Type")), QStringLiteral("2"));
    EXPECT_EQ(form.menus.mnu_GPI_Setup.caption, QStringLiteral("GPI Setup: Mode= 4: Ctrl= 3"));
}

TEST_F(GpiWindowUi, CancelAndTheCloseBoxSendAndStoreNothing) {
    // Cancel and the window's close box must behave alike, so the same checks run once for each
    // dismissal.
    const std::function<void(QWidget*)> dismissals[] = {
        [](QWidget* m) { click(m, QStringLiteral("cmd_Cancel")); },
        [](QWidget* m) { m->close(); },
    };
    for (const auto& dismiss : dismissals) {
        whenModalShows([dismiss](QWidget* modal) {
            // A different mode is chosen first, so that a dismissal which leaked the choice would
            // show up in the store or the caption.
            click(modal, QStringLiteral("optSelectLogo_1"));
            dismiss(modal);
        });
        gpi.mnu_GPI_Setup_Click();
        EXPECT_TRUE(sent.isEmpty());
        // The store still holds the default written when the settings were loaded.
        EXPECT_EQ(store.value(QStringLiteral("GPI_Mode")), QStringLiteral("0"))
            << "the default, read at load";
        EXPECT_EQ(form.menus.mnu_GPI_Setup.caption, QStringLiteral("GPI Setup: Mode= 2: Ctrl= 1"));
    }
}
