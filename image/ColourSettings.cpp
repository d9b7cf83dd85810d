/*
 * Handles two menu commands that ask the operator for a value, store it in SharedState and in
 * Settings, and refresh that menu's caption. An empty or cancelled answer changes nothing. The key
 * level is clamped to 0-255 with a note. The one-bit colour is checked only for length and
 * characters, then split at its commas.
 */
#include "image/ColourSettings.h"

#include "core/settings/ValueRules.h"

#include <algorithm>

namespace hdv {
namespace {

// Bounds on the answer's length after its spaces are removed.
constexpr qsizetype kShortestColour = 5; // "n,n,n"
constexpr qsizetype kLongestColour = 11; // "nnn,nnn,nnn"

} // namespace

ColourSettings::ColourSettings(SharedState& state, MenuBarForm& menus, Settings& settings, ErrorFrame& errors,
                               Operator& ask)
    : m_state(state), m_menus(menus), m_settings(settings), m_errors(errors), m_ask(ask) {}

QString ColourSettings::TransparentCaption(const SharedState& s) {
    // All four ColourKey slots hold the same level, set together below, so indexes 1 to 3 match
    // the index 0 shown in the prompt.
    return QStringLiteral("Color Key R,G,B = (%1,%2,%3)")
        .arg(s.ColourKey[1])
        .arg(s.ColourKey[2])
        .arg(s.ColourKey[3]);
}

QString ColourSettings::OneBitColourCaption(const SharedState& s) {
    return QStringLiteral("Set 1 bit Color (R,G,B = %1,%2,%3)")
        .arg(s.OneBitColour[0])
        .arg(s.OneBitColour[1])
        .arg(s.OneBitColour[2]);
}

void ColourSettings::mnu_Transparent_Click() {
    const QString answer =
        m_ask
            .enterData(QStringLiteral("Enter a Color Key value to use as transparent  (0-255)"),
                       QString::number(m_state.ColourKey[0]))
            .value_or(QString());
    if (answer.isEmpty())
        return;
    const std::int32_t typed = rules::Number(answer);
    const std::int32_t level = std::clamp<std::int32_t>(typed, 0, 255);
    // Example: 300 becomes 255, and a note says so.
    if (level != typed)
        m_errors.ShowError(
            QStringLiteral("%1 is outside 0-255: the Color Key is set to %2.").arg(typed).arg(level),
            QStringLiteral("Note!"), MessageKind::Note);
    m_state.ColourKey = {level, level, level, level};
    // Level 0 is stored as "-1" so that start-up does not take it for a setting that was never made.
    const QString stored = level == 0 ? QStringLiteral("-1") : QString::number(level);
    // The same value goes to all four keys.
    for (const settings::Key& key :
         {settings::Transparent, settings::glColor_1_Key, settings::glColor_2_Key, settings::glColor_3_Key})
        m_settings.write(key, stored);
    m_menus.mnu_Transparent.caption = TransparentCaption(m_state);
}

void ColourSettings::mnu_set_1bit_color_Click() {
    const QString answer = m_ask
                               .enterData(QStringLiteral("Enter Red, Green, Blue values for desired color") +
                                              QStringLiteral(" 0-255, 0-255, 0-255; <Return> to exit"),
                                          QStringLiteral("%1,%2,%3")
                                              .arg(m_state.OneBitColour[0])
                                              .arg(m_state.OneBitColour[1])
                                              .arg(m_state.OneBitColour[2]))
                               .value_or(QString());
    if (answer.isEmpty())
        return;
    QString text = answer;
    // Spaces go before the length check, so "1, 2, 3" counts as 5 characters.
    text.remove(QLatin1Char(' '));
    const QString title = QStringLiteral("String Format Error!");
    if (text.size() < kShortestColour || text.size() > kLongestColour) {
        m_errors.ShowError(QStringLiteral("invalid length: Format nnn,nnn,nnn"), title);
        return;
    }
    const bool wellFormed = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char(',') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
    if (!wellFormed) {
        m_errors.ShowError(QStringLiteral("Invalid character in data ") + text, title);
        return;
    }

    auto take = [&](int component, const settings::Key& key, const QString& part) {
        m_state.OneBitColour[component] = rules::Number(part);
        m_settings.write(key, QString::number(m_state.OneBitColour[component]));
    };
    // A part is taken only when it is non-empty and in its place: ",5,7" keeps red and sets green
    // 5 and blue 7; "12,34" sets red 12 but, lacking a second comma, ignores 34; "123" changes
    // nothing.
    const qsizetype first = text.indexOf(QLatin1Char(','));
    if (first > 0)
        take(0, settings::one_bit_RD, text.left(first));
    const qsizetype second = first >= 0 ? text.indexOf(QLatin1Char(','), first + 1) : -1;
    if (second >= first + 2)
        take(1, settings::one_bit_GR, text.mid(first + 1, second - first - 1));
    if (second >= 0 && second + 1 < text.size())
        take(2, settings::one_bit_BL, text.mid(second + 1));
    // Refreshed even when no part was taken.
    m_menus.mnu_set_1bit_color.caption = OneBitColourCaption(m_state);
}

} // namespace hdv
