#include "link/AsRunLog.h"

#include "core/text/ByteText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <map>

namespace hdv {
namespace {

/// Lines kept for a folder that cannot be written, beyond which the oldest day's lines give way.
constexpr qsizetype kPendingLimit = 32 * 1024 * 1024;

QString checksumText(const QByteArray& bytes) {
    return QStringLiteral("%1").arg(qChecksum(bytes, Qt::ChecksumIso3309), 4, 16, QLatin1Char('0')).toUpper();
}

/// What a record costs in memory until the writer has taken it, near enough.
qint64 Weight(const AsRunLog::Record& record) {
    return record.bytes.size() + record.command.size() + 2 * record.port.size() + 64;
}

/// The bytes in visible form, cut after the last whole byte that fits in a line; the rest is counted.
QString ShownBytes(const QByteArray& bytes, qint64 more) {
    QString text = VisibleBytes(bytes);
    if (text.size() > AsRunLog::kLineChars) {
        qsizetype end = 0;
        qsizetype shown = 0;
        for (qsizetype length = 0; end < text.size(); end += length, ++shown) {
            length = VisibleTokenLength(text, end);
            if (end + length > AsRunLog::kLineChars)
                break;
        }
        text.truncate(end);
        more += bytes.size() - shown;
    }
    if (more > 0)
        text += QStringLiteral(" \u2026 %1 more bytes").arg(more);
    return text;
}

} // namespace

struct AsRunLog::Writer {
    Writer(QString folder, int keepDays, qint64 dayLimit, QDate today)
        : folder(std::move(folder)), keepDays(keepDays), dayLimit(dayLimit) {
        lastDay = today;
        thread = std::thread([this] { run(); });
    }
    ~Writer() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void hand(std::vector<Record>&& records) {
        {
            const std::lock_guard lock(mutex);
            queue.insert(queue.end(), std::make_move_iterator(records.begin()),
                         std::make_move_iterator(records.end()));
        }
        records.clear();
        wake.notify_all();
    }
    void waitIdle() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return queue.empty() && !busy; });
    }
    QString takeFailure() {
        const std::lock_guard lock(mutex);
        return std::exchange(failure, QString());
    }

    void run() {
        // Old files go when the program starts, off the caller's thread like every other file access.
        DeleteOldFiles(folder, lastDay, keepDays);
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty() && stopping)
                return;
            std::vector<Record> batch;
            batch.swap(queue);
            busy = true;
            lock.unlock();
            write(batch);
            lock.lock();
            busy = false;
            idle.notify_all();
        }
    }

    void write(const std::vector<Record>& batch) {
        qint64 taken = 0;
        for (const Record& record : batch) {
            taken += Weight(record);
            const QDate day = record.at.date();
            if (day > lastDay) {
                lastDay = day;
                DeleteOldFiles(folder, day, keepDays);
            }
            QByteArray& text = pending[day];
            if (day != budgetDay) {
                budgetDay = day;
                dayBytes = QFileInfo(QDir(folder).filePath(FileNameFor(day))).size() + text.size();
                paused = dayBytes >= dayLimit;
            }
            if (paused)
                continue;
            QByteArray line = FormatLine(record).toUtf8() + '\n';
            if (dayBytes + line.size() > dayLimit) {
                // One line says why the file ends here; the day's later traffic is not logged.
                paused = true;
                line =
                    FormatLine({record.at, Kind::Paused, record.port, {}, {}, 0, dayLimit}).toUtf8() + '\n';
            }
            dayBytes += line.size();
            text += line;
        }
        held -= taken;
        QString error;
        for (auto it = pending.begin(); it != pending.end();) {
            if (!append(it->first, it->second, error))
                break;
            it = pending.erase(it);
        }
        if (pending.empty()) {
            failing = false;
            return;
        }
        keepWithinLimit();
        if (!failing) {
            failing = true;
            const std::lock_guard lock(mutex);
            failure = error;
        }
    }

    bool append(QDate day, const QByteArray& text, QString& error) {
        if (!QDir().mkpath(folder)) {
            error = QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        QFile file(QDir(folder).filePath(FileNameFor(day)));
        // Appending only: what is in the file stays as it was written, even if the program stops mid-write.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
            return false;
        }
        if (file.write(text) != text.size() || !file.flush()) {
            error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
            return false;
        }
        return true;
    }

    void keepWithinLimit() {
        qsizetype total = 0;
        for (const auto& [day, text] : pending)
            total += text.size();
        while (total > kPendingLimit && !pending.empty()) {
            total -= pending.begin()->second.size();
            pending.erase(pending.begin());
        }
    }

    const QString folder;
    const int keepDays;
    const qint64 dayLimit;
    /// Recorded and not yet formatted: the recording side counts up, the writer down.
    std::atomic<qint64> held = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<Record> queue;
    bool stopping = false;
    bool busy = false;
    QString failure;
    std::thread thread;
    // The writer thread's own.
    std::map<QDate, QByteArray> pending;
    QDate lastDay;
    bool failing = false;
    // The day whose file size is followed, its bytes (written and pending) and whether it reached the limit.
    QDate budgetDay;
    qint64 dayBytes = 0;
    bool paused = false;
};

