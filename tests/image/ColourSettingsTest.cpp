/*
 * Checks how ColourSettings reads the operator's answers for the Color Key and the one-bit colour.
 * Each test scripts the answer through ScriptedOperator and runs a menu handler. It then checks
 * the shared state, the keys written to an in-memory settings store, the menu caption and the
 * error frame. The fixture's members are built in declaration order, so each one can be handed
 * references to the members declared before it.
 */
#include "image/ColourSettings.h"
#include "core/settings/MemorySettingsStore.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <optional>

using namespace hdv;

namespace {

class ColourSettingsTest : public ::testing::Test {
protected:
    // Returns nullopt for a key that was never written, so the tests can tell an unwritten key
    // from one written with empty text.
    std::optional<QString> stored(const char* key) const { return store.value(QString::fromLatin1(key)); }

    MemorySettingsStore store;
    Settings settings{store};
    SharedState state;
    MainForm form = DesignMainForm();
    ErrorFrame errors{form.error};
    test::ScriptedOperator ask;
    // Declared last because it takes references to the state, menus, settings, error frame and
    // operator above it, and those must already be constructed.
    ColourSettings colours{state, form.menus, settings, errors, ask};
};

TEST_F(ColourSettingsTest, ColourKeyIsClampedStoredAndShown) {
    struct Case {
        const char* answer;
        int level;
        const char* stored;
        const char* note; // what the operator is told when the value was clamped
    };
    // Clamping and rounding cases: 300 becomes 255 with a note. -5 and non-numeric text give level
    // 0 but store "-1", and only the out-of-range number gets a note. 12.5 and 13.5 round to the
    // even neighbour, 12 and 14. " 7 px" keeps its leading number.
    for (const Case& c :
         {Case{"300", 255, "255", "300 is outside 0-255: the Color Key is set to 255."},
          Case{"-5", 0, "-1", "-5 is outside 0-255: the Color Key is set to 0."},
          Case{"letters", 0, "-1", ""}, Case{"12.5", 12, "12", ""}, Case{"13.5", 14, "14", ""},
          Case{" 7 px", 7, "7", ""}, Case{"255", 255, "255", ""}}) {
        SCOPED_TRACE(c.answer);
        // Each case starts from a key that no case produces, so a case that left the key untouched
        // would fail the level check.
        state.ColourKey = {99, 98, 97, 96};
        ask.dataAnswers = {QString::fromLatin1(c.answer)};
        // Dismisses any note left by the previous case, so the frame check sees only this case's
        // outcome.
        errors.cmdErrOK_Click();
        colours.mnu_Transparent_Click();
        // A hidden frame counts as no note, which is what the cases with an empty note expect.
        EXPECT_EQ(form.error.frameError.visible ? form.error.lblErrMsg.caption : QString(),
                  QString::fromLatin1(c.note));
        EXPECT_EQ(state.ColourKey, (std::array<std::int32_t, 4>{c.level, c.level, c.level, c.level}));
        // All four keys get the same stored text, including the "-1" written for answers below
        // range or unreadable.
        for (const char* key : {"Transparent", "glColor_1_Key", "glColor_2_Key", "glColor_3_Key"})
            EXPECT_EQ(stored(key), QString::fromLatin1(c.stored)) << key;
        EXPECT_EQ(form.menus.mnu_Transparent.caption,
                  QStringLiteral("Color Key R,G,B = (%1,%1,%1)").arg(c.level));
    }
    EXPECT_EQ(ask.dataQuestions.last(),
              QStringLiteral("Enter a Color Key value to use as transparent  (0-255)"));
    // Every case reset the key to 99 first, so the first question's field shows the first
    // component of the current key.
    EXPECT_EQ(ask.dataInitialTexts.first(), QStringLiteral("99")) << "the field holds the current level";
}

TEST_F(ColourSettingsTest, OneBitColourFieldHoldsTheCurrentColourAndOkKeepsIt) {
    state.OneBitColour = {10, 200, 3};
    ask.dataAnswers = {QStringLiteral("10,200,3")};
    // OK on an unchanged field must not be refused as malformed or alter the colour.
    colours.mnu_set_1bit_color_Click();
    EXPECT_EQ(ask.dataInitialTexts, QList<QString>{QStringLiteral("10,200,3")});
    EXPECT_EQ(state.OneBitColour, (std::array<std::int32_t, 3>{10, 200, 3}));
    EXPECT_FALSE(form.error.frameError.visible);
}

TEST_F(ColourSettingsTest, CancelledColourKeyChangesNothing) {
    state.ColourKey = {5, 5, 5, 5};
    colours.mnu_Transparent_Click();
    EXPECT_EQ(state.ColourKey, (std::array<std::int32_t, 4>{5, 5, 5, 5}));
    EXPECT_TRUE(store.all().isEmpty());
    // With no scripted answer the question counts as cancelled, and the caption keeps its designed
    // zeros instead of showing the state's 5.
    EXPECT_EQ(form.menus.mnu_Transparent.caption, QStringLiteral("Color Key R,G,B = (0,0,0)"));
}

TEST_F(ColourSettingsTest, OneBitColourTakesEachPartOnItsOwn) {
    struct Case {
        const char* answer;
        std::array<std::int32_t, 3> colour;
        const char* red; // stored texts; nullptr: not written
        const char* green;
        const char* blue;
    };
    // An empty part keeps the current component and writes no key, so ",,200" keeps red 0 and
    // green 1. Values above 255 are taken as they are. A trailing comma is accepted. A lone field
    // with no commas changes nothing and raises no error.
    const std::vector<Case> cases = {
        {"255, 0, 128", {255, 0, 128}, "255", "0", "128"},
        {"12,34", {12, 1, 2}, "12", nullptr, nullptr},
        {",,200", {0, 1, 200}, nullptr, nullptr, "200"},
        {"17,,9", {17, 1, 9}, "17", nullptr, "9"},
        {"0,0,0", {0, 0, 0}, "0", "0", "0"},
        {"999,1000,5", {999, 1000, 5}, "999", "1000", "5"},
        {"1,2,3,", {1, 2, 3}, "1", "2", "3"},
        {"12345", {0, 1, 2}, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Resets the stored keys between cases. Settings refers to this member object, so
        // reassigning it keeps that reference valid.
        store = MemorySettingsStore();
        state.OneBitColour = {0, 1, 2};
        ask.dataAnswers = {QString::fromLatin1(c.answer)};
        colours.mnu_set_1bit_color_Click();
        EXPECT_FALSE(form.error.frameError.visible);
        EXPECT_EQ(state.OneBitColour, c.colour);
        auto expect = [&](const char* key, const char* text) {
            // A nullptr expectation means the key must stay unwritten, not hold empty text.
            EXPECT_EQ(stored(key), text ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt)
                << key;
        };
        expect("one_bit_RD", c.red);
        expect("one_bit_GR", c.green);
        expect("one_bit_BL", c.blue);
        EXPECT_EQ(form.menus.mnu_set_1bit_color.caption, QStringLiteral("Set 1 bit Color (R,G,B = %1,%2,%3)")
                                                             .arg(c.colour[0])
                                                             .arg(c.colour[1])
                                                             .arg(c.colour[2]));
    }
    EXPECT_EQ(ask.dataQuestions.last(),
              QStringLiteral(
                  "Enter Red, Green, Blue values for desired color 0-255, 0-255, 0-255; <Return> to exit"));
}

TEST_F(ColourSettingsTest, MalformedOneBitColourIsRefusedAndChangesNothing) {
    struct Case {
        const char* answer;
        const char* message;
    };
    // Spaces are removed before the checks: "1 , 2" becomes "1,2" and fails on length, and the
    // message for "1, 2;3" quotes "1,2;3". Among these cases, 3 and 12 characters fail on length
    // while answers of 5 and 10 characters pass elsewhere.
    for (const Case& c : {Case{"1,2", "invalid length: Format nnn,nnn,nnn"},
                          Case{"123,456,7890", "invalid length: Format nnn,nnn,nnn"},
                          Case{"1 , 2", "invalid length: Format nnn,nnn,nnn"},
                          Case{"12a,3,4", "Invalid character in data 12a,3,4"},
                          Case{"1, 2;3", "Invalid character in data 1,2;3"}}) {
        SCOPED_TRACE(c.answer);
        // Clears the previous case's error so this case's message and title are the ones checked.
        errors.cmdErrOK_Click();
        state.OneBitColour = {4, 5, 6};
        ask.dataAnswers = {QString::fromLatin1(c.answer)};
        colours.mnu_set_1bit_color_Click();
        EXPECT_EQ(form.error.lblErrMsg.caption, QString::fromLatin1(c.message));
        EXPECT_EQ(form.error.frameError.caption, QStringLiteral("String Format Error!"));
        EXPECT_EQ(state.OneBitColour, (std::array<std::int32_t, 3>{4, 5, 6}));
        EXPECT_TRUE(store.all().isEmpty());
        // A refused answer leaves the caption in its designed form, without any R,G,B values.
        EXPECT_EQ(form.menus.mnu_set_1bit_color.caption, QStringLiteral("Set 1 bit Color"));
    }
}

} // namespace
