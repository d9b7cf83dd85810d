#include "link/PortMap.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

/// "Other Port…" in "Com Select": a typed device path or network port becomes port 16 and is remembered in
/// its own key, the numbered ComPort left as it was.
class OtherPort : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        options.attachPort = [this](const QString& text, QString& error) {
            return map.attachTyped(text, error);
        };
        options.portName = [this](int portNumber) { return map.deviceFor(portNumber); };
        port.present = {3, 16};
        store.set(QStringLiteral("ComPort"), QStringLiteral("3"));
    }

    PortMap map;
};

} // namespace

TEST_F(OtherPort, TypedPortIsOpenedAsPort16AndRememberedBesideTheNumberedOne) {
    start();
    ASSERT_EQ(port.openAttempts.last(), 3);
    ask.dataAnswers = {QStringLiteral(" rfc2217://ts1.studio:7001 ")};
    vistrel().mnuCOMother_Click();
    EXPECT_EQ(ask.dataInitialTexts.last(), map.deviceFor(3)) << "the dialog offers the port in use";
    EXPECT_EQ(map.deviceFor(16), QStringLiteral("rfc2217://ts1.studio:7001"));
    EXPECT_EQ(port.openAttempts.last(), 16);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(form().link.txtCom.text, QStringLiteral("16"));
    EXPECT_TRUE(form().menus.mnuCOMother.checked);
    EXPECT_EQ(store.value(QStringLiteral("OtherPort")), QStringLiteral("rfc2217://ts1.studio:7001"));
    EXPECT_EQ(store.value(QStringLiteral("ComPort")), QStringLiteral("3")) << "the numbered port stays";

    // Choosing a numbered port again makes it the port, now and at the next start.
    vistrel().mnuCOMsel_Click(1);
    EXPECT_EQ(port.openAttempts.last(), 3);
    EXPECT_FALSE(form().menus.mnuCOMother.checked);
    EXPECT_EQ(store.value(QStringLiteral("OtherPort")), QString());
}

TEST_F(OtherPort, RememberedPortIsOpenedAtStartUnlessTheCommandLineNamesOne) {
    store.set(QStringLiteral("OtherPort"), QStringLiteral("tcp://127.0.0.1:4001"));
    start();
    EXPECT_EQ(map.deviceFor(16), QStringLiteral("tcp://127.0.0.1:4001"));
    EXPECT_EQ(state().ComPortNumber, 16);
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(form().menus.mnuCOMother.checked);

    ProgramFixture overridden;
    PortMap otherMap;
    overridden.options.attachPort = [&](const QString& text, QString& error) {
        return otherMap.attachTyped(text, error);
    };
    overridden.options.portOverride = 5;
    overridden.store.set(QStringLiteral("OtherPort"), QStringLiteral("tcp://127.0.0.1:4001"));
    overridden.start();
    EXPECT_EQ(overridden.state().ComPortNumber, 5);
    EXPECT_FALSE(overridden.form().menus.mnuCOMother.checked);
}

TEST_F(OtherPort, TextThatIsNoPortIsRefusedAndCancelChangesNothing) {
    start();
    const int opens = port.openCount;
    ask.dataAnswers = {QStringLiteral("telnet://ts1:23"), QString()};
    vistrel().mnuCOMother_Click();
    EXPECT_EQ(form().error.frameError.caption, QStringLiteral("String Format Error!"));
    EXPECT_TRUE(form().error.lblErrMsg.caption.contains(QStringLiteral("telnet://ts1:23")));
    vistrel().mnuCOMother_Click();
    EXPECT_EQ(port.openCount, opens);
    EXPECT_EQ(state().ComPortNumber, 3);
    EXPECT_EQ(store.value(QStringLiteral("OtherPort")), QString());
    EXPECT_FALSE(form().menus.mnuCOMother.checked);
}

// A stored port of 100 KB cost the window 2 GB and echoed the whole text in every message. Past 4096
// characters a port text is refused unread: at start-up with one short message, the stored value left as it
// is and the numbered port used; typed, as any text that is no port.
TEST_F(OtherPort, AnOverLongPortTextIsRefusedAndTheStoredValueKept) {
    const QString huge = QStringLiteral("/dev/") + QString(100000, QLatin1Char('x'));
    store.set(QStringLiteral("OtherPort"), huge);
    start();
    EXPECT_EQ(state().ComPortNumber, 3);
    EXPECT_EQ(map.deviceFor(16), QString());
    const QString& shown = form().error.lblErrMsg.caption;
    EXPECT_TRUE(shown.contains(QStringLiteral("at most 4096 characters"))) << shown.left(300).toStdString();
    EXPECT_LT(shown.size(), 1000);
    EXPECT_EQ(store.value(QStringLiteral("OtherPort")), huge);

    ask.dataAnswers = {QStringLiteral("tcp://") + QString(5000, QLatin1Char('h')) + QStringLiteral(":7000")};
    vistrel().mnuCOMother_Click();
    EXPECT_EQ(state().ComPortNumber, 3);
    EXPECT_EQ(store.value(QStringLiteral("OtherPort")), huge);
}

TEST(OtherPortOffer, OnlyWhereThePortMapCanTakeATypedPort) {
    ProgramFixture without;
    without.start();
    EXPECT_FALSE(without.form().menus.mnuCOMother.visible);
    ProgramFixture with;
    with.options.attachPort = [](const QString&, QString&) { return 0; };
    with.start();
    EXPECT_TRUE(with.form().menus.mnuCOMother.visible);
    EXPECT_EQ(with.form().menus.mnuCOMother.caption, QStringLiteral("Other Port\u2026"));
}
