#include "image/PreviewCommands.h"
#include "support/ProgramFixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace hdv::test {
namespace {

// A slot's path is stored before it is checked, then handed to the paint program: a value beginning with
// "-" must reach it as a file, never as one of its options.
TEST(PaintProgram, AStoredPathBeginningWithADashReachesThePaintProgramAsAFile) {
    ProgramFixture f;
    f.store.set(QStringLiteral("BMPpath1"), QStringLiteral("--display=:99 logo.bmp"));
    f.start();
    f.vistrel().handle([&] { f.vistrel().preview().mnuPaintBrush_Click(); });
    ASSERT_FALSE(f.ask.startedPrograms.isEmpty());
    const QStringList started = f.ask.startedPrograms.first();
    ASSERT_EQ(started.size(), 2) << started.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(started[1], QDir::current().absoluteFilePath(QStringLiteral("--display=:99 logo.bmp")));
}

} // namespace
} // namespace hdv::test
