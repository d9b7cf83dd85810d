/*
 * Checks the help menu's handlers against a temporary folder and a scripted shell that records
 * each document it is asked to open and each program it is asked to start. Each test points the
 * menu at the folder and creates the files its case needs. It then calls the click handlers
 * directly and reads the outcome from the shell's records and from the error frame form, whose
 * caption names the handler that failed.
 */
#include "control/HelpMenu.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

class HelpMenuTest : public ::testing::Test {
protected:
    // The error frame starts hidden, so each later check of its visibility reflects only the
    // handler under test.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        frame.frameError.visible = false;
    }

    // Writes a one-line shell script and adds the owner's execute permission only when executable
    // is true, which lets the About test tell a present file from a runnable tool.
    void makeFile(const QString& name, bool executable) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    QTemporaryDir folder;
    ErrorFrameForm frame;
    ErrorFrame errors{frame};
    test::ScriptedOperator shell;
    // Built with an empty folder; the tests set the program folder or search paths before any
    // click.
    HelpMenu help{errors, shell, QString()};
};

} // namespace

TEST_F(HelpMenuTest, UserGuideOpensTheManualFromTheProgramFolder) {
    makeFile(QStringLiteral("RORU-Manual.pdf"), false);
    help.setProgramFolder(folder.path());
    help.mnuUserGuide_Click();
    EXPECT_EQ(shell.openedDocuments,
              QStringList{QDir(folder.path()).filePath(QStringLiteral("RORU-Manual.pdf"))});
    EXPECT_FALSE(frame.frameError.visible);

    // Switching the scripted shell to refuse documents turns the same click into an error whose
    // message points to a PDF viewer.
    shell.documentsOpen = false;
    help.mnuUserGuide_Click();
    EXPECT_TRUE(frame.frameError.visible);
    EXPECT_EQ(frame.frameError.caption, QStringLiteral("mnuUserGuide_Click"));
    EXPECT_TRUE(frame.lblErrMsg.caption.contains(QStringLiteral("PDF viewer")));
}

TEST_F(HelpMenuTest, MissingUserGuideIsReportedWithoutAskingTheShell) {
    help.setProgramFolder(folder.path());
    help.mnuUserGuide_Click();
    EXPECT_TRUE(shell.openedDocuments.isEmpty());
    EXPECT_TRUE(frame.frameError.visible);
    EXPECT_EQ(frame.frameError.caption, QStringLiteral("mnuUserGuide_Click"));
    EXPECT_TRUE(frame.lblErrMsg.caption.contains(QStringLiteral("RORU-Manual.pdf")));
    EXPECT_TRUE(frame.lblErrMsg.caption.contains(QDir::toNativeSeparators(folder.path())));
}

TEST_F(HelpMenuTest, AboutOffersTheSystemInformationToolOnlyWhenOneIsInstalled) {
    help.setToolSearchPaths({folder.path()});
    help.mnuAbout_Click();
    EXPECT_EQ(help.about().lblVersion.caption, QStringLiteral("Version " HDV_VERSION));
    EXPECT_FALSE(help.about().cmdSysInfo.visible) << "nothing installed";
    help.cmdSysInfo_Click();
    EXPECT_TRUE(shell.startedPrograms.isEmpty());

    // The last listed tool name is used for both files, first without and then with execute
    // permission, so one name covers both the refused and the accepted case.
    const QString tool = HelpMenu::SystemInfoTools().last();
    makeFile(tool, false);
    help.mnuAbout_Click();
    EXPECT_FALSE(help.about().cmdSysInfo.visible) << "a file that cannot run is no tool";

    makeFile(tool, true);
    help.mnuAbout_Click();
    ASSERT_TRUE(help.about().cmdSysInfo.visible);
    help.cmdSysInfo_Click();
    EXPECT_EQ(shell.startedPrograms, QList<QStringList>{{QDir(folder.path()).filePath(tool)}})
        << "started by path, with no arguments and no shell";

    shell.programsStart = false;
    help.cmdSysInfo_Click();
    EXPECT_TRUE(frame.frameError.visible);
    EXPECT_EQ(frame.frameError.caption, QStringLiteral("cmdSysInfo_Click"));
}
