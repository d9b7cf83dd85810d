#include "schedule/DstSetup.h"

#include "core/settings/ValueRules.h"
#include "core/text/ByteEncoding.h"
#include "schedule/DstRuleCheck.h"

namespace hdv {
namespace {

struct RuleFields {
    QByteArray month;
    QByteArray day;
};

/// "mm,dw,wk" as the device's two fields. The month goes out in binary-coded decimal, with the top bit
/// marking the spring rule, and is then written as the decimal reading of that hexadecimal text (80 + m in
/// spring, m in fall, for months 0..12). The day field packs week, day of week and 64 into one hexadecimal
/// byte.
std::optional<RuleFields> ruleFields(const QString& rule, bool spring) {
    const std::optional<DstRule> parsed = ParseDstRule(rule);
    if (!parsed)
        return std::nullopt;

    const int month = parsed->month;
    int bcd = month > 9 ? month + 6 : month;
    if (spring)
        bcd += 128;
    const QString hex = QString::number(bcd & 0xFFFF, 16).toUpper();
    RuleFields fields;
    fields.month = QByteArray::number(rules::Number(hex));
    const int day = parsed->week * 8 + parsed->dayOfWeek + 64;
    fields.day = hexDigits(day);
    return fields;
}

} // namespace

DataEntry EnterDataThrough(Operator& ask) {
    return [&ask](const QString& prompt, const QString& current) { return ask.enterData(prompt, current); };
}

DstSetup::DstSetup(Settings& settings, ErrorFrame& errors, DataEntry enterData,
                   std::function<void(const QByteArray&)> sendCom, DstRuleHooks ruleCheck)
    : m_settings(settings), m_errors(errors), m_enterData(std::move(enterData)),
      m_sendCom(std::move(sendCom)), m_ruleCheck(std::move(ruleCheck)) {}

QString DstSetup::Prompt(const QString& season) {
    return QStringLiteral("Enter The %1 Daylight Saving Time data:\n"
                          " mm(1-12), Dow (0-6; 0=sunday), week of month (1-5; 8=last)")
        .arg(season);
}

std::optional<QByteArray> DstSetup::BuildDstCommand(const QString& spring, const QString& fall) {
    const auto s = ruleFields(spring, true);
    const auto f = ruleFields(fall, false);
    if (!s || !f)
        return std::nullopt;
    return "ASC 20," + s->month + ',' + s->day + ",0,82," + f->month + ',' + f->day + ",0,82,Z    ";
}

bool DstSetup::accept(const QString& answer, const QString& current, const QString& season,
                      const QString& key) {
    if (answer.isEmpty())
        return true;
    const QString title = QStringLiteral("String Format Error!");
    if (answer.size() < 5 || answer.size() > 7) {
        m_errors.ShowError(QStringLiteral("invalid length %1 date string: Format mm,dw,wk").arg(season),
                           title);
        return false;
    }
    const bool allowed = std::all_of(answer.begin(), answer.end(), [](QChar c) {
        return c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char(' ');
    });
    if (!allowed) {
        m_errors.ShowError(QStringLiteral("Invalid character in %1 date string ").arg(season) + answer,
                           title);
        return false;
    }
    // A rule the device cannot turn into a day is refused, and the stored one kept.
    if (const QString problem = DstRuleRangeProblem(answer); !problem.isEmpty()) {
        m_errors.ShowError(
            QStringLiteral("%1 date string %2 is out of range: ").arg(season, answer) + problem, title);
        return false;
    }
    if (answer != current)
        m_settings.write(key, answer);
    return true;
}

DstSetup::DstEnd DstSetup::setUpDst() {
    const QString springKey = settings::DST_SpringDate.key();
    const QString fallKey = settings::DST_FallDate.key();
    const QString springDefault = QLatin1String(settings::kDstSpringDialogDefault);
    const QString fallDefault = QLatin1String(settings::kDstFallDialogDefault);

    const QString spring = m_settings.read(springKey, springDefault);
    const QString fall = m_settings.read(fallKey, fallDefault);
    // The operator sees, while typing, where the stored rules part from this PC's zone.
    QString warning;
    if (m_ruleCheck.differences)
        if (const QString differences = m_ruleCheck.differences(spring, fall); !differences.isEmpty())
            warning = QStringLiteral("\n") + differences;
    // Cancel on either prompt ends the whole set-up: the fall prompt is not asked after a cancelled spring
    // one, and a rule typed before a Cancel is not stored.
    const std::optional<QString> a1 = m_enterData(Prompt(QStringLiteral("spring")) + warning, spring);
    if (!a1)
        return DstEnd::Cancelled;
    const std::optional<QString> a2 = m_enterData(Prompt(QStringLiteral("fall")) + warning, fall);
    if (!a2)
        return DstEnd::Cancelled;
    if (!accept(a1->trimmed(), spring, QStringLiteral("Spring"), springKey) ||
        !accept(a2->trimmed(), fall, QStringLiteral("Fall"), fallKey))
        return DstEnd::Malformed;

    const QString springRule = m_settings.read(springKey, springDefault);
    const QString fallRule = m_settings.read(fallKey, fallDefault);
    const auto command = BuildDstCommand(springRule, fallRule);
    if (command)
        m_sendCom(*command);
    if (m_ruleCheck.differences && m_ruleCheck.note)
        if (const QString differences = m_ruleCheck.differences(springRule, fallRule); !differences.isEmpty())
            m_ruleCheck.note(QStringLiteral("Daylight saving: ") + differences);
    return command ? DstEnd::Sent : DstEnd::NotSent;
}

} // namespace hdv
