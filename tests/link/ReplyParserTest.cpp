/*
 * Checks ParseReplyLine, which turns one raw reply line into at most one DeviceEvent alternative,
 * and also checks isCounted and VideoModeName. Another fixture feeds lines through
 * DeviceEvents::ParseReply into a ReplyDisplay and LinkSession built on a designed MainForm. It
 * then reads back the error frame's captions and the counter label. The parser cases cover the
 * priority between markers, how settings fields are read, and robustness against garbage.
 */
#include "link/ReplyParser.h"
#include "link/DeviceEvents.h"
#include "link/ReplyDisplay.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

// This is false for an empty optional, so a line that matched nothing simply fails the check.
template <class Event> bool is(const std::optional<DeviceEvent>& event) {
    return event && std::holds_alternative<Event>(*event);
}

SettingsReport report(const QByteArray& line) {
    const std::optional<DeviceEvent> event = ParseReplyLine(line);
    EXPECT_TRUE(is<SettingsReport>(event)) << line.constData();
    // A wrong kind is recorded as a failure but still yields a default report, so the test goes on
    // to its other checks.
    return event ? std::get<SettingsReport>(*event) : SettingsReport{};
}

} // namespace

TEST(ReplyParser, MarkersAreFoundAnywhereAndTriedInOrder) {
    // This line holds both markers, and the model name is the one reported.
    EXPECT_TRUE(is<HdModelNamed>(ParseReplyLine("(C) RORU DO001D v2.1x"))) << "RORU wins over DO001D";
    const auto identity = ParseReplyLine("(C)xx DO001D rev 4.2\n");
    ASSERT_TRUE(is<Identity>(identity));
    // The firmware text runs from DO001D to before the newline, and the text ahead of the marker
    // is dropped.
    EXPECT_EQ(std::get<Identity>(*identity).firmware, QByteArray("DO001D rev 4.2"));
    EXPECT_TRUE(is<SettingsReport>(ParseReplyLine("BGERA Logo"))) << "a line with Logo is a settings reply";
    EXPECT_TRUE(is<Erased>(ParseReplyLine("..BGERA..")));
    EXPECT_TRUE(is<TransferFailed>(ParseReplyLine("BGERR")));
    EXPECT_TRUE(is<ImageStored>(ParseReplyLine("xBGPGM")));
    EXPECT_TRUE(is<TimingStored>(ParseReplyLine("BGTIM")));
    EXPECT_TRUE(is<ClockSet>(ParseReplyLine("BGCLK")));
    EXPECT_TRUE(is<SyncReport>(ParseReplyLine("xFOTxPPS")));
    EXPECT_FALSE(ParseReplyLine("nothing known"));
    EXPECT_FALSE(ParseReplyLine("\n"));

    const auto clock = ParseReplyLine("Time=12:00:01 FOT 3 PPS");
    ASSERT_TRUE(is<ClockReport>(clock)) << "the time report wins over the sync report";
    // The time text ends just before FOT and keeps its trailing space.
    EXPECT_EQ(std::get<ClockReport>(*clock).timeText, QByteArray("Time=12:00:01 "));
    const auto noFot = ParseReplyLine("Time=12:00:01");
    ASSERT_TRUE(is<ClockReport>(noFot));
    // With no FOT after it, the time text is empty, not the whole line.
    EXPECT_FALSE(std::get<ClockReport>(*noFot).timeText);
}

TEST(ReplyParser, SettingsFieldsCountOnlyWithACommaAfterThem) {
    // The digit right after Logo is the first field, the slot. " 50 " keeps its spaces in mixText
    // but parses as 50.
    const SettingsReport full = report("\nLogo3,255,100, 50 ,128,128,1,19,");
    EXPECT_TRUE(full.complete());
    EXPECT_EQ(full.values, (std::array<double, 8>{3, 255, 100, 50, 128, 128, 1, 19}));
    EXPECT_EQ(full.mixText, QByteArray(" 50 "));

    // 255 has no comma after it, so only the slot counts and Intensity has no value.
    const SettingsReport slotOnly = report("Logo2,255");
    EXPECT_EQ(slotOnly.fieldCount, 1);
    EXPECT_EQ(slotOnly.value(SettingsReport::Slot), 2.0);
    EXPECT_FALSE(slotOnly.value(SettingsReport::Intensity));

    // abc is the second field, so parsing stops with only the slot counted.
    const SettingsReport garbage = report("Logo1,abc,3,4,5,6,7,8,");
    EXPECT_EQ(garbage.fieldCount, 1) << "a field that is not a number ends the report";
    EXPECT_FALSE(garbage.complete());
    EXPECT_TRUE(report("Logo1,2,3,4,5,6,7,8,9,10,").complete()) << "fields beyond the eighth are ignored";
}

TEST(ReplyParser, OnlyTaskRepliesAndCompleteReportsAreCounted) {
    // Identity and model lines, and settings reports with fewer than eight fields, are not
    // counted.
    const std::pair<QByteArray, bool> cases[] = {
        {"RORU", false},     {"DO001D x", false}, {"BGERA", true},
        {"Time=1", true},    {"FOT PPS", true},   {"Logo1,2,3,4,5,6,7,8,", true},
        {"Logo1,2,", false},
    };
    for (const auto& [line, counted] : cases)
        EXPECT_EQ(isCounted(*ParseReplyLine(line)), counted) << line.constData();
}

