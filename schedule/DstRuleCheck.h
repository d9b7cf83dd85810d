#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace hdv {

/// A daylight-saving change as the device holds it: the week-th given weekday of a month.
struct DstRule {
    int month = 0;     // 1..12; any other month names no change
    int dayOfWeek = 0; // 0 = Sunday .. 6 = Saturday; 7 counts as Sunday
    int week = 1;      // 1..5; 5 is the month's last such weekday
};

/// A stored rule text "mm,dw,wk" read as the daylight-saving set-up reads it (day of week clamped to
/// 0..7, week to 1..5); nothing when the set-up could not send it.
std::optional<DstRule> ParseDstRule(const QString& text);

/// Why a typed rule cannot name a day, naming each field out of its range ("month 13 (1-12)"); empty when
/// every field is in range. The week is 1-5, or 8 for the month's last such weekday.
QString DstRuleRangeProblem(const QString& text);
/// The date the rule names in a year, or nothing when its month is not a month.
std::optional<QDate> DstRuleDate(const DstRule& rule, int year);

/// The device's next spring and fall changes against those of the PC's zone.
struct DstComparison {
    struct Change {
        std::optional<QDate> device;
        std::optional<QDate> pc;
        bool matches() const { return device == pc; }
    };
    Change spring; // the clock goes forward
    Change fall;   // the clock goes back
    bool matches() const { return spring.matches() && fall.matches(); }
    /// One sentence per change that differs, such as "the device would change on 14 March, this PC's zone on
    /// 28 March"; empty when both match.
    QString differences() const;
};

/// Compares the rules with the zone's next transitions after `now`. A rule is taken in the year of the
/// zone's change it is compared with; where the zone does not change, at its next date from `now`'s.
DstComparison CompareDstRules(const QString& springRule, const QString& fallRule, const QTimeZone& zone,
                              const QDateTime& now);

} // namespace hdv
