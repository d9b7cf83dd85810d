// What a screen reader hears of the main window, asked through QAccessible as assistive tools ask.
#include "core/messages/MessageLog.h"
#include "link/LinkSession.h"
#include "support/ProgramFixture.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;
using hdv::ui::MainWindow;

namespace {

// Starts the program with port 1 present and stored, then shows a real main window over it. The
// fixture waits for the window to be exposed before any accessible interface is queried.
class Accessibility : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        start();
        window = std::make_unique<MainWindow>(vistrel());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // 100 ticks of 25 ms give the link 2.5 s of virtual time.
        ticks(100); // the link is ready
        // Renders once so the widgets show the form's state after those ticks.
        window->render();
    }
    // Looks up a widget by object name and returns the accessible interface an assistive tool
    // would get for it. A missing widget fails the test but still returns null, so each caller has
    // to assert before using the result.
    QAccessibleInterface* heard(const char* objectName) const {
        QWidget* w = window->findChild<QWidget*>(QLatin1String(objectName));
        EXPECT_NE(w, nullptr) << objectName;
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }

    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(Accessibility, OptionsAreRadioButtonsEachWithItsOwnNameAndState) {
    const struct {
        const char* object;
        const char* name;
    } options[] = {
        {"optLOGO_1", "Logo 1"}, {"optLOGO_2", "Logo 2"}, {"optRGB_0", "RGB"},
        {"optRGB_1", "YCbCr"},   {"NTSC_PAL_0", nullptr}, {"NTSC_PAL_1", nullptr},
    };
    QStringList names;
    for (const auto& o : options) {
        SCOPED_TRACE(o.object);
        QAccessibleInterface* option = heard(o.object);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->role(), QAccessible::RadioButton);
        const QString name = option->text(QAccessible::Name);
        // The NTSC/PAL options have no fixed wording here; they are still held to a non-empty name
        // that no earlier option uses.
        if (o.name) {
            EXPECT_EQ(name, QLatin1String(o.name));
        }
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(names.contains(name)) << "two options are both named " << name.toStdString();
        names << name;
        auto* button = window->findChild<QAbstractButton*>(QLatin1String(o.object));
        EXPECT_TRUE(option->state().checkable);
        // The checked state reported to the screen reader has to match the button's own state.
        EXPECT_EQ(bool(option->state().checked), button->isChecked());
    }
    // Choosing an option through the screen reader's action works as a click does.
    QAccessibleInterface* logo2 = heard("optLOGO_2");
    ASSERT_NE(logo2->actionInterface(), nullptr);
    // The press action goes through the accessibility layer, not a mouse event, and must still
    // select slot 2 in the program's state.
    logo2->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(state().SelectedLogo, 2);
    EXPECT_TRUE(logo2->state().checked);
}

TEST_F(Accessibility, StatusBarFieldsSayTheStateItself) {
    QAccessibleInterface* link = heard("statusLink");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->text(QAccessible::Name).endsWith(QStringLiteral("ready")))
        << link->text(QAccessible::Name).toStdString();
    // Reports the port as closed with a reason. After a render, the link field must say so and
    // give the reason.
    vistrel().link().portClosed({QStringLiteral("Permission denied")});
    window->render();
    EXPECT_TRUE(link->text(QAccessible::Name).contains(QStringLiteral("closed: Permission denied")))
        << link->text(QAccessible::Name).toStdString();
    QAccessibleInterface* device = heard("statusDevice");
    EXPECT_TRUE(device->text(QAccessible::Name).contains(deviceModel().modelName()));
    QAccessibleInterface* scheduler = heard("statusScheduler");
    EXPECT_TRUE(scheduler->text(QAccessible::Name).contains(QStringLiteral("Scheduler off")));
}

TEST_F(Accessibility, TheFocusedSliderIsMarked) {
    QScrollBar* slider = nullptr;
    // Takes the first of the three sliders that is both visible and enabled, because this setup
    // may hide or disable some of them.
    for (const char* name : {"hscrIntensity", "hscrMix", "hscrFade"}) {
        auto* bar = window->findChild<QScrollBar*>(QLatin1String(name));
        if (!slider && bar->isVisible() && bar->isEnabled())
            slider = bar;
    }
    ASSERT_NE(slider, nullptr);
    window->raise();
    window->activateWindow();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QApplication::setActiveWindow(window.get()); // the offscreen platform does not activate a window anew
#endif
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Moves focus to another control first, so that the first grab shows the slider without focus.
    window->findChild<QWidget*>(QStringLiteral("optTAKE"))->setFocus();
    const QImage unfocused = slider->grab().toImage();
    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus()) << slider->objectName().toStdString();
    // Compares the rendered pixels, so a focus state that draws nothing different fails.
    EXPECT_NE(slider->grab().toImage(), unfocused) << "focus changes nothing that can be seen";
}

TEST_F(Accessibility, ThePortBoxTurningRedInANormalExchangeIsNotCalledAFault) {
    // While a command waits for its reply the box is red, then green once the device answers: the operator
    // and a screen reader hear the state in words, and nothing calls either a fault.
    QAccessibleInterface* box = heard("txtCom");
    ASSERT_NE(box, nullptr);
    // Gathers every text the operator or a screen reader could meet: the box's name and
    // description, the status fields and each logged message.
    const auto told = [this, box] {
        QStringList texts{box->text(QAccessible::Name), box->text(QAccessible::Description)};
        for (const char* name : {"statusLink", "statusDevice", "statusMessage", "lblUpLoadStatus"})
            texts << heard(name)->text(QAccessible::Name) << heard(name)->text(QAccessible::Description);
        for (const LoggedMessage& message : vistrel().messages().entries())
            texts << message.title << message.text;
        return texts.join(QLatin1Char('\n'));
    };
    // "closed" is in the list because the wording for a closed port would also read as a fault
    // during a normal exchange.
    const QRegularExpression fault(QStringLiteral("fault|error|fail|problem|wrong|closed"),
                                   QRegularExpression::CaseInsensitiveOption);
    // Selecting slot 2 sends a command, and the box stays red until the device's reply arrives.
    window->findChild<QAbstractButton*>(QStringLiteral("optLOGO_2"))->click();
    window->render();
    ASSERT_EQ(form().link.txtCom.backColour, colours::Red) << "a command went out and waits for its reply";
    EXPECT_TRUE(box->text(QAccessible::Description).endsWith(QStringLiteral("waiting for a reply")))
        << box->text(QAccessible::Description).toStdString();
    EXPECT_FALSE(told().contains(fault)) << told().toStdString();

    // Feeds a device reply for logo 2. Four ticks give the program time to read and handle it
    // before the box is checked for green.
    port.feed("Logo2,230,90,40,128,128,0,19,\r");
    ticks(4);
    window->render();
    ASSERT_EQ(form().link.txtCom.backColour, colours::Green);
    EXPECT_TRUE(box->text(QAccessible::Description).endsWith(QStringLiteral("ready")))
        << box->text(QAccessible::Description).toStdString();
    EXPECT_FALSE(told().contains(fault)) << told().toStdString();
    // The colours' legend names the closed port too, but says red is part of every exchange.
    const QString legend = window->findChild<QWidget*>(QStringLiteral("txtCom"))->toolTip();
    EXPECT_TRUE(legend.contains(QStringLiteral("every exchange"))) << legend.toStdString();
    EXPECT_FALSE(legend.contains(
        QRegularExpression(QStringLiteral("fault|error|fail"), QRegularExpression::CaseInsensitiveOption)));
}
