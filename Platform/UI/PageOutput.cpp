#include "Platform/UI/PageOutput.h"

#include "Platform/Base/Log.h"
#include "Platform/UI/ScriptedAnswerer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QtMath>

#include <cmath>
#include <memory>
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
    const qreal width = pageSize_.width() - margins_.left() - margins_.right();
    const qreal height = pageSize_.height() - margins_.top() - margins_.bottom();
    return QRectF(margins_.left(), flipped_ ? margins_.top() : margins_.bottom(), width, height);
}

bool PageOutput::checkPages(Error* error) const
{
    if (pageCount_ < 1 || !drawPage_)
        return PageOutputDetail::fail(error, PageOutputNoPagesError, QStringLiteral("There are no pages to output."));
    const qreal width = pageSize_.width(), height = pageSize_.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return PageOutputDetail::fail(error, PageOutputEmptyPageSizeError,
                    QStringLiteral("The pages cannot be output because their size (%1 × %2 points) is empty.")
                        .arg(width)
                        .arg(height));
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
        GraphicsContext context(&painter, flipped_, pageSize_.height());
        drawPage_(context, pageIndex, pageRect());
    }
    painter.restore();
    return true;
}

// ---- PDF -------------------------------------------------------------------

bool PageOutput::renderPDF(QIODevice* device, Error* error) const
{
    QPdfWriter writer(device);
    // One device unit per point, so the page's space needs no scaling.
    writer.setResolution(72);
    writer.setTitle(title_);
    writer.setCreator(creator_);
    writer.setPageLayout(PageOutputDetail::layoutOfPage(pageSize_));
    QPainter painter;
    if (!painter.begin(&writer))
        return PageOutputDetail::fail(error, PageOutputPrintingError, QStringLiteral("The PDF document could not be started."));
    for (int i = 0; i < pageCount_; ++i) {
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
    if (!checkPages(error)) return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!renderPDF(&buffer, error)) return {};
    buffer.close();
    return data;
}

bool PageOutput::writePDF(const QString& path, Error* error) const
{
    if (!checkPages(error)) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return PageOutputDetail::fileError(error, file, path);
    if (!renderPDF(&file, error)) {
        file.cancelWriting();
        return false;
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
    const QSize size = PageOutputDetail::pixelSize(pageSize_, scale);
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
