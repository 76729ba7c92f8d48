#pragma once

#include "Platform/Base/Error.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/PrintInfo.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

namespace Platform {

inline const QString PageOutputErrorDomain = QStringLiteral("PageOutputErrorDomain");
// Codes of PageOutputErrorDomain.
constexpr qint64 PageOutputNoPagesError = 1;        // page count below 1 or no drawing routine
constexpr qint64 PageOutputEmptyPageSizeError = 2;  // page size not positive and finite
constexpr qint64 PageOutputPageOutOfRangeError = 3; // page index outside 0 ..< pageCount
constexpr qint64 PageOutputImageTooLargeError = 4;  // an image beyond maximumImageSide pixels
constexpr qint64 PageOutputBadScaleError = 5;       // image scale not positive and finite
constexpr qint64 PageOutputPrintingError = 6;       // the printer refused to start or a page
constexpr qint64 PageOutputBadBookmarkError = 7;    // a bookmark's page or level that cannot be
constexpr qint64 PageOutputBadLinkError = 8;        // a link's page, target or rectangle that cannot be
constexpr qint64 PageOutputPdfStructureError = 9;   // the outline, links or author could not be added

// Pages drawn by one routine, written as PDF, as PNG images or to a printer.
//
// The routine draws page pageIndex (0-based) on context, whose user space is
// the page's AppKit space in points: unflipped (origin at the bottom left, y
// up) unless setFlipped(true). pageRect is the page inside the margins in
// that space. The context is current while the routine runs; text and images
// are drawn upright by the routine as on any context.
//
// Files are written whole or not at all: into a temporary file beside the
// target that replaces it only once everything has been written, so a
// failure or a cancel leaves what was at the path untouched.
class PageOutput {
public:
    using DrawPage = std::function<void(GraphicsContext& context, int pageIndex, const QRectF& pageRect)>;
    // Called before each page is drawn; answering false cancels the output
    // (the call fails with userCancelledError()).
    using Progress = std::function<bool(int pageIndex, int pageCount)>;

    // PNG images wider or higher than this are refused.
    static constexpr int maximumImageSide = 32767;

    PageOutput() = default;
    PageOutput(int pageCount, const QSizeF& pageSize, DrawPage drawPage);
    // Pages of the page setup's sheet, inside its margins.
    PageOutput(const PrintInfo& printInfo, int pageCount, DrawPage drawPage);

    int pageCount() const { return pageCount_; }
    void setPageCount(int count) { pageCount_ = count; }
    QSizeF pageSize() const { return pageSize_; }
    void setPageSize(const QSizeF& size) { pageSize_ = size; }
    // Pages of their own sizes, in PDF and PNG output (a book of papers):
    // page i is pageSizes()[i] where the list has it, else pageSize().
    // Printing places every page as one of pageSize().
    QList<QSizeF> pageSizes() const { return pageSizes_; }
    void setPageSizes(const QList<QSizeF>& sizes) { pageSizes_ = sizes; }
    QSizeF pageSizeOfPage(int pageIndex) const;
    // Left, top, right, bottom in points; top is the upper edge of the page
    // in either space. None by default.
    QMarginsF margins() const { return margins_; }
    void setMargins(const QMarginsF& margins) { margins_ = margins; }
    bool isFlipped() const { return flipped_; }
    void setFlipped(bool flipped) { flipped_ = flipped; }
    void setDrawPage(DrawPage drawPage) { drawPage_ = std::move(drawPage); }
    void setProgress(Progress progress) { progress_ = std::move(progress); }

    // The PDF document information.
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString creator() const { return creator_; }
    void setCreator(const QString& creator) { creator_ = creator; }
    QString author() const { return author_; }
    void setAuthor(const QString& author) { author_ = author; }

    // An entry of the PDF's outline (the bookmarks a viewer lists beside the
    // pages). Entries are given in reading order; level 0 is the top, and an
    // entry of level n + 1 is a child of the nearest earlier entry of level
    // n, so a level may rise by one at a time and fall by any amount. The
    // first entry is of level 0.
    struct Bookmark {
        QString title;
        int pageIndex = 0; // the page it opens, at its top
        int level = 0;
        bool open = false; // its children shown when the document opens
    };
    QList<Bookmark> bookmarks() const { return bookmarks_; }
    void setBookmarks(const QList<Bookmark>& bookmarks) { bookmarks_ = bookmarks; }
    void addBookmark(const QString& title, int pageIndex, int level = 0, bool open = false);

