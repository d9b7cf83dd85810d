#include "image/TestBitmaps.h"
#include "support/ProgramFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hdv::test {
namespace {

// The largest model has 31 slots and every one has its place, though the strip shows buttons for 15: a
// bitmap stored for a slot above them is read into that slot's place at start-up, the slot becomes the
// current one, and closing the window then touches nothing but what it clears.
TEST(SlotPlaces, ABitmapStoredForAHighSlotOfTheLargestModelLoadsAndClosesCleanly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("high.bmp"));
    WriteBytes(path, MakeBitmap(MonochromeLogo(64)));
    ProgramFixture f;
    f.store.set(QStringLiteral("QX_Model"), QStringLiteral("31"));
    f.store.set(QStringLiteral("BMPpath31"), path);
    f.store.set(QStringLiteral("BMPpath21"), path);
    f.start();
    f.ticks(4);
    ASSERT_EQ(f.state().SelectedLogo, 21);
    EXPECT_EQ(f.state().LogoBitmapPath[21], path);
    EXPECT_EQ(f.state().LogoBitmapPath[31], path);
    for (const std::size_t slot : {21u, 31u})
        EXPECT_EQ(f.form().strip.picPicture2.at(slot).imagePath, path) << slot;

    LogoStripForm expected = f.form().strip;
    expected.picPicture1.imagePath.clear();
    expected.picPicture2.at(21).imagePath.clear();
    f.vistrel().Form_Unload();
    EXPECT_TRUE(f.form().strip == expected);
}

} // namespace
} // namespace hdv::test
