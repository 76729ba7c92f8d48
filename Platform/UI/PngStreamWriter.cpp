#include "Platform/UI/PngStreamWriter.h"

#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <zlib.h>

namespace Platform {

namespace PngStreamWriterDetail {
// Compressed data goes out in chunks of about this size.
constexpr qsizetype kIdatChunkSize = 256 * 1024;
// The format's limit of a side (2^31 - 1); far beyond what anything draws.
constexpr qint64 kMaxSide = 0x7fffffff;

void appendBigEndian(QByteArray& data, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}
} // namespace PngStreamWriterDetail

struct PngStreamWriter::Compressor {
    z_stream stream{};
    bool initialised = false;
    ~Compressor()
    {
        if (initialised) deflateEnd(&stream);
    }
};

PngStreamWriter::PngStreamWriter(QIODevice* device, const QSize& size, Format format, int dotsPerInch,
                                 int compressionLevel)
    : device_(device), size_(size), format_(format), dotsPerInch_(qMax(0, dotsPerInch)),
      level_(qBound(0, compressionLevel, 9))
{
}

PngStreamWriter::~PngStreamWriter() = default;

bool PngStreamWriter::fail(const QString& reason)
{
    failed_ = true;
    error_ = reason;
    return false;
}

bool PngStreamWriter::writeChunk(const char type[4], const QByteArray& data)
{
    QByteArray chunk;
    chunk.reserve(data.size() + 12);
    PngStreamWriterDetail::appendBigEndian(chunk, quint32(data.size()));
    chunk.append(type, 4);
    chunk.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    PngStreamWriterDetail::appendBigEndian(chunk, quint32(crc));
    if (device_->write(chunk) != chunk.size()) {
        const QString reason = device_->errorString();
        return fail(reason.isEmpty() ? QStringLiteral("The file could not be written.") : reason);
    }
    return true;
}

bool PngStreamWriter::begin()
{
    if (failed_) return false;
    if (begun_) return true;
    if (!device_ || !device_->isWritable()) return fail(QStringLiteral("The file is not open for writing."));
    if (size_.width() <= 0 || size_.height() <= 0 || size_.width() > PngStreamWriterDetail::kMaxSide
        || size_.height() > PngStreamWriterDetail::kMaxSide)
        return fail(QStringLiteral("The image has no pixels."));
    const qint64 rowBytes = qint64(size_.width()) * (format_ == Format::RGBA ? 4 : 3);
    if (rowBytes + 1 > std::numeric_limits<int>::max()) return fail(QStringLiteral("The image is too wide."));

    static const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (device_->write(signature, 8) != 8) return fail(device_->errorString());
    begun_ = true;

    QByteArray header;
    PngStreamWriterDetail::appendBigEndian(header, quint32(size_.width()));
    PngStreamWriterDetail::appendBigEndian(header, quint32(size_.height()));
    header.append(char(8));                                // bit depth
    header.append(char(format_ == Format::RGBA ? 6 : 2));  // colour type
    header.append(char(0));                                // deflate
    header.append(char(0));                                // adaptive filtering
    header.append(char(0));                                // not interlaced
    if (!writeChunk("IHDR", header)) return false;

    if (dotsPerInch_ > 0) {
        const quint32 perMetre = quint32(std::lround(dotsPerInch_ / 0.0254));
        QByteArray phys;
        PngStreamWriterDetail::appendBigEndian(phys, perMetre);
        PngStreamWriterDetail::appendBigEndian(phys, perMetre);
        phys.append(char(1)); // the unit is the metre
        if (!writeChunk("pHYs", phys)) return false;
    }

    z_ = std::make_unique<Compressor>();
    if (deflateInit(&z_->stream, level_) != Z_OK) return fail(QStringLiteral("The compressor could not start."));
    z_->initialised = true;
    filtered_.resize(rowBytes + 1);
    previous_.fill(0, rowBytes);
    return true;
}

bool PngStreamWriter::flushIdat(bool all)
{
    while (idat_.size() >= PngStreamWriterDetail::kIdatChunkSize || (all && !idat_.isEmpty())) {
        const qsizetype n = qMin(idat_.size(), PngStreamWriterDetail::kIdatChunkSize);
        if (!writeChunk("IDAT", idat_.left(n))) return false;
        idat_.remove(0, n);
    }
    return true;
}

bool PngStreamWriter::deflateInto(const uchar* data, qsizetype length, bool last)
{
    z_stream& s = z_->stream;
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = uInt(length);
    uchar out[64 * 1024];
    for (;;) {
        s.next_out = out;
        s.avail_out = sizeof out;
        const int result = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR) return fail(QStringLiteral("The compressor failed."));
        idat_.append(reinterpret_cast<const char*>(out), qsizetype(sizeof out - s.avail_out));
        if (!flushIdat(false)) return false;
        if (last ? result == Z_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) break;
    }
    return true;
}

bool PngStreamWriter::writeRows(const QImage& rows)
{
    if (!begin()) return false;
    if (finished_) return fail(QStringLiteral("The image is already complete."));
    if (rows.isNull() || rows.width() != size_.width())
        return fail(QStringLiteral("The rows are not as wide as the image."));
    if (rowsWritten_ + qint64(rows.height()) > size_.height())
        return fail(QStringLiteral("More rows than the image has."));

    const QImage::Format wanted = format_ == Format::RGBA ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    const QImage image = rows.format() == wanted ? rows : rows.convertToFormat(wanted);
    const qsizetype rowBytes = filtered_.size() - 1;
    uchar* filtered = reinterpret_cast<uchar*>(filtered_.data());
    uchar* previous = reinterpret_cast<uchar*>(previous_.data());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        // The "up" filter: a chart's white space and straight edges repeat
        // row after row and become runs of zeros.
        filtered[0] = 2;
        for (qsizetype i = 0; i < rowBytes; ++i) filtered[i + 1] = uchar(row[i] - previous[i]);
        std::memcpy(previous, row, size_t(rowBytes));
        if (!deflateInto(filtered, rowBytes + 1, false)) return false;
        ++rowsWritten_;
    }
    return true;
}

bool PngStreamWriter::finish()
{
    if (!begin()) return false;
    if (finished_) return true;
    if (rowsWritten_ != size_.height()) return fail(QStringLiteral("Not every row of the image was written."));
    if (!deflateInto(nullptr, 0, true)) return false;
    if (!flushIdat(true)) return false;
    if (!writeChunk("IEND", QByteArray())) return false;
    finished_ = true;
    z_.reset();
    return true;
}

} // namespace Platform
