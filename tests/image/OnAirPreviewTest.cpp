/*
 * Tests that the on-air preview redraws each mode from the bitmap it loaded and from the current
 * key colour and option buttons. Its pictures must match what SourceColours, ComputeOnAir with
 * OverBackdrop, and CompareWithSource produce directly. The fixture's SharedState, DeviceModel and
 * designed MainForm are handed to the preview, so changing them between picture() calls is what
 * the preview must pick up. The file also checks the chequer backdrop's contrast, and that a
 * failed load leaves a null picture with an error.
 */
#include "image/OnAirPreview.h"
#include "TestBitmaps.h"
#include "image/ColourContrast.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::test;

namespace {

class OnAirPreviewTest : public ::testing::Test {
protected:
    // The HD flag, model 5 and the second option button are the starting state; the first test
    // swaps the buttons later and expects the preview to follow.
    OnAirPreviewTest() {
        model.setHdFlag(true);
        model.setModelNumber(5);
        form.transfer.optRGB[0].value = false;
        form.transfer.optRGB[1].value = true;
    }

    /// A two-colour logo whose right half is the grey 40.
    QString logo() {
        BitmapLayout layout = Solid(8, 4, 0);
        // Columns 0 to 3 are 0xC86428 and columns 4 to 7 are 0x282828, whose channels are each 40,
        // the grey the first test keys out.
        layout.pixel = [](int x, int) { return x < 4 ? 0xC86428u : 0x282828u; };
        const QString path = dir.filePath(QStringLiteral("logo.bmp"));
        WriteBytes(path, MakeBitmap(layout));
        return path;
    }

    QTemporaryDir dir;
    SharedState state;
    DeviceModel model;
    MainForm form = DesignMainForm();
    // Declared last so the state, model and form it is built from already exist.
    OnAirPreview preview{state, model, form.panel.NEGATE, form.transfer.optRGB};
};

TEST_F(OnAirPreviewTest, EachModeFollowsTheControlsWithoutReadingTheFileAgain) {
    const QString path = logo();
    ASSERT_TRUE(preview.load(path)) << preview.error().toStdString();
    BitmapImage source;
    QString error;
    ASSERT_TRUE(LoadBitmapImage(path, source, error));
    // With the file gone, every later picture must come from the copy taken by load().
    QFile::remove(path); // from here on, only what was loaded counts

    EXPECT_EQ(preview.picture(), SourceColours(source));
    EXPECT_TRUE(preview.figuresLine().isEmpty());

    preview.setMode(PreviewMode::OnAir);
    preview.setBackground(0x00FF00);
    OnAirOptions options = OnAirOptions::From(state, model, form.panel.NEGATE, form.transfer.optRGB);
    EXPECT_EQ(preview.picture(), OverBackdrop(ComputeOnAir(source, options), 0x00FF00));
    const QImage unkeyed = preview.picture();

    // Keying the grey 40 out shows at the next redraw.
    state.ColourKey = {40, 40, 40, 40};
    // No setter is called after changing the key, so picture() must read the shared state again on
    // each call.
    const QImage keyed = preview.picture();
    EXPECT_NE(keyed, unkeyed);
    // Pixel (6, 1) lies in the grey half, so once keyed it shows the green background.
    EXPECT_EQ(keyed.pixel(6, 1), qRgb(0, 255, 0));
    // Swapping the buttons changes the options the expected picture is built from, still without a
    // reload.
    form.transfer.optRGB[0].value = true;
    form.transfer.optRGB[1].value = false;
    options = OnAirOptions::From(state, model, form.panel.NEGATE, form.transfer.optRGB);
    EXPECT_EQ(preview.picture(), OverBackdrop(ComputeOnAir(source, options), 0x00FF00));

    preview.setMode(PreviewMode::Difference);
    QImage marks;
    const DifferenceFigures figures =
        CompareWithSource(SourceColours(source), ComputeOnAir(source, options), &marks);
    // The picture in this mode is the marks image CompareWithSource draws, and the figures line
    // counts out of 32 pixels, the 8 by 4 logo.
    EXPECT_EQ(preview.picture(), marks);
    EXPECT_EQ(preview.figures(), figures);
    EXPECT_EQ(preview.figuresLine(),
              QStringLiteral("%1 of 32 pixels change; largest change red %2, green %3, blue %4")
                  .arg(figures.changedPixels)
                  .arg(figures.largest[0])
                  .arg(figures.largest[1])
                  .arg(figures.largest[2]));
}

TEST(OnAirChequer, WhiteAndBlackLogoPixelsBothStandOutFromEverySquare) {
    // Keyed pixels show the chequer; a white logo keyed on blue vanished on white squares.
    OnAirPicture onAir{QImage(16, 16, QImage::Format_RGB32), std::vector<std::uint8_t>(16 * 16, 1)};
    onAir.colours.fill(Qt::blue);
    const QImage shown = OverBackdrop(onAir);
    QSet<QRgb> squares;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            squares.insert(shown.pixel(x, y));
    ASSERT_EQ(squares.size(), 2) << "a chequer of two colours";
    for (const QRgb square : squares)
        for (const QColor logo : {QColor(Qt::white), QColor(Qt::black)})
            EXPECT_GE(ContrastRatio(QColor::fromRgb(square), logo), kLeastContrast)
                << QColor::fromRgb(square).name().toStdString() << " / " << logo.name().toStdString();
}

TEST_F(OnAirPreviewTest, ASlotWithoutAUsableFileShowsNothingAndSaysWhy) {
    // Both an empty path and a file never written fail. The error names the cause or the file.
    EXPECT_FALSE(preview.load(QString()));
    EXPECT_TRUE(preview.error().contains(QLatin1String("No logo file")));
    EXPECT_TRUE(preview.picture().isNull());

    EXPECT_FALSE(preview.load(dir.filePath(QStringLiteral("gone.bmp"))));
    EXPECT_TRUE(preview.error().contains(QLatin1String("gone.bmp")));
    // Switching to Difference after a failed load must give neither marks nor a figures line.
    preview.setMode(PreviewMode::Difference);
    EXPECT_TRUE(preview.picture().isNull());
    EXPECT_TRUE(preview.figuresLine().isEmpty());
}

} // namespace
