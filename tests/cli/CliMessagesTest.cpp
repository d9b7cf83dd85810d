#include "cli/CliHarness.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

// A port given as a path or a host that names nothing was "Invalid Port Number - Com-16 can't be used as a
// device interface"; a host whose name server does not answer held the run for 20 s. Each is said as what it
// is, within the open's own wait.
TEST(CliMessages, APortThatNamesNothingIsSaidAsSuch) {
    CliBench bench{5};
    struct Case {
        const char* port;
        const char* saying;
    };
    for (const Case& c :
         {Case{"/dev/pts/99999", "there is no device /dev/pts/99999"},
          Case{"rfc2217://no-such-host.invalid:7000", "cannot resolve host no-such-host.invalid"}}) {
        SCOPED_TRACE(c.port);
        const ToolRun run = bench.run({"--port", c.port, "--timeout", "1", "status"}, false);
        EXPECT_EQ(run.code, 3) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.saying))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("Invalid Port Number"))) << run.err.toStdString();
    }
}

} // namespace
