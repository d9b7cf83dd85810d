/*
 * Tests how form descriptions become Qt widgets. Twip geometry and blue-green-red colour numbers,
 * or system colour constants, are converted to pixels and to QColor. A FormBinder binds each form
 * member to one widget and copies the form onto the widgets on render. For operator events it
 * writes the form, calls the handler, then renders again. Updates that come from render itself are
 * never reported as events. Pictures are reloaded only when their path or redraw generation
 * changes, and text colours are adjusted so they read under the dark palette.
 */
#include "ui/FormBinder.h"
#include "image/ColourContrast.h"
#include "ui/DarkTheme.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace hdv;
using namespace hdv::ui;

TEST(Twips, GeometryConvertsAtFifteenTwipsPerPixel) {
    // Each value is divided by 15 and rounded: 4390/15 ≈ 292.7 gives 293, and 5750/15 ≈ 383.3
    // gives 383.
    EXPECT_EQ(toPixels(Geometry{60, 4390, 540, 285}), QRect(4, 293, 36, 19));
    EXPECT_EQ(toPixels(Geometry{0, 0, 9600, 5750}), QRect(0, 0, 640, 383));
    // Controls that touch in twips touch on screen, whatever the rounding of each size.
    const QRect left = toPixels(Geometry{0, 0, 1470, 240});
    const QRect right = toPixels(Geometry{1470, 0, 1470, 240});
    // The left control's last pixel is one before the right control's first, so touching controls
    // leave no gap and do not overlap.
    EXPECT_EQ(left.right() + 1, right.left());
}

TEST(Twips, ColoursAreBlueGreenRedNumbersOrThePalettesSystemColours) {
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Text, QColor(4, 5, 6));
    palette.setColor(QPalette::Button, QColor(7, 8, 9));
    palette.setColor(QPalette::ButtonText, QColor(10, 11, 12));
    const struct {
        Colour colour;
        QColor expected;
    } cases[] = {
        {0xFF0000, QColor(0, 0, 255)},
        {0x0000FF, QColor(255, 0, 0)},
        {colours::Cyan, QColor(0, 255, 255)},
        {colours::Rgb(18, 52, 86), QColor(18, 52, 86)},
        {colours::WindowBackground, QColor(1, 2, 3)},
        {colours::WindowText, QColor(4, 5, 6)},
        {colours::ButtonFace, QColor(7, 8, 9)},
        {colours::ButtonText, QColor(10, 11, 12)},
    };
    // Colour numbers hold red in the low byte, so 0xFF0000 is blue and 0x0000FF is red, while the
    // system colour constants resolve through the given palette's roles.
    for (const auto& c : cases)
        EXPECT_EQ(toQColor(c.colour, palette), c.expected) << std::hex << c.colour;
}

namespace {

// The form side: plain members the binder copies to widgets, with one of each control kind and a
// pair of options to test their exclusivity.
struct Panel {
    Label label;
    TextBox box;
    ScrollBar bar;
    CommandButton button;
    std::array<OptionButton, 2> options;
    CheckBox check;
    PictureBox picture;
};

class Binder : public ::testing::Test {
protected:
    Binder() {
        panel.options[0].caption = QStringLiteral("NTSC");
        panel.options[1].caption = QStringLiteral("PAL");
        // The bar's maximum is raised so the value set later is within range.
        panel.bar.max = 99;
        // Side by side, so that a click lands on the control it is aimed at.
        panel.box.geometry = {0, 0, 1200, 300};
        panel.bar.geometry = {1200, 0, 1200, 300};
        panel.button.geometry = {2400, 0, 1200, 300};
        panel.options[0].geometry = {3600, 0, 1200, 300};
        panel.options[1].geometry = {4800, 0, 1200, 300};
        panel.check.geometry = {6000, 0, 1200, 300};
        binder.bind(label, panel.label);
        binder.bind(box, panel.box);
        binder.bind(bar, panel.bar);
        binder.bind(button, panel.button);
        binder.bind(ntsc, panel.options[0]);
        binder.bind(pal, panel.options[1]);
        binder.bind(check, panel.check);
        binder.bind(picture, panel.picture);
        // One render after binding makes the widgets match the form before any test starts, and
        // showing the parent lets simulated clicks reach them.
        binder.render();
        parent.show();
    }

    // The panel is declared first so it outlives the binder, which holds references to its
    // members; the widgets are owned by parent.
    Panel panel;
    QWidget parent;
    QLabel* label = new QLabel(&parent);
    QLineEdit* box = new QLineEdit(&parent);
    QScrollBar* bar = new QScrollBar(Qt::Horizontal, &parent);
    QPushButton* button = new QPushButton(&parent);
    QRadioButton* ntsc = new QRadioButton(&parent);
    QRadioButton* pal = new QRadioButton(&parent);
    QCheckBox* check = new QCheckBox(&parent);
    PictureView* picture = new PictureView(&parent);
    int renders = 0;
    // The counter is incremented by the binder's render callback and counts renders triggered by
    // operator events.
    FormBinder binder{[this] { ++renders; }};
};

} // namespace

