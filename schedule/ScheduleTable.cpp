#include "schedule/ScheduleTable.h"

#include "core/settings/ValueRules.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

namespace hdv {
namespace {

constexpr std::int64_t kStepSeconds = 15;

/// A whole-number field: the trimmed text must be a number, rounded half to even into 32 bits. Anything
/// else (empty, words, out of range) is unreadable.
std::optional<std::int32_t> wholeNumber(const QString& field) {
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = rules::RoundHalfEven(value);
    if (rounded < double(std::numeric_limits<std::int32_t>::min()) ||
        rounded > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(rounded);
}

/// The fields of a column text, each ended by a comma. A last piece without its comma still counts, so a
/// text cut short loses as little as possible; more than 20 fields are ignored.
QList<QString> fieldsOf(const QString& text) {
    QList<QString> fields = text.split(QLatin1Char(','));
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast(); // what follows the final comma
    if (fields.size() > ScheduleTable::kEntries)
        fields.resize(ScheduleTable::kEntries);
    return fields;
}

} // namespace

std::int32_t ScheduleEntry::dayMask() const {
    std::int32_t mask = 0;
    for (int day = 0; day < 7; ++day)
        if (Days[std::size_t(day)])
            mask |= 1 << day;
    return mask;
}

void ScheduleEntry::setDayMask(std::int32_t mask) {
    for (int day = 0; day < 7; ++day)
        Days[std::size_t(day)] = (mask & (1 << day)) != 0;
}

bool ScheduleEntry::inWindow(std::int64_t seconds) const {
    return seconds >= std::int64_t(Start) * kStepSeconds && seconds < std::int64_t(End) * kStepSeconds;
}

bool ScheduleEntry::onAt(std::int64_t seconds, int extraSteps) const {
    if (!inWindow(seconds) || Repeat == 0)
        return false;
    // Cycles count from Start; a negative Repeat cycles like its magnitude (the remainder keeps the sign of
    // the elapsed time, which is never negative inside the window).
    const std::int64_t elapsed = seconds - std::int64_t(Start) * kStepSeconds;
    return elapsed % (std::int64_t(Repeat) * kStepSeconds) < (std::int64_t(TOn) + extraSteps) * kStepSeconds;
}

QString FormatScheduleTime(std::int32_t value) {
    if (value < 0)
        return QStringLiteral("Off     ");
    const std::int64_t seconds = std::int64_t(value) * kStepSeconds;
    return QStringLiteral("%1:%2:%3 ")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void ScheduleTable::Load(const Columns& columns) {
    for (ScheduleEntry& entry : m_entries)
        entry = ScheduleEntry{};

    std::int32_t ScheduleEntry::*const numbers[] = {&ScheduleEntry::Start, &ScheduleEntry::End,
                                                    &ScheduleEntry::TOn, &ScheduleEntry::Repeat};
    for (std::size_t column = 0; column < 4; ++column) {
        const QList<QString> fields = fieldsOf(columns[column]);
        for (int i = 0; i < fields.size(); ++i)
            m_entries[std::size_t(i)].*numbers[column] = rules::Number(fields[i]);
    }

    const QList<QString> logos = fieldsOf(columns[4]);
    for (int i = 0; i < logos.size(); ++i)
        if (const auto logo = wholeNumber(logos[i]))
            m_entries[std::size_t(i)].Logo = *logo;

    const QList<QString> masks = fieldsOf(columns[5]);
    for (int i = 0; i < masks.size(); ++i)
        if (const auto mask = wholeNumber(masks[i]))
            m_entries[std::size_t(i)].setDayMask(*mask);
}

ScheduleTable::Columns ScheduleTable::columns() const {
    Columns texts;
    for (const ScheduleEntry& entry : m_entries) {
        const std::int32_t values[] = {entry.Start,  entry.End,  entry.TOn,
                                       entry.Repeat, entry.Logo, entry.dayMask()};
        for (std::size_t column = 0; column < texts.size(); ++column)
            texts[column] += QString::number(values[column]) + QLatin1Char(',');
    }
    return texts;
}

void ScheduleTable::Save_Settings(Settings& settings, std::int32_t syncAdjust) const {
    const settings::Key keys[] = {settings::S_Start, settings::S_End,  settings::S_ON,
                                  settings::S_OFF,   settings::S_Logo, settings::S_Days};
    const Columns texts = columns();
    for (std::size_t column = 0; column < texts.size(); ++column)
        settings.write(keys[column], texts[column]);
    settings.write(settings::gsync_adjust, QString::number(syncAdjust));
}

} // namespace hdv
