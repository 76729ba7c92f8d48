#pragma once

#include "Platform/UI/View.h"

#include <QPointer>

class QPdfView;

namespace Platform {

class PdfDocument;

// Shows a PdfDocument one page at a time, with zoom and page turning.
//
// Zoom: with autoScales on (the default) the page fits the view and keeps
// fitting as the view resizes; zoomIn/zoomOut leave that mode and step the
// scale by a factor of √2 from the scale shown, within minimumScale…
// maximumScale (1.0 = the page at its printed size). Page turning stops at the
// first and last page: goToPreviousPage on the first and goToNextPage on the
// last change nothing. Every command on a view without pages does nothing.
class PdfView : public View {
    Q_OBJECT
public:
    static constexpr qreal minimumScale = 0.1;
    static constexpr qreal maximumScale = 10.0;

    explicit PdfView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~PdfView() override;

    // The view keeps the document alive (it becomes the view's child when it
    // has no parent of its own); null shows nothing. Shows the first page.
    void setDocument(PdfDocument* document);
    PdfDocument* document() const { return document_; }

    bool autoScales() const { return autoScales_; }
    void setAutoScales(bool on);
    // The scale shown: the fitting one while autoScales is on.
    qreal scaleFactor() const;
    void setScaleFactor(qreal scale); // leaves autoScales; clamped
    bool canZoomIn() const;
    bool canZoomOut() const;
    void zoomIn();
    void zoomOut();

    int pageCount() const;
    // 0-based; 0 without pages.
    int currentPage() const { return currentPage_; }
    bool canGoToNextPage() const { return currentPage_ + 1 < pageCount(); }
    bool canGoToPreviousPage() const { return currentPage_ > 0; }
    void goToNextPage();
    void goToPreviousPage();
    void goToPage(int index); // ignored outside the page range

    // Off: the page lies on the view's superview's background (a clear
    // background colour); on (the default): on the platform's grey.
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool on);

signals:
    void pageChanged(int index);
    void scaleChanged(qreal scale);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyZoom();
    void showPage(int index);
    QSizeF viewportRoom() const;

    QPdfView* pdfView_ = nullptr; // child
    QPointer<PdfDocument> document_;
    bool autoScales_ = true;
    qreal scale_ = 1.0;
    int currentPage_ = 0;
    bool drawsBackground_ = true;
};

} // namespace Platform
