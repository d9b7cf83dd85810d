/*
 * Prints what the program's slot inventory records for each device: its model, port and firmware,
 * and what each slot holds. With --json the output is one compact JSON array: each slot is the
 * record as SlotInventory::RecordJson gives it, and logo slots also say how their file compares
 * with the file on disk now. Otherwise the output is readable text, with one entry per slot built
 * by recordLine. If the inventory reports an error while loading, that error is said first, and
 * the listing still goes on with whatever devices it returned.
 */
#include "app/cli/SlotsCommand.h"

#include "app/cli/Session.h"
#include "image/SlotHolding.h"
#include "image/SlotRecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace hdv::cli {
namespace {

/// The file a logo record names, as it is on this PC now.
QString onDisk(const SlotRecord& record) {
    // The fingerprint cache is a fresh local one on each call, so every record is compared against
    // the file as it is now, with nothing carried over from an earlier record.
    FileFingerprints fingerprints;
    switch (MatchOnDisk(record, record.filePath, fingerprints)) {
    case DiskMatch::Same:
        return QStringLiteral("same");
    case DiskMatch::Changed:
        return QStringLiteral("changed");
    case DiskMatch::NoFile:
    // Only Same and Changed have words of their own. No file named, a file that is gone, and a
    // comparison not made all print as "missing".
    case DiskMatch::Missing:
    case DiskMatch::NotCompared:
        break;
    }
    return QStringLiteral("missing");
}

QString localTime(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString recordLine(const SlotRecord& r) {
    // All three forms of the line end with this phrase, naming the source of the last action and
    // its time, shown in local time.
    const QString by = QStringLiteral("by %1 %2").arg(ActionSourceName(r.source), localTime(r.time));
    switch (r.content) {
    case SlotRecord::Content::Empty:
        return QStringLiteral("empty (erased %1)").arg(by);
    case SlotRecord::Content::Unknown:
        return QStringLiteral("unknown (a download or erase %1 did not end as it should, or the device "
                              "reported other firmware)")
            .arg(by);
    case SlotRecord::Content::Logo:
        break;
    }
    // Width and height get their own arg calls so they format as numbers. The multi-argument call
    // then fills %4 to %8 in order. The Negative suffix is an empty string when the flag is off,
    // so %6 leaves nothing behind.
    QString line =
        QStringLiteral("%1, %2 x %3 %4, key %5%6, sent %7; %8")
            .arg(r.fileName)
            .arg(r.width)
            .arg(r.height)
            .arg(r.dataType, r.colourKey, r.negative ? QStringLiteral(", Negative") : QString(), by,
                 r.confirmed ? QStringLiteral("stored") : QStringLiteral("not confirmed by the model"));
    line += r.verifiedAt.isValid() ? QStringLiteral("; verified %1").arg(localTime(r.verifiedAt))
                                   : QStringLiteral("; not verified");
    // A continuation line under the slot line. It always shows the stored hash and, through
    // onDisk, whether the named file still matches it.
    line +=
        QStringLiteral("\n           sha256 %1; on disk: %2").arg(QString::fromLatin1(r.sha256), onDisk(r));
    return line;
}

} // namespace

bool IsSlotsCommand(const QString& command) {
    return command == QLatin1String("slots");
}

int Session::slots() {
    SlotInventory& inventory = program().slotRecords().inventory();
    const QList<InventoryDevice> devices = inventory.devices();
    // The error is only said; the listing goes on with whatever devices came back.
    if (!inventory.lastError().isEmpty())
        say(inventory.lastError());
    if (m_run.json) {
        QJsonArray list;
        for (const InventoryDevice& d : devices) {
            QJsonObject o;
            o.insert(QStringLiteral("model"), d.model);
            o.insert(QStringLiteral("modelName"), ModelName(d.model));
            o.insert(QStringLiteral("port"), d.port);
            o.insert(QStringLiteral("firmware"), d.firmware);
            QJsonArray slots;
            for (const SlotRecord& r : d.slots) {
                QJsonObject slot = SlotInventory::RecordJson(r, false);
                // Only logo records name a file to compare, so empty and unknown slots get no
                // onDisk field.
                if (r.content == SlotRecord::Content::Logo)
                    slot.insert(QStringLiteral("onDisk"), onDisk(r));
                slots.append(slot);
            }
            o.insert(QStringLiteral("slots"), slots);
            list.append(o);
        }
        // One line of JSON, printed even when there are no devices, in which case it is the empty
        // array.
        print(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        return kDone;
    }
    // In text mode an empty inventory gets a sentence naming the inventory file, rather than
    // printing nothing.
    if (devices.isEmpty()) {
        say(QStringLiteral("No slot records yet: %1 holds none.").arg(inventory.path()));
        return kDone;
    }
    QString text;
    for (const InventoryDevice& d : devices) {
        // The firmware part is left out when the device's firmware is empty, so the line reads
        // "NAME (model N) on PORT".
        text +=
            QStringLiteral("%1 (model %2) on %3%4\n")
                .arg(ModelName(d.model))
                .arg(d.model)
                .arg(d.port, d.firmware.isEmpty() ? QString() : QStringLiteral(", firmware ") + d.firmware);
        for (const SlotRecord& r : d.slots)
            text += QStringLiteral("  slot %1: %2\n").arg(r.slot).arg(recordLine(r));
    }
    print(text);
    return kDone;
}

} // namespace hdv::cli
