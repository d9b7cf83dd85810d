/*
 * Collects the link's traffic log through a Qt message handler while a ready program sends and
 * receives. It checks that nothing is logged unless the category is switched on. It also checks
 * that each write and read then appears as one line, with unprintable bytes escaped.
 */
#include "core/Logging.h"
#include "support/ProgramFixture.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

// The message handler is a plain function with no context, so it reaches the test's list through
// this pointer. It is null outside a test.
QStringList* g_traffic = nullptr;

// Keeps only debug messages of the hdv.link.traffic category. All other messages are dropped here
// and not passed on.
void keepTraffic(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_traffic && type == QtDebugMsg &&
        QLatin1String(context.category) == QLatin1String("hdv.link.traffic"))
        *g_traffic << text;
}

/// Collects what the traffic category logs while the test runs, with the category switched on as
/// QT_LOGGING_RULES would switch it on.
class TrafficLog : public ::testing::Test, protected ProgramFixture {
protected:
    // The handler is installed only after start-up and 100 ticks, so only the test's own traffic
    // is collected.
    void SetUp() override {
        port.present = {1};
        store.set(QStringLiteral("ComPort"), QStringLiteral("1"));
        start();
        ticks(100); // the link is ready
        g_traffic = &lines;
        m_previous = qInstallMessageHandler(keepTraffic);
    }
    // Restores the previous handler and clears the filter rules, so the category is off again for
    // later tests.
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        g_traffic = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    QStringList lines;

private:
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST_F(TrafficLog, OffByDefault) {
    EXPECT_FALSE(lcTraffic().isDebugEnabled());
    vistrel().SendCom("ATT    ");
    port.feed("Logo 1 reply\r");
    ticks(3);
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// Bytes outside printable text are written as \xHH in upper-case hex, including NUL, 0xFF and CR
// LF. Each line starts with write or read.
TEST_F(TrafficLog, EveryByteWrittenAndReadAsVisibleText) {
    QLoggingCategory::setFilterRules(QStringLiteral("hdv.link.traffic.debug=true"));
    vistrel().SendCom(QByteArray("AFR\x00\xff    ", 9));
    port.feed("(C) banner 1\r\n");
    ticks(3);
    ASSERT_GE(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("write AFR\\x00\\xFF    "));
    EXPECT_EQ(lines[1], QStringLiteral("read (C) banner 1\\x0D\\x0A"));
}