TEST(ReplyParser, GarbageNeverCrashes) {
    // A run of 20000 commas, with and without Logo in front, tests long lines. The fixed seed
    // makes the 500 random lines the same on every run.
    report("Logo" + QByteArray(20000, ','));
    ParseReplyLine(QByteArray(20000, ','));
    QRandomGenerator random(1234);
    for (int i = 0; i < 500; ++i) {
        QByteArray line(int(random.bounded(64)), '\0');
        for (char& c : line)
            c = char(random.bounded(256));
        ParseReplyLine(line);
    }
    // The test passes by reaching this point, because its only claim is that no input crashes the
    // parser.
    SUCCEED();
}

TEST(ReplyParser, VideoModesAreNamedByTheirLowFiveBits) {
    EXPECT_EQ(VideoModeName(19), QStringLiteral("HDTV 1080p/30 16:9 4:2:2"));
    // 51 is 32 + 19, so its low five bits are 19 and it gets the same name.
    EXPECT_EQ(VideoModeName(51), QStringLiteral("HDTV 1080p/30 16:9 4:2:2"));
    EXPECT_EQ(VideoModeName(3), QStringLiteral("SDTV 486i 4:3 4:2:2"));
    EXPECT_EQ(VideoModeName(7), QStringLiteral("unknown"));
}

namespace {

class DeviceEventsTest : public ::testing::Test {
protected:
    DeviceEventsTest() {
        QObject::connect(&events, &DeviceEvents::lineReceived, [this](const QByteArray& l) { lines << l; });
        QObject::connect(&events, &DeviceEvents::received, [this](const DeviceEvent& e) { received << e; });
    }
    // The count shows as the caption of lblCount.
    QString counted() const { return form.link.lblCount.caption; }

    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    DeviceEvents events;
    int slot = 2;
    SharedState state;
    LinkSession session{form.link, state};
    // The slot is passed as a function, so messages use whatever slot holds at the moment; with 2
    // they read "Image 2".
    ReplyDisplay display{events, errors, form.link, session, [this] { return slot; }};
    QList<QByteArray> lines;
    QList<DeviceEvent> received;
};

} // namespace

TEST_F(DeviceEventsTest, EveryLineIsLoggedAndRecognisedOnesPublished) {
    int erased = 0;
    QObject::connect(&events, &DeviceEvents::erased, [&] { ++erased; });
    events.ParseReply("BGERA");
    events.ParseReply("unknown");
    // Every line is logged, even one that is not recognised, but only recognised lines are
    // published.
    EXPECT_EQ(lines, (QList<QByteArray>{"BGERA", "unknown"}));
    EXPECT_EQ(erased, 1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(std::holds_alternative<Erased>(received.first()));
}

TEST_F(DeviceEventsTest, TaskRepliesShowTheirMessagesAndAreCounted) {
    const std::tuple<QByteArray, QString, QString> cases[] = {
        {"..BGERA..", QStringLiteral("Task Done"), QStringLiteral("Image 2 is now erased.")},
        {"BGERR", QStringLiteral("Task incomplete"), QStringLiteral("A file transfer error has occured.")},
        {"BGPGM", QStringLiteral("Task Done"), QStringLiteral("Image 2 has been downloaded and saved.")},
        {"BGTIM", QStringLiteral("Task Done"), QStringLiteral("Timing table has been downloaded and saved.")},
        {"BGCLK", QStringLiteral("Task Done"), QStringLiteral("RORU Time Has Been Set.")},
    };
    int expectedCount = 0;
    for (const auto& [line, title, message] : cases) {
        // Dismissing the frame before each line makes sure the captions come from this line alone.
        errors.cmdErrOK_Click();
        events.ParseReply(line);
        EXPECT_EQ(form.error.frameError.caption, title);
        EXPECT_EQ(form.error.lblErrMsg.caption, message);
        EXPECT_EQ(counted(), QString::number(++expectedCount));
    }
    events.ParseReply("xFOTxPPS");
    EXPECT_EQ(counted(), QString::number(++expectedCount));
    events.ParseReply("Time=12:00:01 FOT 3 PPS");
    EXPECT_EQ(form.link.lblDiag.caption, QStringLiteral("Time=12:00:01 "));
    EXPECT_EQ(counted(), QString::number(++expectedCount));
    // Neither the model line nor the two-field settings report adds to the count.
    events.ParseReply("RORU");
    events.ParseReply("Logo1,2,");
    EXPECT_EQ(counted(), QString::number(expectedCount));
    events.ParseReply("Logo1,2,3,4,5,6,7,8,");
    EXPECT_EQ(counted(), QString::number(++expectedCount));
}

TEST_F(DeviceEventsTest, CounterWrapsAtTenThousand) {
    // With the count at 9999, the next counted reply shows 0, not 10000.
    session.setCounters(0, 9999);
    events.ParseReply("FOT PPS");
    EXPECT_EQ(counted(), QStringLiteral("0"));
}
