/*
 * Tests the rules that turn texts into values: TrueTest and FalseTest on boolean texts,
 * LeadingNumber's parse of a number at the start of a text, and the rounding and saturation of
 * Number and Number16 to 32 and 16 bits.
 */
#include "core/settings/ValueRules.h"

#include <gtest/gtest.h>

using namespace hdv::rules;

TEST(ValueRules, TrueAndFalseTestsFallToFixedSides) {
    struct Case {
        const char* text;
        bool trueTest;
        bool falseTest;
    };
    // TrueTest is true only for a spelling of true, with spaces around it allowed. FalseTest is
    // false only for a spelling of false, so any other text falls on the true side.
    const Case cases[] = {
        {"True", true, true},     {"true ", true, true},   {" TRUE", true, true}, {"False", false, false},
        {"false ", false, false}, {"no", false, true},     {"", false, true},     {"1", false, true},
        {"garbage", false, true}, {"FALSE!", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrueTest(QString::fromLatin1(c.text)), c.trueTest) << c.text;
        EXPECT_EQ(FalseTest(QString::fromLatin1(c.text)), c.falseTest) << c.text;
    }
}

TEST(ValueRules, LeadingNumberStopsAtTheFirstCharacterThatCannotContinueIt) {
    struct Case {
        const char* text;
        double value;
    };
    // Parsing skips leading white space and accepts a sign, a decimal point and a complete
    // exponent. It stops at the first character that cannot extend the number; a sign cut off from
    // its digits, or no digits at all, gives 0.
    const Case cases[] = {
        {"", 0},      {"abc", 0},    {"  42", 42}, {"42abc", 42}, {"-7,", -7},
        {"3,0,8", 3}, {"2.5x", 2.5}, {"+12", 12},  {".5", 0.5},   {"1e3", 1000},
        {"1e", 1},    {"-", 0},      {"- 5", 0},   {"\t9", 9},    {"12 34", 12},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(ValueRules, NumbersRoundHalvesToEvenAndSaturate) {
    EXPECT_EQ(Number(QStringLiteral("2.5")), 2);
    EXPECT_EQ(Number(QStringLiteral("3.5")), 4);
    EXPECT_EQ(Number(QStringLiteral("-2.5")), -2);
    EXPECT_EQ(Number(QStringLiteral("2.51")), 3);
    // Values out of range clamp to the type's limits instead of wrapping.
    EXPECT_EQ(Number(QStringLiteral("99999999999")), 2147483647);
    EXPECT_EQ(Number(QStringLiteral("-99999999999")), -2147483647 - 1);
    EXPECT_EQ(Number16(QStringLiteral("40000")), 32767);
    EXPECT_EQ(Number16(QStringLiteral("-40000")), -32768);
    EXPECT_EQ(Number16(QStringLiteral("100")), 100);
    EXPECT_DOUBLE_EQ(RoundHalfEven(0.5), 0.0);
    EXPECT_DOUBLE_EQ(RoundHalfEven(1.5), 2.0);
}
