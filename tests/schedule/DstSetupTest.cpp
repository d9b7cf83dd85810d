/*
 * Tests the daylight saving time set-up: the command builder, which turns the spring and fall rule
 * texts into one ASC command or nothing, and the menu flow that asks for each rule, checks it,
 * stores it and sends. The fixture replaces the dialog with a lambda that records each prompt and
 * initial text and answers from a queue, acting as Cancel once the queue is empty, and it collects
 * sent texts. Settings live in an in-memory store, so tests read back DST_SpringDate and
 * DST_FallDate. The last test checks the adapter that routes the dialog to the operator.
 */
#include "schedule/DstSetup.h"
#include "core/settings/MemorySettingsStore.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

using namespace hdv;

TEST(DstCommand, RuleTextsBecomeTheDevicesFields) {
    struct Case {
        const char* spring;
        const char* fall;
        std::optional<QByteArray> command;
    };
    // The expected fields fit the spring month plus 80, the fall month as typed, and each rule's
    // weekday and week as the hex of 0x40 + week × 8 + weekday: "3, 0, 2" gives 83 and 0x40 + 16 +
    // 0 = 50. Spaces around the numbers change nothing, as "3, 0, 2" and "3,0,2" show.
    const Case cases[] = {
        {"3, 0, 2", "11, 0, 1", QByteArray("ASC 20,83,50,0,82,11,48,0,82,Z    ")},
        {"3,0,2", "10,6,5", QByteArray("ASC 20,83,50,0,82,10,6E,0,82,Z    ")},
        {"12,0,1", "0,0,1", QByteArray("ASC 20,92,48,0,82,0,48,0,82,Z    ")},
        {"9,7,5", "10,1,2", QByteArray("ASC 20,89,6F,0,82,10,51,0,82,Z    ")},
        // Day of week and week are clamped to 0..7 and 1..5; start-up's own default names week 8.
        {"3,9,0", "11,0,8", QByteArray("ASC 20,83,4F,0,82,11,68,0,82,Z    ")},
        // Texts that cannot be read send nothing.
        {",0,2", "11,0,1", std::nullopt},
        {"3,,2", "11,0,1", std::nullopt},
        {"3,0", "11,0,1", std::nullopt},
        {"3,0,", "11,0,1", std::nullopt},
        {"3,0,2", "11,x,1", std::nullopt},
        {"3,0,2", "11,0,1,4", std::nullopt},
        {"3,0,2", "", std::nullopt},
    };
    for (const Case& c : cases) {
        // With clamping, "3,9,0" becomes weekday 7 and week 1, 0x40 + 8 + 7 = 4F, and "11,0,8"
        // becomes week 5, 0x68. Compared as optionals, so an unreadable text must give nullopt,
        // not an empty array.
        const auto command = DstSetup::BuildDstCommand(QLatin1String(c.spring), QLatin1String(c.fall));
        EXPECT_EQ(command, c.command) << c.spring << " / " << c.fall;
    }
}

namespace {

class DstSetupTest : public ::testing::Test {
protected:
    void run(std::initializer_list<const char*> answers) {
        // Answers are consumed in prompt order, spring first, then fall.
        for (const char* answer : answers)
            this->answers << QLatin1String(answer);
        dst.mnu_dst_setup_Click();
    }

    MainForm form = DesignMainForm();
    MemorySettingsStore store;
    Settings settings{store};
    ErrorFrame errors{form.error};
    QList<QString> answers;                   // OK with each text in turn; Cancel when none is left
    QList<std::pair<QString, QString>> asked; // prompt, initial text
    QList<QByteArray> sent;
    DstSetup dst{settings, errors,
                 [this](const QString& prompt, const QString& initial) -> std::optional<QString> {
                     asked << std::pair{prompt, initial};
                     // Any prompt beyond the queued answers counts as Cancel.
                     if (answers.isEmpty())
                         return std::nullopt;
                     return answers.takeFirst();
                 },
                 [this](const QByteArray& text) { sent << text; }};
};

} // namespace

TEST_F(DstSetupTest, EmptyAnswersSendTheStoredRules) {
    store.set(QStringLiteral("DST_FallDate"), QStringLiteral("10,6,5"));
    // Empty answers keep each prompt's initial text: spring has no stored rule, so the dialog
    // default "3, 0, 2" is shown, stored and sent; fall shows the stored "10,6,5", which becomes
    // 10,6E.
    run({"", ""});
    const QString second = QStringLiteral("\n mm(1-12), Dow (0-6; 0=sunday), week of month (1-5; 8=last)");
    EXPECT_EQ(asked, (QList<std::pair<QString, QString>>{
                         {QStringLiteral("Enter The spring Daylight Saving Time data:") + second,
                          QStringLiteral("3, 0, 2")},
                         {QStringLiteral("Enter The fall Daylight Saving Time data:") + second,
                          QStringLiteral("10,6,5")}}));
    EXPECT_EQ(sent, QList<QByteArray>{"ASC 20,83,50,0,82,10,6E,0,82,Z    "});
    EXPECT_EQ(store.value(QStringLiteral("DST_SpringDate")), QStringLiteral("3, 0, 2"))
        << "the dialog's own default is stored when it reads first";
    EXPECT_FALSE(form.error.frameError.visible);
}

