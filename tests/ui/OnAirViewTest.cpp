// The preview's switch on the real window: "Source", "On air" and "Difference" draw image/'s pictures into
// the preview, follow the controls at once, and the thumbnails can show the on-air picture too.
#include "image/BitmapWriter.h"
#include "image/ColourSettings.h"
#include "image/LogoLoader.h"
#include "image/OnAirPicture.h"
#include "image/PixelConversion.h"
#include "support/ProgramFixture.h"
#include "ui/ControlWidgets.h"
#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace hdv;
using hdv::test::ProgramFixture;

namespace {

// Starts the program on model 5 and builds the window. It then writes an 8 by 4 true-colour bitmap
// and opens it through the loader, using the scripted file answer, so slot 1 holds it. source
// loads the same file separately so the expected pictures can be computed.
class OnAirViewUi : public ::testing::Test, protected ProgramFixture {
protected:
    void SetUp() override {
        store.set(QStringLiteral("QX_Model"), QStringLiteral("5"));
        start();
        window = std::make_unique<ui::MainWindow>(vistrel());
        // A logo whose right half is the grey 40, in slot 1.
        std::vector<std::uint8_t> rows;
        // Pixels in row order: i % 8 < 4 gives the left four of each eight-pixel row a three-byte
        // colour, and the right four get 40,40,40.
        for (int i = 0; i < 8 * 4; ++i) {
            if (i % 8 < 4)
                rows.insert(rows.end(), {0x28, 0x64, 0xC8});
            else
                rows.insert(rows.end(), {40, 40, 40});
        }
        path = dir.filePath(QStringLiteral("logo.bmp"));
        ASSERT_TRUE(SaveWholeFile(path, TrueColourBitmap(8, 4, rows), error)) << error.toStdString();
        ask.fileAnswers = {path};
        vistrel().handle([&] { vistrel().loader().mnuOpenLogoFile_Click(); });
        ASSERT_TRUE(LoadBitmapImage(path, source, error));
    }

    template <class W> W* find(const QString& name) const { return window->findChild<W*>(name); }
    // The preview of the selected slot, found under the name picPicture2_ followed by the slot
    // number.
    QImage shown() {
        return find<ui::PictureView>(QStringLiteral("picPicture2_%1").arg(state().SelectedLogo))->image();
    }
    // Recomputes the on-air picture from the file and puts it over the backdrop. The options come
    // from the current state, model, NEGATE and optRGB, so the preview must match after each
    // control change.
    QImage expectedOnAir() {
        return OverBackdrop(ComputeOnAir(
            source, OnAirOptions::From(state(), deviceModel(), form().panel.NEGATE, form().transfer.optRGB)));
    }
    /// "Color Key R,G,B", the operator answering 40.
    void keyGrey40() {
        // The single answer 40 sets all four key values to 40, matching the grey right half.
        ask.dataAnswers = {QStringLiteral("40")};
        vistrel().handle([&] { vistrel().colourSettings().mnu_Transparent_Click(); });
        ASSERT_EQ(state().ColourKey, (std::array<std::int32_t, 4>{40, 40, 40, 40}));
    }
    void click(const QString& name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }

    QTemporaryDir dir;
    QString path;
    BitmapImage source;
    QString error;
    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(OnAirViewUi, TheSwitchDrawsEachPictureAndTheOnAirOneFollowsTheControls) {
    ASSERT_EQ(state().SelectedLogo, 1);
    const QImage file = shown();
    ASSERT_FALSE(file.isNull());

    // Converting to Format_RGB32 lets the preview compare with the computed image whatever format
    // the preview holds.
    click(QStringLiteral("previewMode1")); // "On air"
    EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32), expectedOnAir());
    const QImage unkeyed = shown();

    // The colour key and the data type redraw it at once.
    keyGrey40();
    // Keying grey 40 must change the picture, because the right half is that grey.
    EXPECT_NE(shown(), unkeyed);
    EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32), expectedOnAir());
    // Changing the data type with optRGB_Click(0) must redraw the preview with no further event.
    vistrel().handle([&] { vistrel().conversion().optRGB_Click(0); });
    EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32), expectedOnAir());

    click(QStringLiteral("previewMode2")); // "Difference"
    QImage marks;
    // CompareWithSource fills marks with the difference picture and returns the figures that the
    // difference line reports.
    const DifferenceFigures figures =
        CompareWithSource(SourceColours(source),
                          ComputeOnAir(source, OnAirOptions::From(state(), deviceModel(), form().panel.NEGATE,
                                                                  form().transfer.optRGB)),
                          &marks);
    EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32), marks);
    auto* line = find<QLabel>(QStringLiteral("lblDifference"));
    EXPECT_TRUE(line->isVisibleTo(window.get()));
    EXPECT_EQ(line->text(), DifferenceLine(figures, 32));

    // Back on Source, the preview shows the file picture again and hides the difference line.
    click(QStringLiteral("previewMode0")); // "Source": the file again
    EXPECT_EQ(shown(), file);
    EXPECT_FALSE(line->isVisibleTo(window.get()));
}

TEST_F(OnAirViewUi, ThumbnailsShowTheOnAirPictureWhenTheSettingIsOn) {
    auto* thumbnail = find<ui::PictureView>(QStringLiteral("thumbnail_1"));
    const QImage file = thumbnail->image();
    ASSERT_FALSE(file.isNull());
    auto* setting = find<QCheckBox>(QStringLiteral("thumbnailsOnAir"));
    ASSERT_FALSE(setting->isChecked());

    // The setting is stored as True or False at once. While it is on, the thumbnail shows the
    // on-air picture; once it is off, the file picture returns.
    setting->click();
    EXPECT_EQ(store.value(QStringLiteral("ThumbnailsOnAir")), QStringLiteral("True"));
    keyGrey40();
    EXPECT_EQ(thumbnail->image().convertToFormat(QImage::Format_RGB32), expectedOnAir());

    setting->click();
    EXPECT_EQ(store.value(QStringLiteral("ThumbnailsOnAir")), QStringLiteral("False"));
    EXPECT_EQ(thumbnail->image(), file);
}

} // namespace
