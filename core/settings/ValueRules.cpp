/*
 * Converts stored texts into booleans and integers without ever failing. Number takes the leading
 * numeric prefix of the text through LeadingNumber. ToInt32 rounds that half to even and saturates
 * it to 32 bits, and Number16 narrows the result further to 16 bits.
 */
#include "core/settings/ValueRules.h"

#include <cmath>
#include <limits>

namespace hdv::rules {

bool TrueTest(const QString& text) {
    return text.trimmed().toUpper() == QLatin1String("TRUE");
}

bool FalseTest(const QString& text) {
    return text.trimmed().toUpper() != QLatin1String("FALSE");
}

double LeadingNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digitAt = [&](qsizetype at) {
        return at < n && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9');
    };
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    bool anyDigit = false;
    while (digitAt(i)) {
        ++i;
        anyDigit = true;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (digitAt(i)) {
            ++i;
            anyDigit = true;
        }
    }
    // A bare sign or a lone "." contains no digit, so for example "-." gives 0.
    if (!anyDigit)
        return 0.0;
    qsizetype end = i;
    // An exponent is kept only when digits follow it: "3e" parses as 3, while "3e+2" parses as
    // 300.
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            ++j;
        if (digitAt(j)) {
            while (digitAt(j))
                ++j;
            end = j;
        }
    }
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0.0;
    return value;
}

double RoundHalfEven(double value) {
    if (!std::isfinite(value))
        return value;
    const double floorValue = std::floor(value);
    const double fraction = value - floorValue;
    if (fraction > 0.5)
        return floorValue + 1.0;
    if (fraction < 0.5)
        return floorValue;
    // Exact halves go to the even neighbour. For -2.5 the floor is -3, which is odd, so the result
    // is -2.
    return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

std::int32_t ToInt32(double value) {
    const double rounded = RoundHalfEven(value);
    if (std::isnan(rounded))
        return 0;
    // The comparisons are made in double before the cast, so that only in-range values are ever
    // converted. "3e10" saturates to the int32 maximum.
    if (rounded >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::int32_t Number(const QString& text) {
    return ToInt32(LeadingNumber(text));
}

// Saturation is applied on top of the 32-bit result: "40000" gives 32767.
std::int16_t Number16(const QString& text) {
    const std::int32_t value = Number(text);
    if (value > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    if (value < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(value);
}

} // namespace hdv::rules
