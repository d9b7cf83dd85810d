/*
 * Checks through the CLI that the per-slot inventory the tool reports for an emulated device
 * follows a logo download, a later change of the source file on disk, an erase, and a download cut
 * off when the device vanishes. Each check runs slots --json and reads the records back by slot
 * number. The last step reads the text form.
 */
#include "cli/CliHarness.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

using CliSlots = ToolAgainstDevice;

// Gives the hex SHA-256 of the file's bytes, in lowercase as Qt's toHex writes it, to compare with
// a record's sha256 field. An unreadable file gives an empty array, which cannot match a 64-digit
// hash.
QByteArray sha256Of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
               : QByteArray();
}

/// The records of the one device the tests talk to, by slot.
QMap<int, QJsonObject> slotsOf(CliBench& bench, const QString& port) {
    const ToolRun run = bench.run({"slots", "--json"}, false);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonArray devices = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QMap<int, QJsonObject> slots;
    // Every listed device must sit on the expected port. A slot number seen twice keeps the later
    // record, and no devices give an empty map.
    for (const QJsonValue& device : devices) {
        EXPECT_EQ(device[QLatin1String("port")].toString(), port);
        for (const QJsonValue& slot : device[QLatin1String("slots")].toArray())
            slots.insert(slot[QLatin1String("slot")].toInt(), slot.toObject());
    }
    return slots;
}

} // namespace

TEST_F(CliSlots, TheInventoryFollowsDownloadsErasesAndFailures) {
    // The emulated device's line, as the records name the port (it is gone once the device vanishes).
    const QString port = bench.devicePath();
    // Before any download, the device has no records at all.
    EXPECT_TRUE(slotsOf(bench, port).isEmpty());
    const QString logo = bench.bitmap(QStringLiteral("news24.bmp"), 64, 20);
    // --negate is a global option that comes before the command; it appears as negative: true in
    // the record.
    const ToolRun sent = bench.run({"--negate", "send-logo", "--slot", "2", logo});
    ASSERT_EQ(sent.code, 0) << sent.err.toStdString();

    QMap<int, QJsonObject> slots = slotsOf(bench, port);
    ASSERT_TRUE(slots.contains(2));
    const QJsonObject record = slots[2];
    EXPECT_EQ(record[QLatin1String("content")].toString(), QStringLiteral("logo"));
    EXPECT_EQ(record[QLatin1String("fileName")].toString(), QStringLiteral("news24.bmp"));
    EXPECT_EQ(record[QLatin1String("sha256")].toString().toLatin1(), sha256Of(logo));
    EXPECT_EQ(record[QLatin1String("width")].toInt(), 64);
    EXPECT_EQ(record[QLatin1String("height")].toInt(), 20);
    EXPECT_EQ(record[QLatin1String("dataType")].toString(), QStringLiteral("YCbCr"));
    EXPECT_TRUE(record[QLatin1String("negative")].toBool());
    EXPECT_EQ(record[QLatin1String("source")].toString(), QStringLiteral("tool"));
    EXPECT_TRUE(record[QLatin1String("confirmed")].toBool());
    EXPECT_EQ(record[QLatin1String("onDisk")].toString(), QStringLiteral("same"));

    // The file on disk changes afterwards: the record still says what the device holds.
    const QString changed = bench.bitmap(QStringLiteral("news24.bmp"), 64, 20, 1, 2, 3);
    // The new file has the same name and size but other pixels. The record keeps the first hash,
    // so onDisk becomes changed.
    EXPECT_EQ(slotsOf(bench, port)[2][QLatin1String("onDisk")].toString(), QStringLiteral("changed"));

    ASSERT_EQ(bench.run({"erase", "--slot", "2"}).code, 0);
    EXPECT_EQ(slotsOf(bench, port)[2][QLatin1String("content")].toString(), QStringLiteral("empty"));

    // The device vanishes in the middle of the next download: nobody knows what slot 3 holds.
    bench.generator.setVanishAfter(600);
    // Exit code 3 marks the port failure. The interrupted slot becomes unknown, while slot 2 keeps
    // its erased state.
    EXPECT_EQ(bench.run({"send-logo", "--slot", "3", changed}).code, 3);
    slots = slotsOf(bench, port);
    EXPECT_EQ(slots[3][QLatin1String("content")].toString(), QStringLiteral("unknown"));
    EXPECT_EQ(slots[2][QLatin1String("content")].toString(), QStringLiteral("empty"));

    const ToolRun text = bench.run({"slots"}, false);
    EXPECT_TRUE(text.out.contains(QStringLiteral("RORU (model 5) on %1").arg(port)))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QLatin1String("slot 2: empty (erased by tool"))) << text.out.toStdString();
}
