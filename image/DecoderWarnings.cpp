// Qt prints a decoder's complaints through the process-wide message handler; a capture on this thread
// takes them, everything else is handed to whichever handler was there before. libpng prints its errors
// to standard error with fprintf, past Qt, so for the moment of a decode standard error is a memory file.
#include "image/DecoderWarnings.h"

#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace hdv {
namespace {

/// A broken file can make a decoder complain once per row; a few remarks say all there is to say.
constexpr qsizetype kMaxRemarks = 4;
constexpr qsizetype kMaxRemarkLength = 200;
/// What is read back of standard error's stand-in; lines past it are dropped.
constexpr qsizetype kMaxCapturedBytes = 64 * 1024;

thread_local DecoderWarnings* t_capture = nullptr;
std::atomic<QtMessageHandler> g_previous{nullptr};
/// Standard error is one per process: one thread at a time may stand it in.
std::mutex g_standardError;

bool fromDecoder(const QByteArray& line) {
    return line.startsWith("libpng");
}

} // namespace

struct DecoderWarningsSink {
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        DecoderWarnings* capture = t_capture;
        if (capture && (type == QtWarningMsg || type == QtCriticalMsg)) {
            capture->keep(message);
            return;
        }
        if (const QtMessageHandler previous = g_previous.load())
            previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
};

DecoderWarnings::DecoderWarnings() : m_outer(t_capture) {
    t_capture = this;
    // Installed again whenever another handler replaced it since (a test's, for example); never removed,
    // since another thread may be inside it.
    const QtMessageHandler previous = qInstallMessageHandler(&DecoderWarningsSink::handle);
    if (previous != &DecoderWarningsSink::handle)
        g_previous.store(previous);

    if (m_outer)
        return; // the outer capture already holds standard error
    g_standardError.lock();
    std::fflush(stderr);
    m_capturedStandardError = memfd_create("decoder-warnings", MFD_CLOEXEC);
    m_savedStandardError = m_capturedStandardError < 0 ? -1 : dup(STDERR_FILENO);
    if (m_savedStandardError < 0 || dup2(m_capturedStandardError, STDERR_FILENO) < 0) {
        // Without a stand-in the decoder's line reaches standard error as before; nothing else changes.
        if (m_savedStandardError >= 0)
            ::close(m_savedStandardError);
        if (m_capturedStandardError >= 0)
            ::close(m_capturedStandardError);
        m_savedStandardError = m_capturedStandardError = -1;
        g_standardError.unlock();
    }
}

DecoderWarnings::~DecoderWarnings() {
    restoreStandardError();
    t_capture = m_outer;
    if (m_outer)
        for (const QString& remark : std::as_const(m_remarks))
            m_outer->keep(remark);
}

void DecoderWarnings::collectPrinted() {
    if (m_capturedStandardError < 0)
        return;
    std::fflush(stderr);
    QByteArray printed(kMaxCapturedBytes - m_capturedRead, '\0');
    const ssize_t got = printed.isEmpty() ? 0
                                          : pread(m_capturedStandardError, printed.data(),
                                                  std::size_t(printed.size()), m_capturedRead);
    printed.truncate(got > 0 ? qsizetype(got) : 0);
    // A line still being written stays for the next look.
    printed.truncate(printed.lastIndexOf('\n') + 1);
    m_capturedRead += printed.size();
    for (const QByteArray& line : printed.split('\n')) {
        if (line.isEmpty())
            continue;
        if (fromDecoder(line)) {
            keep(QString::fromLocal8Bit(line));
        } else { // another thread's words, printed while standard error stood in: handed on unchanged
            const QByteArray whole = line + '\n';
            if (write(m_savedStandardError, whole.constData(), std::size_t(whole.size())) < 0)
                continue; // standard error itself is gone; nothing else can be told
        }
    }
}

void DecoderWarnings::restoreStandardError() {
    if (m_savedStandardError < 0)
        return;
    collectPrinted();
    dup2(m_savedStandardError, STDERR_FILENO);
    ::close(m_savedStandardError);
    ::close(m_capturedStandardError);
    m_savedStandardError = m_capturedStandardError = -1;
    g_standardError.unlock();
}

void DecoderWarnings::keep(const QString& remark) {
    if (m_remarks.size() < kMaxRemarks)
        m_remarks << remark.left(kMaxRemarkLength);
}

QString DecoderWarnings::text() {
    collectPrinted();
    return m_remarks.join(QStringLiteral("; "));
}

} // namespace hdv
