/*
 * Checks the three ways of turning an int into one byte, and the zero-padded digit forms.
 */
#include "core/text/ByteEncoding.h"

#include <gtest/gtest.h>

using namespace hdv;

TEST(ByteEncoding, EachRuleTreatsOutOfRangeNumbersItsOwnWay) {
    const struct {
        int value;
        int clamped;
        int wrapped;
    } cases[] = {{0, 0, 0}, {255, 255, 255}, {-1, 0, 255}, {256, 255, 0}, {300, 255, 44}, {-300, 0, 212}};
    for (const auto& c : cases) {
        EXPECT_EQ(byteClamped(c.value), QByteArray(1, char(c.clamped))) << c.value;
        EXPECT_EQ(byteWrapped(c.value), QByteArray(1, char(c.wrapped))) << c.value;
        if (c.value >= 0 && c.value <= 255)
            EXPECT_EQ(byteOrThrow(c.value), QByteArray(1, char(c.value)));
        else
            EXPECT_THROW(byteOrThrow(c.value), ByteOutOfRange) << c.value;
    }
}

TEST(ByteEncoding, DigitsArePaddedToTwo) {
    EXPECT_EQ(hexDigits(10), QByteArray("0A"));
    EXPECT_EQ(hexDigits(0xCE), QByteArray("CE"));
    // Padding only widens: three hex digits stay three.
    EXPECT_EQ(hexDigits(0x1AB), QByteArray("1AB"));
    EXPECT_EQ(decimalDigits(5), QByteArray("05"));
    EXPECT_EQ(decimalDigits(12), QByteArray("12"));
}
