/*
 * Draws a chart for the screen, for paged printing and for a one-page PDF, with
 * drawObjectsOfContainer doing the object drawing for all three. What differs is the transform set
 * up beforehand: drawRect lays the chart out in the flipped view, pageOutputForPrintInfo moves one
 * page's part of it onto the sheet, and pdfData fits the whole of it inside a margin. Saving runs
 * from the save panel through writePDFToPath to pdfData, and a failure comes back as an error for
 * the alert.
 */
#include "Classes/FunctionPanes/Charts/DiagramPrinter.h"

#include "Classes/Application/MainWindow.h"

#include "OrvantaCore/Charts/BaseDiagramObject.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Panels.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>

namespace DiagramPrinterFile {

// Maps object space (y up) onto an unflipped context whose origin is
// `origin`, at `scale`, with `objectOrigin` landing on origin.
void concatObjectSpace(QPainter* painter, const QPointF& origin, qreal scale, const QPointF& objectOrigin)
{
    // The painter applies these to a point in reverse: subtract objectOrigin, scale, then shift to
    // origin. With objectOrigin (-10, -10), scale 0.5 and origin (0, 0), the object point (10, 30)
    // lands on (10, 20).
    painter->translate(origin);
    painter->scale(scale, scale);
    painter->translate(-objectOrigin);
}

} // namespace DiagramPrinterFile

DiagramPrinter::DiagramPrinter(DiagramObjectsContainer* container, QWidget* parent)
    : Platform::View(QRectF(), parent), container_(container)
{
    updateFrameFromContainer();
}

DiagramPrinter::~DiagramPrinter() = default;

void DiagramPrinter::updateFrameFromContainer()
{
    // The size is a snapshot. When the container's pages change this has to be called again, as
    // pageOutputForPrintInfo does before it counts pages.
    const QRectF pages = container_ ? container_->boundsForAllPages() : QRectF();
    setFrame(QRectF(QPointF(0, 0), pages.size()));
}

bool DiagramPrinter::knowsPageRange(int* first, int* last) const
{
    if (first) *first = 1;
    // Without a container the range is 1 to 0, which means no pages. Either pointer may be null
    // when the caller wants only one end.
    if (last) *last = container_ ? container_->requiredPagesCount() : 0;
    return true;
}

QRectF DiagramPrinter::rectForPage(int page) const
{
    if (!container_) return QRectF();
    // Pages count from 1 here but from 0 in the container.
    const QRectF rect = container_->rectOfPageAtIndex(page - 1);
    if (rect.isNull()) return QRectF();
    const QRectF all = container_->boundsForAllPages();
    const qreal factor = container_->perPageScalingFactor();
    // The view is flipped: the top row of pages is at the top.
    const QRectF inView(rect.x() - all.x(), all.bottom() - rect.bottom(), rect.width(), rect.height());
    // With all pages at (0, 0, 800, 1000) and a page at (400, 500, 400, 500), the flip gives y =
    // 1000 - 1000 = 0, the top row. A factor of 0.5 then makes it (200, 0, 200, 250).
    return QRectF(inView.topLeft() * factor, inView.size() * factor);
}

void DiagramPrinter::drawObjectsOfContainer(DiagramObjectsContainer* container, Platform::GraphicsContext& context)
{
    QPainter* painter = context.painter();
    if (!container || !painter) return;
    for (BaseDiagramObject* object : container->zOrderedObjects()) {
        // The object's transform is combined with the caller's, not set in its place, so it must
        // be undone before the next object or the offsets would add up.
        painter->save();
        painter->setTransform(object->affineTransformForViewDrawing(), true);
        object->drawObjectWithMode(DiagramDrawingModeOutput, 1.0, context);
        painter->restore();
    }
}

void DiagramPrinter::drawRect(const QRectF&)
{
    Platform::GraphicsContext* current = Platform::GraphicsContext::current();
    // The dirty rectangle is ignored: the whole chart is drawn on each call.
    if (!current || !current->painter() || !container_) return;
    QPainter* painter = current->painter();
    const QRectF all = container_->boundsForAllPages();
    painter->save();
    // The per-page factor belongs to paged output and is left out while a PDF is being written.
    if (!isWritingPDF_) {
        const qreal factor = container_->perPageScalingFactor();
        painter->scale(factor, factor);
    }
    {
        // Object space has y up: an unflipped context over the chart's height.
        Platform::GraphicsContext chart(painter, false, all.height());
        // Moves the lower corner of the page area to the origin. The enclosing block ends the
        // chart context before the painter state it was built on is restored.
        painter->translate(-all.topLeft());
        drawObjectsOfContainer(container_.get(), chart);
    }
    painter->restore();
}

QSizeF DiagramPrinter::pdfPageSize() const
{
    const QRectF bounds = container_ ? container_->boundsForAllObjects() : QRectF();
    QSizeF size(bounds.width() + 2 * pdfMargin, bounds.height() + 2 * pdfMargin);
    // The 1 in the list keeps small charts from being enlarged. Bounds of 28780 x 5000 grow to
    // 28800 x 5020 with the margins; the width then gives 14400 / 28800 = 0.5, and the page
    // becomes 14400 x 2510. The margins also keep both divisors above zero for an empty chart.
    const qreal reduce = std::min({qreal(1), maximumPDFPageSide / size.width(), maximumPDFPageSide / size.height()});
    return size * reduce;
}

