/*
 * Turns a schedule table and its sync trim into JSON text with one entry per line, and reads such
 * text back into a new table. The reader checks every field against the editor's ranges. The
 * private reader functions throw a Refusal that carries the JSON path of the bad value.
 * ScheduleFromJson catches it and turns that path, or a parse error's byte offset, into a line
 * number. Entries a file leaves out come back off, and a file without syncTrimSeconds leaves
 * syncAdjust empty so the caller keeps its current trim.
 */
#include "schedule/ScheduleFile.h"

#include "core/files/SmallFile.h"
#include "core/text/JsonPositions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <array>

namespace hdv {
namespace {

// The reader refuses any file whose "format" is missing or differs from this text.
const QString kFormat = QStringLiteral("hdvistrel-schedule");
constexpr int kVersion = 1;
// Stored times count 15-second steps, so 240 steps are 3600 s, which is 01:00:00.
constexpr int kStepSeconds = 15;
constexpr std::int32_t kOff = -1;

// Index 0 is Sunday, matching the index into an entry's Days. The reader matches these names
// without regard to case.
const std::array<QString, 7> kDayNames{QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                                       QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                                       QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                       QStringLiteral("Saturday")};

/// A field of an entry: its name in the file, the member and the editor's range in 15-second steps. Every
/// time may be "off" (-1): the editor turns Start and End off, and a stored list shorter than the table
/// leaves the rest of every column at -1, so an exported table must read back with them.
struct TimeField {
    // Used only as the key in the file and in refusal messages.
    const char* name;
    // readContent writes each parsed time through this pointer, so one loop fills all four
    // members.
    std::int32_t ScheduleEntry::*member;
    // This is an inclusive limit in steps: 5759 × 15 = 86385 s = 23:59:45, 5760 gives 24:00:00,
    // and 480 gives 02:00:00.
    std::int32_t max;
};
// This order is the order in which readContent reads the times, so the first bad time in it is the
// one reported.
const std::array<TimeField, 4> kTimeFields{{{"start", &ScheduleEntry::Start, 5759},
                                            {"timeOn", &ScheduleEntry::TOn, 480},
                                            {"repeat", &ScheduleEntry::Repeat, 480},
                                            {"end", &ScheduleEntry::End, 5760}}};

// A negative step count prints as "off"; otherwise 5760 steps become 86400 s and print as
// "24:00:00". The 64-bit product keeps a large step count from overflowing.
QString timeText(std::int32_t steps) {
    if (steps < 0)
        return QStringLiteral("off");
    const std::int64_t seconds = std::int64_t(steps) * kStepSeconds;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The line is built as text rather than through QJsonObject, so the keys keep this order and the
// entry stays on one line. index is 0-based and is written 1-based. Only the first seven Days
// flags are looked at, in Sunday-to-Saturday order.
QString entryLine(int index, const ScheduleEntry& entry) {
    QStringList days;
    for (int d = 0; d < 7; ++d)
        if (entry.Days[std::size_t(d)])
            days << quoted(kDayNames[std::size_t(d)]);
    // Below 1 no slot is named (-1 is what a short stored list leaves); both read back as "off".
    const QString logo = entry.Logo < 1 ? quoted(QStringLiteral("off")) : QString::number(entry.Logo);
    // For example, index 0 with Start 1440 writes "entry": 1 and "start": "06:00:00" (1440 × 15 =
    // 21600 s).
    return QStringLiteral(R"({"entry": %1, "start": "%2", "timeOn": "%3", "repeat": "%4", "end": "%5", )"
                          R"("days": [%6], "logo": %7})")
        .arg(index + 1)
        .arg(timeText(entry.Start), timeText(entry.TOn), timeText(entry.Repeat), timeText(entry.End),
             days.join(QStringLiteral(", ")), logo);
}

/// Thrown inside the reader with the path of the value at fault; turned into a line by the caller.
struct Refusal {
    // This is a JSON path such as "entries[2].start", or empty for the document as a whole;
    // ScheduleFromJson looks up its line.
    QString path;
    QString reason;
};

// The value must be a string. "off", in any case, gives -1 for any of the four fields. Otherwise
// the clock text must split into whole 15-second steps no greater than field.max.
std::int32_t readTime(const QJsonValue& value, const TimeField& field, const QString& path) {
    const QString what = QLatin1String(field.name);
    const QString range =
        QStringLiteral("%1 takes HH:MM:SS from 00:00:00 to %2 in 15-second steps, or \"off\"")
            .arg(what, timeText(field.max));
    if (!value.isString())
        throw Refusal{path, range + QStringLiteral(".")};
    const QString text = value.toString();
    if (text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return kOff;
    static const QRegularExpression kClock(QStringLiteral("^([0-9]{1,2}):([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = kClock.match(text);
    // On a failed match the captures are empty and convert to 0. The total is therefore harmless,
    // and the hasMatch test below refuses the text first.
    const int minutes = m.captured(2).toInt();
    const int seconds = m.captured(3).toInt();
    // For example, "06:00:15" is 21615 s, which is 1441 steps. "06:00:10" is 21610 s, which leaves
    // 10 over a whole step and is refused.
    const int total = m.captured(1).toInt() * 3600 + minutes * 60 + seconds;
    if (!m.hasMatch() || minutes >= 60 || seconds >= 60 || total % kStepSeconds != 0 ||
        total / kStepSeconds > field.max)
        throw Refusal{path, range + QStringLiteral(", not \"%1\".").arg(text)};
    return total / kStepSeconds;
}

/// A whole number within a range, or nothing (a text, a fraction, out of range).
std::optional<int> wholeIn(const QJsonValue& value, int min, int max) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, so int() never sees a double outside int's range. The
    // cast back then rejects fractions: 2.5 becomes 2, 2.0 ≠ 2.5, and the value is refused.
    if (!(number >= min && number <= max) || number != double(int(number)))
        return std::nullopt;
    return int(number);
}

/// A value as the reader of a refusal knows it from the file.
QString shown(const QJsonValue& value) {
    if (value.isString())
        return quoted(value.toString());
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 12);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNull())
        return QStringLiteral("null");
    return value.isArray() ? QStringLiteral("a list") : QStringLiteral("an object");
}

// "off" is stored as 0. A plain 0 also passes the range check below and so reads the same way.
std::int32_t readLogo(const QJsonValue& value, int slotLimit, const QString& path) {
    if (value.isString() && value.toString().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return 0;
    const std::optional<int> slot = wholeIn(value, 0, slotLimit);
    if (!slot)
        throw Refusal{path, QStringLiteral("logo takes a slot from 1 to %1 (the slots this model has), or "
                                           "\"off\", not %2.")
                                .arg(slotLimit)
                                .arg(shown(value))};
    return *slot;
}

// Index 7 of the result is never set here. An empty list is accepted and gives no days. A
// non-string element converts to an empty name, matches no day and is shown as "?".
std::array<bool, 8> readDays(const QJsonValue& value, const QString& path) {
    if (!value.isArray())
        throw Refusal{path,
                      QStringLiteral("days takes a list of day names, such as [\"Monday\", \"Friday\"].")};
    std::array<bool, 8> days{};
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString name = list[i].toString();
        const QString at = path + QStringLiteral("[%1]").arg(i);
        int found = -1;
        for (int d = 0; d < 7; ++d)
            if (name.compare(kDayNames[std::size_t(d)], Qt::CaseInsensitive) == 0)
                found = d;
        if (found < 0)
            throw Refusal{at, QStringLiteral("\"%1\" is not a day; days are named Sunday to Saturday.")
                                  .arg(list[i].isString() ? name : QStringLiteral("?"))};
        // Matching ignores case, so "monday" after "Monday" counts as a repeat.
        if (days[std::size_t(found)])
            throw Refusal{at, QStringLiteral("%1 is listed twice.").arg(kDayNames[std::size_t(found)])};
        days[std::size_t(found)] = true;
    }
    return days;
}

/// The entry a file leaves out: off, as a first start of the program leaves every entry.
ScheduleEntry offEntry() {
    ScheduleEntry entry;
    entry.Start = kOff;
    entry.End = 0;
    entry.TOn = 0;
    entry.Repeat = 0;
    entry.Logo = 0;
    return entry;
}

// Checks run in this order: the document is an object, it has no unknown top field, then format,
// version, trim and the entries list, then each entry. The first failure throws, so only one
// problem is ever reported.
ScheduleFileContent readContent(const QJsonDocument& document, int slotLimit) {
    if (!document.isObject())
        throw Refusal{QString(), QStringLiteral("A schedule file holds one object with \"entries\".")};
    const QJsonObject top = document.object();
    static const QSet<QString> kTopFields{QStringLiteral("format"), QStringLiteral("version"),
                                          QStringLiteral("syncTrimSeconds"), QStringLiteral("entries")};
    for (auto it = top.begin(); it != top.end(); ++it)
        if (!kTopFields.contains(it.key()))
            throw Refusal{it.key(), QStringLiteral("unknown field \"%1\".").arg(it.key())};
    if (top.value(QLatin1String("format")).toString() != kFormat)
        throw Refusal{
            QStringLiteral("format"),
            QStringLiteral("this is not a schedule file (\"format\" must be \"%1\").").arg(kFormat)};
    // With min and max both kVersion, any other value gives nullopt, which compares unequal and is
    // refused.
    if (wholeIn(top.value(QLatin1String("version")), kVersion, kVersion) != kVersion)
        throw Refusal{QStringLiteral("version"),
                      QStringLiteral("only version %1 of the schedule file is known.").arg(kVersion)};

    ScheduleFileContent content;
    // syncAdjust stays empty when the key is absent, which tells the caller to keep its current
    // trim.
    if (top.contains(QLatin1String("syncTrimSeconds"))) {
        const QJsonValue trim = top.value(QLatin1String("syncTrimSeconds"));
        const std::optional<int> seconds = wholeIn(trim, -30, 30);
        if (!seconds)
            throw Refusal{QStringLiteral("syncTrimSeconds"),
                          QStringLiteral("syncTrimSeconds takes whole seconds from -30 to 30, not %1.")
                              .arg(shown(trim))};
        content.syncAdjust = *seconds;
    }

    // Every slot is reset first, so an entry missing from the file ends up off rather than holding
    // the table's default.
    for (ScheduleEntry& entry : content.table.entries())
        entry = offEntry();
    const QJsonValue entriesValue = top.value(QLatin1String("entries"));
    if (!entriesValue.isArray())
        throw Refusal{QStringLiteral("entries"), QStringLiteral("\"entries\" must be a list of entries.")};
    const QJsonArray entries = entriesValue.toArray();
    // Fewer entries than the table holds are fine; more are refused.
    if (entries.size() > ScheduleTable::kEntries)
        throw Refusal{QStringLiteral("entries"), QStringLiteral("the table has %1 entries, the file %2.")
                                                     .arg(ScheduleTable::kEntries)
                                                     .arg(entries.size())};
    static const QSet<QString> kEntryFields{
        QStringLiteral("entry"), QStringLiteral("start"), QStringLiteral("timeOn"), QStringLiteral("repeat"),
        QStringLiteral("end"),   QStringLiteral("days"),  QStringLiteral("logo")};
    // Entries may come in any order because their "entry" number picks the slot; the set refuses a
    // number used twice.
    QSet<int> seen;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString at = QStringLiteral("entries[%1]").arg(i);
        if (!entries[i].isObject())
            throw Refusal{at, QStringLiteral("each entry is an object with its fields.")};
        const QJsonObject fields = entries[i].toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            if (!kEntryFields.contains(it.key()))
                throw Refusal{at + QLatin1Char('.') + it.key(),
                              QStringLiteral("unknown field \"%1\".").arg(it.key())};
        // Every field is required. Which missing field is named first follows QSet's iteration
        // order.
        for (const QString& name : kEntryFields)
            if (!fields.contains(name))
                throw Refusal{at, QStringLiteral("the entry has no \"%1\".").arg(name)};
        const QJsonValue number = fields.value(QLatin1String("entry"));
        const std::optional<int> which = wholeIn(number, 1, ScheduleTable::kEntries);
        if (!which)
            throw Refusal{at + QStringLiteral(".entry"),
                          QStringLiteral("entry takes a number from 1 to %1, not %2.")
                              .arg(ScheduleTable::kEntries)
                              .arg(shown(number))};
        const int n = *which;
        if (seen.contains(n))
            throw Refusal{at + QStringLiteral(".entry"), QStringLiteral("entry %1 is given twice.").arg(n)};
        seen.insert(n);

        // "entry" is 1-based, so entry 1 fills slot 0.
        ScheduleEntry& entry = content.table[n - 1];
        const QString prefix = QStringLiteral("entry %1: ").arg(n);
        // Only refusals from the field readers get the "entry N: " prefix. The path is left as it
        // is, so the line lookup still points at the field.
        try {
            for (const TimeField& field : kTimeFields) {
                const QString name = QLatin1String(field.name);
                entry.*field.member = readTime(fields.value(name), field, at + QLatin1Char('.') + name);
            }
            entry.Days = readDays(fields.value(QLatin1String("days")), at + QStringLiteral(".days"));
            entry.Logo =
                readLogo(fields.value(QLatin1String("logo")), slotLimit, at + QStringLiteral(".logo"));
        } catch (Refusal& refusal) {
            refusal.reason = prefix + refusal.reason;
            throw;
        }
    }
    return content;
}

} // namespace

QString ScheduleFileProblem::text() const {
    // An empty file name or a line of 0 drops that part, leaving only what is known.
    QString where = file.isEmpty() ? QString() : file + QStringLiteral(": ");
    if (line > 0)
        where += QStringLiteral("line %1: ").arg(line);
    return where + reason;
}

// Every entry is written, off ones too, and syncTrimSeconds is always present, so a file written
// here names every slot.
QByteArray ScheduleToJson(const ScheduleTable& table, std::int32_t syncAdjust) {
    QStringList lines;
    for (int i = 0; i < ScheduleTable::kEntries; ++i)
        lines << QStringLiteral("    ") + entryLine(i, table[i]);
    const QString text = QStringLiteral("{\n  \"format\": \"%1\",\n  \"version\": %2,\n"
                                        "  \"syncTrimSeconds\": %3,\n  \"entries\": [\n%4\n  ]\n}\n")
                             .arg(kFormat)
                             .arg(kVersion)
                             .arg(syncAdjust)
                             .arg(lines.join(QStringLiteral(",\n")));
    return text.toUtf8();
}

ScheduleFileRead ScheduleFromJson(const QByteArray& text, int slotLimit) {
    ScheduleFileRead result;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        result.problem.line = JsonPositions::LineAt(text, error.offset);
        result.problem.reason = QStringLiteral("not readable as JSON: %1.").arg(error.errorString());
        return result;
    }
    try {
        result.content = readContent(document, slotLimit);
    } catch (const Refusal& refusal) {
        result.problem.line = JsonPositions(text).lineOf(refusal.path);
        result.problem.reason = refusal.reason;
    }
    return result;
}

ScheduleFileRead ReadScheduleFile(const QString& path, int slotLimit) {
    const SmallFileRead read = ReadSmallFile(path, kScheduleFileLimit);
    if (read.status != SmallFileRead::Status::Read) {
        ScheduleFileRead result;
        result.problem.reason = read.error;
        return result;
    }
    ScheduleFileRead result = ScheduleFromJson(read.bytes, slotLimit);
    result.problem.file = path;
    return result;
}

} // namespace hdv
