#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>


class QIODevice;

namespace Platform {

// Writes a PNG of a size known in advance into a device, rows top to bottom
// in as many calls as the caller likes, so that an image far larger than
// memory allows can be written strip by strip: memory stays at one strip plus
// the compressor's window. 8-bit RGB or RGBA, with the resolution recorded
// (pHYs) when one is given.
class PngStreamWriter {
public:
    enum class Format { RGB, RGBA };

    // dotsPerInch 0 records no resolution. compressionLevel is zlib's 0-9.
    PngStreamWriter(QIODevice* device, const QSize& size, Format format = Format::RGB, int dotsPerInch = 0,
                    int compressionLevel = 1);
    ~PngStreamWriter();
    PngStreamWriter(const PngStreamWriter&) = delete;
    PngStreamWriter& operator=(const PngStreamWriter&) = delete;

    QSize size() const { return size_; }
    int rowsWritten() const { return rowsWritten_; }

    // The signature and header chunks; called by the first writeRows when
    // not called before. False for an empty or too large size, or a device
    // that cannot be written.
    bool begin();
    // Appends the image's rows (its width must be the PNG's; any format, it
    // is converted). False when the rows would run past the PNG's height or
    // the device fails. Large strips are compressed on several threads.
    bool writeRows(const QImage& rows);

    // Rows compressed on their own, to be appended in order later: a caller
    // may make pieces on several threads at once (compressRows touches no
    // state of the writer) and append them on one.
    struct Piece {
        QByteArray deflated;  // raw deflate blocks, byte aligned, not final
        quint32 adler = 1;    // checksum of the filtered rows
        qint64 length = 0;    // bytes of filtered rows
        int rows = 0;
        int width = 0;
    };
    Piece compressRows(const QImage& rows) const;
    bool appendPiece(const Piece& piece);
    // Writes the rest of the data; false unless every row has been written.
    bool finish();

    // Why the last call failed.
    QString errorString() const { return error_; }

private:
    bool fail(const QString& reason);
    Piece compressRange(const QImage& rows, int first, int count) const;
    bool writeChunk(const char type[4], const QByteArray& data);
    bool flushIdat(bool all);
    QIODevice* device_;
    QSize size_;
    Format format_;
    int dotsPerInch_;
    int level_;
    int rowsWritten_ = 0;
    bool begun_ = false;
    bool finished_ = false;
    bool failed_ = false;
    QString error_;
    quint32 adler_ = 1;     // of all rows appended so far
    QByteArray idat_;       // compressed bytes not yet written as a chunk
};

} // namespace Platform
