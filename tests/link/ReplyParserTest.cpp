#include "link/ReplyParser.h"
#include "core/settings/MemorySettingsStore.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

class ReplyParserTest : public ::testing::Test {
protected:
    ReplyParserTest() {
        ParserHooks hooks;
        hooks.terminalLog = [this](const QByteArray& line) { logged << line; };
        hooks.selectSlot = [this](int slot) {
            selected << slot;
            state.SelectedLogo = slot;
        };
        hooks.applyHdSet = [this] { ++hdSets; };
        hooks.refreshFadeLabel = [this] { ++fadeRefreshes; };
        hooks.hdUploadComplete = [this] { ++hdCompletions; };
        parser = std::make_unique<ReplyParser>(state, form, settings, errors, hooks);
        state.ModelNumber = 15;
    }
    void parse(const QByteArray& line) { parser->ParseReply(line); }
    QString counted() const { return form.link.lblCount.caption; }

    SharedState state;
    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    ErrorFrame errors{form.error};
    std::unique_ptr<ReplyParser> parser;
    QList<QByteArray> logged;
    QList<int> selected;
    int hdSets = 0;
    int fadeRefreshes = 0;
    int hdCompletions = 0;
};

} // namespace

TEST_F(ReplyParserTest, SettingsReplyMirrorsTheDeviceOnThePanel) {
    parse("\nLogo3,255,100,50,128,128,1,19,");
    EXPECT_EQ(selected, QList<int>{3});
    EXPECT_EQ(form.panel.hscrIntensity.value, 99);
    EXPECT_EQ(form.panel.hscrFade.value, 1);
    EXPECT_EQ(fadeRefreshes, 1);
    EXPECT_EQ(form.panel.hscrMix.value, 50);
    EXPECT_EQ(form.panel.lblRatio.caption, QStringLiteral("50"));
    EXPECT_EQ(form.panel.txtHPOS.text, QStringLiteral("50"));
    EXPECT_EQ(form.strip.picPicture2[3].geometry.left, 2078);
    EXPECT_EQ(form.panel.txtVPOS.text, QStringLiteral("50"));
    EXPECT_EQ(form.strip.picPicture2[3].geometry.top, 1686);
    EXPECT_EQ(form.panel.optTAKE.backColour, colours::Green);
    EXPECT_EQ(form.strip.RORU_mode.caption, QStringLiteral(" Video Mode:\r\n HDTV 1080p/30 16:9 4:2:2"));
    EXPECT_TRUE(state.HdVideo);
    EXPECT_EQ(counted(), QStringLiteral("1"));
    EXPECT_EQ(logged.size(), 1);
}

TEST_F(ReplyParserTest, SettingsFieldsAreUsedOnlyWhenACommaFollows) {
    form.panel.hscrIntensity.value = 40;
    parse("Logo2,255");
    EXPECT_EQ(selected, QList<int>{2});
    EXPECT_EQ(form.panel.hscrIntensity.value, 40);
    EXPECT_EQ(counted(), QStringLiteral("0"));
}

TEST_F(ReplyParserTest, SettingsFieldsAreReadAsTheyStand) {
    struct Case {
        QByteArray line;
        int intensity, fade, mix;
        QString mode;
        bool hdVideo;
    };
    const Case cases[] = {
        {"Logo1,128,40,150,0,0,0,51,", 50, 60, 99, QStringLiteral("HDTV 1080p/30 16:9 4:2:2"), true},
        {"Logo1,0,0,0,255,255,0,3,", 0, 100, 0, QStringLiteral("SDTV 486i 4:3 4:2:2"), false},
        {"xxLogo1,-5,200,-3,0,0,0,7,", 0, 1, 0, QStringLiteral("unknown"), false},
    };
    for (const Case& c : cases) {
        parse(c.line);
        EXPECT_EQ(form.panel.hscrIntensity.value, c.intensity) << c.line.constData();
        EXPECT_EQ(form.panel.hscrFade.value, c.fade) << c.line.constData();
        EXPECT_EQ(form.panel.hscrMix.value, c.mix) << c.line.constData();
        EXPECT_EQ(form.strip.RORU_mode.caption, QStringLiteral(" Video Mode:\r\n ") + c.mode)
            << c.line.constData();
        EXPECT_EQ(state.HdVideo, c.hdVideo) << c.line.constData();
    }
    EXPECT_EQ(form.strip.picPicture2[1].geometry.left, 60);
    EXPECT_EQ(form.strip.picPicture2[1].geometry.top, 240);
}

