/*
 * Draws numbered pages through one supplied routine and sends them to a PDF, to PNG images or to a
 * printer. The pages and their sizes are checked first, then drawOne sets up and draws one page at
 * a time and may be cancelled between pages. PDFs come from Qt's writer; when there is an author,
 * a bookmark or a link, that document goes to a temporary file and addPdfAdditions appends the
 * rest as an incremental update. Target files go through QSaveFile, so they are replaced only on
 * commit. Failures come back as false or an empty result.
 */
#include "Platform/UI/PageOutput.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/MemoryRelease.h"
#include "Platform/UI/ScriptedAnswerer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtMath>

// The PDF library's old smart pointer is not used here.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Platform {

namespace PageOutputDetail {

// Sizes within half a point are the same sheet (sheets come in whole points).
constexpr qreal sameSizeTolerance = 0.5;

// Answers false in each case, so that a bool method can end with it in one return statement.
// Methods that answer data call it and then return an empty value. A null error only means that
// the description is dropped.
bool fail(Error* error, qint64 code, const QString& description)
{
    if (error) *error = Error(PageOutputErrorDomain, code, description);
    return false;
}

QString displayName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // The root folder and paths that end in a slash have an empty file name, so the whole path is
    // shown for them.
    return name.isEmpty() ? path : name;
}

// Answers false like fail. A permissions error gets a code of its own, so that callers can tell it
// from other failures to write, and the device's own message goes into the failure reason.
bool fileError(Error* error, const QFileDevice& file, const QString& path)
{
    if (!error) return false;
    const qint64 code = file.error() == QFileDevice::PermissionsError ? FileWriteNoPermissionError
                                                                      : FileWriteUnknownError;
    const QString folder = QFileInfo(path).absolutePath();
    *error = Error(CocoaErrorDomain, code,
                   QStringLiteral("The file “%1” couldn’t be saved in the folder “%2”.")
                       .arg(displayName(path), displayName(folder)),
                   QString(),
                   {{FilePathErrorKey, path},
                    {LocalizedFailureReasonErrorKey, file.errorString()}});
    return false;
}

QSize pixelSize(const QSizeF& pageSize, qreal scale)
{
    // A tiny tolerance keeps 595 × 2 from becoming 1191 through rounding.
    return QSize(qCeil(pageSize.width() * scale - 1e-6), qCeil(pageSize.height() * scale - 1e-6));
}

QPageLayout layoutOfPage(const QSizeF& size)
{
    // The sheet as given, wide or high; no margins, as the page draws its own.
    return QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// ---- PDF structure added to the Qt writer's output ----
//
// The outline, the links and the author go after the Qt writer's document as
// an incremental update: the pages' objects are copied byte for byte, the
// objects that change (the catalogue, the pages that get links, the document
// information) are written again after them with the new ones, and a cross
// reference section of their own points back to the document's. The PDF
// library only reads where the pages and the catalogue are; nothing of a
// long document's thousands of links is held in its object model.

// A PDF text string: literal when the text is printable ASCII, which reads
// the same in PDFDocEncoding, else UTF-16BE after a byte order mark in hex.
std::string textString(const QString& text)
{
    // Tab, line feed and carriage return pass because the literal form can escape them. A single
    // character outside this set, such as é, sends the whole string to the hex form.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7f) || u == '\t' || u == '\n' || u == '\r';
    });
    std::string out;
    if (ascii) {
        out.reserve(size_t(text.size()) + 2);
        out.push_back('(');
        for (const QChar c : text) {
            const char ch = char(c.unicode());
            switch (ch) {
            // Parentheses delimit a literal string and the backslash starts an escape, so each is
            // written after a backslash: a(b) becomes (a\(b\)).
            case '(': case ')': case '\\': out.push_back('\\'); out.push_back(ch); break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out.push_back(ch);
            }
        }
        out.push_back(')');
        return out;
    }
    static const char hex[] = "0123456789ABCDEF";
    out.reserve(6 + size_t(text.size()) * 4);
    out += "<FEFF";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Each UTF-16 unit gives four digits, highest first, so é (U+00E9) ends up as <FEFF00E9>.
        // A character beyond U+FFFF is already two units in a QString and comes out as the
        // surrogate pair that UTF-16BE asks for.
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(u >> shift) & 0xf]);
    }
    out.push_back('>');
    return out;
}

// A number as PDF writes it: at most three decimals, no trailing zeros.
std::string number(double value)
{
    // PDF has no notation for infinity or NaN, so both become 0.
    if (!std::isfinite(value)) value = 0;
    // The format 'f' avoids exponents, which PDF numbers do not allow. Its three decimals also
    // guarantee a point that stops the trimming of zeros: 100 goes from 100.000 to 100. and then
    // to 100, not to 1.
    QByteArray text = QByteArray::number(value, 'f', 3);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    // A tiny negative value such as -0.0001 is rounded to -0.000 and trimmed to -0.
    if (text == "-0") text = "0";
    return text.toStdString();
}

// An indirect reference as PDF writes it: object 12 gives 12 0 R.
std::string reference(int object, int generation = 0)
{
    return std::to_string(object) + ' ' + std::to_string(generation) + " R";
}

// The pages' geometry in PDF space: what the page object says.
struct PdfPage {
    QPDFObjectHandle object;
    QPDFObjGen id;
    QPDFObjectHandle::Rectangle mediaBox;
    double userUnit = 1; // points per unit of a very large page's space
};

// Positions in the result are the page indexes that bookmarks and links use, as the pages come in
// document order. The entries hold handles into pdf, so pdf has to outlive them.
std::vector<PdfPage> pdfPages(QPDF& pdf)
{
    std::vector<PdfPage> pages;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        PdfPage entry;
        entry.object = page.getObjectHandle();
        entry.id = entry.object.getObjGen();
        entry.mediaBox = page.getMediaBox().getArrayAsRectangle();
        QPDFObjectHandle unit = entry.object.getKey("/UserUnit");
        // Without a positive /UserUnit the default of 1 stays, which also keeps writeLinks from
        // dividing by 0.
        if (unit.isNumber() && unit.getNumericValue() > 0) entry.userUnit = unit.getNumericValue();
        pages.push_back(entry);
    }
    return pages;
}

