/*
 * Loads a PDF from a file or from memory into a QPdfDocument, draws its pages as images and prints
 * them. Both ways of loading clear the old state first and end in finishLoading, which decides
 * success, sets loaded_ or error_ and emits documentChanged. The page methods go through
 * pageCount(), which is 0 unless loaded_ is set, so a failed load behaves as a document without
 * pages. For printing, printWithInfo settles the settings, with a dialog where needed, and print
 * places each page on the sheet with placementOnSheet and paints the picture from renderPage
 * there.
 */
#include "Platform/Media/PdfDocument.h"

#include "Platform/Base/Error.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/PrintInfo.h"
#include "Platform/UI/ScriptedAnswerer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace PdfDocumentDetail {

// A page's picture for printing holds at most this many pixels (160 MB);
// a larger sheet gets a coarser picture.
constexpr qreal maximumPrintPixels = 40.0 * 1000 * 1000;

// Data has no file name to show, so most cases have a second wording without one, chosen by
// fromData.
QString errorText(QPdfDocument::Error error, const QString& name, bool fromData)
{
    switch (error) {
    case QPdfDocument::Error::FileNotFound:
        return QObject::tr("The file “%1” cannot be found.").arg(name);
    case QPdfDocument::Error::InvalidFileFormat:
        return fromData ? QObject::tr("The data is not a PDF document or is damaged.")
                        : QObject::tr("The file “%1” is not a PDF document or is damaged.").arg(name);
    case QPdfDocument::Error::IncorrectPassword:
        return fromData ? QObject::tr("The PDF document is protected by a password.")
                        : QObject::tr("The document “%1” is protected by a password.").arg(name);
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return fromData ? QObject::tr("The PDF document is protected in a way that is not supported.")
                        : QObject::tr("The document “%1” is protected in a way that is not supported.").arg(name);
    default:
        return fromData ? QObject::tr("The PDF data cannot be opened.")
                        : QObject::tr("The document “%1” cannot be opened.").arg(name);
    }
}

} // namespace PdfDocumentDetail

PdfDocument::PdfDocument(QObject* parent)
    : QObject(parent)
    , document_(new QPdfDocument(this))
{
}

