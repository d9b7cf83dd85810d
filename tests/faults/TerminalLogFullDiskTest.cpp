#include "control/Terminal.h"
#include "faults/FileSizeLimit.h"
#include "support/ProgramFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hdv::test {
namespace {

// The terminal's log saved onto a full disk: the operator is told, and the log saved before stays whole.
TEST(TerminalLogFullDisk, AFullDiskKeepsTheLogSavedBeforeAndSaysSo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.txt"));
    {
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("yesterday's log\n");
    }
    ProgramFixture f;
    f.start();
    f.vistrel().terminal().form().RichTextBox1.text = QString(20000, QLatin1Char('A'));
    f.ask.fileAnswers << path;
    {
        FileSizeLimit full(4096);
        f.vistrel().handle([&] { f.vistrel().terminal().SaveLog(); });
    }
    EXPECT_TRUE(f.form().error.lblErrMsg.caption.contains(path))
        << f.form().error.lblErrMsg.caption.toStdString();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("yesterday's log\n"));
}

} // namespace
} // namespace hdv::test