// Opens a page at its top left, keeping the viewer's zoom.
std::string destination(const PdfPage& page)
{
    // For page object 4 with a media box of 595 × 842 at the origin this gives [4 0 R /XYZ 0 842
    // null].
    return '[' + reference(page.id.getObj(), page.id.getGen()) + " /XYZ " + number(page.mediaBox.llx) + ' '
           + number(page.mediaBox.ury) + " null]";
}

// A dictionary's text with some keys replaced or added (values as text).
std::string dictionaryWith(QPDFObjectHandle dictionary, const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::string out = "<<";
    // Changed keys are left out here and appended after the loop, so that no key stands in the
    // dictionary twice. Values that are indirect unparse as references, so the objects they point
    // to stay where they are in the original.
    for (const std::string& key : dictionary.getKeys()) {
        const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == key; });
        if (changed) continue;
        // The key goes through newName so that characters a PDF name cannot hold as they are get
        // their # escapes.
        out += ' ' + QPDFObjectHandle::newName(key).unparse() + ' ' + dictionary.getKey(key).unparse();
    }
    for (const auto& [key, value] : changes) out += ' ' + key + ' ' + value;
    out += " >>";
    return out;
}

// Where the document's last cross reference section starts, from its tail.
qint64 startOfCrossReference(const QByteArray& tail)
{
    // The last occurrence counts, since a document that was updated has one for each of its
    // sections. From startxref, a line end and 1234 the result is 1234; the 9 below is the length
    // of the keyword.
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0) throw std::runtime_error("the document has no cross reference");
    qsizetype i = at + 9;
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\r' || tail[i] == '\n')) ++i;
    qint64 offset = 0;
    bool digits = false;
    for (; i < tail.size() && tail[i] >= '0' && tail[i] <= '9'; ++i) {
        offset = offset * 10 + (tail[i] - '0');
        digits = true;
    }
    // The flag tells missing digits from an offset that is really 0.
    if (!digits) throw std::runtime_error("the document's cross reference has no offset");
    return offset;
}

// Writes the original document and then the update, buffered, counting
// where each object lands.
class IncrementalUpdate {
public:
    // The device must be open for writing, outlive this object and stand at its start, because
    // offsets are counted from 0 here and not asked of it. firstFreeObject is the original's
    // /Size, which is one above its highest object number. The calls come in the order
    // copyOriginal, writeObject for each object, finish.
    IncrementalUpdate(QIODevice* device, int firstFreeObject)
        : device_(device), nextObject_(firstFreeObject)
    {
        buffer_.reserve(BufferSize + 4096);
    }

    // Takes the bytes of pdf when path is empty, else reads the file in pieces of 1 MiB so that a
    // long document is not held in memory whole. It has to come before the first writeObject: the
    // original's cross references hold offsets from the start, and they stay true only if its
    // bytes keep their places.
    void copyOriginal(const QByteArray& pdf, const QString& path)
    {
        QByteArray last;
        if (path.isEmpty()) {
            write(pdf.constData(), size_t(pdf.size()));
            last = pdf.right(1);
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
            QByteArray chunk;
            while (!(chunk = file.read(1 << 20)).isEmpty()) {
                write(chunk.constData(), size_t(chunk.size()));
                last = chunk.right(1);
            }
            // read answers an empty array at the end of the file and on failure alike, so the
            // error has to tell the two apart.
            if (file.error() != QFileDevice::NoError) throw std::runtime_error(file.errorString().toStdString());
        }
        // The last byte was kept for this: the first new object has to start on a line of its own
        // even when the original does not end with a line break.
        if (last != "\n" && last != "\r") write("\n");
    }

    // Only reserves a number, so that other objects can refer to it before it is written. It still
    // needs a writeObject before finish, which lists just the objects that were written.
    int newObject() { return nextObject_++; }
    int size() const { return nextObject_; }

    void writeObject(int object, int generation, const std::string& body)
    {
        // Recorded before the first byte goes out, as the entry has to point at the object's
        // number. Passing a number and generation of the original document replaces that object,
        // because readers take the newest entry. Within one update each object may be written only
        // once.
        entries_.push_back({object, generation, offset_});
        write(std::to_string(object) + ' ' + std::to_string(generation) + " obj\n");
        write(body);
        write("\nendobj\n");
    }

    // The cross reference section of the update and its trailer.
    void finish(const std::string& trailerEntries)
    {
        // Sorting puts consecutive numbers side by side, so that each run can share one
        // subsection. Objects 3, 20, 21 and 22 give the headers 3 1 and 20 3, each a first number
        // and a count.
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.object < b.object; });
        const qint64 start = offset_;
        write("xref\n");
        for (size_t i = 0; i < entries_.size();) {
            size_t end = i + 1;
            while (end < entries_.size() && entries_[end].object == entries_[end - 1].object + 1) ++end;
            write(std::to_string(entries_[i].object) + ' ' + std::to_string(end - i) + '\n');
            for (; i < end; ++i) {
                char line[32];
                // An entry is exactly 20 bytes: ten digits, a space, five digits, a space, the
                // letter n and a two-byte line end. Readers work out an entry's place from that
                // length, so the widths must not change.
                std::snprintf(line, sizeof line, "%010lld %05d n\r\n", static_cast<long long>(entries_[i].offset),
                              entries_[i].generation);
                write(line, 20);
            }
        }
        // /Size covers the original's objects as well as the new ones, since numbering went on
        // from there. The number after startxref is where the xref keyword above begins.
        write("trailer\n<< /Size " + std::to_string(nextObject_) + trailerEntries + " >>\nstartxref\n"
              + std::to_string(start) + "\n%%EOF\n");
        // Destroying the object does not write what is left in buffer_, so the end of the document
        // would be missing without this.
        flush();
    }

