/*
 * Builds the bytes the logo download puts on the serial line and the figures it shows while
 * sending. These cover the HD end-of-image command, one HD line of pixel words, the block-memory
 * initialisation text, the remaining-time caption and each line's send timeout. Every function is
 * static and keeps no state, so the download's steps can call them line by line in any order.
 */
#include "image/LogoDownload.h"

#include "core/text/ByteEncoding.h"

#include <algorithm>
#include <cmath>

namespace hdv {

// ---- Wire formats --------------------------------------------------------------------------------------

QByteArray LogoDownload::EndOfImageCommand() {
    return QByteArray(6, char(0xFF)) + "end of transfer    \r\n";
}

QByteArray LogoDownload::ImageLine(const std::vector<std::int32_t>& pixels, int width, int fileRow) {
    // Each pixel takes two bytes, so a 400-pixel row gives an 800-byte line; only the low 16 bits
    // of each word go out.
    QByteArray line(qsizetype(width) * 2, '\0');
    const std::size_t first = std::size_t(fileRow) * std::size_t(width);
    for (int x = 0; x < width; ++x) {
        // A row that runs past the end of the buffer is padded with zero words, so the line always
        // has its full length.
        const std::int32_t word = first + std::size_t(x) < pixels.size() ? pixels[first + std::size_t(x)] : 0;
        line[2 * x] = char(word & 0xFF);
        line[2 * x + 1] = char((word >> 8) & 0xFF);
    }
    return line;
}

QByteArray LogoDownload::BlockMemoryText(const std::vector<std::int32_t>& pixels, int width, int height) {
    auto rowText = [&](int fileRow) {
        QByteArray text;
        const std::size_t first = std::size_t(fileRow) * std::size_t(width);
        // Each group of eight pixels becomes one value, with pixel b of the group in bit b; a
        // pixel counts as set when its word's second byte is non-zero.
        for (int group = 0; group * 8 < width; ++group) {
            int bits = 0;
            // Pixels beyond the row's end are clear; they belong to the next row.
            for (int b = 0; b < 8 && group * 8 + b < width; ++b) {
                const std::size_t at = first + std::size_t(group * 8 + b);
                if (at < pixels.size() && ((pixels[at] >> 8) & 0xFF) > 0)
                    bits |= 1 << b;
            }
            // Groups are prepended, so the rightmost group's digits lead the row's text: on a
            // 16-wide row, pixels 8 to 15 come first.
            text.prepend(hexDigits(bits));
        }
        return text;
    };
    QByteArray out;
    QByteArray kept;
    for (int k = 0; k < height; ++k) {
        // k counts from the buffer's last row (height-1) upwards. Each even k is kept and joined
        // in front of the odd one after it, giving INIT_(k/2). Height 3: INIT_0 holds row 2 then
        // row 1 and ends " ,"; INIT_1 holds row 0 alone and ends " ;".
        const QByteArray text = rowText(height - 1 - k);
        const bool last = k == height - 1;
        if (k % 2 == 0 && !last) {
            kept = text;
            continue;
        }
        // An odd last row has no partner and goes out on a line of its own.
        const QByteArray pair = k % 2 == 1 ? kept + text : text;
        out += "BOXROM.INIT_" + hexDigits(k / 2) + " = 256'h" + pair + (last ? " ;" : " ,") + "\r\n";
    }
    return out;
}

QString LogoDownload::RemainingTimeText(double seconds) {
    // Rounds up and treats negatives as 0: 533.2 s gives "8:54 remaining", and 3725 s gives
    // "1:02:05 remaining"; minutes are zero-padded only when hours show.
    const qint64 total = qint64(std::ceil(std::max(0.0, seconds)));
    const qint64 hours = total / 3600;
    const qint64 minutes = total % 3600 / 60;
    const QString secs = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3 remaining")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs);
    return QStringLiteral("%1:%2 remaining").arg(minutes).arg(secs);
}

std::int64_t LogoDownload::LineTimeoutMs(qsizetype lineBytes) {
    // An 800-byte line at 960 bytes/s: 2 × 833.3 ms rounds up to 1667, plus 2000 gives 3667 ms.
    return std::int64_t(std::ceil(2.0 * double(lineBytes) * 1000.0 / kLineBytesPerSecond)) + 2000;
}

} // namespace hdv
