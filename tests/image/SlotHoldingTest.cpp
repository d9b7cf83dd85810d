/*
 * Tests that compare a slot's record with the file on disk and turn the pair into text. A fixed
 * send time and a helper that builds a confirmed logo record for slot 2, hashed from given bytes,
 * feed three tests. The first runs MatchOnDisk against a FileFingerprints cache whose hashes()
 * count shows when a file was read again. The second runs DescribeSlotHolding over a table of
 * record, disk path and match. The third checks AgeText and ShortAgeText at boundary offsets;
 * files live in a QTemporaryDir that removes them when it goes out of scope.
 */
#include "image/SlotHolding.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace hdv;

namespace {

// Fixed in UTC, so every age computed from it is the same whatever the machine's time zone.
const QDateTime kSent(QDate(2026, 5, 4), QTime(10, 0), QTimeZone::utc());

// True only when the file opens and every byte is written; a short write counts as failure.
// Opening a QFile WriteOnly truncates it, so a second call replaces the contents.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The hash comes from the bytes passed in, not from the file, so a test can describe contents that
// later differ from what is on disk; the file name stays news24.bmp whatever path is given.
SlotRecord logoFrom(const QString& path, const QByteArray& bytes) {
    SlotRecord r;
    r.slot = 2;
    r.content = SlotRecord::Content::Logo;
    r.time = kSent;
    r.fileName = QStringLiteral("news24.bmp");
    r.filePath = path;
    r.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    r.confirmed = true;
    return r;
}

} // namespace

// The cache decides from size and modification time whether to hash again, and the hash then
// decides between Same and Changed.
TEST(SlotHolding, AFileIsHashedAgainOnlyWhenItsSizeOrTimeChanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("news24.bmp"));
    ASSERT_TRUE(writeFile(path, "BM first"));
    const SlotRecord sent = logoFrom(path, "BM first");
    FileFingerprints fingerprints;
    // The first call hashes the file and caches its fingerprint; this second call finds size and
    // time unchanged and reuses it.
    EXPECT_EQ(MatchOnDisk(sent, path, fingerprints), DiskMatch::Same);
    EXPECT_EQ(MatchOnDisk(sent, path, fingerprints), DiskMatch::Same);
    EXPECT_EQ(fingerprints.hashes(), 1) << "an unchanged file costs one stat";

    // The same size, written later: only the time tells.
    ASSERT_TRUE(writeFile(path, "BM other"));
    // "BM other" has the eight bytes of "BM first", so the size cannot tell; setting the time a
    // minute past kSent makes it differ from the cached time even if both writes fall within the
    // file system's time resolution.
    QFile touched(path);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(kSent.addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    // The new time forces a second hash, and its digest no longer equals sent.sha256.
    EXPECT_EQ(MatchOnDisk(sent, path, fingerprints), DiskMatch::Changed);
    EXPECT_EQ(fingerprints.hashes(), 2);

    ASSERT_TRUE(QFile::remove(path));
    // A removed file gives Missing, while an empty path gives NoFile without looking for a file at
    // all.
    EXPECT_EQ(MatchOnDisk(sent, path, fingerprints), DiskMatch::Missing);
    EXPECT_EQ(MatchOnDisk(sent, QString(), fingerprints), DiskMatch::NoFile);
}