private:
    static constexpr size_t BufferSize = 1 << 16;
    struct Entry {
        int object;
        int generation;
        qint64 offset;
    };

    void write(const std::string& text) { write(text.data(), text.size()); }
    void write(const char* text) { write(text, std::strlen(text)); }
    void write(const char* data, size_t length)
    {
        // Counts the bytes still in the buffer too, so offset_ is the place of the next byte in
        // the finished output, whether or not the earlier ones have reached the device.
        offset_ += qint64(length);
        if (buffer_.size() + length > BufferSize) {
            flush();
            // A piece larger than the buffer goes straight to the device, as the pieces of 1 MiB
            // from copyOriginal do. The flush before it keeps the bytes in order.
            if (length > BufferSize) {
                writeOut(data, length);
                return;
            }
        }
        buffer_.append(data, length);
    }
    void flush()
    {
        writeOut(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    void writeOut(const char* data, size_t length)
    {
        while (length > 0) {
            const qint64 written = device_->write(data, qint64(length));
            // A device may take only part of the data, and the loop then offers the rest. An
            // answer of 0 counts as failure, since the loop would otherwise not end.
            if (written <= 0) throw std::runtime_error(device_->errorString().toStdString());
            data += written;
            length -= size_t(written);
        }
    }

    // Not owned.
    QIODevice* device_;
    // The next number to hand out, and so the /Size of the trailer too.
    int nextObject_;
    qint64 offset_ = 0;
    std::string buffer_;
    std::vector<Entry> entries_;
};

// The outline's objects; answers the outline's own object.
int writeOutline(IncrementalUpdate& update, const std::vector<PdfPage>& pages, const QList<PageOutput::Bookmark>& bookmarks)
{
    const qsizetype count = bookmarks.size();
    // Parents from the levels (checked before: the first is a top entry and
    // a level rises by one at a time); -1 is the outline itself.
    std::vector<qsizetype> parent(size_t(count), -1);
    std::vector<qsizetype> path; // the latest entry of each level so far
    for (qsizetype i = 0; i < count; ++i) {
        const size_t level = size_t(bookmarks[i].level);
        // Cutting path to level entries leaves just the ancestors of this bookmark, so the last of
        // them is its parent. Levels 0, 1, 1, 0 give the parents -1, 0, 0, -1. A jump from level 0
        // to 2 would fill the gap with a 0 that is nobody's choice, which is why
        // checkBookmarksAndLinks has to run first.
        path.resize(level);
        parent[size_t(i)] = level == 0 ? -1 : path[level - 1];
        path.push_back(i);
    }
    // Entries shown below each entry while it is open: later entries are
    // deeper or siblings, so one pass from the end has every child's figure.
    std::vector<qint64> below(size_t(count), 0);
    qint64 topVisible = 0;
    for (qsizetype i = count - 1; i >= 0; --i) {
        // An entry counts itself, and its descendants only while it is open. For levels 0, 1, 1, 0
        // with the first entry open, below[0] is 2 and topVisible 4; with it closed, below[0] is
        // still 2 but topVisible is 2.
        const qint64 shown = 1 + (bookmarks[i].open ? below[size_t(i)] : 0);
        if (parent[size_t(i)] < 0) topVisible += shown;
        else below[size_t(parent[size_t(i)])] += shown;
    }
    // Siblings, first and last children, by index (-1: none).
    std::vector<qsizetype> previous(size_t(count), -1), next(size_t(count), -1), first(size_t(count), -1),
        last(size_t(count), -1);
    qsizetype firstTop = -1, lastTop = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype up = parent[size_t(i)];
        // These are references, so the same code chains the top entries and the children of any
        // parent, and the assignments below store straight into the right pair of ends.
        qsizetype& head = up < 0 ? firstTop : first[size_t(up)];
        qsizetype& tail = up < 0 ? lastTop : last[size_t(up)];
        if (head < 0) head = i;
        else {
            next[size_t(tail)] = i;
            previous[size_t(i)] = tail;
        }
        tail = i;
    }

    // The outline takes the first number and the entries the block right after it, so item can
    // work out a reference from an index alone. No other newObject call may come in between. The
    // whole block is reserved before anything is written because entries refer ahead to later
    // siblings and children.
    const int outline = update.newObject();
    const int firstItem = outline + 1;
    for (qsizetype i = 0; i < count; ++i) update.newObject();
    const auto item = [firstItem](qsizetype index) { return reference(firstItem + int(index)); };
    std::string body = "<< /Type /Outlines";
    if (firstTop >= 0) body += " /First " + item(firstTop) + " /Last " + item(lastTop);
    body += " /Count " + std::to_string(topVisible) + " >>";
    update.writeObject(outline, 0, body);
    for (qsizetype i = 0; i < count; ++i) {
        const PageOutput::Bookmark& bookmark = bookmarks[i];
        const size_t at = size_t(i);
        body = "<< /Title " + textString(bookmark.title) + " /Parent "
               + (parent[at] < 0 ? reference(outline) : item(parent[at])) + " /Dest "
               + destination(pages[size_t(bookmark.pageIndex)]);
        if (previous[at] >= 0) body += " /Prev " + item(previous[at]);
        if (next[at] >= 0) body += " /Next " + item(next[at]);
        if (first[at] >= 0) body += " /First " + item(first[at]) + " /Last " + item(last[at]);
        // The sign says whether the entry starts open: with two entries below it, 2 shows them and
        // -2 hides them. An entry without children gets no /Count.
        if (below[at] > 0) body += " /Count " + std::to_string(bookmark.open ? below[at] : -below[at]);
        body += " >>";
        update.writeObject(firstItem + int(i), 0, body);
    }
    return outline;
}

