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
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Platform {

namespace PageOutputDetail {

// Sizes within half a point are the same sheet (sheets come in whole points).
constexpr qreal sameSizeTolerance = 0.5;

bool fail(Error* error, qint64 code, const QString& description)
{
    if (error) *error = Error(PageOutputErrorDomain, code, description);
    return false;
}

QString displayName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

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

// Writes what the PDF library makes into a device (a QSaveFile or a buffer).
class DevicePipeline : public Pipeline {
public:
    explicit DevicePipeline(QIODevice* device)
        : Pipeline("page output", nullptr), device_(device)
    {
    }
    void write(unsigned char const* data, size_t length) override
    {
        while (length > 0) {
            const qint64 written = device_->write(reinterpret_cast<const char*>(data), qint64(length));
            if (written <= 0) throw std::runtime_error(device_->errorString().toStdString());
            data += written;
            length -= size_t(written);
        }
    }
    void finish() override {}

private:
    QIODevice* device_;
};

// A PDF text string: plain bytes when the text is printable ASCII, which
// reads the same in PDFDocEncoding, else UTF-16BE after a byte order mark.
QPDFObjectHandle textString(const QString& text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7f) || u == '\t' || u == '\n' || u == '\r';
    });
    if (ascii) return QPDFObjectHandle::newString(text.toStdString());
    std::string bytes("\xfe\xff");
    bytes.reserve(2 + size_t(text.size()) * 2);
    for (const QChar c : text) {
        bytes.push_back(char(c.unicode() >> 8));
        bytes.push_back(char(c.unicode() & 0xff));
    }
    return QPDFObjectHandle::newString(bytes);
}

// The pages' geometry in PDF space: what the page object says.
struct PdfPage {
    QPDFObjectHandle object;
    QPDFObjectHandle::Rectangle mediaBox;
    double userUnit = 1; // points per unit of a very large page's space
};

std::vector<PdfPage> pdfPages(QPDF& pdf)
{
    std::vector<PdfPage> pages;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        PdfPage entry;
        entry.object = page.getObjectHandle();
        entry.mediaBox = page.getMediaBox().getArrayAsRectangle();
        QPDFObjectHandle unit = entry.object.getKey("/UserUnit");
        if (unit.isNumber() && unit.getNumericValue() > 0) entry.userUnit = unit.getNumericValue();
        pages.push_back(entry);
    }
    return pages;
}

// Opens a page at its top left, keeping the viewer's zoom.
QPDFObjectHandle destination(const PdfPage& page)
{
    return QPDFObjectHandle::newArray({page.object, QPDFObjectHandle::newName("/XYZ"),
                                       QPDFObjectHandle::newReal(page.mediaBox.llx, 3),
                                       QPDFObjectHandle::newReal(page.mediaBox.ury, 3), QPDFObjectHandle::newNull()});
}

void addAuthor(QPDF& pdf, const QString& author)
{
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Author", textString(author));
}

void addOutline(QPDF& pdf, const std::vector<PdfPage>& pages, const QList<PageOutput::Bookmark>& bookmarks)
{
    const qsizetype count = bookmarks.size();
    // Parents from the levels (checked before: the first is a top entry and
    // a level rises by one at a time); -1 is the outline itself.
    std::vector<qsizetype> parent(size_t(count), -1);
    std::vector<qsizetype> path; // the latest entry of each level so far
    for (qsizetype i = 0; i < count; ++i) {
        const size_t level = size_t(bookmarks[i].level);
        path.resize(level);
        parent[size_t(i)] = level == 0 ? -1 : path[level - 1];
        path.push_back(i);
    }
    // Entries shown below each entry while it is open: later entries are
    // deeper or siblings, so one pass from the end has every child's figure.
    std::vector<qint64> below(size_t(count), 0);
    qint64 topVisible = 0;
    for (qsizetype i = count - 1; i >= 0; --i) {
        const qint64 shown = 1 + (bookmarks[i].open ? below[size_t(i)] : 0);
        if (parent[size_t(i)] < 0) topVisible += shown;
        else below[size_t(parent[size_t(i)])] += shown;
    }

    QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    std::vector<QPDFObjectHandle> items;
    items.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const PageOutput::Bookmark& bookmark = bookmarks[i];
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", textString(bookmark.title));
        item.replaceKey("/Dest", destination(pages[size_t(bookmark.pageIndex)]));
        if (below[size_t(i)] > 0)
            item.replaceKey("/Count", QPDFObjectHandle::newInteger(bookmark.open ? below[size_t(i)] : -below[size_t(i)]));
        items.push_back(item);
    }
    // Siblings in order; each parent knows its first and last child.
    std::vector<qsizetype> lastChild(size_t(count), -1);
    qsizetype lastTop = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype up = parent[size_t(i)];
        QPDFObjectHandle parentObject = up < 0 ? outlines : items[size_t(up)];
        qsizetype& previous = up < 0 ? lastTop : lastChild[size_t(up)];
        items[size_t(i)].replaceKey("/Parent", parentObject);
        if (previous < 0) {
            parentObject.replaceKey("/First", items[size_t(i)]);
        } else {
            items[size_t(previous)].replaceKey("/Next", items[size_t(i)]);
            items[size_t(i)].replaceKey("/Prev", items[size_t(previous)]);
        }
        parentObject.replaceKey("/Last", items[size_t(i)]);
        previous = i;
    }
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(topVisible));
    QPDFObjectHandle root = pdf.getRoot();
    root.replaceKey("/Outlines", outlines);
    // Viewers open with the bookmarks shown.
    root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

