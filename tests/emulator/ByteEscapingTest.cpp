/*
 * Checks that VisibleBytes renders any bytes as printable ASCII. Printable characters stay as they
 * are, a backslash is doubled, and every other byte becomes \x with two upper-case hex digits. A
 * table of cases pins the exact text. A local unescape reads the text back, so a round trip over
 * every byte value, plus tricky tails, shows that no two inputs share a shown form. unescape
 * accepts only forms VisibleBytes is expected to produce, so a stray character or lower-case hex
 * fails the round trip.
 */
#include "core/text/ByteText.h"

#include "PtyTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace hdv::emu {
namespace {

// One table row; name becomes the gtest case name through the lambda at the end of the
// instantiation, so it must be a unique valid identifier.
struct EscapeCase {
    const char* name;
    QByteArray bytes;
    QString shown;
};

class EscapeBytes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeBytes, ShowsEachByteVisibly) {
    EXPECT_EQ(VisibleBytes(GetParam().bytes), GetParam().shown);
}

// Cases cover empty input, text needing no escaping (with leading and trailing spaces), control
// bytes, bytes above 0x7E, both edges of the printable range and the backslash itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeBytes,
    ::testing::Values(
        EscapeCase{"Empty", QByteArray(), QString()},
        EscapeCase{"CommandWithTail", QByteArray("ATT    "), QStringLiteral("ATT    ")},
        EscapeCase{"LeadingSpaces", QByteArray("    BGE    "), QStringLiteral("    BGE    ")},
        EscapeCase{"Nul", QByteArray(1, '\0'), QStringLiteral("\\x00")},
        EscapeCase{"BinaryParameter", QByteArray("AFR\x00    ", 8), QStringLiteral("AFR\\x00    ")},
        EscapeCase{"HighBytesUpperCaseHex", QByteArray("\xff\x80\xab"), QStringLiteral("\\xFF\\x80\\xAB")},
        EscapeCase{"CarriageReturnAndLineFeed", QByteArray("Logo\r\n"), QStringLiteral("Logo\\x0D\\x0A")},
        EscapeCase{"Delete", QByteArray("\x7f"), QStringLiteral("\\x7F")},
        EscapeCase{"PrintableEdges", QByteArray(" ~\x1f"), QStringLiteral(" ~\\x1F")},
        EscapeCase{"Backslash", QByteArray("\\"), QStringLiteral("\\\\")},
        // The four characters \x41 must not read as the byte 0x41.
        EscapeCase{"TextThatLooksEscaped", QByteArray("\\x41"), QStringLiteral("\\\\x41")}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// Reads the shown form back; nullopt where it is not one that VisibleBytes can produce.
std::optional<QByteArray> unescape(const QString& shown) {
    QByteArray bytes;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        // Any character outside printable ASCII means the text cannot have come from VisibleBytes.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return std::nullopt;
        if (c != QLatin1Char('\\')) {
            bytes += static_cast<char>(c.unicode());
            continue;
        }
        // A doubled backslash is one literal backslash, checked before the \x form so that \\x41
        // reads as a backslash followed by the text x41.
        if (i + 1 < shown.size() && shown[i + 1] == QLatin1Char('\\')) {
            bytes += '\\';
            i += 1;
            continue;
        }
        // Index i + 3 is the second hex digit, so with fewer than three characters after the
        // backslash the text is rejected.
        if (i + 3 >= shown.size() || shown[i + 1] != QLatin1Char('x'))
            return std::nullopt;
        bool ok = false;
        // toInt also accepts lower-case hex, so the upper-case comparison separately rejects a
        // form such as \xff.
        const int value = shown.mid(i + 2, 2).toInt(&ok, 16);
        if (!ok || shown.mid(i + 2, 2) != shown.mid(i + 2, 2).toUpper())
            return std::nullopt;
        bytes += static_cast<char>(value);
        // Skips the x and both digits; the loop's ++i steps past the last one.
        i += 3;
    }
    return bytes;
}

TEST(EscapeBytesRoundTrip, EveryByteValueIsShownInPrintableAsciiAndReadsBackUnchanged) {
    // All values, plus sequences where an escape is followed by characters that could extend it.
    const QByteArray bytes = test::allByteValues() + QByteArray("\\\\x00\x00"
                                                                "00\\\xff"
                                                                "F");
    const QString shown = VisibleBytes(bytes);
    const auto back = unescape(shown);
    ASSERT_TRUE(back.has_value()) << shown.toStdString();
    EXPECT_EQ(*back, bytes);
}

} // namespace
} // namespace hdv::emu