// The link annotations, each page's in a list of its own.
void writeLinks(IncrementalUpdate& update, const std::vector<PdfPage>& pages, const QList<PageOutput::Link>& links,
                bool flipped, const std::function<qreal(int)>& pageHeight)
{
    // An index links thousands of times to a few hundred pages: the
    // destinations and the border are objects of their own, referred to by
    // every link.
    const int border = update.newObject();
    // The numbers are two corner radii and the line width, so a width of 0 means that no frame is
    // drawn around a link.
    update.writeObject(border, 0, "[0 0 0]");
    // The destination object of each target page, made at the first link to it. 0 stands for none
    // yet; newObject does not hand it out, as the numbers start at the document's /Size, which is
    // at least 1.
    std::vector<int> destinations(pages.size(), 0);
    std::vector<std::vector<int>> annotations(pages.size());
    for (const PageOutput::Link& link : links) {
        const PdfPage& page = pages[size_t(link.pageIndex)];
        // The rectangle where the routine's drawing lands: in Qt's space (y
        // down from the page's top) as GraphicsContext maps it, then in the
        // page's PDF space, whose y runs up from the media box's bottom.
        const QRectF qt = flipped ? link.rect
                                  : QRectF(link.rect.x(), pageHeight(link.pageIndex) - link.rect.bottom(), link.rect.width(),
                                           link.rect.height());
        // Link rectangles are in points while /Rect is in the page's own units: with a user unit
        // of 2, 100 points are 50 units.
        const double unit = page.userUnit;
        int& target = destinations[size_t(link.targetPageIndex)];
        if (target == 0) {
            target = update.newObject();
            update.writeObject(target, 0, destination(pages[size_t(link.targetPageIndex)]));
        }
        const int annotation = update.newObject();
        // /Rect is left, bottom, right, top, so Qt's lower edge comes before its upper one. On a
        // page 800 points high, an unflipped rectangle at y 100 with height 20 lies at 680 to 700
        // in Qt's space, and here at 800 - 700 = 100 to 800 - 680 = 120.
        update.writeObject(annotation, 0,
                           "<< /Type /Annot /Subtype /Link /Rect [" + number(page.mediaBox.llx + qt.left() / unit) + ' '
                               + number(page.mediaBox.ury - qt.bottom() / unit) + ' '
                               + number(page.mediaBox.llx + qt.right() / unit) + ' '
                               + number(page.mediaBox.ury - qt.top() / unit) + "] /Border " + reference(border)
                               + " /P " + reference(page.id.getObj(), page.id.getGen()) + " /Dest " + reference(target)
                               + " >>");
        annotations[size_t(link.pageIndex)].push_back(annotation);
    }
    // The pages with links, again, with the links after any they had.
    for (size_t p = 0; p < pages.size(); ++p) {
        if (annotations[p].empty()) continue;
        std::string list = "[";
        QPDFObjectHandle pageObject = pages[p].object;
        // A missing /Annots comes back as a null object, which is no array, so such a page simply
        // starts with an empty list.
        QPDFObjectHandle existing = pageObject.getKey("/Annots");
        if (existing.isArray())
            for (QPDFObjectHandle item : existing.getArrayAsVector()) list += item.unparse() + ' ';
        for (const int annotation : annotations[p]) list += reference(annotation) + ' ';
        // Replaces the space after the last reference; there is at least one, as pages without
        // links were skipped.
        list.back() = ']';
        // Written under the page's own number and generation, so that the references to it from
        // the page tree, the links and the outline reach the new version.
        update.writeObject(pages[p].id.getObj(), pages[p].id.getGen(), dictionaryWith(pages[p].object, {{"/Annots", list}}));
    }
}

} // namespace PageOutputDetail


PageOutput::PageOutput(int pageCount, const QSizeF& pageSize, DrawPage drawPage)
    : pageCount_(pageCount), pageSize_(pageSize), drawPage_(std::move(drawPage))
{
}

PageOutput::PageOutput(const PrintInfo& printInfo, int pageCount, DrawPage drawPage)
    : pageCount_(pageCount), pageSize_(printInfo.paperSize()),
      margins_(printInfo.leftMargin(), printInfo.topMargin(), printInfo.rightMargin(), printInfo.bottomMargin()),
      drawPage_(std::move(drawPage))
{
}

QRectF PageOutput::pageRect() const
{
    // -1 is no page's index, so this uses the common size.
    return pageRectOfPage(-1);
}

QSizeF PageOutput::pageSizeOfPage(int pageIndex) const
{
    // pageSizes_ may be shorter than the number of pages; pages beyond its end have the common
    // size.
    return pageIndex >= 0 && pageIndex < pageSizes_.size() ? pageSizes_.at(pageIndex) : pageSize_;
}

QRectF PageOutput::pageRectOfPage(int pageIndex) const
{
    const QSizeF size = pageSizeOfPage(pageIndex);
    const qreal width = size.width() - margins_.left() - margins_.right();
    const qreal height = size.height() - margins_.top() - margins_.bottom();
    // y starts at the top edge when flipped and at the bottom edge otherwise, so the offset is the
    // margin on that side. With margins of 72 at the top and 36 at the bottom, it is 72 when
    // flipped and 36 when not.
    return QRectF(margins_.left(), flipped_ ? margins_.top() : margins_.bottom(), width, height);
}

bool PageOutput::checkPages(Error* error) const
{
    if (pageCount_ < 1 || !drawPage_)
        return PageOutputDetail::fail(error, PageOutputNoPagesError, QStringLiteral("There are no pages to output."));
    QList<QSizeF> sizes = pageSizes_;
    // The common size is checked even if each page has one of its own, because pageRect and
    // placementOnSheet work with it.
    sizes.prepend(pageSize_);
    for (const QSizeF& size : sizes) {
        const qreal width = size.width(), height = size.height();
        // NaN has to be tested for by itself, since it is neither below nor equal to 0 and would
        // pass the other two comparisons.
        if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
            return PageOutputDetail::fail(error, PageOutputEmptyPageSizeError,
                        QStringLiteral("The pages cannot be output because their size (%1 × %2 points) is empty.")
                            .arg(width)
                            .arg(height));
    }
    return true;
}