AsRunLog::AsRunLog(const Clock& clock, QString folder, int keepDays,
                   std::function<void(const QString&)> tellFailure, qint64 dayLimitBytes)
    : m_clock(clock), m_folder(std::move(folder)), m_keepDays(std::clamp(keepDays, 1, kMaxKeepDays)),
      m_tellFailure(std::move(tellFailure)),
      m_writer(std::make_unique<Writer>(m_folder, m_keepDays, std::max<qint64>(dayLimitBytes, 1),
                                        clock.now().date())) {}

AsRunLog::~AsRunLog() {
    // The writer writes everything handed to it before it stops. A failure is not told from here: whoever
    // would hear it may already be on its way out.
    if (!m_records.empty())
        m_writer->hand(std::move(m_records));
    m_writer.reset();
}

void AsRunLog::record(TrafficDirection direction, const QString& port, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    Record record{
        m_clock.now(), direction == TrafficDirection::Sent ? Kind::Sent : Kind::Received, port, bytes, {}, 0};
    if (direction == TrafficDirection::Sent && m_pixelLine) {
        // Only the very bytes announced are summarised: anything else sent is written out as it is.
        if (m_pixelLine->line == bytes) {
            record.kind = Kind::PixelLine;
            record.command = m_pixelLine->command;
            record.number = m_pixelLine->number;
        }
        m_pixelLine.reset();
    }
    keep(std::move(record), bytes.size());
}

void AsRunLog::action(const QString& port, const QString& text) {
    keep(Record{m_clock.now(), Kind::Action, port, text.toUtf8(), {}, 0}, 0);
}

void AsRunLog::keep(Record record, qint64 bytes) {
    if (record.kind != Kind::PixelLine && record.bytes.size() > kLineChars) {
        record.more = record.bytes.size() - kLineChars;
        record.bytes.truncate(kLineChars);
    }
    const qint64 weight = Weight(record);
    if (m_writer->held + weight > kHeldBytes) {
        m_unlogged += bytes;
        return;
    }
    if (m_unlogged > 0) {
        Record gap{record.at, Kind::Unlogged, record.port, {}, {}, 0, std::exchange(m_unlogged, 0)};
        m_writer->held += Weight(gap);
        m_records.push_back(std::move(gap));
    }
    m_writer->held += weight;
    m_records.push_back(std::move(record));
}

void AsRunLog::pixelLineAhead(const QByteArray& command, int number, const QByteArray& line) {
    m_pixelLine = PixelLine{command, number, line};
}

void AsRunLog::flush() {
    if (!m_records.empty())
        m_writer->hand(std::move(m_records));
    // Told once in the log's life: a folder that comes and goes would otherwise repeat it.
    if (const QString failure = m_writer->takeFailure();
        !failure.isEmpty() && m_tellFailure && !m_failureTold) {
        m_failureTold = true;
        m_tellFailure(failure);
    }
}

void AsRunLog::waitUntilWritten() {
    if (!m_records.empty())
        m_writer->hand(std::move(m_records));
    m_writer->waitIdle();
    flush();
}

QString AsRunLog::FileNameFor(QDate day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

void AsRunLog::DeleteOldFiles(const QString& folder, QDate today, int keepDays) {
    // Not shared between calls: the writers of several logs may run this at once.
    const QRegularExpression dailyName(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})\\.log$"));
    const QDate oldestKept = today.addDays(1 - qint64(keepDays));
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = dailyName.match(name);
        if (!match.hasMatch())
            continue;
        const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && day < oldestKept)
            QFile::remove(dir.filePath(name));
    }
}

QString AsRunLog::FormatLine(const Record& record) {
    QString line = record.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    line += QLatin1Char(' ');
    line += record.port.isEmpty() ? QStringLiteral("-") : VisibleBytes(record.port.toUtf8());
    switch (record.kind) {
    case Kind::Sent:
        line += QStringLiteral(" > ") + ShownBytes(record.bytes, record.more);
        break;
    case Kind::Received:
        line += QStringLiteral(" < ") + ShownBytes(record.bytes, record.more);
        break;
    case Kind::Unlogged:
        line +=
            QStringLiteral(" # %1 bytes of traffic were not logged: the log could not keep up with the line")
                .arg(record.more);
        break;
    case Kind::Paused:
        line += QStringLiteral(" # logging paused for the rest of the day: this day's file reached its limit "
                               "of %1")
                    .arg(QLocale::c().formattedDataSize(record.more, 0, QLocale::DataSizeIecFormat));
        break;
    case Kind::Action:
        line += QStringLiteral(" * ") + ShownBytes(record.bytes, record.more);
        break;
    case Kind::PixelLine:
        line += QStringLiteral(" # pixel line %1 of %2, %3 bytes, CRC-16 %4")
                    .arg(record.number)
                    .arg(VisibleBytes(record.command))
                    .arg(record.bytes.size())
                    .arg(checksumText(record.bytes));
        break;
    }
    return line;
}

} // namespace hdv
