#include "cli/CliHarness.h"
#include "image/TestBitmaps.h"

#include <QFile>
#include <QSocketNotifier>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace hdv;
using namespace hdv::test;

namespace {

/// Replaces a file with other bytes once it has been read and closed a given number of times; the swap
/// happens while the program lets events run (the conversion does, every 512 pixels).
class SwapAfterReads {
public:
    SwapAfterReads(const QString& path, int reads, QByteArray replacement)
        : m_path(path), m_reads(reads), m_replacement(std::move(replacement)),
          m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Opens are watched too: inotify merges an unread event into an identical one before it.
        inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE_NOWRITE);
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { onEvents(); });
    }
    ~SwapAfterReads() {
        m_notifier.reset();
        ::close(m_fd);
    }
    bool swapped() const { return m_swapped; }
    int seen() const { return m_seen; }

private:
    void onEvents() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + length;
                 at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
                ++m_seen;
        if (m_seen < m_reads || m_swapped)
            return;
        m_swapped = true;
        const QString next = m_path + QStringLiteral(".next");
        WriteBytes(next, m_replacement);
        QFile::remove(m_path);
        QFile::rename(next, m_path);
    }

    QString m_path;
    int m_reads;
    QByteArray m_replacement;
    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_seen = 0;
    bool m_swapped = false;
};

// The file is replaced after the conversion has read it, by one whose headers ask for 2000 x 60000 pixels:
// the words written are still those of the file that was converted, never a size read a second time.
TEST_F(ToolAgainstDevice, ConvertWritesTheWordsOfTheFileItConvertedEvenWhenTheFileIsSwapped) {
    const QString logo = bench.bitmap(QStringLiteral("station.bmp"), 64, 20);
    const QString clean = bench.scratch(QStringLiteral("clean.words"));
    ASSERT_EQ(bench.run({"convert", logo, "-o", clean}, false).code, 0);

    QByteArray giant = MakeBitmap(Solid(4, 4, 0x204060));
    // Width and height fields of the information header.
    const qint32 width = 2000;
    const qint32 height = 60000;
    giant.replace(18, 4, QByteArray(reinterpret_cast<const char*>(&width), 4));
    giant.replace(22, 4, QByteArray(reinterpret_cast<const char*>(&height), 4));
    const QString words = bench.scratch(QStringLiteral("station.words"));
    // The loader reads the headers and the pixels (two closes), the conversion does the same again.
    SwapAfterReads swap(logo, 4, giant);
    const ToolRun run = bench.run({"convert", logo, "-o", words}, false);
    ASSERT_TRUE(swap.swapped()) << swap.seen();
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    QFile written(words);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile expected(clean);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.size(), 64 * 20 * 2);
    EXPECT_TRUE(written.readAll() == expected.readAll());
}

} // namespace