void addLinks(QPDF& pdf, const std::vector<PdfPage>& pages, const QList<PageOutput::Link>& links, bool flipped,
              const std::function<qreal(int)>& pageHeight)
{
    // An index links thousands of times to a few hundred pages: the
    // destinations and the border are objects of their own, referred to by
    // every link, so that the document model holds each once.
    const QPDFObjectHandle border = pdf.makeIndirectObject(QPDFObjectHandle::newArray(
        {QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0)}));
    std::vector<QPDFObjectHandle> destinations(pages.size());
    for (const PageOutput::Link& link : links) {
        const PdfPage& page = pages[size_t(link.pageIndex)];
        // The rectangle where the routine's drawing lands: in Qt's space (y
        // down from the page's top) as GraphicsContext maps it, then in the
        // page's PDF space, whose y runs up from the media box's bottom.
        const QRectF qt = flipped ? link.rect
                                  : QRectF(link.rect.x(), pageHeight(link.pageIndex) - link.rect.bottom(), link.rect.width(),
                                           link.rect.height());
        const double unit = page.userUnit;
        const QPDFObjectHandle::Rectangle rect(page.mediaBox.llx + qt.left() / unit,
                                               page.mediaBox.ury - qt.bottom() / unit,
                                               page.mediaBox.llx + qt.right() / unit,
                                               page.mediaBox.ury - qt.top() / unit);
        QPDFObjectHandle annotation = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
        annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
        annotation.replaceKey("/Rect", QPDFObjectHandle::newFromRectangle(rect));
        annotation.replaceKey("/Border", border);
        annotation.replaceKey("/P", page.object);
        QPDFObjectHandle& target = destinations[size_t(link.targetPageIndex)];
        if (!target.isInitialized()) target = pdf.makeIndirectObject(destination(pages[size_t(link.targetPageIndex)]));
        annotation.replaceKey("/Dest", target);
        QPDFObjectHandle pageObject = page.object;
        QPDFObjectHandle annotations = pageObject.getKey("/Annots");
        if (!annotations.isArray()) {
            annotations = QPDFObjectHandle::newArray();
            pageObject.replaceKey("/Annots", annotations);
        }
        annotations.appendItem(annotation);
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
    return pageRectOfPage(-1);
}

QSizeF PageOutput::pageSizeOfPage(int pageIndex) const
{
    return pageIndex >= 0 && pageIndex < pageSizes_.size() ? pageSizes_.at(pageIndex) : pageSize_;
}

QRectF PageOutput::pageRectOfPage(int pageIndex) const
{
    const QSizeF size = pageSizeOfPage(pageIndex);
    const qreal width = size.width() - margins_.left() - margins_.right();
    const qreal height = size.height() - margins_.top() - margins_.bottom();
    return QRectF(margins_.left(), flipped_ ? margins_.top() : margins_.bottom(), width, height);
}

bool PageOutput::checkPages(Error* error) const
{
    if (pageCount_ < 1 || !drawPage_)
        return PageOutputDetail::fail(error, PageOutputNoPagesError, QStringLiteral("There are no pages to output."));
    QList<QSizeF> sizes = pageSizes_;
    sizes.prepend(pageSize_);
    for (const QSizeF& size : sizes) {
        const qreal width = size.width(), height = size.height();
        if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
            return PageOutputDetail::fail(error, PageOutputEmptyPageSizeError,
                        QStringLiteral("The pages cannot be output because their size (%1 × %2 points) is empty.")
                            .arg(width)
                            .arg(height));
    }
    return true;
}

