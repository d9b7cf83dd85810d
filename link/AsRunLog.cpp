#include "link/AsRunLog.h"

#include "core/text/ByteText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace hdv {
namespace {

/// Lines kept for a folder that cannot be written, beyond which the oldest day's lines give way.
constexpr qsizetype kPendingLimit = 32 * 1024 * 1024;

QString checksumText(const QByteArray& bytes) {
    return QStringLiteral("%1").arg(qChecksum(bytes, Qt::ChecksumIso3309), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

struct AsRunLog::Writer {
    Writer(QString folder, int keepDays, QDate today) : folder(std::move(folder)), keepDays(keepDays) {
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
        for (const Record& record : batch) {
            const QDate day = record.at.date();
            if (day > lastDay) {
                lastDay = day;
                DeleteOldFiles(folder, day, keepDays);
            }
            QByteArray& text = pending[day];
            text += FormatLine(record).toLatin1();
            text += '\n';
        }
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
};

AsRunLog::AsRunLog(const Clock& clock, QString folder, int keepDays,
                   std::function<void(const QString&)> tellFailure)
    : m_clock(clock), m_folder(std::move(folder)), m_keepDays(std::clamp(keepDays, 1, kMaxKeepDays)),
      m_tellFailure(std::move(tellFailure)),
      m_writer(std::make_unique<Writer>(m_folder, m_keepDays, clock.now().date())) {}

AsRunLog::~AsRunLog() {
    // The writer writes everything handed to it before it stops. A failure is not told from here: whoever
    // would hear it may already be on its way out.
    if (!m_records.empty())
        m_writer->hand(std::move(m_records));
    m_writer.reset();
}

void AsRunLog::record(AsRunDirection direction, const QString& port, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    Record record{
        m_clock.now(), direction == AsRunDirection::Sent ? Kind::Sent : Kind::Received, port, bytes, {}, 0};
    if (direction == AsRunDirection::Sent && m_pixelLine) {
        // Only the very bytes announced are summarised: anything else sent is written out as it is.
        if (m_pixelLine->line == bytes) {
            record.kind = Kind::PixelLine;
            record.command = m_pixelLine->command;
            record.number = m_pixelLine->number;
        }
        m_pixelLine.reset();
    }
    m_records.push_back(std::move(record));
}

void AsRunLog::pixelLineAhead(const QByteArray& command, int number, const QByteArray& line) {
    m_pixelLine = PixelLine{command, number, line};
}

void AsRunLog::flush() {
    if (!m_records.empty())
        m_writer->hand(std::move(m_records));
    if (const QString failure = m_writer->takeFailure(); !failure.isEmpty() && m_tellFailure)
        m_tellFailure(failure);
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
        line += QStringLiteral(" > ") + VisibleBytes(record.bytes);
        break;
    case Kind::Received:
        line += QStringLiteral(" < ") + VisibleBytes(record.bytes);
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
