// The bitmap layouts paint and conversion tools write, turned into the one plain layout the conversion
// reads, so that a colour converts the same whichever way its file stored it.
#include "image/BitmapFile.h"

#include <algorithm>
#include <bit>

namespace hdv {
namespace {

std::uint32_t LittleEndian(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

/// One channel of a bit-field pixel scaled to 0-255 and rounded, so that the largest value is 255.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const std::uint64_t top = mask >> shift;
    const std::uint64_t value = (pixel & mask) >> shift;
    return std::uint8_t((value * 255 * 2 + top) / (2 * top));
}

BitmapHeaders PlainHeaders(const BitmapHeaders& stated, int bitCount) {
    BitmapHeaders h = stated;
    h.bitCount = std::uint16_t(bitCount);
    h.height = std::int32_t(stated.rows());
    h.compression = std::uint32_t(BitmapStorage::Plain);
    h.masks = {};
    if (bitCount > 8)
        h.palette.clear();
    return h;
}

/// Stored row y (0 = first in the file) is picture row y counted from the bottom, or from the top.
qint64 PictureRow(const BitmapHeaders& stated, qint64 stored) {
    return stated.topDown() ? stated.rows() - 1 - stored : stored;
}

void DecodePlain(QByteArrayView file, const BitmapHeaders& stated, BitmapImage& image) {
    image.headers = PlainHeaders(stated, stated.bitCount);
    const qint64 stride = stated.rowStride();
    const QByteArrayView stored = file.sliced(stated.pixelOffset, stated.pixelDataLength());
    if (!stated.topDown()) {
        image.pixels = stored.toByteArray();
        return;
    }
    image.pixels.resize(stored.size());
    for (qint64 y = 0; y < stated.rows(); ++y)
        std::copy_n(stored.data() + y * stride, stride, image.pixels.data() + PictureRow(stated, y) * stride);
}

void DecodeBitFields(QByteArrayView file, const BitmapHeaders& stated, BitmapImage& image) {
    image.headers = PlainHeaders(stated, 24);
    const qint64 stride = image.headers.rowStride();
    image.pixels = QByteArray(stride * stated.rows(), '\0');
    const int bytesPerPixel = stated.bitCount / 8;
    const auto* first = reinterpret_cast<const std::uint8_t*>(file.data()) + stated.pixelOffset;
    for (qint64 y = 0; y < stated.rows(); ++y) {
        const std::uint8_t* in = first + y * stated.rowStride();
        auto* out = reinterpret_cast<std::uint8_t*>(image.pixels.data()) + PictureRow(stated, y) * stride;
        for (qint64 x = 0; x < stated.width; ++x, in += bytesPerPixel, out += 3) {
            const std::uint32_t pixel = LittleEndian(in, bytesPerPixel);
            out[0] = Channel(pixel, stated.masks[2]);
            out[1] = Channel(pixel, stated.masks[1]);
            out[2] = Channel(pixel, stated.masks[0]);
        }
    }
}

/// Run-length encoded rows: pairs (count, index) repeat an index, (0, 0) ends a row, (0, 1) ends the
/// image, (0, 2, dx, dy) moves on, (0, n >= 3) is followed by n literal indices padded to 16 bits. In
/// four-bit files one byte holds two indices, used alternately.
///
/// A run may cover the row's padding up to its stored width (ImageMagick codes a 130-pixel row as runs of
/// 132); the indices past the image's width are dropped. Only a run past the padded row is refused.
class RunLengthDecoder {
public:
    RunLengthDecoder(QByteArrayView data, const BitmapHeaders& h, BitmapImage& image)
        : m_data(data), m_width(h.width), m_paddedWidth(h.rowStride() * 8 / h.bitCount), m_rows(h.rows()),
          m_fourBit(h.bitCount == 4), m_image(image) {}

    bool decode(QString& error) {
        qint64 at = 0;
        for (;;) {
            if (at + 2 > m_data.size()) {
                // Writers that end the last row without the end-of-image mark leave nothing out.
                if (m_y >= m_rows)
                    return true;
                return cutShort(error);
            }
            const int count = std::uint8_t(m_data[at]);
            const int code = std::uint8_t(m_data[at + 1]);
            at += 2;
            if (count > 0) {
                if (!fits(count))
                    return runsPast(error);
                for (int i = 0; i < count; ++i)
                    put(m_fourBit ? ((i & 1) == 0 ? code >> 4 : code & 0x0F) : code);
                continue;
            }
            switch (code) {
            case 0:
                if (m_y >= m_rows)
                    return runsPast(error);
                m_x = 0;
                ++m_y;
                break;
            case 1:
                return true;
            case 2: {
                if (at + 2 > m_data.size())
                    return cutShort(error);
                m_x += std::uint8_t(m_data[at]);
                m_y += std::uint8_t(m_data[at + 1]);
                at += 2;
                if (m_x > m_paddedWidth || m_y > m_rows || (m_y == m_rows && m_x > 0))
                    return runsPast(error);
                break;
            }
            default: {
                const qint64 bytes = m_fourBit ? (code + 1) / 2 : code;
                if (at + bytes > m_data.size())
                    return cutShort(error);
                if (!fits(code))
                    return runsPast(error);
                for (int i = 0; i < code; ++i) {
                    const int byte = std::uint8_t(m_data[at + (m_fourBit ? i / 2 : i)]);
                    put(m_fourBit ? ((i & 1) == 0 ? byte >> 4 : byte & 0x0F) : byte);
                }
                at += bytes + (bytes & 1);
                break;
            }
            }
        }
    }

private:
    bool fits(int count) const { return m_y < m_rows && m_x + count <= m_paddedWidth; }

    void put(int index) {
        if (m_x >= m_width) {
            ++m_x; // the row's padding
            return;
        }
        auto* row =
            reinterpret_cast<std::uint8_t*>(m_image.pixels.data()) + m_y * m_image.headers.rowStride();
        if (m_fourBit)
            row[m_x >> 1] = std::uint8_t(row[m_x >> 1] | ((m_x & 1) == 0 ? index << 4 : index));
        else
            row[m_x] = std::uint8_t(index);
        ++m_x;
    }

    bool cutShort(QString& error) const {
        error = QStringLiteral("The compressed pixel data is cut short: the file ends in row %1 of %2.")
                    .arg(std::min(m_y, m_rows) + 1)
                    .arg(m_rows);
        return false;
    }

    bool runsPast(QString& error) const {
        error = QStringLiteral("The compressed pixel data runs past the image in row %1 of %2.")
                    .arg(std::min(m_y, m_rows - 1) + 1)
                    .arg(m_rows);
        return false;
    }

    QByteArrayView m_data;
    qint64 m_width;
    qint64 m_paddedWidth;
    qint64 m_rows;
    bool m_fourBit;
    BitmapImage& m_image;
    qint64 m_x = 0;
    qint64 m_y = 0; // counted from the bottom row, as the rows are stored
};

} // namespace

bool DecodeBitmapPixels(QByteArrayView file, const BitmapHeaders& stated, BitmapImage& image,
                        QString& error) {
    if (stated.runLength()) {
        image.headers = PlainHeaders(stated, stated.bitCount);
        image.pixels = QByteArray(image.headers.pixelDataLength(), '\0');
        if (RunLengthDecoder(file.sliced(stated.pixelOffset), stated, image).decode(error))
            return true;
        image.pixels.clear();
        return false;
    }
    if (stated.bitCount == 16 || stated.bitCount == 32)
        DecodeBitFields(file, stated, image);
    else
        DecodePlain(file, stated, image);
    return true;
}

} // namespace hdv
