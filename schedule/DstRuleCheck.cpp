/*
 * Reads and checks "mm,dw,wk" daylight-saving rule texts, dates a rule in a year, and compares a
 * pair of rules with a time zone. ParseDstRule is the lenient reading used for the command and the
 * comparison, while DstRuleRangeProblem is the strict check of typed text. CompareDstRules finds
 * the zone's next spring and fall changes, dates each rule in the matching year through
 * DstRuleDate or nextRuleDate, and differences() turns each mismatch into a sentence.
 */
#include "schedule/DstRuleCheck.h"

#include "core/settings/ValueRules.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace hdv {
namespace {

/// Transitions further ahead than this are not "next".
constexpr int kLookAheadDays = 400;

// Surrounding spaces and decimals are accepted before rounding; non-numbers, infinities and values
// beyond one million in size give nothing, which keeps the conversion to int in range.
std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 1e6)
        return std::nullopt;
    return int(rules::RoundHalfEven(value));
}

QString dayText(const QDate& date) {
    return QLocale::c().toString(date, QStringLiteral("d MMMM"));
}

QString changeText(const QString& season, const DstComparison::Change& change) {
    const QString device = change.device ? QStringLiteral("would change on %1").arg(dayText(*change.device))
                                         : QStringLiteral("would not change");
    const QString pc =
        change.pc ? QStringLiteral("on %1").arg(dayText(*change.pc)) : QStringLiteral("does not change");
    return QStringLiteral("In %1 the device %2, this PC's zone %3.").arg(season, device, pc);
}

/// The rule's date on or after `from`: this year's, or next year's once it has passed.
std::optional<QDate> nextRuleDate(const DstRule& rule, const QDate& from) {
    // Both calls give nothing for a month outside 1..12.
    const std::optional<QDate> date = DstRuleDate(rule, from.year());
    if (date && *date < from)
        return DstRuleDate(rule, from.year() + 1);
    return date;
}

} // namespace

// The appended comma closes the third field, so "3,0,2" reads as month 3, Sunday, week 2. Fewer
// than three fields, an empty month or weekday, or a fourth field (which leaves the week text
// unreadable) give nothing. The month is taken unchecked, the weekday is clamped to 0..7 and the
// week to 1..5, so a typed 8 for the last week becomes 5.
std::optional<DstRule> ParseDstRule(const QString& text) {
    // The one reading of a rule, for the set-up's command and the check: a month before the first comma,
    // then two whole numbers.
    const QString fields = text + QLatin1Char(',');
    const qsizetype c1 = fields.indexOf(QLatin1Char(','));
    if (c1 == 0)
        return std::nullopt;
    const qsizetype c2 = fields.indexOf(QLatin1Char(','), c1 + 1);
    if (c2 < 0 || c2 == c1 + 1 || c2 + 1 >= fields.size())
        return std::nullopt;
    const auto dow = wholeNumber(fields.mid(c1 + 1, c2 - c1 - 1));
    const auto week = wholeNumber(fields.mid(c2 + 1, fields.size() - c2 - 2));
    if (!dow || !week)
        return std::nullopt;
    return DstRule{rules::Number(fields.left(c1)), std::clamp(*dow, 0, 7), std::clamp(*week, 1, 5)};
}

// Checks ranges without clamping: "13,7,2" gives "month 13 (1-12), weekday 7 (0-6, 0 = Sunday)".
QString DstRuleRangeProblem(const QString& text) {
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 3)
        return QStringLiteral("three fields mm,dw,wk");
    const auto month = wholeNumber(fields[0]);
    const auto dow = wholeNumber(fields[1]);
    const auto week = wholeNumber(fields[2]);
    QStringList out;
    if (!month || *month < 1 || *month > 12)
        out << QStringLiteral("month %1 (1-12)").arg(fields[0].trimmed());
    if (!dow || *dow < 0 || *dow > 6)
        out << QStringLiteral("weekday %1 (0-6, 0 = Sunday)").arg(fields[1].trimmed());
    if (!week || !((*week >= 1 && *week <= 5) || *week == 8))
        out << QStringLiteral("week %1 (1-5, or 8 for the last)").arg(fields[2].trimmed());
    return out.join(QStringLiteral(", "));
}

std::optional<QDate> DstRuleDate(const DstRule& rule, int year) {
    if (rule.month < 1 || rule.month > 12)
        return std::nullopt;
    const int weekday = rule.dayOfWeek % 7 == 0 ? 7 : rule.dayOfWeek; // Qt counts Monday 1 .. Sunday 7
    const QDate first(year, rule.month, 1);
    // Steps to the first wanted weekday, then adds whole weeks. If the 1st is a Wednesday (3) and
    // Sunday (7) is wanted, (7 - 3 + 7) % 7 = 4 days lead to the 5th, and week 2 gives the 12th.
    QDate date = first.addDays((weekday - first.dayOfWeek() + 7) % 7).addDays(7 * (rule.week - 1));
    while (date.month() != rule.month)
        date = date.addDays(-7); // a fifth weekday the month does not have: its last
    return date;
}

QString DstComparison::differences() const {
    QStringList sentences;
    if (!spring.matches())
        sentences << changeText(QStringLiteral("spring"), spring);
    if (!fall.matches())
        sentences << changeText(QStringLiteral("fall"), fall);
    return sentences.join(QLatin1Char(' '));
}

DstComparison CompareDstRules(const QString& springRule, const QString& fallRule, const QTimeZone& zone,
                              const QDateTime& now) {
    DstComparison result;
    const QDateTime limit = now.addDays(kLookAheadDays);
    QDateTime after = now;
    // A transition whose offset is higher than a second before it is spring, and one with a lower
    // offset is fall. A transition that keeps the offset is not recorded, and only the first of
    // each kind counts.
    while (zone.isValid() && (!result.spring.pc || !result.fall.pc)) {
        const QTimeZone::OffsetData change = zone.nextTransition(after);
        if (!change.atUtc.isValid() || change.atUtc > limit)
            break;
        const int before = zone.offsetFromUtc(change.atUtc.addSecs(-1));
        const QDate day = change.atUtc.toTimeZone(zone).date();
        DstComparison::Change& which = change.offsetFromUtc > before ? result.spring : result.fall;
        if (!which.pc && change.offsetFromUtc != before)
            which.pc = day;
        after = change.atUtc;
    }
    const QDate today = now.toTimeZone(zone.isValid() ? zone : QTimeZone::utc()).date();
    auto deviceDate = [&](const QString& text, const std::optional<QDate>& pc) -> std::optional<QDate> {
        const std::optional<DstRule> rule = ParseDstRule(text);
        if (!rule)
            return std::nullopt;
        // A rule is dated in the year of the zone's change, so both dates come from the same
        // season.
        return pc ? DstRuleDate(*rule, pc->year()) : nextRuleDate(*rule, today);
    };
    result.spring.device = deviceDate(springRule, result.spring.pc);
    result.fall.device = deviceDate(fallRule, result.fall.pc);
    return result;
}

} // namespace hdv