TEST_F(ReplyParserTest, MarkersAreTriedInOrder) {
    parse("BGERA Logo");
    EXPECT_FALSE(state.EraseConfirmed) << "a line with Logo is a settings reply";
    parse("RORU DO001D v2.1x");
    EXPECT_EQ(form.window.caption, QStringLiteral("HDVistrel")) << "RORU wins over DO001D";
    EXPECT_EQ(hdSets, 1);
    EXPECT_EQ(state.ModelNumber, 5);
    EXPECT_EQ(store.value(QStringLiteral("QX_Model")), QStringLiteral("5"));
    EXPECT_EQ(counted(), QStringLiteral("0"));

    parse("(C)xx DO001D rev 4.2\n");
    EXPECT_TRUE(state.HdFlag);
    EXPECT_EQ(form.window.caption, QStringLiteral("HDVistrel - Model DIRU001D"));
    EXPECT_EQ(form.link.lblFirmware.caption, QStringLiteral("Firmware: DO001D rev 4.2"));
    EXPECT_EQ(counted(), QStringLiteral("0"));
}

TEST_F(ReplyParserTest, TaskRepliesBecomeMessagesAndAreCounted) {
    state.SelectedLogo = 2;
    const std::tuple<QByteArray, QString, QString> cases[] = {
        {"..BGERA..", QStringLiteral("Task Done"), QStringLiteral("Image 2 is now erased.")},
        {"BGERR", QStringLiteral("Task incomplete"), QStringLiteral("A file transfer error has occured.")},
        {"BGPGM", QStringLiteral("Task Done"), QStringLiteral("Image 2 has been downloaded and saved.")},
        {"BGTIM", QStringLiteral("Task Done"), QStringLiteral("Timing table has been downloaded and saved.")},
        {"BGCLK", QStringLiteral("Task Done"), QStringLiteral("RORU Time Has Been Set.")},
    };
    int expectedCount = 0;
    for (const auto& [line, title, message] : cases) {
        errors.cmdErrOK_Click();
        parse(line);
        EXPECT_EQ(form.error.frameError.caption, title);
        EXPECT_EQ(form.error.lblErrMsg.caption, message);
        EXPECT_EQ(counted(), QString::number(++expectedCount));
    }
    EXPECT_TRUE(state.EraseConfirmed);

    parse("xFOTxPPS");
    EXPECT_EQ(counted(), QString::number(++expectedCount));
    parse("Time=12:00:01 FOT 3 PPS");
    EXPECT_EQ(form.link.lblDiag.caption, QStringLiteral("Time=12:00:01 "));
    EXPECT_EQ(counted(), QString::number(++expectedCount));
    parse("nothing known");
    EXPECT_EQ(counted(), QString::number(expectedCount));
}

TEST_F(ReplyParserTest, CounterWrapsAtTenThousand) {
    form.link.lblCount.caption = QStringLiteral("9999");
    parse("FOT PPS");
    EXPECT_EQ(counted(), QStringLiteral("0"));
}

TEST_F(ReplyParserTest, EndedHdUploadIsCompletedByTheNextLine) {
    state.HdUploadCount = -900;
    parse("\n");
    EXPECT_EQ(hdCompletions, 1);
    EXPECT_EQ(state.HdUploadCount, 0);
}

TEST_F(ReplyParserTest, GarbageNeverCrashesNorCounts) {
    parse("Logo1,abc,3,4,5,6,7,8,");
    EXPECT_EQ(selected, QList<int>{1});
    EXPECT_EQ(counted(), QStringLiteral("0"));
    parse("Logo99,1,2,3,4,5,6,7,");
    EXPECT_EQ(selected, QList<int>{1}) << "a slot the model does not have is not selected";
    parse(QByteArray(20000, ','));
    parse(QByteArray("Logo") + QByteArray(20000, ','));
    QRandomGenerator random(1234);
    for (int i = 0; i < 500; ++i) {
        QByteArray line(int(random.bounded(64)), '\0');
        for (char& c : line)
            c = char(random.bounded(256));
        parse(line);
    }
    SUCCEED();
}
