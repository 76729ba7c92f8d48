/*
 * Wraps a Qt PDF widget that fills the view and keeps its page and zoom in step with the state
 * held here. Zoom commands end in applyZoom, which hands the widget either fit mode or the fixed
 * scale and then announces the result; page commands end in showPage. The document is held by a
 * guarded pointer, so once it is deleted the page count reads 0 and page turning and zoom steps do
 * nothing.
 */
#include "Platform/Media/PdfView.h"

#include "Platform/Media/PdfDocument.h"

#include <QGuiApplication>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace Platform {

PdfView::PdfView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
    , pdfView_(new QPdfView(this))
{
    pdfView_->setPageMode(QPdfView::PageMode::SinglePage);
    pdfView_->setGeometry(QWidget::rect());
    pdfView_->show();
    applyZoom();
}

PdfView::~PdfView() = default;

void PdfView::setDocument(PdfDocument* document)
{
    // Only a parentless document is adopted; one with an owner stays with it and may be deleted
    // before this view.
    if (document && !document->parent()) document->setParent(this);
    document_ = document;
    pdfView_->setDocument(document ? document->qtDocument() : nullptr);
    currentPage_ = 0;
    // goToPage would ignore this jump, because currentPage_ has just been reset to 0.
    if (pageCount() > 0) showPage(0);
    applyZoom();
    emit pageChanged(currentPage_);
}

int PdfView::pageCount() const
{
    return document_ ? document_->pageCount() : 0;
}

QSizeF PdfView::viewportRoom() const
{
    const QMargins margins = pdfView_->documentMargins();
    const QSize viewport = pdfView_->viewport()->size();
    return QSizeF(std::max(0, viewport.width() - margins.left() - margins.right()),
                  std::max(0, viewport.height() - margins.top() - margins.bottom()));
}

qreal PdfView::scaleFactor() const
{
    if (!autoScales_) return scale_;
    const QSizeF page = document_ ? document_->pageSize(currentPage_) : QSizeF();
    if (page.isEmpty()) return 1.0;
    // As the page view computes its fitting zoom: points at the screen's
    // logical resolution.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal resolution = (screen ? screen->logicalDotsPerInch() : 72.0) / 72.0;
    const QSizeF room = viewportRoom();
    // The tighter direction wins. A 600 by 800 point page at 96 DPI needs 800 by 1066.7 pixels at
    // scale 1; in a room of 400 by 800 the ratios are 0.5 and 0.75, so the scale is 0.5.
    return std::min(room.width() / (page.width() * resolution), room.height() / (page.height() * resolution));
}

void PdfView::setAutoScales(bool on)
{
    if (autoScales_ == on) return;
    // Taken while autoScales_ is still on, since scaleFactor answers the old scale_ once it is
    // off.
    if (!on) scale_ = std::clamp(scaleFactor(), minimumScale, maximumScale);
    autoScales_ = on;
    applyZoom();
}

void PdfView::setScaleFactor(qreal scale)
{
    if (!std::isfinite(scale)) return;
    autoScales_ = false;
    scale_ = std::clamp(scale, minimumScale, maximumScale);
    applyZoom();
}

bool PdfView::canZoomIn() const
{
    return pageCount() > 0 && scaleFactor() < maximumScale;
}

bool PdfView::canZoomOut() const
{
    return pageCount() > 0 && scaleFactor() > minimumScale;
}

void PdfView::zoomIn()
{
    // The last step is cut short: 8.0 times √2 is about 11.3, which setScaleFactor clamps to 10.
    if (canZoomIn()) setScaleFactor(scaleFactor() * M_SQRT2);
}

void PdfView::zoomOut()
{
    if (canZoomOut()) setScaleFactor(scaleFactor() / M_SQRT2);
}

void PdfView::applyZoom()
{
    if (autoScales_) {
        pdfView_->setZoomMode(QPdfView::ZoomMode::FitInView);
    } else {
        pdfView_->setZoomMode(QPdfView::ZoomMode::Custom);
        pdfView_->setZoomFactor(scale_);
    }
    emit scaleChanged(scaleFactor());
}

void PdfView::showPage(int index)
{
    currentPage_ = index;
    pdfView_->pageNavigator()->jump(index, QPointF(), 0);
}

void PdfView::goToPage(int index)
{
    if (index < 0 || index >= pageCount() || index == currentPage_) return;
    showPage(index);
    if (autoScales_) emit scaleChanged(scaleFactor()); // pages may differ in size
    emit pageChanged(index);
}

void PdfView::goToNextPage()
{
    if (canGoToNextPage()) goToPage(currentPage_ + 1);
}

void PdfView::goToPreviousPage()
{
    if (canGoToPreviousPage()) goToPage(currentPage_ - 1);
}

void PdfView::setDrawsBackground(bool on)
{
    drawsBackground_ = on;
    pdfView_->viewport()->setAutoFillBackground(on);
    pdfView_->setAutoFillBackground(on);
    QPalette palette = pdfView_->palette();
    // QPdfView paints the area around the page in the Dark colour, so clearing Window alone would
    // leave it opaque.
    palette.setColor(QPalette::Dark, on ? QColor(0x80, 0x80, 0x80) : QColor(Qt::transparent));
    palette.setColor(QPalette::Window, on ? QColor(0x80, 0x80, 0x80) : QColor(Qt::transparent));
    pdfView_->setPalette(palette);
    pdfView_->viewport()->update();
}

void PdfView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // Resized before the scale is announced, because the fitting scale is measured from the
    // child's viewport.
    pdfView_->setGeometry(QWidget::rect());
    if (autoScales_) emit scaleChanged(scaleFactor());
}

} // namespace Platform

#include "moc_PdfView.cpp"