TEST_F(Binder, RenderCopiesTheFormOntoTheWidgets) {
    panel.label.caption = QStringLiteral("Waiting for Reply 12");
    panel.label.backColour = colours::Red;
    // 150, 300, 1500 and 240 twips divided by 15 give the pixel rectangle 10, 20, 100, 16 checked
    // below.
    panel.label.geometry = {150, 300, 1500, 240};
    panel.box.text = QStringLiteral("5");
    panel.box.enabled = false;
    panel.bar.value = 42;
    panel.button.backColour = colours::Green;
    panel.options[1].value = true;
    panel.check.value = 1;
    // A hidden check box still takes the form's value.
    panel.check.visible = false;
    binder.render();

    EXPECT_EQ(label->text(), QStringLiteral("Waiting for Reply 12"));
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(label->geometry(), QRect(10, 20, 100, 16));
    EXPECT_EQ(box->text(), QStringLiteral("5"));
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(bar->value(), 42);
    EXPECT_EQ(bar->maximum(), 99);
    EXPECT_EQ(button->palette().color(QPalette::Button), QColor(0, 255, 0));
    EXPECT_FALSE(ntsc->isChecked());
    EXPECT_TRUE(pal->isChecked());
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(check->isHidden());
}

TEST_F(Binder, CoreUpdatesNeverComeBackAsOperatorEvents) {
    int events = 0;
    binder.onChange(panel.box, [&] { ++events; });
    binder.onChange(panel.bar, [&] { ++events; });
    binder.onScroll(panel.bar, [&] { ++events; });
    binder.onClick(panel.options, [&](int) { ++events; });
    binder.onClick(panel.check, [&] { ++events; });

    panel.box.text = QStringLiteral("12");
    panel.bar.value = 7;
    // Rendering 7 and then a maximum of 5 leaves the widget at 5; even that clamping change must
    // not be reported as an event.
    panel.bar.max = 5; // shrinking the range clamps the widget's value, which Qt reports as a change
    panel.options[0].value = true;
    panel.check.value = 1;
    binder.render();
    EXPECT_EQ(bar->value(), 5);
    EXPECT_EQ(events, 0);
}

TEST_F(Binder, OperatorEventsWriteTheFormThenCallTheHandlerThenRender) {
    QStringList seen;
    binder.onChange(panel.box, [&] { seen << QStringLiteral("box ") + panel.box.text; });
    binder.onChange(panel.bar, [&] { seen << QStringLiteral("bar %1").arg(panel.bar.value); });
    binder.onClick(panel.button, [&] { seen << QStringLiteral("button"); });
    binder.onClick(panel.check, [&] { seen << QStringLiteral("check %1").arg(panel.check.value); });
    binder.onClick(panel.options, [&](int i) {
        seen << QStringLiteral("option %1 %2%3")
                    .arg(i)
                    .arg(panel.options[0].value)
                    .arg(panel.options[1].value);
    });

    QTest::keyClicks(box, QStringLiteral("a"));
    // One single step from 0 gives the bar value 1 seen by the handler.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QTest::mouseClick(button, Qt::LeftButton);
    // The click is placed on the indicator so that it toggles the box.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, 10)); // on the box, not beside it
    QTest::mouseClick(pal, Qt::LeftButton);
    QTest::mouseClick(ntsc, Qt::LeftButton);

    // Each handler already sees the new form value, and the options stay exclusive: choosing
    // option 1 gives 0 and 1, then choosing option 0 gives 1 and 0.
    EXPECT_EQ(seen, (QStringList{"box a", "bar 1", "button", "check 1", "option 1 01", "option 0 10"}));
    // Six events produce six renders, one after each handler.
    EXPECT_EQ(renders, 6);
}

TEST_F(Binder, AControlWithoutHandlerKeepsShowingTheForm) {
    QTest::keyClicks(box, QStringLiteral("abc"));
    QTest::mouseClick(pal, Qt::LeftButton);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, 10)); // on the box, not beside it
    // With no handler the form stays unchanged, so the next render puts the widgets back to the
    // form's values.
    EXPECT_TRUE(panel.box.text.isEmpty()) << "the form is not written for an event nobody handles";
    EXPECT_FALSE(panel.options[1].value);
    binder.render();
    EXPECT_EQ(box->text(), QString());
    EXPECT_FALSE(pal->isChecked());
    EXPECT_FALSE(check->isChecked());
}

TEST_F(Binder, ConnectingAnEventToAnUnboundMemberIsRefused) {
    TextBox stray;
    // A member never passed to bind is refused with logic_error instead of being silently ignored.
    EXPECT_THROW(binder.onChange(stray, [] {}), std::logic_error);
    EXPECT_NO_THROW(binder.onClick(panel.button, [] {}));
}