// documentChanged is emitted here before a caller can connect to it; whether the data loaded is
// seen afterwards from pageCount(), which is 0 on failure.
PdfDocument::PdfDocument(const QByteArray& data, QObject* parent)
    : PdfDocument(parent)
{
    loadData(data);
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::unload()
{
    // The document is closed before its buffer is deleted, because it reads from that buffer.
    // unload emits nothing; during a load, finishLoading sends the one signal.
    document_->close();
    if (data_) {
        data_->close();
        delete data_;
        data_ = nullptr;
    }
    path_.clear();
    error_.clear();
    loaded_ = false;
}

void PdfDocument::finishLoading(int qtError, const QString& name)
{
    auto error = QPdfDocument::Error(qtError);
    // No error is not enough: the document must also be ready and have a page. One with zero pages
    // is reported as an invalid format.
    if (error == QPdfDocument::Error::None && document_->status() == QPdfDocument::Status::Ready
        && document_->pageCount() > 0) {
        loaded_ = true;
    } else {
        if (error == QPdfDocument::Error::None) error = QPdfDocument::Error::InvalidFileFormat;
        document_->close();
        if (data_) {
            delete data_;
            data_ = nullptr;
        }
        // An empty path_ marks a load from data. error_ is kept after the failure, and print and
        // printWithInfo give it as the reason when there are no pages.
        error_ = PdfDocumentDetail::errorText(error, name, path_.isEmpty());
        log(QStringLiteral("PdfDocument: %1").arg(error_));
    }
    emit documentChanged();
}

bool PdfDocument::load(const QString& path)
{
    unload();
    // Set after unload(), which clears it, and before finishLoading, which picks the wording by
    // it.
    path_ = path;
    const QFileInfo info(path);
    // Stays in force when the path is missing or names a folder, since isFile() is false for both
    // and the backend is not asked.
    QPdfDocument::Error error = QPdfDocument::Error::FileNotFound;
    if (info.isFile()) error = document_->load(info.absoluteFilePath());
    finishLoading(int(error), info.fileName());
    return loaded_;
}

bool PdfDocument::loadData(const QByteArray& data)
{
    unload();
    // The document reads its pages from the device as they are drawn, so
    // the buffer lives as long as the document.
    data_ = new QBuffer(this);
    data_->setData(data);
    data_->open(QIODevice::ReadOnly);
    // All of the data is there, so the document loads before the call ends.
    document_->load(data_);
    // Loading from a device returns no result, so the error is read from the document.
    finishLoading(int(document_->error()), QString());
    return loaded_;
}

int PdfDocument::pageCount() const
{
    return loaded_ ? document_->pageCount() : 0;
}

// The size is in points, 1/72 inch. A bad index, or no loaded document, gives an invalid size,
// which placementOnSheet treats as nothing to place.
QSizeF PdfDocument::pageSize(int index) const
{
    if (index < 0 || index >= pageCount()) return QSizeF();
    return document_->pagePointSize(index);
}

// Returns a null image for a bad index, an empty size or a page the backend cannot draw; print
// takes that as a failure.
QImage PdfDocument::renderPage(int index, const QSize& pixels) const
{
    if (index < 0 || index >= pageCount() || pixels.isEmpty()) return QImage();
    const QImage page = document_->render(index, pixels);
    if (page.isNull()) return page;
    // Pages come with a transparent ground; paper is white.
    QImage result(page.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, page);
    return result;
}

// ---- Printing --------------------------------------------------------------

bool PdfDocument::fail(Error* error, qint64 code, const QString& description) const
{
    // Callers may pass no error object. The constant false lets them write "return fail(...)".
    if (error) *error = Error(PdfDocumentErrorDomain, code, description);
    return false;
}

// Fits the page into the area inside the margins, centred, in points from the sheet's top left;
// small pages are enlarged. On a 600 x 800 sheet with margins of 50 the area is 500 x 700. A 1000
// x 500 page is turned to 500 x 1000, the scale is min(1.0, 0.7) = 0.7, and the result is 350 x
// 700 at (125, 50).
PdfDocument::Placement PdfDocument::placementOnSheet(const QSizeF& pageSize, const PrintInfo& printInfo, bool autoRotate)
{
    Placement placement;
    const QSizeF sheet = printInfo.paperSize();
    QRectF area(printInfo.leftMargin(), printInfo.topMargin(),
                sheet.width() - printInfo.leftMargin() - printInfo.rightMargin(),
                sheet.height() - printInfo.topMargin() - printInfo.bottomMargin());
    // Margins that use up the whole sheet are ignored.
    if (area.width() <= 0 || area.height() <= 0) area = QRectF(QPointF(0, 0), sheet);
    if (!(pageSize.width() > 0 && pageSize.height() > 0) || area.isEmpty()) return placement;

    const bool wide = pageSize.width() > pageSize.height(), high = pageSize.width() < pageSize.height();
    const bool sheetWide = sheet.width() > sheet.height(), sheetHigh = sheet.width() < sheet.height();
    // A square page or a square sheet is neither wide nor high, so it causes no turn.
    placement.rotated = autoRotate && ((wide && sheetHigh) || (high && sheetWide));
    const QSizeF turned = placement.rotated ? pageSize.transposed() : pageSize;
    placement.scale = std::min(area.width() / turned.width(), area.height() / turned.height());
    const QSizeF size = turned * placement.scale;
    placement.rect = QRectF(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                            size.width(), size.height());
    return placement;
}

bool PdfDocument::print(QPrinter& printer, const PrintInfo& printInfo, bool autoRotate, Error* error) const
{
    if (pageCount() == 0)
        return fail(error, PdfDocumentNoPagesError,
                    error_.isEmpty() ? tr("There is no document to print.") : error_);
    printInfo.configurePrinter(printer);
    const int count = pageCount();
    int first = 0, last = count - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The printer counts pages from 1, and a toPage of 0 means up to the last. With 10 pages,
        // 3 to 5 gives indexes 2 to 4. A start past the end becomes the last page, and an end
        // before the start prints the start page alone.
        first = std::clamp(printer.fromPage() - 1, 0, count - 1);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, count - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(error, PdfDocumentPrintingError, tr("The printer could not start printing."));
    const qreal pointsToDevice = printer.resolution() / 72.0;
    const qreal dpi = std::min<qreal>(printer.resolution(), printResolution);
    for (int i = first; i <= last; ++i) {
        // begin() has already opened the first sheet. The new sheet comes before the check for an
        // empty placement, so a page of no size still takes its own sheet.
        if (i > first && !printer.newPage()) {
            painter.end();
            return fail(error, PdfDocumentPrintingError, tr("The printer could not start page %1.").arg(i + 1));
        }
        const QSizeF page = pageSize(i);
        const Placement placement = placementOnSheet(page, printInfo, autoRotate);
        if (placement.rect.isEmpty()) continue; // a page of no size prints as a blank sheet
        // The page upright as it is drawn before being turned.
        const QSizeF drawn = page * placement.scale;
        qreal pixelsPerPoint = dpi / 72.0;
        const qreal pixels = drawn.width() * drawn.height() * pixelsPerPoint * pixelsPerPoint;
        // The factor applies to both sides, hence the square root. A page drawn at 4000 x 2500
        // points with 4 pixels per point would need 160 million pixels; the factor is 0.5, leaving
        // 8000 x 5000, which is 40 million.
        if (pixels > PdfDocumentDetail::maximumPrintPixels)
            pixelsPerPoint *= std::sqrt(PdfDocumentDetail::maximumPrintPixels / pixels);
        // A very thin page could round to 0 pixels, which renderPage answers with a null image,
        // and the whole job would fail.
        const QSize size(std::max(1, qRound(drawn.width() * pixelsPerPoint)),
                         std::max(1, qRound(drawn.height() * pixelsPerPoint)));
        const QImage picture = renderPage(i, size);
        if (picture.isNull()) {
            // Aborted before the painter ends, so that the unfinished job is given up rather than
            // completed.
            printer.abort();
            painter.end();
            return fail(error, PdfDocumentPrintingError, tr("Page %1 could not be drawn for printing.").arg(i + 1));
        }
        painter.save();
        // The order matters. Scaling first makes all that follows count in points; at 600 dpi one
        // point is 8.33 device pixels. The origin then moves to the middle of the placement, so
        // the turn is about the page's centre. The picture is drawn with its upright size: 700 x
        // 350 turned by 90 degrees fills the 350 x 700 placement.
        painter.scale(pointsToDevice, pointsToDevice);
        painter.translate(placement.rect.center());
        if (placement.rotated) painter.rotate(-90);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), picture);
        painter.restore();
    }
    if (!painter.end())
        return fail(error, PdfDocumentPrintingError, tr("The printer could not finish printing."));
    return true;
}

