#pragma once

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Ref.h"
#include "Platform/UI/PageOutput.h"
#include "Platform/UI/View.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <optional>

namespace Platform {
class GraphicsContext;
}

// The print view of a chart: a flipped view as large as the container's
// pages, which prints the chart page by page for the container's page setup
// and writes it as one PDF page. Print, PDF and screen use the objects' one
// drawing (output mode, zoom 1).
//
// Pages: page n (from 1) is the container's page n - 1, placed in the view
// with the top row of pages at the top, scaled by the container's per-page
// factor. The PDF is the chart at full size on one page with a 10-point
// margin; a page beyond the format's limit (14,400 points a side) is scaled
// down to fit it, which loses nothing, as the page is vector drawing.
//
// Files are written whole or not at all, and a failed write is reported in
// an alert with the reason. Neither printing nor writing changes the container.
class DiagramPrinter : public Platform::View, public PagedPrintingProtocol {
    Q_OBJECT
public:
    static constexpr qreal pdfMargin = 10;
    static constexpr qreal maximumPDFPageSide = 14400;

    explicit DiagramPrinter(DiagramObjectsContainer* container, QWidget* parent = nullptr);
    ~DiagramPrinter() override;

    DiagramObjectsContainer* objectsContainer() const { return container_.get(); }
    bool isWritingPDF() const { return isWritingPDF_; }

    bool isFlipped() const override { return true; }
    // Sizes the view to the container's pages as they are now.
    void updateFrameFromContainer();

    // Pages 1 ... requiredPagesCount.
    bool knowsPageRange(int* first, int* last) const;
    // In the view's flipped space, in page points.
    QRectF rectForPage(int page) const;
    void drawRect(const QRectF& dirtyRect) override;

    // Draws every object of the container in z order on context, whose
    // current transform maps the chart's object space (y up).
    static void drawObjectsOfContainer(DiagramObjectsContainer* container, Platform::GraphicsContext& context);

    // The page of the PDF, in points: the chart's bounds grown by the margin,
    // reduced to the format's limit.
    QSizeF pdfPageSize() const;
    QByteArray pdfData(Platform::Error* error = nullptr);
    bool writePDFToPath(const QString& path, Platform::Error* error = nullptr);
    // Asks for a file (allowing only "pdf") in a save panel shown as a sheet
    // on window and writes the PDF there; the printer keeps itself alive
    // until the panel ends (it then deletes itself when it has no parent).
    void saveAsPDFWithWindowForSheets(QWidget* window, const QString& proposedFileName);

    // Printing through the document: the container's pages on its page setup.
    std::optional<Platform::PageOutput> pageOutputForPrintInfo(const Platform::PrintInfo& printInfo,
                                                               Platform::Error* error) override;

    // The name shown in a save panel: name with the extension added unless it already ends in it.
    static QString fileNameWithExtension(const QString& name, const QString& extension);
    // Shows a failed write with its reason (a sheet on window when given).
    static void presentWriteError(const Platform::Error& error, QWidget* window);

private:
    Platform::Ref<DiagramObjectsContainer> container_;
    bool isWritingPDF_ = false;
};