// Establishes what writeOutline and writeLinks rely on when they use these values as vector
// indexes. A level may fall by any amount but rise only by one: 0, 1, 2, 0 passes and 0, 2 does
// not.
bool PageOutput::checkBookmarksAndLinks(Error* error) const
{
    int previousLevel = -1;
    for (const Bookmark& bookmark : bookmarks_) {
        // The index is widened before 1 is added for the message, as a wrong one may be the
        // largest int.
        if (bookmark.pageIndex < 0 || bookmark.pageIndex >= pageCount_)
            return PageOutputDetail::fail(error, PageOutputBadBookmarkError,
                        QStringLiteral("The bookmark “%1” opens page %2; the output has %3 pages.")
                            .arg(bookmark.title, QString::number(qint64(bookmark.pageIndex) + 1), QString::number(pageCount_)));
        const QString level = QString::number(bookmark.level);
        if (bookmark.level < 0)
            return PageOutputDetail::fail(error, PageOutputBadBookmarkError,
                        QStringLiteral("The bookmark “%1” is at level %2; levels start at 0.").arg(bookmark.title, level));
        // The rule after this one would refuse the same bookmark, but its message names the level
        // of the bookmark before, and the first has none.
        if (previousLevel < 0 && bookmark.level > 0)
            return PageOutputDetail::fail(error, PageOutputBadBookmarkError,
                        QStringLiteral("The bookmark “%1” is at level %2, but the first bookmark must be at level 0.")
                            .arg(bookmark.title, level));
        if (bookmark.level > previousLevel + 1)
            return PageOutputDetail::fail(error, PageOutputBadBookmarkError,
                        QStringLiteral("The bookmark “%1” is at level %2 after one at level %3; a level rises by one at a time.")
                            .arg(bookmark.title, level, QString::number(previousLevel)));
        previousLevel = bookmark.level;
    }
    for (const Link& link : links_) {
        if (link.pageIndex < 0 || link.pageIndex >= pageCount_ || link.targetPageIndex < 0
            || link.targetPageIndex >= pageCount_)
            return PageOutputDetail::fail(error, PageOutputBadLinkError,
                        QStringLiteral("A link from page %1 to page %2 cannot be made; the output has %3 pages.")
                            .arg(qint64(link.pageIndex) + 1).arg(qint64(link.targetPageIndex) + 1).arg(pageCount_));
        const QRectF& r = link.rect;
        if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height())
            || r.width() <= 0 || r.height() <= 0)
            return PageOutputDetail::fail(error, PageOutputBadLinkError,
                        QStringLiteral("The link on page %1 has no area to click.").arg(link.pageIndex + 1));
    }
    return true;
}

// Nothing is checked here; a wrong page or level comes out as an error from pdfData or writePDF.
// Bookmarks must be added in reading order, because a bookmark's parent is found from those added
// before it.
void PageOutput::addBookmark(const QString& title, int pageIndex, int level, bool open)
{
    bookmarks_.append(Bookmark{title, pageIndex, level, open});
}

// rect is in the page's drawing space, so its y runs up from the bottom unless the pages are
// flipped. writeLinks turns it into PDF space.
void PageOutput::addLink(int pageIndex, const QRectF& rect, int targetPageIndex)
{
    links_.append(Link{pageIndex, rect, targetPageIndex});
}

// Title and creator do not count, as renderPDF hands them to the Qt writer itself. Only these
// three need the second pass over the document.
bool PageOutput::hasPdfAdditions() const
{
    return !author_.isEmpty() || !bookmarks_.isEmpty() || !links_.isEmpty();
}

// Reads the finished document from pdf, or from the file at pdfPath when that is not empty, and
// writes it to device followed by the update. Exceptions from the PDF library and from the helpers
// are turned into an error at the end. By then part of the output may have reached device, so
// callers have to discard it when the answer is false.
bool PageOutput::addPdfAdditions(const QByteArray& pdf, const QString& pdfPath, QIODevice* device, Error* error) const
{
    try {
        // Read only: the pages, the catalogue and the information.
        QPDF document;
        document.setSuppressWarnings(true);
        QByteArray tail;
        if (pdfPath.isEmpty()) {
            document.processMemoryFile("page output", pdf.constData(), size_t(pdf.size()));
            tail = pdf.right(1024);
        } else {
            document.processFile(QFile::encodeName(pdfPath).constData());
            QFile file(pdfPath);
            // The offset of the cross reference stands at the very end, so the last 1024 bytes are
            // enough to find it. The maximum keeps the position from going below 0 in a shorter
            // file.
            if (!file.open(QIODevice::ReadOnly) || !file.seek(std::max<qint64>(0, file.size() - 1024)))
                throw std::runtime_error(file.errorString().toStdString());
            tail = file.readAll();
        }
        const qint64 previousCrossReference = PageOutputDetail::startOfCrossReference(tail);
        const std::vector<PageOutputDetail::PdfPage> pages = PageOutputDetail::pdfPages(document);
        // Bookmarks and links were checked against pageCount_, so with fewer pages than that their
        // indexes would reach past the end of pages.
        if (pages.size() != size_t(pageCount_))
            throw std::runtime_error("the PDF writer made " + std::to_string(pages.size()) + " pages");
        QPDFObjectHandle trailer = document.getTrailer();
        QPDFObjectHandle sizeEntry = trailer.getKey("/Size");
        // /Size becomes the first new object number. It has to be positive, and the upper bound
        // keeps it within the int it is cast to.
        if (!sizeEntry.isInteger() || sizeEntry.getIntValue() < 1 || sizeEntry.getIntValue() > 8'000'000)
            throw std::runtime_error("the document's trailer has no size");

        PageOutputDetail::IncrementalUpdate update(device, int(sizeEntry.getIntValue()));
        update.copyOriginal(pdf, pdfPath);
        if (!links_.isEmpty())
            PageOutputDetail::writeLinks(update, pages, links_, flipped_, [this](int page) { return pageSizeOfPage(page).height(); });
        QPDFObjectHandle root = document.getRoot();
        if (!bookmarks_.isEmpty()) {
            const int outline = PageOutputDetail::writeOutline(update, pages, bookmarks_);
            // Viewers open with the bookmarks shown.
            const QPDFObjGen id = root.getObjGen();
            // The catalogue is written again under its own number with its other entries kept.
            // Links need no change to it, as they hang on their pages.
            update.writeObject(id.getObj(), id.getGen(),
                               PageOutputDetail::dictionaryWith(root, {{"/Outlines", PageOutputDetail::reference(outline)},
                                                                       {"/PageMode", "/UseOutlines"}}));
        }
        // Ends up as what the new trailer names as /Info, and stays empty when there is neither an
        // author nor an information dictionary.
        std::string info;
        QPDFObjectHandle infoObject = trailer.getKey("/Info");
        if (!author_.isEmpty()) {
            const std::string author = PageOutputDetail::textString(author_);
            // A dictionary that is an object of its own is replaced under its number, so the title
            // and creator in it are kept and the reference stays the same. One that stands
            // directly in the trailer has no number and moves into a new object, which also serves
            // when there was none.
            if (infoObject.isDictionary() && infoObject.isIndirect()) {
                const QPDFObjGen id = infoObject.getObjGen();
                update.writeObject(id.getObj(), id.getGen(), PageOutputDetail::dictionaryWith(infoObject, {{"/Author", author}}));
                info = infoObject.unparse();
            } else {
                const int object = update.newObject();
                update.writeObject(object, 0,
                                   infoObject.isDictionary() ? PageOutputDetail::dictionaryWith(infoObject, {{"/Author", author}})
                                                             : "<< /Author " + author + " >>");
                info = PageOutputDetail::reference(object);
            }
        } else if (infoObject.isDictionary()) {
            info = infoObject.unparse();
        }
        // Readers begin with the last trailer, so it has to name the catalogue, the information
        // and the identifier again. /Prev leads them on to the original's cross references for the
        // objects that were not written again.
        std::string trailerEntries = " /Root " + root.unparse();
        if (!info.empty()) trailerEntries += " /Info " + info;
        if (QPDFObjectHandle id = trailer.getKey("/ID"); id.isArray()) trailerEntries += " /ID " + id.unparse();
        trailerEntries += " /Prev " + std::to_string(previousCrossReference);
        update.finish(trailerEntries);
    } catch (const std::exception& exception) {
        return PageOutputDetail::fail(error, PageOutputPdfStructureError,
                    QStringLiteral("The PDF document could not be given its bookmarks, links and author (%1).")
                        .arg(QString::fromLocal8Bit(exception.what())));
    }
    return true;
}