bool PdfDocument::printWithInfo(const PrintInfo& printInfo, bool autoRotate, QWidget* parent, Error* error) const
{
    if (pageCount() == 0)
        return fail(error, PdfDocumentNoPagesError,
                    error_.isEmpty() ? tr("There is no document to print.") : error_);
    QPrinter printer(QPrinter::HighResolution);
    // A job saved to a file needs no answer from the user, so it goes ahead without the panel.
    if (printInfo.savesJobToFile()) return print(printer, printInfo, autoRotate, error);

    const QString title = document_->metaData(QPdfDocument::MetaDataField::Title).toString();
    // Comes before the dialog is made, because exec() would wait for a user. The outcome is the
    // same as a cancelled panel: false, with the cancel error.
    if (ScriptedAnswerer* answerer = ScriptedAnswerer::current()) {
        answerer->notePrintPanel(title.isEmpty() ? QFileInfo(path_).fileName() : title, parent != nullptr);
        log(QStringLiteral("Print panel not shown under the scripted answerer; answered Cancel"));
        if (error) *error = userCancelledError();
        return false;
    }
    printInfo.configurePrinter(printer);
    if (!title.isEmpty()) printer.setDocName(title);
    QPrintDialog dialog(&printer, parent);
    // Limits the range the user can enter to existing pages; print later reads that range from the
    // same printer.
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted) {
        if (error) *error = userCancelledError();
        return false;
    }
    // The panel may have changed the paper, the orientation or the printer,
    // or chosen a file.
    PrintInfo chosen = printInfo;
    chosen.setPageLayout(printer.pageLayout());
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        chosen.setJobDisposition(PrintJobDisposition::Save);
        chosen.setJobSavingURL(QUrl::fromLocalFile(printer.outputFileName()));
    } else {
        chosen.setJobDisposition(PrintJobDisposition::Spool);
        chosen.setPrinterName(printer.printerName());
    }
    return print(printer, chosen, autoRotate, error);
}

} // namespace Platform

#include "moc_PdfDocument.cpp"