TEST_F(Binder, PictureShowsItsFileStretchedAndReadsItAgainOnRedraw) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.bmp"));
    QImage image(256, 64, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "BMP"));

    // 2048 by 512 twips is about 136 by 34 pixels, so the 256 by 64 image is scaled down to fit;
    // pixel 60, 15 falls inside it.
    panel.picture.geometry = {0, 0, 2048, 512};
    panel.picture.imagePath = path;
    binder.render();
    ASSERT_TRUE(picture->hasImage());
    EXPECT_EQ(picture->grab().toImage().pixelColor(60, 15), QColor(Qt::red));

    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path, "BMP"));
    // The file now holds blue, but with the same path and redraw generation the cached red image
    // is kept.
    binder.render();
    EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(Qt::red))
        << "same path, same generation: not read again";
    // Bumping the generation forces the same path to be read again.
    ++panel.picture.redrawGeneration;
    binder.render();
    EXPECT_EQ(picture->grab().toImage().pixelColor(60, 15), QColor(Qt::blue));

    // With no path the picture drops its image and shows the back colour.
    panel.picture.imagePath.clear();
    panel.picture.backColour = colours::Black;
    binder.render();
    EXPECT_FALSE(picture->hasImage());
    EXPECT_EQ(picture->grab().toImage().pixelColor(60, 15), QColor(Qt::black));
}

namespace {

/// Puts the application into a palette for the length of a scope, and back.
class ThemeInUse {
public:
    // The previous application palette is saved so the destructor can restore it, even when an
    // expectation fails.
    explicit ThemeInUse(const QPalette& palette) : m_before(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~ThemeInUse() { QApplication::setPalette(m_before); }

private:
    QPalette m_before;
};

} // namespace

TEST_F(Binder, TextReadsOnTheFormsBackgroundInTheDarkThemeAndTheFormsOwnColoursStayWhereTheyRead) {
    const ThemeInUse dark(ui::DarkTheme::Palette());
    const Colour white = 0xFFFFFF;
    const Colour black = 0x000000;
    // In the blue-green-red order this is red, which the last box case expects as QColor(255, 0,
    // 0).
    const Colour red = 0x0000FF; // blue-green-red
    struct Case {
        const char* what;
        QWidget* widget;
        Colour* back;
        Colour* fore; // null: the control has no text colour of its own
        Colour backColour;
        Colour foreColour;
        QPalette::ColorRole backRole;
        QPalette::ColorRole textRole;
        // When set, the widget must show exactly this text colour; when empty, only the contrast
        // check applies.
        std::optional<QColor> kept; // the form's own text colour, where it reads
    };
    const Case cases[] = {
        {"the theme's light text on a label the form made white",
         label,
         &panel.label.backColour,
         &panel.label.foreColour,
         white,
         colours::WindowText,
         QPalette::Window,
         QPalette::WindowText,
         {}},
        {"the theme's light text on a green button",
         button,
         &panel.button.backColour,
         nullptr,
         colours::Green,
         0,
         QPalette::Button,
         QPalette::ButtonText,
         {}},
        {"the form's black on the theme's dark box",
         box,
         &panel.box.backColour,
         &panel.box.foreColour,
         colours::WindowBackground,
         black,
         QPalette::Base,
         QPalette::Text,
         {}},
        {"the form's red on the theme's dark box, which reads", box, &panel.box.backColour,
         &panel.box.foreColour, colours::WindowBackground, red, QPalette::Base, QPalette::Text,
         QColor(255, 0, 0)},
        {"the theme's own colours on an option", ntsc, &panel.options[0].backColour,
         &panel.options[0].foreColour, colours::ButtonFace, colours::ButtonText, QPalette::Window,
         QPalette::WindowText, ui::DarkTheme::Palette().color(QPalette::ButtonText)},
    };
    // For each case the colours are set on the form and rendered, and then the shown text must
    // reach kLeastContrast on the shown background.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *c.back = c.backColour;
        if (c.fore)
            *c.fore = c.foreColour;
        binder.render();
        const QPalette shown = c.widget->palette();
        // The message names both colours, so a failing case shows what was drawn on what.
        EXPECT_GE(ContrastRatio(shown.color(c.backRole), shown.color(c.textRole)), kLeastContrast)
            << shown.color(c.textRole).name().toStdString() << " on "
            << shown.color(c.backRole).name().toStdString();
        if (c.kept) {
            EXPECT_EQ(shown.color(c.textRole), *c.kept);
        }
    }
}

TEST_F(Binder, AnotherThemeTakesTheSystemColoursAgain) {
    // A box the form leaves in the system colours was drawn in the light theme's and kept them when the
    // dark one came: light boxes in a dark window.
    binder.render();
    const ThemeInUse dark(ui::DarkTheme::Palette());
    binder.render();
    // After rendering under the dark palette, a box left in system colours takes the dark Base and
    // Text.
    EXPECT_EQ(box->palette().color(QPalette::Base), ui::DarkTheme::Palette().color(QPalette::Base));
    EXPECT_EQ(box->palette().color(QPalette::Text), ui::DarkTheme::Palette().color(QPalette::Text));
    EXPECT_EQ(button->palette().color(QPalette::ButtonText),
              ui::DarkTheme::Palette().color(QPalette::ButtonText));
}
