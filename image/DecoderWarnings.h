// What an image decoder says while it reads, kept for the program's own message.
#pragma once

#include <QString>
#include <QStringList>

namespace hdv {

/// While alive, what the image decoders say on this thread is kept here instead of reaching standard error
/// bare, so the refusal that follows can carry it in the program's own words: Qt's warnings through the
/// message handler, and libpng's own "libpng error: Read Error" on a cut file, which libpng prints to
/// standard error itself. Other threads' messages pass on as before.
class DecoderWarnings {
public:
    DecoderWarnings();
    ~DecoderWarnings();
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;

    /// What was said so far, one remark after another; empty when the decoder said nothing.
    QString text();

private:
    friend struct DecoderWarningsSink;
    void keep(const QString& remark);
    /// Keeps the decoder's lines printed to standard error since the last look; hands on the others.
    void collectPrinted();
    void restoreStandardError();

    QStringList m_remarks;
    DecoderWarnings* m_outer = nullptr;
    int m_savedStandardError = -1;
    int m_capturedStandardError = -1;
    qint64 m_capturedRead = 0;
};

} // namespace hdv
