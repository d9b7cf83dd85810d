#pragma once

#include "core/state/ActionSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace hdv {

/// What one slot of a device holds, as far as this program put it there and the device confirmed it.
struct SlotRecord {
    enum class Content {
        Logo,    // a logo this program sent
        Empty,   // erased, and the device confirmed the erase
        Unknown, // a download or erase that did not end as it should (or another unit on the port)
    };
    int slot = 0;
    Content content = Content::Unknown;
    QDateTime time; // when the record was made (UTC)
    ActionSource source = ActionSource::Operator;

    // Content::Logo: the file and how it was converted.
    QString fileName;  // without its folder
    QString filePath;  // where it was on the PC that sent it
    QByteArray sha256; // of the file's bytes, lower-case hex
    int width = 0;
    int height = 0;
    QString colourKey; // "R,G,B", as the Logo menu shows it
    QString dataType;  // "YCbCr", "RGB" or "1-bit"
    bool negative = false;
    /// The device said it stored the image; the monochrome models store theirs without a word back.
    bool confirmed = false;
    /// A small PNG of the logo as sent, for the window's strip.
    QByteArray thumbnail;
    /// When a read-back matched what was sent; invalid when never verified.
    QDateTime verifiedAt;

    bool operator==(const SlotRecord&) const = default;
};

QString SlotContentName(SlotRecord::Content content);

/// One device as the inventory tells devices apart: its model and the port it was reached through. The
/// firmware it last reported is kept with it; when a device on that port reports other firmware, it is
/// another unit (or a changed one), and what was recorded of its slots is no longer known.
struct InventoryDevice {
    int model = 0;
    QString port;
    QString firmware;
    QList<SlotRecord> slots; // in slot order

    const SlotRecord* slot(int number) const;
};

/// The slot records of every device this PC has sent logos to, in one small JSON file in the user's data
/// folder, written whole. Every change reads the file again first and changes only its own device's slot,
/// so the window and the command-line tool can both record without losing each other's records.
class SlotInventory {
public:
    /// An empty path keeps the records in memory only.
    explicit SlotInventory(QString path);

    QString path() const { return m_path; }
    /// The record of a slot, read from the file on first use.
    std::optional<SlotRecord> record(int model, const QString& port, int slot);
    /// Every device, read from the file now.
    QList<InventoryDevice> devices();

    /// Records what a slot now holds. False (with lastError) when the file could not be written; the record
    /// is still kept in memory.
    bool put(int model, const QString& port, const SlotRecord& record);
    /// The firmware a device reported. When it differs from the one recorded, every slot record of that
    /// device becomes Unknown. Returns whether anything changed.
    bool noteFirmware(int model, const QString& port, const QString& firmware);
    /// The read-back of a slot matched its record: marks it verified at that time.
    bool markVerified(int model, const QString& port, int slot, const QDateTime& when);

    QString lastError() const { return m_lastError; }

    /// One record as the file holds it; the thumbnail only when asked for.
    static QJsonObject RecordJson(const SlotRecord& record, bool withThumbnail);
    /// The file's text for a set of devices, and back. Unreadable parts are left out (the reason in error).
    static QByteArray ToJson(const QList<InventoryDevice>& devices);
    static QList<InventoryDevice> FromJson(const QByteArray& text, QString& error);
    /// The largest inventory file read.
    static constexpr qint64 kFileLimit = 4 * 1024 * 1024;

private:
    void reload();
    bool change(const std::function<bool(QList<InventoryDevice>&)>& edit);
    InventoryDevice& deviceIn(QList<InventoryDevice>& devices, int model, const QString& port);

    QString m_path;
    QList<InventoryDevice> m_devices;
    bool m_loaded = false;
    /// The file holds something else than records; it is set aside before the next write.
    bool m_unreadable = false;
    QString m_lastError;
};

} // namespace hdv