TEST_F(DstSetupTest, CancelOnEitherPromptEndsTheWholeSetUp) {
    // A Cancel on spring ends the set-up at once; the second run answers spring and cancels fall,
    // making three prompts in all.
    run({});
    EXPECT_EQ(asked.size(), 1) << "no fall prompt after a cancelled spring one";
    run({"4,0,1"});
    EXPECT_EQ(asked.size(), 3);
    EXPECT_TRUE(sent.isEmpty());
    // The stored value stays the dialog default; the typed 4,0,1 is dropped with the Cancel.
    EXPECT_EQ(store.value(QStringLiteral("DST_SpringDate")), QStringLiteral("3, 0, 2"))
        << "the spring rule typed before the Cancel is not stored";
    EXPECT_FALSE(form.error.frameError.visible);
}

TEST_F(DstSetupTest, AnswersAreCheckedStoredAndSent) {
    // Surrounding spaces are trimmed before storing, and both rules go out in one command.
    run({"  4,0,1 ", "10,6,5"});
    EXPECT_EQ(store.value(QStringLiteral("DST_SpringDate")), QStringLiteral("4,0,1"));
    EXPECT_EQ(store.value(QStringLiteral("DST_FallDate")), QStringLiteral("10,6,5"));
    EXPECT_EQ(sent, QList<QByteArray>{"ASC 20,84,48,0,82,10,6E,0,82,Z    "});
}

TEST_F(DstSetupTest, InvalidAnswersAreRefusedByName) {
    struct Case {
        const char* spring;
        const char* fall;
        const char* message;
        const char* storedSpring;
    };
    // "11, 0, 1" and "3,0" get the length message; ";", "-" and "." get the character message;
    // then each field is checked against its range, and the message names only the fields out of
    // range. The dialog refuses weekday 7 and week 6, which the builder alone would clamp. An
    // empty spring answer keeps the stored 3, 0, 2 and so reaches the fall check.
    const Case cases[] = {
        {"11, 0, 1", "", "invalid length Spring date string: Format mm,dw,wk", "3, 0, 2"},
        {"3,0", "", "invalid length Spring date string: Format mm,dw,wk", "3, 0, 2"},
        {"3;0;2", "", "Invalid character in Spring date string 3;0;2", "3, 0, 2"},
        {"3,-1,2", "", "Invalid character in Spring date string 3,-1,2", "3, 0, 2"},
        // The spring rule is stored before the fall rule is refused.
        {"4,0,1", "1,2", "invalid length Fall date string: Format mm,dw,wk", "4,0,1"},
        {"", "10.6.5", "Invalid character in Fall date string 10.6.5", "3, 0, 2"},
        // Each field within its range, or the rule is refused and the stored one kept.
        {"13,9,9", "",
         "Spring date string 13,9,9 is out of range: month 13 (1-12), weekday 9 (0-6, 0 = Sunday), "
         "week 9 (1-5, or 8 for the last)",
         "3, 0, 2"},
        {"0,0,1", "", "Spring date string 0,0,1 is out of range: month 0 (1-12)", "3, 0, 2"},
        {"3,7,2", "", "Spring date string 3,7,2 is out of range: weekday 7 (0-6, 0 = Sunday)", "3, 0, 2"},
        {"3,0,6", "", "Spring date string 3,0,6 is out of range: week 6 (1-5, or 8 for the last)", "3, 0, 2"},
        {"4,0,8", "11,0,0", "Fall date string 11,0,0 is out of range: week 0 (1-5, or 8 for the last)",
         "4,0,8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spring);
        // Reset per case, because a case whose spring passes stores it before its fall is refused.
        store.set(QStringLiteral("DST_SpringDate"), QStringLiteral("3, 0, 2"));
        sent.clear();
        form.error.frameError.visible = false;
        run({c.spring, c.fall});
        EXPECT_TRUE(sent.isEmpty());
        EXPECT_EQ(form.error.frameError.caption, QStringLiteral("String Format Error!"));
        EXPECT_EQ(form.error.lblErrMsg.caption, QLatin1String(c.message));
        EXPECT_EQ(store.value(QStringLiteral("DST_SpringDate")), QLatin1String(c.storedSpring));
    }
}

TEST_F(DstSetupTest, AStoredRuleThatCannotBeReadEndsSilently) {
    // A stored spring rule that cannot be read, accepted through an empty answer, ends the set-up
    // with no command and no error frame.
    store.set(QStringLiteral("DST_SpringDate"), QStringLiteral("3,,2"));
    run({"", ""});
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(form.error.frameError.visible);
}

TEST(DstDataEntry, TheOperatorsDialogGetsThePromptAndTheCurrentRule) {
    test::ScriptedOperator ask;
    ask.dataAnswers = {QStringLiteral("3,0,2")};
    // The adapter passes the prompt and initial text unchanged to the operator and returns the
    // operator's answer.
    const DataEntry enter = EnterDataThrough(ask);
    EXPECT_EQ(enter(QStringLiteral("prompt"), QStringLiteral("11, 0, 1")), QStringLiteral("3,0,2"));
    EXPECT_EQ(ask.dataQuestions, QList<QString>{QStringLiteral("prompt")});
    EXPECT_EQ(ask.dataInitialTexts, QList<QString>{QStringLiteral("11, 0, 1")});
}