bool PageOutput::checkIndex(int pageIndex, Error* error) const
{
    if (pageIndex < 0 || pageIndex >= pageCount_)
        return PageOutputDetail::fail(error, PageOutputPageOutOfRangeError,
                    QStringLiteral("There is no page %1; the output has %2 pages.").arg(pageIndex + 1).arg(pageCount_));
    return true;
}

bool PageOutput::drawOne(QPainter& painter, int pageIndex, Error* error) const
{
    // Asked before each page is drawn, with the index counted from 0. An answer of false ends the
    // whole output and is reported as a cancellation by the user, not as a failure.
    if (progress_ && !progress_(pageIndex, pageCount_)) {
        if (error) *error = userCancelledError();
        return false;
    }
    // Saving and restoring keeps the transforms, clips and pens that drawPage_ leaves behind from
    // reaching the next page. The inner block destroys context before the restore, while the
    // painter is still in the state the context was made on.
    painter.save();
    {
        GraphicsContext context(&painter, flipped_, pageSizeOfPage(pageIndex).height());
        drawPage_(context, pageIndex, pageRectOfPage(pageIndex));
    }
    painter.restore();
    return true;
}

// ---- PDF -------------------------------------------------------------------

bool PageOutput::renderPDF(QIODevice* device, Error* error) const
{
    // The Qt writer takes and frees buffers of a page's size for every page;
    // kept by the allocator, they are reused instead of faulted in afresh
    // (half the time of a long document).
    const FreedMemoryKeeper keeper;
    QPdfWriter writer(device);
    // One device unit per point, so the page's space needs no scaling.
    writer.setResolution(72);
    writer.setTitle(title_);
    writer.setCreator(creator_);
    // The first page starts with painter.begin, so its size has to be known before that. Later
    // pages get theirs ahead of newPage.
    writer.setPageLayout(PageOutputDetail::layoutOfPage(pageSizeOfPage(0)));
    QPainter painter;
    if (!painter.begin(&writer))
        return PageOutputDetail::fail(error, PageOutputPrintingError, QStringLiteral("The PDF document could not be started."));
    for (int i = 0; i < pageCount_; ++i) {
        // A page of another size than the one before: the writer takes its
        // layout for the page newPage starts.
        if (i > 0 && pageSizeOfPage(i) != pageSizeOfPage(i - 1)
            && !writer.setPageLayout(PageOutputDetail::layoutOfPage(pageSizeOfPage(i)))) {
            painter.end();
            return PageOutputDetail::fail(error, PageOutputPrintingError,
                        QStringLiteral("Page %1 of the PDF document could not be given its size.").arg(i + 1));
        }
        if (i > 0 && !writer.newPage()) {
            painter.end();
            return PageOutputDetail::fail(error, PageOutputPrintingError,
                        QStringLiteral("Page %1 of the PDF document could not be started.").arg(i + 1));
        }
        if (!drawOne(painter, i, error)) {
            painter.end();
            return false;
        }
    }
    if (!painter.end())
        return PageOutputDetail::fail(error, PageOutputPrintingError, QStringLiteral("The PDF document could not be finished."));
    return true;
}

QByteArray PageOutput::pdfData(Error* error) const
{
    // Both checks come before any drawing, so a bad bookmark is reported without a page having
    // been rendered.
    if (!checkPages(error) || !checkBookmarksAndLinks(error)) return {};
    if (!hasPdfAdditions()) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!renderPDF(&buffer, error)) return {};
        return data;
    }
    // The Qt writer's document goes to a file of its own, so that it and the
    // completed one are not both in memory at once (a book may be large).
    QTemporaryFile pages;
    if (!pages.open()) {
        PageOutputDetail::fileError(error, pages, pages.fileTemplate());
        return {};
    }
    if (!renderPDF(&pages, error)) return {};
    // addPdfAdditions opens the file again by its name, so bytes still waiting in this object's
    // buffer would be missing from what it reads. The temporary file itself is removed when pages
    // goes out of scope.
    if (!pages.flush()) {
        PageOutputDetail::fileError(error, pages, pages.fileName());
        return {};
    }
    QByteArray completed;
    // The document grows by its outline and links only: room for it at
    // once spares the copies (and a peak of both) of a doubling buffer.
    completed.reserve(qsizetype(pages.size() + pages.size() / 8 + 64 * 1024));
    QBuffer output(&completed);
    output.open(QIODevice::WriteOnly);
    if (!addPdfAdditions(QByteArray(), pages.fileName(), &output, error)) return {};
    return completed;
}

