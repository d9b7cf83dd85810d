#pragma once

#include "image/SlotInventory.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

namespace hdv {

/// How the file a slot points at on disk stands against the logo the inventory says the slot holds.
enum class DiskMatch {
    NoFile,      // the slot points at no file
    Missing,     // the file cannot be read
    Same,        // its bytes are the ones sent
    Changed,     // its bytes differ from the ones sent
    NotCompared, // the slot holds no logo to compare the file with
};

/// The SHA-256 of files on disk, kept with the size and modification time they had when hashed, so a file is
/// read and hashed again only when one of them changed; a look costs one stat otherwise.
class FileFingerprints {
public:
    /// Lower-case hex, or nullopt when the file cannot be read.
    std::optional<QByteArray> sha256(const QString& path);
    /// How often a file was read and hashed (what the cheap check spared shows here).
    int hashes() const { return m_hashes; }

    /// Files remembered at most; past it the oldest knowledge is dropped and hashed again when asked.
    static constexpr int kRemembered = 64;

private:
    struct Entry {
        qint64 size = -1;
        QDateTime modified;
        QByteArray sha256;
    };
    QHash<QString, Entry> m_entries;
    int m_hashes = 0;
};

/// The file a logo record was made from against the file at path now.
DiskMatch MatchOnDisk(const SlotRecord& record, const QString& path, FileFingerprints& fingerprints);

/// How long ago, in words: "just now", "5 minutes ago", "2 hours ago", "3 days ago".
QString AgeText(const QDateTime& then, const QDateTime& now);
/// The same in a few characters for the strip: "now", "5 min", "2 h", "3 d".
QString ShortAgeText(const QDateTime& then, const QDateTime& now);

/// What the strip shows of a slot: the device's side as the inventory has it, beside the file on disk.
struct SlotHolding {
    enum class State { Unknown, Empty, Logo };
    State state = State::Unknown;
    /// The short line under the slot ("3 d · news24.bmp", "device: empty", "device: ?"); the verified mark
    /// is drawn apart.
    QString shortText;
    /// The whole sentence, for the tooltip and for assistive tools: "on the device: news24.bmp, 3 days ago,
    /// verified; on disk: news24.bmp, changed since".
    QString description;
    bool verified = false;
    /// The device holds something else than the file the slot points at (or nobody knows what it holds).
    bool differsFromDisk = true;
    /// The logo as sent (PNG), when the record has one.
    QByteArray thumbnail;
};

/// record: the inventory's record of the slot (nullopt: none, or no device reached); diskPath: the file the
/// slot points at ("" for none); match: how that file compares (ignored unless the record is a logo).
SlotHolding DescribeSlotHolding(const std::optional<SlotRecord>& record, const QString& diskPath,
                                DiskMatch match, const QDateTime& now);

} // namespace hdv