TEST(SlotHolding, TheDevicesSideStandsApartFromTheFileOnDisk) {
    const QString here = QStringLiteral("/srv/logos/news24.bmp");
    SlotRecord logo = logoFrom(here, "BM");
    SlotRecord verified = logo;
    verified.verifiedAt = kSent.addSecs(40);
    verified.thumbnail = "png";
    SlotRecord unconfirmed = logo; // a monochrome model says nothing back
    unconfirmed.confirmed = false;
    SlotRecord empty;
    empty.slot = 2;
    empty.content = SlotRecord::Content::Empty;
    empty.time = kSent;
    SlotRecord unknown = empty;
    unknown.content = SlotRecord::Content::Unknown;
    // Three days and two hours after kSent, so every aged row reads "3 days ago" and "3 d".
    const QDateTime now = kSent.addDays(3).addSecs(7200);

    // Each row pairs what the device holds (or nullopt for no record) with the disk path and its
    // match, and gives the expected long text, short text and whether device and disk disagree.
    const struct {
        std::optional<SlotRecord> record;
        QString disk;
        DiskMatch match;
        const char* description;
        const char* shortText;
        bool differs;
    } cases[] = {
        {verified, here, DiskMatch::Same,
         "on the device: news24.bmp, 3 days ago, verified; on disk: news24.bmp, the same",
         "3 d \u00b7 news24.bmp", false},
        {logo, here, DiskMatch::Changed,
         "on the device: news24.bmp, 3 days ago, not verified; on disk: news24.bmp, changed since",
         "3 d \u00b7 news24.bmp", true},
        {logo, QStringLiteral("/srv/logos/weather.bmp"), DiskMatch::Changed,
         "on the device: news24.bmp, 3 days ago, not verified; on disk: weather.bmp, another file",
         "3 d \u00b7 news24.bmp", true},
        {logo, here, DiskMatch::Missing,
         "on the device: news24.bmp, 3 days ago, not verified; on disk: news24.bmp, missing",
         "3 d \u00b7 news24.bmp", true},
        {unconfirmed, QString(), DiskMatch::NoFile,
         "on the device: news24.bmp, 3 days ago, not confirmed by the device, not verified; on disk: no file",
         "3 d \u00b7 news24.bmp", true},
        {empty, QString(), DiskMatch::NoFile, "on the device: empty, erased 3 days ago; on disk: no file",
         "device: empty", false},
        {empty, here, DiskMatch::NotCompared, "on the device: empty, erased 3 days ago; on disk: news24.bmp",
         "device: empty", true},
        {unknown, here, DiskMatch::NotCompared, "on the device: unknown; on disk: news24.bmp", "device: ?",
         false},
        {std::nullopt, QString(), DiskMatch::NoFile, "on the device: unknown; on disk: no file", "device: ?",
         false},
    };
    // The table shows differsFromDisk is false when the hashes match, when an empty slot meets no
    // file and when the device side is unknown or absent; a disk path whose file name differs from
    // the record's is described as "another file" even though its match is only Changed.
    for (const auto& c : cases) {
        const SlotHolding holding = DescribeSlotHolding(c.record, c.disk, c.match, now);
        EXPECT_EQ(holding.description, QLatin1String(c.description));
        EXPECT_EQ(holding.shortText, QString::fromUtf8(c.shortText)) << c.description;
        EXPECT_EQ(holding.differsFromDisk, c.differs) << c.description;
    }
    // The record with verifiedAt set is reported verified, and its thumbnail bytes come through
    // unchanged.
    const SlotHolding shown = DescribeSlotHolding(verified, here, DiskMatch::Same, now);
    EXPECT_TRUE(shown.verified);
    EXPECT_EQ(shown.thumbnail, QByteArray("png"));
}

// Under 60 seconds, a negative age included, reads as just now; otherwise whole units are floored,
// so 3599 s is 59 minutes and three days plus 5000 s is still 3 days.
TEST(SlotHolding, AgesInWordsAndInShort) {
    const struct {
        qint64 seconds;
        const char* words;
        const char* brief;
    } cases[] = {
        {-30, "just now", "now"}, // a record from a clock set ahead
        {59, "just now", "now"},
        {60, "1 minute ago", "1 min"},
        {3599, "59 minutes ago", "59 min"},
        {7200, "2 hours ago", "2 h"},
        {86400 * 3 + 5000, "3 days ago", "3 d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgeText(kSent, kSent.addSecs(c.seconds)), QLatin1String(c.words));
        EXPECT_EQ(ShortAgeText(kSent, kSent.addSecs(c.seconds)), QLatin1String(c.brief));
    }
}
