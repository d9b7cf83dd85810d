/*
 * Tests the schedule editor's recovery file. EditorRun stands for one program run over a shared
 * MemorySettingsStore and a recovery path; openEditor runs a callback while the editor is open.
 * editAndCrash starts this test binary again, filtered to the child test. The child edits entry 1,
 * lets the editor's tick write the file, prints "kept" and blocks until it is killed; the parent
 * then checks that the file survived. Later runs over the same file check asking, restoring,
 * discarding, setting a bad file aside and waiting while the schedule is locked.
 */
#include "core/settings/MemorySettingsStore.h"
#include "core/time/VirtualTime.h"
#include "schedule/ScheduleEditor.h"
#include "schedule/ScheduleFile.h"
#include "support/ScheduleEntries.h"
#include "support/ScriptedOperator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

using test::entry;

/// One run of the program, as far as the schedule editor goes: its table as loaded from the store, and the
/// menu that opens the editor. A second run over the same folder is what starts after a crash.
struct EditorRun {
    // The store is held by reference, so a later run over the same store sees what an earlier run
    // saved.
    explicit EditorRun(const QString& recoveryFile, MemorySettingsStore& store) : store(store) {
        // As the start-up load leaves a table with no settings: every entry off.
        for (ScheduleEntry& e : table.entries())
            e = entry(-1, 0, 0, 0, 0, 0);
        // Entry 1: 01:00:00 to 02:00:00, logo 1, Monday only (mask bit 1). The restore and discard
        // checks compare against these values.
        table[0] = entry(240, 480, 4, 8, 1, 0b0000010);
        // The hook gets the open editor; when no work is set it does nothing.
        menu = std::make_unique<ScheduleMenu>(
            state, model, ScheduleMenu::FormParts{menus, window, status}, settings, table, ask, time, time,
            [this](ScheduleEditor& editor) {
                if (whileOpen)
                    whileOpen(editor);
            },
            recoveryFile);
    }
    void openEditor(std::function<void(ScheduleEditor&)> work) {
        whileOpen = std::move(work);
        // whileOpen runs inside this call, so every check in the callbacks happens while the
        // editor is open.
        menu->mnuScheduleEdit_Click(0);
    }

    // A fixed virtual clock; advancing it by kTimerMilliseconds drives the editor's tick.
    VirtualTime time{QDateTime(QDate(2026, 1, 5), QTime(9, 5, 7))};
    // Declared before settings, so settings{store} is initialised after the reference is bound;
    // reordering would hand Settings an unbound reference.
    MemorySettingsStore& store;
    Settings settings{store};
    SharedState state;
    DeviceModel model;
    test::ScriptedOperator ask;
    ScheduleTable table;
    MenuBarForm menus;
    WindowState window;
    Label status;
    std::function<void(ScheduleEditor&)> whileOpen;
    std::unique_ptr<ScheduleMenu> menu;
};

class ScheduleRecoveryTest : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(QStringLiteral("unsaved-schedule.json")); }
    /// A first run edits entry 1 (every day, logo 3) in a process of its own, which is killed (SIGKILL)
    /// with the editor open.
    void editAndCrash() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HDV_RECOVERY_FILE"), file());
        child.setProcessEnvironment(environment);
        // Runs this same binary with only the child test selected; the environment variable gives
        // it the file path and stops it skipping.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ScheduleRecoveryChild.EditsAndWaitsToBeKilled")});
        QByteArray said;
        // Reads until "kept" appears or 30 s pass with no output; the child prints another line if
        // the tick did not write the file.
        while (!said.contains("kept") && child.waitForReadyRead(30000))
            said += child.readAllStandardOutput();
        ASSERT_TRUE(said.contains("kept"))
            << said.toStdString() << child.readAllStandardError().toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        // CrashExit shows the child died from the kill and did not exit on its own, so nothing
        // tidied the file away.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        const ScheduleFileRead kept = ReadScheduleFile(file(), 4);
        ASSERT_TRUE(kept.content) << kept.problem.text().toStdString();
        EXPECT_EQ(kept.content->table[0].dayMask(), 127);
        EXPECT_EQ(kept.content->table[0].Logo, 3);
    }

    QTemporaryDir dir;
    MemorySettingsStore store;
};

} // namespace

/// The first run of the crash tests below, started by them as a process of its own; skipped in the suite.
TEST(ScheduleRecoveryChild, EditsAndWaitsToBeKilled) {
    const QString file = qEnvironmentVariable("HDV_RECOVERY_FILE");
    // Without the variable, a normal suite run skips this test instead of blocking on getchar.
    if (file.isEmpty())
        GTEST_SKIP() << "the killed editor of the tests below; it runs only as their child";
    MemorySettingsStore store;
    EditorRun first(file, store);
    first.openEditor([&](ScheduleEditor& editor) {
        editor.Command2_Click(0);
        editor.txtLogo_Do(0);
        editor.txtLogo_Do(0);
        // Kept on the editor's next tick, not on every press.
        const bool early = QFile::exists(file);
        first.time.advance(ScheduleEditor::kTimerMilliseconds);
        std::fputs(!early && QFile::exists(file) ? "kept\n" : "not kept on the tick\n", stdout);
        std::fflush(stdout);
        // Waits for the kill with the editor open.
        std::getchar();
    });
}

