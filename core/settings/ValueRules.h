#pragma once

#include <QString>
#include <cstdint>

namespace hdv {

/// How stored texts and typed answers are read as values. Malformed text never fails: it falls to a fixed
/// side.
namespace rules {

/// True only for "TRUE" (trimmed, any letter case).
bool TrueTest(const QString& text);
/// False only for "FALSE" (trimmed, any letter case); anything else, garbage included, is true.
bool FalseTest(const QString& text);

/// The leading decimal number of a text: leading blanks skipped, optional sign, digits with an optional
/// fraction and exponent; parsing stops at the first character that cannot continue the number.
/// Empty or non-numeric text gives 0.
double LeadingNumber(const QString& text);

/// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);

/// LeadingNumber rounded half-to-even into a 32-bit signed integer (saturating at the limits).
std::int32_t Number(const QString& text);
/// The same for values that go into a slider: 16-bit signed, saturating.
std::int16_t Number16(const QString& text);

/// Rounded half-to-even and saturated into 32 bits.
std::int32_t ToInt32(double value);

} // namespace rules
} // namespace hdv