bool PageOutput::checkBookmarksAndLinks(Error* error) const
{
    int previousLevel = -1;
    for (const Bookmark& bookmark : bookmarks_) {
        if (bookmark.pageIndex < 0 || bookmark.pageIndex >= pageCount_)
            return PageOutputDetail::fail(error, PageOutputBadBookmarkError,
                        QStringLiteral("The bookmark “%1” opens page %2; the output has %3 pages.")
                            .arg(bookmark.title, QString::number(qint64(bookmark.pageIndex) + 1), QString::number(pageCount_)));
        const QString level = QString::number(bookmark.level);
        if (bookmark.level < 0)
            return PageOutputDetail::fail(error, PageOutputBadBookmarkError,
                        QStringLiteral("The bookmark “%1” is at level %2; levels start at 0.").arg(bookmark.title, level));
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

void PageOutput::addBookmark(const QString& title, int pageIndex, int level, bool open)
{
    bookmarks_.append(Bookmark{title, pageIndex, level, open});
}

void PageOutput::addLink(int pageIndex, const QRectF& rect, int targetPageIndex)
{
    links_.append(Link{pageIndex, rect, targetPageIndex});
}

bool PageOutput::hasPdfAdditions() const
{
    return !author_.isEmpty() || !bookmarks_.isEmpty() || !links_.isEmpty();
}

bool PageOutput::addPdfAdditions(const QByteArray& pdf, const QString& pdfPath, QIODevice* device, Error* error) const
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        if (pdfPath.isEmpty())
            document.processMemoryFile("page output", pdf.constData(), size_t(pdf.size()));
        else
            document.processFile(QFile::encodeName(pdfPath).constData());
        const std::vector<PageOutputDetail::PdfPage> pages = PageOutputDetail::pdfPages(document);
        if (pages.size() != size_t(pageCount_))
            throw std::runtime_error("the PDF writer made " + std::to_string(pages.size()) + " pages");
        if (!author_.isEmpty()) PageOutputDetail::addAuthor(document, author_);
        if (!bookmarks_.isEmpty()) PageOutputDetail::addOutline(document, pages, bookmarks_);
        if (!links_.isEmpty()) PageOutputDetail::addLinks(document, pages, links_, flipped_,
                                                           [this](int page) { return pageSizeOfPage(page).height(); });
        PageOutputDetail::DevicePipeline pipeline(device);
        QPDFWriter writer(document);
        writer.setOutputPipeline(&pipeline);
        // The pages' streams are copied as the Qt writer made them.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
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
    if (progress_ && !progress_(pageIndex, pageCount_)) {
        if (error) *error = userCancelledError();
        return false;
    }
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
            const bool writeFailed = file.error() != QFileDevice::NoError;
            file.cancelWriting();
            return writeFailed ? PageOutputDetail::fileError(error, file, path) : false;
        }
    }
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
    image.fill(imageBackgroundColor_.isValid() ? imageBackgroundColor_ : QColor(Qt::transparent));
    const int dotsPerMeter = qRound(72.0 * scale / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.scale(scale, scale);
    if (!drawOne(painter, pageIndex, error)) return {};
    painter.end();
    return image;
}

QByteArray PageOutput::pngData(int pageIndex, qreal scale, Error* error) const
{
    const QImage page = image(pageIndex, scale, error);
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
    if (!page.save(&file, "PNG") || !file.commit()) return PageOutputDetail::fileError(error, file, path);
    return true;
}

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
    if (std::abs(sheet.width() - pageSize_.width()) < PageOutputDetail::sameSizeTolerance
        && std::abs(sheet.height() - pageSize_.height()) < PageOutputDetail::sameSizeTolerance)
        return placement; // the page is the sheet, margins and all

    QRectF area(printInfo.leftMargin(), printInfo.topMargin(),
                sheet.width() - printInfo.leftMargin() - printInfo.rightMargin(),
                sheet.height() - printInfo.topMargin() - printInfo.bottomMargin());
    if (area.width() <= 0 || area.height() <= 0) area = QRectF(QPointF(0, 0), sheet);

    qreal scale = printInfo.scalingFactor();
    if (printInfo.horizontalPagination() == PrintingPaginationMode::Fit && pageSize_.width() * scale > area.width())
        scale = area.width() / pageSize_.width();
    if (printInfo.verticalPagination() == PrintingPaginationMode::Fit && pageSize_.height() * scale > area.height())
        scale = area.height() / pageSize_.height();
    const QSizeF scaled = pageSize_ * scale;

    qreal x = area.left(), y = area.top();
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
    printInfo.configurePrinter(printer);
    int first = 0, last = pageCount_ - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, pageCount_ - 1);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, pageCount_ - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return PageOutputDetail::fail(error, PageOutputPrintingError, QStringLiteral("The printer could not start printing."));
    const Placement placement = placementOnSheet(printInfo);
    const qreal pointsToDevice = printer.resolution() / 72.0;
    for (int i = first; i <= last; ++i) {
        if (i > first && !printer.newPage()) {
            painter.end();
            return PageOutputDetail::fail(error, PageOutputPrintingError,
                        QStringLiteral("The printer could not start page %1.").arg(i + 1));
        }
        painter.save();
        painter.scale(pointsToDevice, pointsToDevice);
        if (!placement.clip.isEmpty()) painter.setClipRect(placement.clip);
        painter.translate(placement.origin);
        painter.scale(placement.scale, placement.scale);
        const bool drawn = drawOne(painter, i, error);
        painter.restore();
        if (!drawn) {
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
    if (printInfo.savesJobToFile()) {
        QPrinter printer(QPrinter::HighResolution);
        return print(printer, printInfo, error);
    }
    if (ScriptedAnswerer* answerer = ScriptedAnswerer::current()) {
        answerer->notePrintPanel(title(), parent != nullptr);
        log(QStringLiteral("Print panel not shown under the scripted answerer; answered Cancel"));
        if (error) *error = userCancelledError();
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printInfo.configurePrinter(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, pageCount_);
    if (dialog.exec() != QDialog::Accepted) {
        if (error) *error = userCancelledError();
        return false;
    }
    // The panel may have changed the paper or orientation.
    PrintInfo chosen = printInfo;
    chosen.setPageLayout(printer.pageLayout());
    return print(printer, chosen, error);
}

} // namespace Platform