bool PageOutput::writePDF(const QString& path, Error* error) const
{
    if (!checkPages(error) || !checkBookmarksAndLinks(error)) return false;
    // The data is collected beside the target and takes its place only in commit, so each early
    // return below leaves a file already at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return PageOutputDetail::fileError(error, file, path);
    if (!hasPdfAdditions()) {
        if (!renderPDF(&file, error)) {
            file.cancelWriting();
            return false;
        }
    } else {
        // The Qt writer's document goes to a file of its own (a book may be
        // large), which the additions read; the result goes to the target.
        QTemporaryFile pages;
        if (!pages.open()) return PageOutputDetail::fileError(error, pages, pages.fileTemplate());
        if (!renderPDF(&pages, error)) {
            file.cancelWriting();
            return false;
        }
        if (!pages.flush()) {
            file.cancelWriting();
            return PageOutputDetail::fileError(error, pages, pages.fileName());
        }
        if (!addPdfAdditions(QByteArray(), pages.fileName(), &file, error)) {
            // Has to be read before cancelWriting, which sets an error on the file by itself. It
            // tells a target that could not be written from a document that could not be
            // completed, for which addPdfAdditions has already filled in error.
            const bool writeFailed = file.error() != QFileDevice::NoError;
            file.cancelWriting();
            return writeFailed ? PageOutputDetail::fileError(error, file, path) : false;
        }
    }
    // Catches a write that failed while the pages were drawn without renderPDF having noticed;
    // commit is tried only when there was none.
    if (file.error() != QFileDevice::NoError || !file.commit()) return PageOutputDetail::fileError(error, file, path);
    return true;
}

// ---- PNG -------------------------------------------------------------------

QImage PageOutput::image(int pageIndex, qreal scale, Error* error) const
{
    if (!checkPages(error) || !checkIndex(pageIndex, error)) return {};
    if (!std::isfinite(scale) || scale <= 0) {
        PageOutputDetail::fail(error, PageOutputBadScaleError, QStringLiteral("The image scale %1 is not a positive number.").arg(scale));
        return {};
    }
    const QSize size = PageOutputDetail::pixelSize(pageSizeOfPage(pageIndex), scale);
    // Made ahead of the tests because the size limit and a failed allocation share the message.
    const QString tooLarge = QStringLiteral("The image of %1 × %2 pixels is too large; at most %3 pixels per side can be made.")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(maximumImageSide);
    if (size.width() > maximumImageSide || size.height() > maximumImageSide) {
        PageOutputDetail::fail(error, PageOutputImageTooLargeError, tooLarge);
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) { // out of memory
        PageOutputDetail::fail(error, PageOutputImageTooLargeError, tooLarge);
        return {};
    }
    // An invalid colour stands for no background and leaves the image transparent where the page
    // draws nothing.
    image.fill(imageBackgroundColor_.isValid() ? imageBackgroundColor_ : QColor(Qt::transparent));
    // A point is 1/72 inch and an inch 0.0254 metres, so a scale of 1 gives 72 / 0.0254, rounded
    // to 2835 dots per metre. With this the image has the page's physical size at any scale.
    const int dotsPerMeter = qRound(72.0 * scale / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    // From here on one unit of the painter is a point, as in the PDF, so the same drawing routine
    // serves both.
    painter.scale(scale, scale);
    if (!drawOne(painter, pageIndex, error)) return {};
    // Ended by hand so that the painter has let go of image before it is returned; its destructor
    // would run only after the return value was made.
    painter.end();
    return image;
}

QByteArray PageOutput::pngData(int pageIndex, qreal scale, Error* error) const
{
    const QImage page = image(pageIndex, scale, error);
    // error was filled in by image already and is left as it is.
    if (page.isNull()) return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!page.save(&buffer, "PNG")) {
        PageOutputDetail::fail(error, PageOutputImageTooLargeError, QStringLiteral("The image could not be encoded as PNG."));
        return {};
    }
    return data;
}

bool PageOutput::writePNG(const QString& path, int pageIndex, qreal scale, Error* error) const
{
    const QImage page = image(pageIndex, scale, error);
    if (page.isNull()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return PageOutputDetail::fileError(error, file, path);
    // When saving fails, commit is not reached and the file's destructor discards what was
    // written.
    if (!page.save(&file, "PNG") || !file.commit()) return PageOutputDetail::fileError(error, file, path);
    return true;
}

// Numbers count from 1 and go before the extension: book.png with three pages gives book-1.png,
// book-2.png and book-3.png. For a single page the path is used unchanged, even without .png at
// its end.
QString PageOutput::pngPathForPage(const QString& path, int pageIndex, int pageCount)
{
    if (pageCount == 1) return path;
    QString stem = path;
    if (stem.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) stem.chop(4);
    return stem + QStringLiteral("-%1.png").arg(pageIndex + 1);
}

QStringList PageOutput::writePNGs(const QString& path, qreal scale, Error* error) const
{
    if (!checkPages(error)) return {};
    // Every page is written before any file replaces what is at its path.
    std::vector<std::unique_ptr<QSaveFile>> files;
    QStringList paths;
    for (int i = 0; i < pageCount_; ++i) {
        const QString pagePath = pngPathForPage(path, i, pageCount_);
        const QImage page = image(i, scale, error);
        // Returning here or below destroys the files collected so far without a commit, so their
        // contents are dropped and nothing at the target paths has changed.
        if (page.isNull()) return {};
        auto file = std::make_unique<QSaveFile>(pagePath);
        if (!file->open(QIODevice::WriteOnly)) {
            PageOutputDetail::fileError(error, *file, pagePath);
            return {};
        }
        if (!page.save(file.get(), "PNG")) {
            PageOutputDetail::fileError(error, *file, pagePath);
            return {};
        }
        files.push_back(std::move(file));
        paths << pagePath;
    }
    // Reached only when each page has been rendered and saved, so errors in drawing or encoding
    // cannot occur between two replacements.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]->commit()) {
            PageOutputDetail::fileError(error, *files[i], paths[qsizetype(i)]);
            return {};
        }
    }
    return paths;
}

