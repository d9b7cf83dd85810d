/*
 * Records what each slot of each device holds, keyed by model and port, in a JSON file tagged with
 * a format name and version. record and noteFirmware's first check read the file only once, while
 * devices and every change read it again first, so records another process wrote in the meantime
 * are kept. change applies an edit to the freshly read list and writes the whole file back. A file
 * too large to read, or one that yields an error and no device, is first renamed aside with
 * .unreadable. A device's slots stay sorted by number, and a firmware change turns known records
 * into unknown ones.
 */
#include "image/SlotInventory.h"

#include "core/files/SmallFile.h"
#include "core/files/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>

namespace hdv {
namespace {

// FromJson refuses any file whose format tag or version differs from these.
const QString kFormat = QStringLiteral("hdvistrel-slot-inventory");
constexpr int kVersion = 1;

QString contentKey(SlotRecord::Content content) {
    switch (content) {
    case SlotRecord::Content::Logo:
        return QStringLiteral("logo");
    case SlotRecord::Content::Empty:
        return QStringLiteral("empty");
    case SlotRecord::Content::Unknown:
        return QStringLiteral("unknown");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

// The inverse of contentKey; any other string gives nullopt, which makes the slot record
// unreadable.
std::optional<SlotRecord::Content> contentFromKey(const QString& key) {
    for (SlotRecord::Content c :
         {SlotRecord::Content::Logo, SlotRecord::Content::Empty, SlotRecord::Content::Unknown})
        if (contentKey(c) == key)
            return c;
    return std::nullopt;
}

std::optional<ActionSource> sourceFromName(const QString& name) {
    for (ActionSource s : {ActionSource::Operator, ActionSource::Scheduler, ActionSource::Gpi,
                           ActionSource::Tool, ActionSource::Api})
        if (ActionSourceName(s) == name)
            return s;
    return std::nullopt;
}

// Times are stored in UTC with milliseconds. An invalid time is written as the empty string, which
// timeFrom reads back as an invalid time.
QString isoTime(const QDateTime& time) {
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime timeFrom(const QJsonValue& value) {
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC();
}

// Only a logo record carries the file, geometry and verification fields; empty and unknown records
// stop after slot, content, time and source. The thumbnail is base64 text and is left out when not
// asked for or empty, and verifiedAt appears only once it is set.
QJsonObject slotObject(const SlotRecord& r, bool withThumbnail) {
    QJsonObject o;
    o.insert(QStringLiteral("slot"), r.slot);
    o.insert(QStringLiteral("content"), contentKey(r.content));
    o.insert(QStringLiteral("time"), isoTime(r.time));
    o.insert(QStringLiteral("source"), ActionSourceName(r.source));
    if (r.content != SlotRecord::Content::Logo)
        return o;
    o.insert(QStringLiteral("fileName"), r.fileName);
    o.insert(QStringLiteral("filePath"), r.filePath);
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(r.sha256));
    o.insert(QStringLiteral("width"), r.width);
    o.insert(QStringLiteral("height"), r.height);
    o.insert(QStringLiteral("colourKey"), r.colourKey);
    o.insert(QStringLiteral("dataType"), r.dataType);
    o.insert(QStringLiteral("negative"), r.negative);
    o.insert(QStringLiteral("confirmed"), r.confirmed);
    if (withThumbnail && !r.thumbnail.isEmpty())
        o.insert(QStringLiteral("thumbnail"), QString::fromLatin1(r.thumbnail.toBase64()));
    if (r.verifiedAt.isValid())
        o.insert(QStringLiteral("verifiedAt"), isoTime(r.verifiedAt));
    return o;
}

// A missing or non-positive slot number, or a content or source name that is not known, rejects
// the record. Absent logo fields come back as defaults: empty strings, zero sizes, false flags, no
// thumbnail and an invalid verifiedAt.
std::optional<SlotRecord> slotFrom(const QJsonObject& o) {
    SlotRecord r;
    r.slot = o.value(QLatin1String("slot")).toInt(0);
    const std::optional<SlotRecord::Content> content =
        contentFromKey(o.value(QLatin1String("content")).toString());
    const std::optional<ActionSource> source = sourceFromName(o.value(QLatin1String("source")).toString());
    if (r.slot < 1 || !content || !source)
        return std::nullopt;
    r.content = *content;
    r.source = *source;
    r.time = timeFrom(o.value(QLatin1String("time")));
    if (r.content != SlotRecord::Content::Logo)
        return r;
    r.fileName = o.value(QLatin1String("fileName")).toString();
    r.filePath = o.value(QLatin1String("filePath")).toString();
    r.sha256 = o.value(QLatin1String("sha256")).toString().toLatin1();
    r.width = o.value(QLatin1String("width")).toInt();
    r.height = o.value(QLatin1String("height")).toInt();
    r.colourKey = o.value(QLatin1String("colourKey")).toString();
    r.dataType = o.value(QLatin1String("dataType")).toString();
    r.negative = o.value(QLatin1String("negative")).toBool();
    r.confirmed = o.value(QLatin1String("confirmed")).toBool();
    r.thumbnail = QByteArray::fromBase64(o.value(QLatin1String("thumbnail")).toString().toLatin1());
    r.verifiedAt = timeFrom(o.value(QLatin1String("verifiedAt")));
    return r;
}

// Keeps the slots ordered by number: a record replaces the one with its number, otherwise it goes
// in before the first higher one. With slots 1, 3 and 5, putting 4 lands between 3 and 5 and
// putting 3 replaces the old 3. Because FromJson inserts through here, the list is sorted whatever
// order the file had.
void putSlot(InventoryDevice& device, const SlotRecord& record) {
    auto it = std::find_if(device.slots.begin(), device.slots.end(),
                           [&](const SlotRecord& r) { return r.slot >= record.slot; });
    if (it != device.slots.end() && it->slot == record.slot)
        *it = record;
    else
        device.slots.insert(it, record);
}

} // namespace

QString SlotContentName(SlotRecord::Content content) {
    return contentKey(content);
}

QJsonObject SlotInventory::RecordJson(const SlotRecord& record, bool withThumbnail) {
    return slotObject(record, withThumbnail);
}

// The pointer stays valid only while slots is not changed.
const SlotRecord* InventoryDevice::slot(int number) const {
    for (const SlotRecord& r : slots)
        if (r.slot == number)
            return &r;
    return nullptr;
}

SlotInventory::SlotInventory(QString path) : m_path(std::move(path)) {}

QByteArray SlotInventory::ToJson(const QList<InventoryDevice>& devices) {
    QJsonArray list;
    for (const InventoryDevice& d : devices) {
        QJsonObject o;
        o.insert(QStringLiteral("model"), d.model);
        o.insert(QStringLiteral("port"), d.port);
        o.insert(QStringLiteral("firmware"), d.firmware);
        QJsonArray slots;
        for (const SlotRecord& r : d.slots)
            slots.append(slotObject(r, true));
        o.insert(QStringLiteral("slots"), slots);
        list.append(o);
    }
    QJsonObject top;
    top.insert(QStringLiteral("format"), kFormat);
    top.insert(QStringLiteral("version"), kVersion);
    top.insert(QStringLiteral("devices"), list);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

QList<InventoryDevice> SlotInventory::FromJson(const QByteArray& text, QString& error) {
    QList<InventoryDevice> devices;
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse);
    const QJsonObject top = document.object();
    // Bad JSON, a foreign format or another version gives an empty list with the error set.
    if (parse.error != QJsonParseError::NoError || top.value(QLatin1String("format")).toString() != kFormat ||
        top.value(QLatin1String("version")).toInt() != kVersion) {
        error = QStringLiteral("it is not a slot inventory this program can read");
        return devices;
    }
    for (const QJsonValue& value : top.value(QLatin1String("devices")).toArray()) {
        const QJsonObject o = value.toObject();
        InventoryDevice d;
        d.model = o.value(QLatin1String("model")).toInt();
        d.port = o.value(QLatin1String("port")).toString();
        d.firmware = o.value(QLatin1String("firmware")).toString();
        for (const QJsonValue& slot : o.value(QLatin1String("slots")).toArray()) {
            // An unreadable slot is left out and the rest are kept; with several, the error names
            // the port of the last one found.
            if (const std::optional<SlotRecord> r = slotFrom(slot.toObject()))
                putSlot(d, *r);
            else
                error = QStringLiteral("a slot record of %1 is unreadable and was left out").arg(d.port);
        }
        devices.append(d);
    }
    return devices;
}

void SlotInventory::reload() {
    // The inventory is marked loaded even when reading fails, so record does not try again on
    // every call; with an empty path it lives in memory only.
    m_loaded = true;
    m_unreadable = false;
    if (m_path.isEmpty())
        return;
    const SmallFileRead read = ReadSmallFile(m_path, kFileLimit);
    if (read.status == SmallFileRead::Status::Missing) {
        m_devices.clear();
        return;
    }
    // Other read failures keep the devices already in memory, and only a file over kFileLimit is
    // treated as unreadable.
    if (read.status != SmallFileRead::Status::Read) {
        m_lastError = read.error;
        m_unreadable = read.status == SmallFileRead::Status::TooLarge;
        return;
    }
    QString error;
    m_devices = FromJson(read.bytes, error);
    if (!error.isEmpty())
        m_lastError = QStringLiteral("%1: %2.").arg(m_path, error);
    // A file that gives an error and no device counts as unreadable; a file from which some
    // devices were read is not set aside.
    m_unreadable = m_devices.isEmpty() && !error.isEmpty();
}

std::optional<SlotRecord> SlotInventory::record(int model, const QString& port, int slot) {
    // The file is read only the first time; later calls use what is in memory until devices or
    // change reads it again.
    if (!m_loaded)
        reload();
    for (const InventoryDevice& d : std::as_const(m_devices))
        if (d.model == model && d.port == port)
            if (const SlotRecord* r = d.slot(slot))
                return *r;
    return std::nullopt;
}

QList<InventoryDevice> SlotInventory::devices() {
    reload();
    return m_devices;
}

// Adds a device with no slots when the model and port are new. The returned reference points into
// devices, so adding to that list can invalidate it.
InventoryDevice& SlotInventory::deviceIn(QList<InventoryDevice>& devices, int model, const QString& port) {
    for (InventoryDevice& d : devices)
        if (d.model == model && d.port == port)
            return d;
    InventoryDevice fresh;
    fresh.model = model;
    fresh.port = port;
    devices.append(fresh);
    return devices.last();
}

bool SlotInventory::change(const std::function<bool(QList<InventoryDevice>&)>& edit) {
    // The other program (window or tool) may have recorded since this one last read.
    reload();
    // An edit that returns false leaves the file untouched and still counts as success.
    if (!edit(m_devices))
        return true;
    // Without a path, the edit lives only in memory.
    if (m_path.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // A file this program cannot read is kept aside for a person to look at, never written over.
    if (m_unreadable) {
        const QString aside = m_path + QStringLiteral(".unreadable");
        // Any earlier .unreadable copy is removed first so the rename can take its name.
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        m_unreadable = false;
    }
    QString error;
    if (!WriteWholeFile(m_path, ToJson(m_devices), error)) {
        m_lastError = error;
        return false;
    }
    return true;
}

bool SlotInventory::put(int model, const QString& port, const SlotRecord& record) {
    return change([&](QList<InventoryDevice>& devices) {
        putSlot(deviceIn(devices, model, port), record);
        return true;
    });
}

bool SlotInventory::noteFirmware(int model, const QString& port, const QString& firmware) {
    bool changed = false;
    // An empty firmware string never changes anything.
    if (firmware.isEmpty())
        return false;
    if (!m_loaded)
        reload();
    // Most identities repeat what is recorded: nothing to read or write then.
    for (const InventoryDevice& d : std::as_const(m_devices))
        if (d.model == model && d.port == port && d.firmware == firmware)
            return false;
    // The check is repeated on the freshly read list, since another process may have recorded the
    // same firmware in the meantime.
    change([&](QList<InventoryDevice>& devices) {
        InventoryDevice& device = deviceIn(devices, model, port);
        if (device.firmware == firmware)
            return false;
        // Only a change from one known firmware to another makes records unknown; each keeps its
        // slot, time and source and loses the rest. A device whose firmware is recorded for the
        // first time keeps its records.
        if (!device.firmware.isEmpty()) {
            for (SlotRecord& r : device.slots) {
                if (r.content == SlotRecord::Content::Unknown)
                    continue;
                SlotRecord unknown;
                unknown.slot = r.slot;
                unknown.content = SlotRecord::Content::Unknown;
                unknown.time = r.time;
                unknown.source = r.source;
                r = unknown;
            }
        }
        device.firmware = firmware;
        changed = true;
        return true;
    });
    // Reports whether the new firmware was put in the list.
    return changed;
}

bool SlotInventory::markVerified(int model, const QString& port, int slot, const QDateTime& when) {
    return change([&](QList<InventoryDevice>& devices) {
        InventoryDevice& device = deviceIn(devices, model, port);
        // Only a logo record can be marked. When the slot is empty, unknown or absent, the file is
        // not written and change still returns true.
        for (SlotRecord& r : device.slots)
            if (r.slot == slot && r.content == SlotRecord::Content::Logo) {
                r.verifiedAt = when.toUTC();
                return true;
            }
        return false;
    });
}

} // namespace hdv
