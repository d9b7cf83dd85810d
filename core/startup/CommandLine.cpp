/*
 * Finds the SKIPCOM switch anywhere in the uppercased command line and turns the single character
 * after it into a port number.
 */
#include "core/startup/CommandLine.h"

#include "core/settings/ValueRules.h"

namespace hdv {

std::int16_t ParseSkipComPort(const QString& commandLine) {
    const QString text = commandLine.trimmed().toUpper();
    const qsizetype at = text.indexOf(QLatin1String("SKIPCOM"));
    if (at < 0)
        return -1;
    // The offset 7 is the length of "SKIPCOM"; blanks after the switch are trimmed before the
    // character is taken.
    const QString rest = text.mid(at + 7).trimmed();
    if (rest.isEmpty())
        return -1;
    // Only one character is read: "SKIPCOM 12" gives 1, and "SKIPCOM X" gives 0 rather than -1.
    return static_cast<std::int16_t>(rules::Number(rest.left(1)));
}

} // namespace hdv
