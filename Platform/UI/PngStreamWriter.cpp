/*
 * Writes a PNG to a device strip by strip, so the whole picture need not be in memory. Rows are
 * filtered and deflated into pieces that do not depend on each other, on several threads when a
 * strip is large; appendPiece joins them in order into one zlib stream and combines their
 * checksums. The first append runs begin() for the signature and header, and finish() closes the
 * stream once all rows are in. Compressed bytes collect in idat_ until they fill a chunk. After a
 * failure the writing calls answer false.
 */
#include "Platform/UI/PngStreamWriter.h"

#include <QIODevice>
#include <QThread>
#include <QtEndian>

#include <thread>
#include <vector>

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

// A strip is shared out among threads in pieces of at least this many bytes.
constexpr qint64 kParallelBytes = 256 * 1024;
// Filtered rows are compressed in batches of about this size.
constexpr qsizetype kBatchBytes = 256 * 1024;

// Puts the most significant byte first, as PNG fields and the zlib checksum need: 300 becomes 00
// 00 01 2C.
void appendBigEndian(QByteArray& data, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}
} // namespace PngStreamWriterDetail

// Out-of-range settings are clamped: a negative resolution becomes 0, which leaves out the pHYs
// chunk, and level -1 becomes 0 (stored without compression), not zlib's default. The device and
// size are checked later, in begin().
PngStreamWriter::PngStreamWriter(QIODevice* device, const QSize& size, Format format, int dotsPerInch,
                                 int compressionLevel)
    : device_(device), size_(size), format_(format), dotsPerInch_(qMax(0, dotsPerInch)),
      level_(qBound(0, compressionLevel, 9))
{
}

PngStreamWriter::~PngStreamWriter() = default;

// Answers false so that callers can return it directly. Nothing here resets failed_, and begin()
// then stops further work before another fail(), so error_ keeps the first reason.
bool PngStreamWriter::fail(const QString& reason)
{
    failed_ = true;
    error_ = reason;
    return false;
}

bool PngStreamWriter::writeChunk(const char type[4], const QByteArray& data)
{
    QByteArray chunk;
    // The 12 extra bytes are the length, the type and the CRC, 4 each.
    chunk.reserve(data.size() + 12);
    PngStreamWriterDetail::appendBigEndian(chunk, quint32(data.size()));
    chunk.append(type, 4);
    chunk.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // The CRC covers type and data but not the length. For IEND the data is empty, yet constData()
    // is not null; a null pointer would make crc32 start over.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    PngStreamWriterDetail::appendBigEndian(chunk, quint32(crc));
    if (device_->write(chunk) != chunk.size()) {
        const QString reason = device_->errorString();
        return fail(reason.isEmpty() ? QStringLiteral("The file could not be written.") : reason);
    }
    return true;
}

// May be called any number of times: once begun it answers true without writing. The failure test
// comes first, so a header that broke off is not taken for a good start.
bool PngStreamWriter::begin()
{
    if (failed_) return false;
    if (begun_) return true;
    if (!device_ || !device_->isWritable()) return fail(QStringLiteral("The file is not open for writing."));
    if (size_.width() <= 0 || size_.height() <= 0 || size_.width() > PngStreamWriterDetail::kMaxSide
        || size_.height() > PngStreamWriterDetail::kMaxSide)
        return fail(QStringLiteral("The image has no pixels."));
    const qint64 rowBytes = qint64(size_.width()) * (format_ == Format::RGBA ? 4 : 3);
    // A row and its filter byte must fit an int, which allows 536870911 pixels in RGBA and
    // 715827882 in RGB.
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
        // pHYs counts pixels per metre, so 72 dpi is 2834.6, rounded to 2835.
        const quint32 perMetre = quint32(std::lround(dotsPerInch_ / 0.0254));
        QByteArray phys;
        PngStreamWriterDetail::appendBigEndian(phys, perMetre);
        PngStreamWriterDetail::appendBigEndian(phys, perMetre);
        phys.append(char(1)); // the unit is the metre
        if (!writeChunk("pHYs", phys)) return false;
    }

    // The zlib header of the pieces' raw deflate data: deflate with a 32 KB
    // window, no dictionary (0x78 0x01 is a multiple of 31 as required).
    idat_.append(char(0x78));
    idat_.append(char(0x01));
    return true;
}

// Without all, a rest smaller than a chunk waits for more data: 600 KB goes out as two chunks of
// 256 KB and 88 KB stay. Readers join the IDAT chunks, so a cut may fall anywhere in the stream.
bool PngStreamWriter::flushIdat(bool all)
{
    while (idat_.size() >= PngStreamWriterDetail::kIdatChunkSize || (all && !idat_.isEmpty())) {
        const qsizetype n = qMin(idat_.size(), PngStreamWriterDetail::kIdatChunkSize);
        if (!writeChunk("IDAT", idat_.left(n))) return false;
        idat_.remove(0, n);
    }
    return true;
}

