#pragma once

#include "core/time/Clock.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace hdv {

/// Which way bytes crossed the line.
enum class AsRunDirection { Sent, Received };

/// The as-run traffic log: every byte sent to and received from the device, with the time to the
/// millisecond, the port and the direction, in one file a day ("2026-12-13.log") kept for a number of days.
///
/// Each line is "yyyy-MM-dd HH:mm:ss.zzz PORT > BYTES" for bytes sent and "... < BYTES" for bytes received,
/// the bytes in the visible form the terminal shows (printable ASCII as it is, "\\" and "\xNN" otherwise).
/// A pixel line of a logo download is summarised as "... PORT # pixel line N of COMMAND, B bytes,
/// CRC-16 XXXX": the line itself says nothing a person reads, and writing it out would multiply the log.
///
/// Recording only appends to a list in memory, so the caller's timer tick never waits for the disk: flush()
/// hands the list to a writer thread, which formats it and appends it to the day's file. A file that cannot
/// be written is told once through the failure callback (on the caller's thread, at a later flush); its
/// lines are kept and written as soon as the folder can be written again.
class AsRunLog {
public:
    AsRunLog(const Clock& clock, QString folder, int keepDays,
             std::function<void(const QString&)> tellFailure);
    /// Writes everything recorded and stops the writer.
    ~AsRunLog();
    AsRunLog(const AsRunLog&) = delete;
    AsRunLog& operator=(const AsRunLog&) = delete;

    void record(AsRunDirection direction, const QString& port, const QByteArray& bytes);
    /// The logo download is about to send this pixel line: when exactly these bytes are the next ones sent,
    /// they are summarised. `number` counts the lines of the download from 1.
    void pixelLineAhead(const QByteArray& command, int number, const QByteArray& line);

    /// Hands what was recorded to the writer and tells a failure the writer met; never waits for the disk.
    void flush();
    /// As flush(), then waits until the writer has written it (or failed to).
    void waitUntilWritten();

    QString folder() const { return m_folder; }
    int keepDays() const { return m_keepDays; }

    static constexpr int kDefaultKeepDays = 30;
    static constexpr int kMaxKeepDays = 3650;
    /// What a day's file is called.
    static QString FileNameFor(QDate day);
    /// Deletes the daily files of the folder that are older than `keepDays` days before `today`.
    static void DeleteOldFiles(const QString& folder, QDate today, int keepDays);

    enum class Kind { Sent, Received, PixelLine };
    struct Record {
        QDateTime at;
        Kind kind = Kind::Sent;
        QString port;
        QByteArray bytes;
        QByteArray command; // of a pixel line
        int number = 0;     // of a pixel line
    };
    /// One record as a line of the log, without its line break.
    static QString FormatLine(const Record& record);

private:
    struct Writer;

    const Clock& m_clock;
    QString m_folder;
    int m_keepDays;
    std::function<void(const QString&)> m_tellFailure;
    std::vector<Record> m_records;
    struct PixelLine {
        QByteArray command;
        int number = 0;
        QByteArray line;
    };
    std::optional<PixelLine> m_pixelLine;
    std::unique_ptr<Writer> m_writer;
};

} // namespace hdv
