#pragma once

// A JPEG picture carrying a camera's GPS position, for the tests of what
// reads a picture's place (the picture pane, the map's pins).

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cmath>

namespace ExifPictureFixture {

// A JPEG of the image with an EXIF segment holding a GPS position, written
// little-endian as many cameras do.
inline QByteArray jpegWithPosition(const QImage& image, double latitude, double longitude)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);

    QByteArray tiff("II", 2);
    auto u16 = [&tiff](quint16 v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&u16](quint32 v) { u16(quint16(v & 0xFFFF)); u16(quint16(v >> 16)); };
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) { u16(tag); u16(type); u32(count); u32(value); };
    auto dms = [&u32](double value) {
        const double a = std::fabs(value), d = std::floor(a), m = std::floor((a - d) * 60), s = ((a - d) * 60 - m) * 60;
        u32(quint32(d)); u32(1); u32(quint32(m)); u32(1); u32(quint32(std::lround(s * 1000))); u32(1000);
    };
    u16(42); u32(8);
    u16(1); entry(0x8825, 4, 1, 26); u32(0);
    u16(4);
    entry(1, 2, 2, quint32(latitude < 0 ? 'S' : 'N'));
    entry(2, 5, 3, 80);
    entry(3, 2, 2, quint32(longitude < 0 ? 'W' : 'E'));
    entry(4, 5, 3, 104);
    u32(0);
    dms(latitude);
    dms(longitude);

    QByteArray segment("\xFF\xE1", 2);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    segment.append(payload);
    jpeg.insert(2, segment);
    return jpeg;
}

} // namespace ExifPictureFixture