QByteArray DiagramPrinter::pdfData(Platform::Error* error)
{
    const QRectF bounds = container_ ? container_->boundsForAllObjects() : QRectF();
    const QSizeF fullSize(bounds.width() + 2 * pdfMargin, bounds.height() + 2 * pdfMargin);
    const QSizeF pageSize = pdfPageSize();
    // pdfPageSize reduces both sides by the same factor, so the width alone yields the scale.
    const qreal scale = pageSize.width() / fullSize.width();
    QPointer<DiagramPrinter> self(this);
    Platform::PageOutput output(1, pageSize, [self, bounds, scale](Platform::GraphicsContext& context, int, const QRectF&) {
        if (!self || !context.painter()) return;
        context.painter()->save();
        // Starting one margin before the chart's corner leaves the border on the near sides; the
        // page size already holds the one on the far sides. The margin shrinks with the scale.
        DiagramPrinterFile::concatObjectSpace(context.painter(), QPointF(0, 0), scale,
                                              bounds.topLeft() - QPointF(pdfMargin, pdfMargin));
        drawObjectsOfContainer(self->container_.get(), context);
        context.painter()->restore();
    });
    isWritingPDF_ = true;
    QByteArray data = output.pdfData(error);
    isWritingPDF_ = false;
    return data;
}

bool DiagramPrinter::writePDFToPath(const QString& path, Platform::Error* error)
{
    const QByteArray data = pdfData(error);
    // Nothing is opened when there is no data, so an existing file at path stays as it was and
    // error holds whatever pdfData reported.
    if (data.isEmpty()) return false;
    // Whole or not at all: a temporary file beside the target replaces it.
    QSaveFile file(path);
    // The checks stop at the first failure. Only a successful commit replaces the target, so a
    // short write leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = Platform::Error(Platform::CocoaErrorDomain, Platform::FileWriteUnknownError, file.errorString(), QString());
        return false;
    }
    return true;
}

QString DiagramPrinter::fileNameWithExtension(const QString& name, const QString& extension)
{
    // Case is ignored, so "Tree.PDF" is kept while "Tree" becomes "Tree.pdf".
    if (name.endsWith(extension, Qt::CaseInsensitive)) return name;
    return name + QLatin1Char('.') + extension;
}

void DiagramPrinter::presentWriteError(const Platform::Error& error, QWidget* window)
{
    Q_UNUSED(window);
    const QString message = Platform::localizedString(QStringLiteral("_DiagramOutput_WriteFailedMessage"));
    Platform::Alert* alert = Platform::Alert::alertWithMessageText(message, QString(), QString(), QString(),
                                                                   error.localizedDescription());
    // Returns only when the alert has been dismissed, so saveAsPDFWithWindowForSheets releases the
    // printer after that.
    alert->runModal();
}

void DiagramPrinter::saveAsPDFWithWindowForSheets(QWidget* window, const QString& proposedFileName)
{
    Platform::SavePanel* panel = Platform::SavePanel::savePanel();
    panel->setAllowedFileTypes({QStringLiteral("pdf")});
    panel->setNameFieldStringValue(fileNameWithExtension(proposedFileName, QStringLiteral("pdf")));
    // The window may be closed while the sheet is up; the guarded pointer then turns null.
    QPointer<QWidget> sheetWindow(window);
    // The printer lives until the panel ends.
    panel->beginSheetModalForWindow(window, [this, panel, sheetWindow](int response) {
        if (response == Platform::ModalResponseOK && !panel->URL().isEmpty()) {
            Platform::Error error;
            if (!writePDFToPath(panel->URL(), &error)) presentWriteError(error, sheetWindow.data());
        }
        // A printer without a parent must therefore be created with new and not be deleted by its
        // caller. It is released after a cancel as well as after a save.
        if (!parent()) deleteLater();
    });
}

std::optional<Platform::PageOutput> DiagramPrinter::pageOutputForPrintInfo(const Platform::PrintInfo& printInfo,
                                                                           Platform::Error* error)
{
    if (!container_) {
        if (error) *error = Platform::Error(Platform::PageOutputErrorDomain, Platform::PageOutputNoPagesError);
        return std::nullopt;
    }
    updateFrameFromContainer();
    int first = 1, last = 0;
    knowsPageRange(&first, &last);
    // The drawing callback holds its own reference to the container and not this printer, so the
    // output can still be drawn after the printer has gone.
    Platform::Ref<DiagramObjectsContainer> container = container_;
    // At least one page is produced: with a range of 1 to 0 the count is max(1, 0) = 1.
    Platform::PageOutput output(printInfo, std::max(1, last - first + 1),
                                [container](Platform::GraphicsContext& context, int pageIndex, const QRectF& pageRect) {
                                    QPainter* painter = context.painter();
                                    if (!painter) return;
                                    // pageIndex already counts from 0, so unlike in rectForPage
                                    // nothing is subtracted.
                                    const QRectF page = container->rectOfPageAtIndex(pageIndex);
                                    if (page.isNull()) return;
                                    painter->save();
                                    // Cuts off objects that reach over the page edge, whose
                                    // remainder belongs to the neighbouring page. The clip is set
                                    // before the transform because pageRect is in sheet
                                    // coordinates.
                                    painter->setClipRect(pageRect, Qt::IntersectClip);
                                    DiagramPrinterFile::concatObjectSpace(painter, pageRect.topLeft(),
                                                                          container->perPageScalingFactor(), page.topLeft());
                                    drawObjectsOfContainer(container.get(), context);
                                    painter->restore();
                                });
    return output;
}
