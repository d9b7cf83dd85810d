#pragma once

// Command texts built the way the program builds them, for feeding the emulated device.

#include <QByteArray>

#include <array>

namespace hdv::emu::test {

inline QByteArray bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

/// Mnemonic, one binary byte and the four-space tail.
inline QByteArray withByte(const char* mnemonic, int value) {
    return QByteArray(mnemonic) + char(value) + "    ";
}

/// "    BGC", seconds, minutes, hours, day, month, year as two digits each, "0", the weekday, a space,
/// four 0xFF and four spaces.
inline QByteArray clockCommand(int h, int m, int s, int day, int month, int year, int weekday) {
    auto two = [](int v) { return QByteArray::number(v).rightJustified(2, '0'); };
    return "    BGC" + two(s) + two(m) + two(h) + two(day) + two(month) + two(year % 100) + "0" +
           QByteArray::number(weekday) + " " + QByteArray(4, '\xFF') + "    ";
}

struct TableEntry {
    int start = -1, end = 0, timeOn = 0, repeat = 0, logo = 0, days = 0;
};

/// "     BGT" with the six blocks of twenty entries, four 0xFF and four spaces (416 bytes).
inline QByteArray timingCommand(const std::array<TableEntry, 20>& entries) {
    QByteArray table;
    for (int block = 0; block < 6; ++block) {
        for (const TableEntry& e : entries) {
            const int values[] = {e.start, e.end, e.timeOn, e.repeat, e.logo, e.days};
            const int v = values[block];
            table += char(block);
            if (block < 4)
                table += char((v >> 8) & 0xFF) + QByteArray(1, char(block));
            table += char(v & 0xFF);
        }
    }
    return "     BGT" + table + QByteArray(4, '\xFF') + "    ";
}

/// The pixel words of a width × height HD image: the first two words carry width − 1 and height − 1,
/// the rest a pattern that includes 0xFF runs and text that looks like commands.
inline QByteArray hdImageWords(int width, int height) {
    QByteArray data;
    for (int i = 0; i < width * height; ++i) {
        const int word = i == 0 ? width - 1 : i == 1 ? height - 1 : i;
        data += char(word & 0xFF);
        data += char((word >> 8) & 0xFF);
    }
    // An end marker that breaks off one byte short, then command texts.
    const QByteArray lookalike = QByteArray(7, '\xFF') + "end of transfe" + "AT1    ARS    ";
    if (data.size() > 8 + lookalike.size())
        data.replace(8, lookalike.size(), lookalike);
    return data;
}

/// "    BGW", the image lines, then the end-of-image command.
inline QByteArray hdDownload(const QByteArray& words) {
    return "    BGW" + words + QByteArray(6, '\xFF') + "end of transfer    \r\n";
}

/// The GPI command: its parameter text before and after "    AGP".
inline QByteArray gpiCommand(int mode, int type) {
    const QByteArray p = " " + QByteArray::number(mode) + ", " + QByteArray::number(type) + ", Z    ";
    return p + "    AGP" + p;
}

} // namespace hdv::emu::test