TEST_F(ScheduleRecoveryTest, AfterACrashTheNextOpeningRestoresTheEditsAndSaveRemovesTheFile) {
    editAndCrash();
    EditorRun next(file(), store);
    // Answers yes to the single restore question.
    next.ask.okAnswers = {true};
    next.openEditor([&](ScheduleEditor& editor) {
        ASSERT_EQ(next.ask.questions.size(), 1);
        EXPECT_EQ(next.ask.questions[0].first, QStringLiteral("Unsaved Schedule Changes"));
        EXPECT_TRUE(next.ask.questions[0].second.contains(QStringLiteral("entry 1")))
            << next.ask.questions[0].second.toStdString();
        EXPECT_EQ(next.table[0].dayMask(), 127);
        EXPECT_EQ(next.table[0].Logo, 3);
        EXPECT_EQ(editor.form().txtLogo[0].text, QStringLiteral("3"));
        EXPECT_TRUE(QFile::exists(file())) << "still unsaved";
        // Saving removes the file; button 0 then closes the editor.
        editor.cmdButtons_Click(1);
        EXPECT_FALSE(QFile::exists(file()));
        editor.cmdButtons_Click(0);
    });
    // The saved day list starts with entry 1's restored mask, 127.
    EXPECT_TRUE(store.value(QStringLiteral("S_Days")).value_or(QString()).startsWith(QStringLiteral("127,")));
}

TEST_F(ScheduleRecoveryTest, DiscardingLeavesTheStoredTableAndRemovesTheFile) {
    editAndCrash();
    EditorRun next(file(), store);
    // Answers no: the stored table stays, the file is removed, and a third run finds nothing to
    // ask about.
    next.ask.okAnswers = {false};
    next.openEditor([&](ScheduleEditor&) {
        EXPECT_EQ(next.table[0].dayMask(), 0b0000010);
        EXPECT_EQ(next.table[0].Logo, 1);
    });
    EXPECT_FALSE(QFile::exists(file()));
    EditorRun third(file(), store);
    third.openEditor([](ScheduleEditor&) {});
    EXPECT_TRUE(third.ask.questions.isEmpty());
}

TEST_F(ScheduleRecoveryTest, ExitKeepsTheFileOnlyWhileChangesAreUnsaved) {
    EditorRun run(file(), store);
    run.openEditor([&](ScheduleEditor& editor) {
        // Command1_Click(3) edits the table; closing with it unsaved keeps the file.
        editor.Command1_Click(3);
        editor.cmdButtons_Click(0);
    });
    EXPECT_TRUE(QFile::exists(file())) << "the table in memory holds changes the store does not";
    // Reopened in the same run, the editor already shows them: nothing to ask. Undone, the file goes.
    run.openEditor([&](ScheduleEditor& editor) {
        EXPECT_TRUE(run.ask.questions.isEmpty());
        // The same click again undoes the edit, so on the next tick memory matches the store and
        // the file is removed.
        editor.Command1_Click(3);
        run.time.advance(ScheduleEditor::kTimerMilliseconds);
        EXPECT_FALSE(QFile::exists(file()));
        editor.cmdButtons_Click(0);
    });
    run.openEditor([&](ScheduleEditor& editor) { editor.cmdButtons_Click(0); });
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(ScheduleRecoveryTest, AFileThatCannotBeUsedIsSetAsideWithAMessageAndNeverApplied) {
    ScheduleTable outOfRange;
    for (ScheduleEntry& e : outOfRange.entries())
        e = entry(-1, 0, 0, 0, 0, 0);
    // Logo 9 with four slots, which the reader refuses.
    outOfRange[0] = entry(240, 480, 4, 8, 9); // the HD model has four slots
    const struct {
        const char* name;
        QByteArray text;
        const char* problem;
    } cases[] = {
        {"not a schedule", "{\"entries\": [", "unsaved-schedule.json"},
        {"a logo the model lacks", ScheduleToJson(outOfRange, 0), "line 6"},
        {"too large", QByteArray(kScheduleFileLimit + 1, ' '), "unsaved-schedule.json"},
    };
    for (const auto& c : cases) {
        QFile aside(file() + QStringLiteral(".unreadable"));
        // Removes any set-aside file from the previous case, so the comparison below sees only
        // this case's bytes.
        aside.remove();
        {
            // Closed at the end of the inner scope, so its bytes are on disk before the run reads
            // the file.
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.text);
        }
        EditorRun run(file(), store);
        run.openEditor([](ScheduleEditor&) {});
        ASSERT_EQ(run.ask.questions.size(), 1) << c.name;
        const QString said = run.ask.questions[0].second;
        EXPECT_TRUE(said.contains(QLatin1String(c.problem))) << c.name << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("set aside"))) << c.name;
        // Entry 1 keeps its stored logo 1: nothing from the bad file is applied.
        EXPECT_EQ(run.table[0].Logo, 1) << c.name;
        EXPECT_FALSE(QFile::exists(file())) << c.name;
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(aside.readAll(), c.text) << c.name;
    }
}

TEST_F(ScheduleRecoveryTest, WhileTheScheduleIsLockedNothingIsOfferedAndTheFileWaits) {
    editAndCrash();
    EditorRun locked(file(), store);
    // With the schedule locked, even a tick neither asks nor touches the file.
    locked.state.ScheduleLocked = true;
    locked.openEditor([&](ScheduleEditor&) { locked.time.advance(ScheduleEditor::kTimerMilliseconds); });
    EXPECT_TRUE(locked.ask.questions.isEmpty());
    EXPECT_TRUE(QFile::exists(file()));
}
