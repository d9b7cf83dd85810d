/*
 * Start-up readers that repair known bad stored values before they are used. Each one reads a key,
 * replaces one specific bad text with a fixed text or the key's fallback, and writes the result
 * back. It then converts the text to a number.
 */
#include "core/settings/StartupRepairs.h"

#include "core/settings/ValueRules.h"

#include <algorithm>

namespace hdv::repairs {
namespace {

// Out-of-range numbers are pinned rather than rejected: "-1" gives 0 and "300" gives 255.
int clampToByte(const QString& text) {
    return std::clamp(rules::Number(text), 0, 255);
}

} // namespace

QString ReadScheduleColumn(Settings& settings, const settings::Key& column) {
    QString text = settings.read(column);
    // A column that is too short is replaced by the key's fallback, not padded. For example, a
    // stored 12-character column becomes the full default.
    if (text.size() < settings::kScheduleColumnMinimumLength) {
        text = column.fallback();
        settings.write(column, text);
    }
    return text;
}

int ReadColourKeyTransparent(Settings& settings) {
    QString text = settings.read(settings::Transparent);
    // Only the exact text "0" is repaired. Texts such as " 0" or "0.0" pass through unchanged and
    // still clamp to 0.
    if (text == QLatin1String("0")) {
        text = QStringLiteral("-1");
        settings.write(settings::Transparent, text);
        settings.write(settings::glColor_1_Key, text);
    }
    return clampToByte(text);
}

int ReadColourKeyComponent(Settings& settings, const settings::Key& component) {
    QString text = settings.read(component);
    if (text == QLatin1String("0")) {
        text = QStringLiteral("-1");
        settings.write(component, text);
    }
    return clampToByte(text);
}

int ReadOneBitComponent(Settings& settings, const settings::Key& component) {
    QString text = settings.read(component);
    if (text == QLatin1String("0")) {
        text = QStringLiteral("192");
        settings.write(component, text);
    }
    // Unlike the colour key, this value is not clamped: a stored "300" gives 300.
    return rules::Number(text);
}

} // namespace hdv::repairs