PngStreamWriter::Piece PngStreamWriter::compressRows(const QImage& rows) const
{
    return compressRange(rows, 0, rows.height());
}

// Reads format_ and level_ and changes no member, which lets writeRows run it on several threads
// at once. If the compressor cannot start, the piece has rows but no data, and appendPiece reports
// that.
PngStreamWriter::Piece PngStreamWriter::compressRange(const QImage& rows, int first, int count) const
{
    Piece piece;
    piece.rows = count;
    piece.width = rows.width();
    if (rows.isNull() || count <= 0) return piece;
    const bool alpha = format_ == Format::RGBA;
    const int bpp = alpha ? 4 : 3;
    const qsizetype rowBytes = qsizetype(rows.width()) * bpp;
    // 32-bit images (what painting makes) are read as they are; others are
    // converted once.
    const bool direct32 = alpha ? rows.format() == QImage::Format_ARGB32
                                : (rows.format() == QImage::Format_RGB32 || rows.format() == QImage::Format_ARGB32);
    // Premultiplied images are converted too when writing RGBA, because PNG stores colours not
    // multiplied by alpha.
    const QImage::Format bytes = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    int offset = first;
    QImage converted;
    if (!direct32 && rows.format() != bytes) {
        // Only this piece's rows are copied, so they begin at row 0 of the copy and offset is
        // reset.
        converted = rows.copy(0, first, rows.width(), count).convertToFormat(bytes);
        offset = 0;
    }
    const QImage& source = converted.isNull() ? rows : converted;

    z_stream z{};
    // The negative window size asks for raw deflate with no header or checksum: begin() writes the
    // one header and finish() the one checksum for all pieces.
    if (deflateInit2(&z, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return piece;
    QByteArray batch;
    batch.reserve(PngStreamWriterDetail::kBatchBytes + rowBytes + 1);
    QByteArray current(rowBytes, Qt::Uninitialized);
    QByteArray previous(rowBytes, Qt::Uninitialized);
    uchar out[64 * 1024];
    auto compress = [&](int flush) {
        // The checksum and length are of the filtered rows before compression, filter bytes
        // included; appendPiece needs both.
        piece.adler = quint32(adler32_z(piece.adler, reinterpret_cast<const Bytef*>(batch.constData()), size_t(batch.size())));
        piece.length += batch.size();
        z.next_in = reinterpret_cast<Bytef*>(batch.data());
        z.avail_in = uInt(batch.size());
        // A full output buffer means zlib may have more to give, so the loop goes on until some
        // room is left.
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            deflate(&z, flush);
            piece.deflated.append(reinterpret_cast<const char*>(out), qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
        batch.clear();
    };
    for (int y = 0; y < count; ++y) {
        uchar* cur = reinterpret_cast<uchar*>(current.data());
        if (direct32) {
            const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(offset + y));
            for (int x = 0; x < source.width(); ++x, cur += bpp) {
                cur[0] = uchar(qRed(line[x]));
                cur[1] = uchar(qGreen(line[x]));
                cur[2] = uchar(qBlue(line[x]));
                if (alpha) cur[3] = uchar(qAlpha(line[x]));
            }
        } else {
            // Scan lines of a QImage are padded to 4 bytes; copying rowBytes leaves the padding
            // out.
            std::memcpy(cur, source.constScanLine(offset + y), size_t(rowBytes));
        }
        // The pixel loop has moved cur to the end of the row, so it is set back to the start.
        cur = reinterpret_cast<uchar*>(current.data());
        const uchar* prev = reinterpret_cast<const uchar*>(previous.constData());
        const qsizetype start = batch.size();
        batch.resize(start + rowBytes + 1);
        // Taken after the resize, which may move the buffer.
        uchar* f = reinterpret_cast<uchar*>(batch.data()) + start;
        if (y == 0) {
            // A piece's first row looks only at itself ("sub"), so pieces
            // need nothing of each other; a chart's white space and flat
            // fills become runs of zeros either way.
            f[0] = 1;
            // Differences wrap at 256: the RGB pixels 10 20 30 and 15 20 28 become 10 20 30 5 0
            // 254.
            for (qsizetype i = 0; i < rowBytes; ++i) f[i + 1] = uchar(cur[i] - (i >= bpp ? cur[i - bpp] : 0));
        } else {
            // "Up": edges and fills repeat row after row.
            f[0] = 2;
            for (qsizetype i = 0; i < rowBytes; ++i) f[i + 1] = uchar(cur[i] - prev[i]);
        }
        // The next row is compared with the unfiltered bytes of this one, so those are kept and
        // not the filtered ones.
        current.swap(previous);
        // zlib may hold back output here. The sync flush after the loop brings it out, even if
        // this call has just emptied the batch.
        if (batch.size() >= PngStreamWriterDetail::kBatchBytes) compress(Z_NO_FLUSH);
    }
    // A sync flush ends the piece on a byte boundary with a non-final block,
    // so pieces simply follow one another in the stream.
    compress(Z_SYNC_FLUSH);
    // The stream is still open at this point, as the final block comes from finish().
    deflateEnd(&z);
    return piece;
}

// Pieces must come in order from top to bottom; the width and the number of rows are checked, but
// a piece does not know its position.
bool PngStreamWriter::appendPiece(const Piece& piece)
{
    if (!begin()) return false;
    if (finished_) return fail(QStringLiteral("The image is already complete."));
    if (piece.width != size_.width()) return fail(QStringLiteral("The rows are not as wide as the image."));
    if (rowsWritten_ + qint64(piece.rows) > size_.height()) return fail(QStringLiteral("More rows than the image has."));
    if (piece.rows > 0 && piece.deflated.isEmpty()) return fail(QStringLiteral("The compressor failed."));
    // Gives the checksum that one run over all the rows would have given. It needs the
    // uncompressed length of the second part, and the order of the two matters.
    adler_ = quint32(adler32_combine(adler_, piece.adler, z_off_t(piece.length)));
    idat_.append(piece.deflated);
    rowsWritten_ += piece.rows;
    return flushIdat(false);
}

bool PngStreamWriter::writeRows(const QImage& rows)
{
    if (!begin()) return false;
    if (finished_) return fail(QStringLiteral("The image is already complete."));
    if (rows.isNull() || rows.width() != size_.width())
        return fail(QStringLiteral("The rows are not as wide as the image."));
    if (rowsWritten_ + qint64(rows.height()) > size_.height())
        return fail(QStringLiteral("More rows than the image has."));
    const qint64 bytes = qint64(rows.width()) * rows.height() * (format_ == Format::RGBA ? 4 : 3);
    // Up to 8 threads, with at least 256 KB for each on average: 1000 x 500 RGB pixels are 1500000
    // bytes, so at most 5. Strips below 512 KB stay on the calling thread.
    const int threads = int(qMin<qint64>(qMin(QThread::idealThreadCount(), 8),
                                         qMin<qint64>(rows.height(), bytes / PngStreamWriterDetail::kParallelBytes)));
    if (threads <= 1) return appendPiece(compressRows(rows));
    std::vector<Piece> pieces;
    // Sized before any thread starts, so each worker fills its own slot and the vector does not
    // move under them.
    pieces.resize(size_t(threads));
    std::vector<std::thread> workers;
    // Rounded up, so the last share can be smaller or missing: 9 rows for 8 threads give a step of
    // 2 and five workers, with 2, 2, 2, 2 and 1 rows.
    const int step = (rows.height() + threads - 1) / threads;
    for (int i = 0; i < threads; ++i) {
        const int y = i * step;
        const int h = qMin(step, rows.height() - y);
        if (h <= 0) break;
        workers.emplace_back([this, &pieces, &rows, i, y, h] { pieces[size_t(i)] = compressRange(rows, y, h); });
    }
    // The workers refer to rows and pieces, so all must end before the pieces are read or the
    // method returns.
    for (std::thread& worker : workers) worker.join();
    // Counts workers and not pieces, as slots without a worker hold nothing. Going by index keeps
    // the rows in order.
    for (size_t i = 0; i < workers.size(); ++i)
        if (!appendPiece(pieces[i])) return false;
    return true;
}

// Calling it again after success does nothing. The device is left open.
bool PngStreamWriter::finish()
{
    if (!begin()) return false;
    if (finished_) return true;
    if (rowsWritten_ != size_.height()) return fail(QStringLiteral("Not every row of the image was written."));
    // The final (empty, fixed-code) block, then the checksum of all rows.
    idat_.append(char(0x03));
    // 0x03 holds the final bit and the fixed-code type; the seven zero bits of the end-of-block
    // code run on into this second byte.
    idat_.append(char(0x00));
    PngStreamWriterDetail::appendBigEndian(idat_, adler_);
    if (!flushIdat(true)) return false;
    if (!writeChunk("IEND", QByteArray())) return false;
    // Set last, so an image whose closing chunks failed does not count as complete.
    finished_ = true;
    return true;
}

} // namespace Platform