// ---- Printing --------------------------------------------------------------

PageOutput::Placement PageOutput::placementOnSheet(const PrintInfo& printInfo) const
{
    Placement placement;
    const QSizeF sheet = printInfo.paperSize();
    // Compares the common page size and not those of single pages, since print uses one placement
    // for the whole job.
    if (std::abs(sheet.width() - pageSize_.width()) < PageOutputDetail::sameSizeTolerance
        && std::abs(sheet.height() - pageSize_.height()) < PageOutputDetail::sameSizeTolerance)
        return placement; // the page is the sheet, margins and all

    QRectF area(printInfo.leftMargin(), printInfo.topMargin(),
                sheet.width() - printInfo.leftMargin() - printInfo.rightMargin(),
                sheet.height() - printInfo.topMargin() - printInfo.bottomMargin());
    // Margins that use up the sheet would leave nothing to print on, so the whole sheet is taken
    // instead.
    if (area.width() <= 0 || area.height() <= 0) area = QRectF(QPointF(0, 0), sheet);

    qreal scale = printInfo.scalingFactor();
    // Fitting only shrinks. On a sheet of 612 × 792 with margins of 36 the area is 540 × 720; a
    // page of 595 × 842 first gets 540 / 595 = 0.908, is then still 764 high, and so gets 720 /
    // 842 = 0.855. Both directions share one scale, which keeps the proportions.
    if (printInfo.horizontalPagination() == PrintingPaginationMode::Fit && pageSize_.width() * scale > area.width())
        scale = area.width() / pageSize_.width();
    if (printInfo.verticalPagination() == PrintingPaginationMode::Fit && pageSize_.height() * scale > area.height())
        scale = area.height() / pageSize_.height();
    const QSizeF scaled = pageSize_ * scale;

    qreal x = area.left(), y = area.top();
    // A page wider than the area would give a negative shift; it stays at the left edge instead,
    // and what sticks out is cut off by the clip.
    if (printInfo.isHorizontallyCentered()) x += std::max<qreal>(0, (area.width() - scaled.width()) / 2);
    if (printInfo.isVerticallyCentered()) y += std::max<qreal>(0, (area.height() - scaled.height()) / 2);
    placement.origin = QPointF(x, y);
    placement.scale = scale;
    placement.clip = area;
    return placement;
}

bool PageOutput::print(QPrinter& printer, const PrintInfo& printInfo, Error* error) const
{
    if (!checkPages(error)) return false;
    // Has to come before painter.begin, which starts the job with the settings the printer has
    // then.
    printInfo.configurePrinter(printer);
    int first = 0, last = pageCount_ - 1;
    // The printer counts pages from 1, and 0 means not set. From 3 with no end prints the third
    // page to the last; an end before the start is raised to it, so that one page is printed.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, pageCount_ - 1);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, pageCount_ - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return PageOutputDetail::fail(error, PageOutputPrintingError, QStringLiteral("The printer could not start printing."));
    const Placement placement = placementOnSheet(printInfo);
    // At 1200 dots per inch a point is 1200 / 72, about 16.7 device units.
    const qreal pointsToDevice = printer.resolution() / 72.0;
    for (int i = first; i <= last; ++i) {
        if (i > first && !printer.newPage()) {
            painter.end();
            return PageOutputDetail::fail(error, PageOutputPrintingError,
                        QStringLiteral("The printer could not start page %1.").arg(i + 1));
        }
        painter.save();
        // The last transform set is the first to act on the page: its own scale, then the shift to
        // its origin, then points to device units. The clip is set in between because it is given
        // in points on the sheet, before the page's own scale applies.
        painter.scale(pointsToDevice, pointsToDevice);
        if (!placement.clip.isEmpty()) painter.setClipRect(placement.clip);
        painter.translate(placement.origin);
        painter.scale(placement.scale, placement.scale);
        const bool drawn = drawOne(painter, i, error);
        painter.restore();
        if (!drawn) {
            // Comes before painter.end, which would otherwise finish the job and send the pages
            // drawn so far.
            printer.abort();
            painter.end();
            return false;
        }
    }
    if (!painter.end())
        return PageOutputDetail::fail(error, PageOutputPrintingError, QStringLiteral("The printer could not finish printing."));
    return true;
}

bool PageOutput::runPrint(const PrintInfo& printInfo, QWidget* parent, Error* error) const
{
    if (!checkPages(error)) return false;
    // A job that goes to a file needs no panel, so it is printed with printInfo as it stands.
    if (printInfo.savesJobToFile()) {
        QPrinter printer(QPrinter::HighResolution);
        return print(printer, printInfo, error);
    }
    // With a scripted answerer in charge the request is noted and reported as cancelled, just as
    // if the user had closed the panel, so that no modal dialog waits for an answer.
    if (ScriptedAnswerer* answerer = ScriptedAnswerer::current()) {
        answerer->notePrintPanel(title(), parent != nullptr);
        log(QStringLiteral("Print panel not shown under the scripted answerer; answered Cancel"));
        if (error) *error = userCancelledError();
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Done before the dialog is made, so that the panel starts out from printInfo.
    printInfo.configurePrinter(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, pageCount_);
    if (dialog.exec() != QDialog::Accepted) {
        if (error) *error = userCancelledError();
        return false;
    }
    // The panel may have changed the paper or orientation.
    PrintInfo chosen = printInfo;
    // print configures the printer anew from the information it is given, so the choice made in
    // the panel has to be carried over into chosen. The caller's printInfo stays as it was.
    chosen.setPageLayout(printer.pageLayout());
    return print(printer, chosen, error);
}

} // namespace Platform
