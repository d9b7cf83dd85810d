/*
 * Checks the timing command that TimingUpload builds from a ScheduleTable, and the menu handler
 * that sends it. The command starts with an eight-byte header. Then come four blocks of twenty
 * 4-byte time fields (start, end, on time, repeat) and two blocks of twenty 2-byte fields (logo,
 * day mask), and it ends with four 255 bytes and four blanks. Every data byte is preceded by its
 * block number, and time values go out as a high byte and a low byte. The handler needs an open
 * port, asks the operator, and sends only when the link is ready and the answer is yes.
 */
#include "schedule/TimingUpload.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

using namespace hdv;

namespace {

// Each value is narrowed through unsigned char, so 255 becomes the byte 0xFF.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(static_cast<unsigned char>(v)));
    return out;
}

ScheduleTable defaultTable() {
    ScheduleTable table;
    table.Load({settings::S_Start.fallback(), settings::S_End.fallback(), settings::S_ON.fallback(),
                settings::S_OFF.fallback(), settings::S_Logo.fallback(), settings::S_Days.fallback()});
    return table;
}

} // namespace

TEST(TimingUpload, DefaultTableCommand) {
    QByteArray expected("     BGT");
    for (int i = 0; i < 20; ++i)
        expected += bytes({0, 255, 0, 255});
    for (int block = 1; block <= 3; ++block)
        for (int i = 0; i < 20; ++i)
            expected += bytes({block, 0, block, 0});
    for (int block = 4; block <= 5; ++block)
        for (int i = 0; i < 20; ++i)
            expected += bytes({block, 0});
    // The total is 8 + 4 × 80 + 2 × 40 + 8 = 416 bytes, which kCommandLength must match.
    expected += bytes({255, 255, 255, 255}) + "    ";

    const QByteArray command = TimingUpload::BuildTimingCommand(defaultTable());
    EXPECT_EQ(command.size(), TimingUpload::kCommandLength);
    EXPECT_EQ(command.toHex(' '), expected.toHex(' '));
}

TEST(TimingUpload, EntriesGoIntoTheirPlaceInEveryBlock) {
    ScheduleTable table = defaultTable();
    ScheduleEntry& weekdays = table[0];
    weekdays.Start = 240;
    weekdays.End = 480;
    weekdays.TOn = 4;
    weekdays.Repeat = 8;
    weekdays.Logo = 3;
    weekdays.setDayMask(62);
    ScheduleEntry& last = table[19];
    last.Start = 5759;
    last.End = 5760;
    last.TOn = 480;
    last.Repeat = -2; // stored values go out as they are, in 16-bit two's complement
    last.Logo = 31;
    last.Days[0] = true; // a day changed in the editor and not yet saved
    last.Days[7] = true; // never a day of the week

    // Worked values: End 480 is 0x01E0, so it goes out as 1 and 224, each after block number 1.
    // Entry 19's Start 5759 is 22 × 256 + 127, and its Repeat −2 is 0xFFFE, sent as 255 and 254.
    // Entry 19's day byte is 1: the unsaved Days[0] counts and Days[7] does not.
    const QByteArray c = TimingUpload::BuildTimingCommand(table);
    ASSERT_EQ(c.size(), TimingUpload::kCommandLength);
    // Offsets of entry i: time blocks at 8 + 80 * block + 4 * i, one-byte blocks at 328 + 40 * (block - 4) +
    // 2 * i.
    const std::tuple<int, QByteArray> places[] = {
        {8, bytes({0, 0, 0, 240})},
        {88, bytes({1, 1, 1, 224})},
        {168, bytes({2, 0, 2, 4})},
        {248, bytes({3, 0, 3, 8})},
        {328, bytes({4, 3})},
        {368, bytes({5, 62})},
        {8 + 76, bytes({0, 22, 0, 127})},
        {88 + 76, bytes({1, 22, 1, 128})},
        {168 + 76, bytes({2, 1, 2, 224})},
        {248 + 76, bytes({3, 255, 3, 254})},
        {328 + 38, bytes({4, 31})},
        {368 + 38, bytes({5, 1})},
    };
    for (const auto& [offset, expected] : places)
        EXPECT_EQ(c.mid(offset, expected.size()).toHex(' '), expected.toHex(' ')) << "offset " << offset;
}

TEST(TimingUpload, MenuChecksThePortAsksAndSends) {
    struct Case {
        const char* name;
        bool portOpen;
        bool linkReady;
        bool ok;
        bool asked;
        bool sent;
    };
    const Case cases[] = {
        {"no open port", false, true, true, false, false},
        {"cancelled", true, true, false, true, false},
        {"port open but the link not ready yet", true, false, true, true, false},
        {"confirmed", true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own form, link and port, so nothing carries over between cases.
        SharedState state;
        MainForm form = DesignMainForm();
        LinkSession link(form.link, state);
        link.setReady(c.linkReady);
        ErrorFrame errors(form.error);
        test::FakeSerialPort port;
        // Port 1 exists in every case; only the cases with portOpen open it.
        port.present = {1};
        if (c.portOpen)
            port.open(1);
        test::ScriptedOperator ask;
        ask.okAnswers = {c.ok};
        ScheduleTable table = defaultTable();
        QList<QByteArray> sent;
        // The last argument receives each text the upload sends, and the test collects them.
        TimingUpload upload(link, table, port, errors, ask, [&](const QByteArray& text) { sent << text; });

        // The expected command is built after this unsaved edit, since the command comes from the
        // table's working flags.
        table[4].Days[3] = true; // edited, not saved
        upload.mnu_send_timing_schedule_Click();

        EXPECT_EQ(sent.size(), c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_EQ(sent.first(), TimingUpload::BuildTimingCommand(table));
        }
        EXPECT_EQ(ask.questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(ask.questions.first(),
                      (QPair<QString, QString>{
                          QStringLiteral("Are You Sure?"),
                          QStringLiteral("Are you sure you want to update the timing schedule")}));
        }
        // Without an open port, the handler beeps, shows the error frame and asks nothing. With
        // one, it asks, and sends only when the link is ready and the answer is yes.
        EXPECT_EQ(ask.beeps, c.portOpen ? 0 : 1);
        EXPECT_EQ(form.error.frameError.visible, !c.portOpen);
        if (!c.portOpen) {
            EXPECT_EQ(form.error.frameError.caption, QStringLiteral("Communication Error!"));
            EXPECT_EQ(form.error.lblErrMsg.caption, QStringLiteral("No Valid COM Port Selected"));
        }
    }
}
