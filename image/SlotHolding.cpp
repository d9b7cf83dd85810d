/*
 * Works out what the logo strip says about a slot by setting the inventory's record of the device
 * against the file the slot points at. FileFingerprints hashes a logo file's bytes and reuses that
 * hash while the file's size and modification time stay the same. MatchOnDisk turns the hash into
 * a DiskMatch, and DescribeSlotHolding combines the record, the match and the age texts into the
 * strip's short line and full sentence.
 */
#include "image/SlotHolding.h"

#include "image/BitmapFile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace hdv {

std::optional<QByteArray> FileFingerprints::sha256(const QString& path) {
    const QFileInfo info(path);
    // A path that is no longer a file loses its remembered hash.
    if (!info.isFile()) {
        m_entries.remove(path);
        return std::nullopt;
    }
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    const auto known = m_entries.constFind(path);
    // When the size and modification time are unchanged, the remembered hash is returned without
    // reading the file.
    if (known != m_entries.cend() && known->size == size && known->modified == modified)
        return known->sha256;
    const LogoFileRead read = ReadLogoFile(path);
    if (read.status != LogoFileRead::Status::Read) {
        m_entries.remove(path);
        return std::nullopt;
    }
    ++m_hashes;
    // At the limit, a path not yet remembered clears every entry before it is added; a path
    // already known only updates its own entry.
    if (m_entries.size() >= kRemembered && known == m_entries.cend())
        m_entries.clear();
    Entry& entry = m_entries[path];
    entry.size = size;
    entry.modified = modified;
    // Lower-case hex of the bytes ReadLogoFile returned; MatchOnDisk compares it byte for byte
    // with the record's sha256.
    entry.sha256 = QCryptographicHash::hash(read.bytes, QCryptographicHash::Sha256).toHex();
    return entry.sha256;
}

DiskMatch MatchOnDisk(const SlotRecord& record, const QString& path, FileFingerprints& fingerprints) {
    if (path.isEmpty())
        return DiskMatch::NoFile;
    const std::optional<QByteArray> sha = fingerprints.sha256(path);
    if (!sha)
        return DiskMatch::Missing;
    return *sha == record.sha256 ? DiskMatch::Same : DiskMatch::Changed;
}

namespace {

struct Age {
    qint64 count;
    const char* unit; // singular
    const char* shortUnit;
};

std::optional<Age> ageOf(const QDateTime& then, const QDateTime& now) {
    // A record from a clock set ahead reads as now rather than as the future.
    const qint64 seconds = std::max<qint64>(0, then.secsTo(now));
    // Integer division rounds down: 90 s is 1 minute, 7199 s is 1 hour and 86400 s is 1 day. Under
    // a minute gives no age at all.
    if (seconds < 60)
        return std::nullopt;
    if (seconds < 3600)
        return Age{seconds / 60, "minute", "min"};
    if (seconds < 86400)
        return Age{seconds / 3600, "hour", "h"};
    return Age{seconds / 86400, "day", "d"};
}

} // namespace

QString AgeText(const QDateTime& then, const QDateTime& now) {
    const std::optional<Age> age = ageOf(then, now);
    if (!age)
        return QStringLiteral("just now");
    // The unit takes an s unless the count is 1: "1 hour ago", "2 hours ago".
    return QStringLiteral("%1 %2%3 ago")
        .arg(age->count)
        .arg(QLatin1String(age->unit), age->count == 1 ? QString() : QStringLiteral("s"));
}

QString ShortAgeText(const QDateTime& then, const QDateTime& now) {
    const std::optional<Age> age = ageOf(then, now);
    if (!age)
        return QStringLiteral("now");
    return QStringLiteral("%1 %2").arg(age->count).arg(QLatin1String(age->shortUnit));
}

namespace {

QString diskSide(const std::optional<SlotRecord>& logo, const QString& diskPath, DiskMatch match) {
    if (diskPath.isEmpty())
        return QStringLiteral("on disk: no file");
    const QFileInfo file(diskPath);
    QString text = QStringLiteral("on disk: ") + file.fileName();
    if (match == DiskMatch::Missing)
        return text + QStringLiteral(", missing");
    // Without a logo record there is nothing to compare the file with, so only its name is shown.
    if (!logo)
        return text;
    if (match == DiskMatch::Same)
        return text + QStringLiteral(", the same");
    // The record keeps where the file was: the same place means the file was edited after it was sent.
    return text + (logo->filePath == file.absoluteFilePath() ? QStringLiteral(", changed since")
                                                             : QStringLiteral(", another file"));
}

} // namespace

SlotHolding DescribeSlotHolding(const std::optional<SlotRecord>& record, const QString& diskPath,
                                DiskMatch match, const QDateTime& now) {
    SlotHolding holding;
    const bool noFile = diskPath.isEmpty();
    // No record, or one marked unknown, leaves the state Unknown and does not count as differing
    // from disk; the disk side is described without a record.
    if (!record || record->content == SlotRecord::Content::Unknown) {
        holding.shortText = QStringLiteral("device: ?");
        holding.description =
            QStringLiteral("on the device: unknown; ") + diskSide(std::nullopt, diskPath, match);
        holding.differsFromDisk = false;
        return holding;
    }
    const SlotRecord& r = *record;
    if (r.content == SlotRecord::Content::Empty) {
        holding.state = SlotHolding::State::Empty;
        holding.shortText = QStringLiteral("device: empty");
        holding.description = QStringLiteral("on the device: empty, erased %1; %2")
                                  .arg(AgeText(r.time, now), diskSide(std::nullopt, diskPath, match));
        // An empty slot differs from disk whenever the slot points at a file.
        holding.differsFromDisk = !noFile;
        return holding;
    }
    holding.state = SlotHolding::State::Logo;
    holding.verified = r.verifiedAt.isValid();
    holding.thumbnail = r.thumbnail;
    // Any match but Same counts as differing, including NoFile and Missing.
    holding.differsFromDisk = match != DiskMatch::Same;
    // The small picture before it says it is the device's logo; the age comes first, so a narrow strip cuts
    // the name rather than the age.
    holding.shortText = QStringLiteral("%1 \u00b7 %2").arg(ShortAgeText(r.time, now), r.fileName);
    QString device = QStringLiteral("on the device: %1, %2").arg(r.fileName, AgeText(r.time, now));
    // The monochrome models store a logo without a word back.
    if (!r.confirmed)
        device += QStringLiteral(", not confirmed by the device");
    device += holding.verified ? QStringLiteral(", verified") : QStringLiteral(", not verified");
    holding.description = device + QStringLiteral("; ") + diskSide(r, diskPath, match);
    return holding;
}

} // namespace hdv
