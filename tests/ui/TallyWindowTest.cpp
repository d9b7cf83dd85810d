/*
 * Drives the main window through device reports and link events and checks that the tally, the
 * strip's on-air marks, the panel's greyed values and the message log follow only what the device
 * confirmed. Before each test the fixture opens the link and records a reply, so the window starts
 * with a live link but no logo state. Each report goes through the device events parser and is
 * followed by a render, because the tests read widgets that change only when the window renders.
 */
#include "control/ControlPanel.h"
#include "core/messages/MessageLog.h"
#include "link/DeviceEvents.h"
#include "link/LinkSession.h"
#include "support/ProgramFixture.h"
#include "ui/FormBinder.h"
#include "ui/MainStatusBar.h"
#include "ui/MainWindow.h"
#include "ui/MessageLogWindow.h"
#include "ui/TallyView.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;
using hdv::ui::MainWindow;

namespace {

/// The window shows only what the device confirmed: the tally beside TAKE, the strip's on-air mark, the
/// panel's values greyed once they are no longer current; and its log keeps what was done.
class TallyWindow : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        start();
        window = std::make_unique<MainWindow>(vistrel());
        window->show();
        // Opening the port and recording a reply gives a live link, so the first headline is plain
        // UNKNOWN rather than the no-link form the first test reaches later.
        vistrel().link().portOpened();
        vistrel().link().replyArrived();
    }
    void report(const QByteArray& line) {
        vistrel().deviceEvents().ParseReply(line);
        // Parsing updates program state only; the render carries it into the widgets that tally(),
        // detail() and onAirMark() read.
        window->render();
    }
    QString tally() const { return window->findChild<ui::TallyView*>()->headline(); }
    QString detail() const { return window->findChild<QLabel*>(QStringLiteral("lblTallyDetail"))->text(); }
    QLabel* onAirMark(int slot) const {
        return window->findChild<QLabel*>(QStringLiteral("lblOnAirMark_%1").arg(slot));
    }
    // Maps the address of a form field to the widget the window built for it, so the checks can
    // name controls through form() without knowing their object names.
    QWidget* widgetOf(const void* member) const { return window->controls().widget(member); }

    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(TallyWindow, TheTallyShowsEachStateTheDeviceConfirmedAndNothingElse) {
    window->render();
    // Before any report the tally claims nothing, even with the link up.
    EXPECT_EQ(tally(), QStringLiteral("UNKNOWN"));
    report("Logo2,255,100,50,128,128,0,19,");
    EXPECT_EQ(tally(), QStringLiteral("OFF AIR"));
    EXPECT_TRUE(onAirMark(2)->isHidden());

    // The operator's TAKE: the button keeps its colour rule, the tally waits for the device.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("optTAKE")), Qt::LeftButton);
    window->render();
    // The click alone moves the tally only to the waiting state; ON AIR needs the device's report
    // with the seventh field set to 1.
    EXPECT_EQ(tally(), QStringLiteral("TAKE sent\u2026"));
    report("Logo2,255,100,50,128,128,1,19,");
    EXPECT_EQ(tally(), QStringLiteral("ON AIR"));
    EXPECT_TRUE(detail().startsWith(QStringLiteral("Logo 2"))) << detail().toStdString();
    EXPECT_FALSE(onAirMark(2)->isHidden());
    EXPECT_TRUE(onAirMark(1)->isHidden());

    // The link closes with the logo on air: nothing claims ON AIR, the panel's values are greyed and say
    // when the device last confirmed them.
    ticks(40 * 40);
    // The ticks just before put 40 × 40 = 1600 ticks between the last report and the loss of the
    // link, which the tooltips are expected to read as 40 s.
    vistrel().link().portClosed({QStringLiteral("gone")});
    window->render();
    EXPECT_EQ(tally(), QStringLiteral("UNKNOWN: no link"));
    EXPECT_TRUE(onAirMark(2)->isHidden());
    // Fields from two form groups, the panel and the strip, are each checked for the grey effect
    // and for the age in their tooltip.
    for (const void* member :
         {static_cast<const void*>(&form().panel.lblRatio), static_cast<const void*>(&form().strip.RORU_mode),
          static_cast<const void*>(&form().panel.txtHPOS)}) {
        QWidget* w = widgetOf(member);
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_NE(w->graphicsEffect(), nullptr);
        EXPECT_TRUE(w->toolTip().contains(QStringLiteral(", 40 s ago"))) << w->toolTip().toStdString();
    }
    // Heard again, a report makes them current again.
    vistrel().link().portOpened();
    // The port is open again, but the values turn current only once this report arrives.
    report("Logo2,255,100,50,128,128,0,19,");
    EXPECT_EQ(tally(), QStringLiteral("OFF AIR"));
    EXPECT_EQ(widgetOf(&form().panel.lblRatio)->graphicsEffect(), nullptr);
}

TEST_F(TallyWindow, TheLogKeepsTheActionsAndFoldsAFloodIntoOneEntry) {
    report("Logo1,255,100,50,128,128,0,19,");
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("optTAKE")), Qt::LeftButton);
    report("Logo1,255,100,50,128,128,1,19,");
    // Fifty identical errors 40 ticks apart fold into one entry with a count of 50, so the log
    // holds three entries: the TAKE, its confirmation and the flood.
    for (int i = 0; i < 50; ++i) {
        ticks(40);
        vistrel().ShowError(QStringLiteral("No Valid COM Port Selected"),
                            QStringLiteral("Communication Error!"));
    }
    window->render();
    const QList<LoggedMessage>& entries = vistrel().messages().entries();
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries[0].kindText(), QStringLiteral("action (operator)"));
    EXPECT_EQ(entries[0].title + QLatin1Char(' ') + entries[0].text, QStringLiteral("TAKE ON sent"));
    EXPECT_TRUE(entries[1].text.startsWith(QStringLiteral("logo 1 on air confirmed by the device after ")));
    EXPECT_EQ(entries.last().count, 50);
    EXPECT_EQ(entries.size(), 3);
    auto* latest = window->findChild<QToolButton*>(QStringLiteral("statusMessage"));
    EXPECT_TRUE(latest->toolTip().contains(QStringLiteral("\u00d7 50, "))) << latest->toolTip().toStdString();

    // The open log list must show the same three rows, and a further identical error must update
    // the flood's row in place from × 50 to × 51.
    window->messageLog().open();
    auto* list = window->messageLog().findChild<QTreeWidget*>(QStringLiteral("lstMessages"));
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_TRUE(list->topLevelItem(2)->text(3).contains(QStringLiteral("\u00d7 50, ")))
        << list->topLevelItem(2)->text(3).toStdString();
    vistrel().ShowError(QStringLiteral("No Valid COM Port Selected"), QStringLiteral("Communication Error!"));
    EXPECT_TRUE(list->topLevelItem(2)->text(3).contains(QStringLiteral("\u00d7 51, ")));
}
