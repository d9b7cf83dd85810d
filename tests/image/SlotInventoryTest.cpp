/*
 * Tests a slot inventory kept in a JSON file and keyed by model number, port and slot. A helper
 * fills every field of a logo record, so a round trip through the file can be compared whole. The
 * tests cover two instances on one path keeping each other's writes, a new firmware on a port
 * turning its records Unknown, and an unreadable file being kept aside under ".unreadable" before
 * the first write replaces it.
 */
#include "image/SlotInventory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

// Every field gets a value other than its default, including milliseconds in the time, a
// 64-character hash and binary thumbnail bytes, so any field the file drops or alters breaks the
// equality checks.
SlotRecord logoRecord(int slot, const char* name) {
    SlotRecord r;
    r.slot = slot;
    r.content = SlotRecord::Content::Logo;
    r.time = QDateTime(QDate(2026, 5, 4), QTime(10, 22, 5, 120), QTimeZone::utc());
    r.source = ActionSource::Tool;
    r.fileName = QLatin1String(name);
    r.filePath = QStringLiteral("/srv/logos/") + r.fileName;
    r.sha256 = QByteArray(64, 'a');
    r.width = 256;
    r.height = 128;
    r.colourKey = QStringLiteral("0,0,255");
    r.dataType = QStringLiteral("RGB");
    r.negative = true;
    r.confirmed = true;
    r.thumbnail = QByteArray("\x89PNG...", 7);
    r.verifiedAt = r.time.addSecs(300);
    return r;
}

} // namespace

TEST(SlotInventory, RecordsSurviveTheFileAndTwoProgramsKeepEachOthersRecords) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slots.json"));
    // Two instances on one path stand for two programs sharing the file.
    SlotInventory window(path), tool(path);
    // The window reads first, then the tool records; the window's next record must not lose the tool's.
    EXPECT_FALSE(window.record(5, QStringLiteral("/dev/ttyUSB0"), 1));
    ASSERT_TRUE(tool.put(5, QStringLiteral("/dev/ttyUSB0"), logoRecord(2, "news24.bmp")));
    SlotRecord erased;
    erased.slot = 1;
    erased.content = SlotRecord::Content::Empty;
    erased.time = QDateTime(QDate(2026, 5, 4), QTime(11, 0), QTimeZone::utc());
    ASSERT_TRUE(window.put(5, QStringLiteral("/dev/ttyUSB0"), erased));
    ASSERT_TRUE(window.put(3, QStringLiteral("/dev/ttyUSB1"), logoRecord(1, "qx.bmp")));

    // A fresh instance knows only what reached the file.
    SlotInventory later(path);
    EXPECT_EQ(later.record(5, QStringLiteral("/dev/ttyUSB0"), 2), logoRecord(2, "news24.bmp"))
        << "every field read back as written";
    EXPECT_EQ(later.record(5, QStringLiteral("/dev/ttyUSB0"), 1), erased);
    // The model number is part of the key: ttyUSB1 holds a record for model 3, not model 5.
    EXPECT_FALSE(later.record(5, QStringLiteral("/dev/ttyUSB1"), 1)) << "another model on that port";
    // Two devices result, model 5 on ttyUSB0 and model 3 on ttyUSB1; the first lists slots 1 and 2
    // in slot order although slot 2 was put first.
    const QList<InventoryDevice> devices = later.devices();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].slots.size(), 2);
    EXPECT_EQ(devices[0].slots[0].slot, 1) << "slots in order";
}

// noteFirmware returns true whenever it records a firmware different from the stored one, the
// first included. Only a change from a known firmware turns slot 1's record Unknown and clears its
// file name, and repeating the same firmware returns false.
TEST(SlotInventory, OtherFirmwareOnAPortMakesItsSlotsUnknown) {
    SlotInventory inventory{QString()};
    const QString port = QStringLiteral("tcp://ts1:7001");
    inventory.put(5, port, logoRecord(1, "a.bmp"));
    EXPECT_TRUE(inventory.noteFirmware(5, port, QStringLiteral("V2.01"))) << "the first firmware is recorded";
    EXPECT_EQ(inventory.record(5, port, 1)->content, SlotRecord::Content::Logo);
    EXPECT_FALSE(inventory.noteFirmware(5, port, QStringLiteral("V2.01")));

    EXPECT_TRUE(inventory.noteFirmware(5, port, QStringLiteral("V2.02")));
    const SlotRecord after = *inventory.record(5, port, 1);
    EXPECT_EQ(after.content, SlotRecord::Content::Unknown);
    EXPECT_TRUE(after.fileName.isEmpty());
    EXPECT_EQ(inventory.devices()[0].firmware, QStringLiteral("V2.02"));
}

// The file holds valid JSON that is not an inventory: reading fails and sets lastError, the first
// put copies the old bytes unchanged to the ".unreadable" file, and a new instance then reads the
// record written.
TEST(SlotInventory, AFileItCannotReadIsSetAsideNotWrittenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slots.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ \"someone\": \"else's\" }");
    file.close();

    SlotInventory inventory(path);
    EXPECT_FALSE(inventory.record(5, QStringLiteral("p"), 1));
    EXPECT_FALSE(inventory.lastError().isEmpty());
    ASSERT_TRUE(inventory.put(5, QStringLiteral("p"), logoRecord(1, "a.bmp")));
    QFile aside(path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{ \"someone\": \"else's\" }"));
    EXPECT_TRUE(SlotInventory(path).record(5, QStringLiteral("p"), 1));
}