    // A rectangle of one page that, clicked in a viewer, opens another page
    // at its top. rect is in the page's AppKit space, as the routine draws
    // (flipped or not as the output is), so a link is given where its text
    // was drawn.
    struct Link {
        int pageIndex = 0;
        QRectF rect;
        int targetPageIndex = 0;
    };
    QList<Link> links() const { return links_; }
    void setLinks(const QList<Link>& links) { links_ = links; }
    void addLink(int pageIndex, const QRectF& rect, int targetPageIndex);

    // What PNG pages are filled with before the routine draws (white by
    // default; transparent allowed).
    QColor imageBackgroundColor() const { return imageBackgroundColor_; }
    void setImageBackgroundColor(const QColor& color) { imageBackgroundColor_ = color; }

    // The page inside the margins in the page's AppKit space (flipped or not).
    QRectF pageRect() const;
    QRectF pageRectOfPage(int pageIndex) const;

    // PDF: vector pages of pageSize in points (whole points), in order, with
    // the title, creator and author, the bookmarks and the links. Texts are
    // PDF text strings (UTF-16 with a byte order mark unless plain ASCII).
    // Bookmarks and links are checked before any page is drawn. Empty bytes
    // / false on failure.
    QByteArray pdfData(Error* error = nullptr) const;
    bool writePDF(const QString& path, Error* error = nullptr) const;

    // PNG: scale 1 is 72 dpi (one pixel per point), 2 is 144 dpi; the size
    // is the page size times scale rounded up, and the dpi is recorded in
    // the image. A null image / empty bytes / false on failure.
    QImage image(int pageIndex, qreal scale = 1, Error* error = nullptr) const;
    QByteArray pngData(int pageIndex, qreal scale = 1, Error* error = nullptr) const;
    bool writePNG(const QString& path, int pageIndex, qreal scale = 1, Error* error = nullptr) const;
    // One file per page at pngPathForPage(path, i, pageCount()); all are
    // written or none. Answers the paths written (empty on failure).
    QStringList writePNGs(const QString& path, qreal scale = 1, Error* error = nullptr) const;
    // path itself for a single page, else "<path without .png>-<i + 1>.png".
    static QString pngPathForPage(const QString& path, int pageIndex, int pageCount);

    // Draws every page on a printer that is set up (paper, orientation,
    // margins by printInfo.configurePrinter, or a PDF-format printer in
    // tests). A page of the sheet's size fills the sheet as it is; another
    // size is placed in the sheet's margins: scaled by the scaling factor,
    // reduced to fit where the pagination is Fit, clipped to the margins
    // otherwise, and centred or put at the top left as printInfo says.
    bool print(QPrinter& printer, const PrintInfo& printInfo, Error* error = nullptr) const;
    // The standard print panel (modal over parent) for printInfo's setup,
    // then print(); a job saved to a file (PrintInfo::savesJobToFile) is
    // printed at once, with no panel. Cancel answers false with
    // userCancelledError(). Under an installed ScriptedAnswerer the panel is
    // not shown and answers Cancel.
    bool runPrint(const PrintInfo& printInfo, QWidget* parent = nullptr, Error* error = nullptr) const;

    // Where the page lands on a sheet in print(): the page's corner and the
    // scale, in the sheet's Qt space (points, y down).
    struct Placement {
        QPointF origin;
        qreal scale = 1;
        QRectF clip; // empty: no clipping
    };
    Placement placementOnSheet(const PrintInfo& printInfo) const;

private:
    bool checkPages(Error* error) const;
    bool checkBookmarksAndLinks(Error* error) const;
    bool hasPdfAdditions() const;
    // The outline, links and author added to the PDF writer's output; the
    // result written to device.
    bool addPdfAdditions(const QByteArray& pdf, const QString& pdfPath, QIODevice* device, Error* error) const;
    bool checkIndex(int pageIndex, Error* error) const;
    // Draws one page with the painter's user space in points, y down, from
    // the page's top left corner.
    bool drawOne(QPainter& painter, int pageIndex, Error* error) const;
    bool renderPDF(QIODevice* device, Error* error) const;

    int pageCount_ = 0;
    QSizeF pageSize_;
    QList<QSizeF> pageSizes_;
    QMarginsF margins_;
    bool flipped_ = false;
    DrawPage drawPage_;
    Progress progress_;
    QString title_;
    QString creator_;
    QString author_;
    QList<Bookmark> bookmarks_;
    QList<Link> links_;
    QColor imageBackgroundColor_ = Qt::white;
};

} // namespace Platform
