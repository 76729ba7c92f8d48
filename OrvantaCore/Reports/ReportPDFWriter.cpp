#include "OrvantaCore/Reports/ReportPDFWriter.h"

#include "OrvantaCore/Reports/ReportController.h"

#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/PageOutput.h"

#include <algorithm>
#include <cmath>

namespace ReportPDFWriterDetail {

QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreReports"), QStringLiteral("OrvantaCore"));
}

// A page a PDF can have: a finite, positive size of bounded height (the
// continuous page of the report view is no page of a document).
bool isPrintable(const ReportPageFormat& format)
{
    const QSizeF size = format.pageSize();
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0
        && !format.isContinuous();
}

} // namespace ReportPDFWriterDetail

void ReportPDFWriterDelegate::reportPDFWriterDidStartCreatingPagesForReportContainer(ReportPDFWriter*, int) {}
void ReportPDFWriterDelegate::reportPDFWriterDidFinishedCreatingPagesForReportContainer(ReportPDFWriter*, int) {}
void ReportPDFWriterDelegate::reportPDFWriterDidReachLayoutCheckpoint(ReportPDFWriter*, double, int, int) {}

ReportPDFWriter::ReportPDFWriter(const QList<ReportPDFContainer>& containers, const QList<ReportPageFormat>& pageFormats)
    : containers_(containers), pageFormats_(pageFormats)
{
}

ReportPDFWriter::~ReportPDFWriter() = default;

void ReportPDFWriter::cancelPDFGeneration(QObject*)
{
    cancelled_ = true;
}

bool ReportPDFWriter::checkpoint(double progress, int containerIndex)
{
    if (delegate_)
        delegate_->reportPDFWriterDidReachLayoutCheckpoint(this, progress, int(containers_.size()), containerIndex);
    return !cancelled_;
}

bool ReportPDFWriter::layOut(QList<int>* pageCounts)
{
    using namespace ReportPDFWriterDetail;
    for (const ReportPageFormat& format : pageFormats_) {
        if (!isPrintable(format)) {
            errorString_ = Platform::format(text("_ReportPDFWriter_BadPageFormat"), format.pageSize().width(),
                                            format.pageSize().height());
            return false;
        }
    }
    if (pageFormats_.isEmpty()) {
        errorString_ = text("_ReportPDFWriter_NothingToWrite");
        return false;
    }
    // Page numbers run on from the first report's own start.
    int nextNumber = !containers_.isEmpty() && containers_.first().controller ? containers_.first().controller->startPageNumber() : 1;
    int total = 0;
    for (qsizetype i = 0; i < containers_.size(); ++i) {
        ReportController* controller = containers_.at(i).controller;
        int pages = 0;
        if (controller) {
            controller->setStartPageNumber(nextNumber);
            QList<ReportPageFormat> formats = pageFormats_;
            controller->layoutWithPageFormats(formats);
            pages = controller->pageCount();
        }
        pageCounts->append(pages);
        nextNumber += pages;
        total += pages;
        // Laying out is most of the work of a long report: the owner gets
        // its chance to draw and to cancel after each.
        if (!checkpoint(0, int(i))) return false;
    }
    if (total == 0) {
        errorString_ = text("_ReportPDFWriter_NothingToWrite");
        return false;
    }
    return true;
}

QByteArray ReportPDFWriter::generatePDFData()
{
    using namespace ReportPDFWriterDetail;
    errorString_.clear();
    outline_.clear();
    pageCount_ = 0;

    QList<int> pageCounts;
    if (cancelled_ || !layOut(&pageCounts)) return {};

    // Where each page comes from, the bookmarks and the links.
    struct PageSource {
        int container;
        int page;
    };
    QList<PageSource> sources;
    QList<QSizeF> pageSizes;
    QList<Platform::PageOutput::Link> links;
    for (qsizetype i = 0; i < containers_.size(); ++i) {
        const int pages = pageCounts.at(i);
        if (pages == 0) continue;
        const ReportPDFContainer& container = containers_.at(i);
        const int firstPage = int(sources.size());
        // The report's headings go below its own entry, level 1 one further in.
        const bool titled = !container.outlineTitle.isEmpty();
        if (titled) outline_.append({container.outlineTitle, container.outlineLevel, firstPage});
        const int headingBase = container.outlineLevel + (titled ? 0 : -1);
        for (const ReportController::OutlineEntry& entry : container.controller->outlineEntries())
            outline_.append({entry.title, headingBase + entry.level, firstPage + entry.page});
        for (const ReportController::PageLink& link : container.controller->pageLinks())
            links.append({firstPage + link.page, link.rect, firstPage + link.targetPage});
        for (int p = 0; p < pages; ++p) {
            sources.append({int(i), p});
            pageSizes.append(container.controller->pageFormatOfPage(p).pageSize());
        }
    }
    // An outline starts at the top and goes in one level at a time.
    int previousLevel = -1;
    for (OutlineEntry& entry : outline_) {
        entry.level = std::clamp(entry.level, 0, previousLevel + 1);
        previousLevel = entry.level;
    }

    // Containers without pages still start and finish, in their turn.
    int announced = 0;
    auto announceUpTo = [&](int container) {
        for (; announced < container; ++announced) {
            if (!delegate_) continue;
            delegate_->reportPDFWriterDidStartCreatingPagesForReportContainer(this, announced);
            delegate_->reportPDFWriterDidFinishedCreatingPagesForReportContainer(this, announced);
        }
    };

    // Each page is of its format's size.
    Platform::PageOutput output(int(sources.size()), pageSizes.first(), [&](Platform::GraphicsContext&, int index, const QRectF&) {
        const PageSource source = sources.at(index);
        ReportController* controller = containers_.at(source.container).controller;
        const int pages = pageCounts.at(source.container);
        if (source.page == 0) {
            announceUpTo(source.container);
            if (delegate_) delegate_->reportPDFWriterDidStartCreatingPagesForReportContainer(this, source.container);
            announced = source.container + 1;
        }
        const QSizeF size = controller->pageFormatOfPage(source.page).pageSize();
        controller->drawPage(source.page, QRectF(QPointF(0, 0), size));
        // A cancel here ends the output before the next page.
        if (!checkpoint(double(source.page + 1) / pages, source.container)) return;
        if (source.page == pages - 1 && delegate_)
            delegate_->reportPDFWriterDidFinishedCreatingPagesForReportContainer(this, source.container);
    });
    // Page space: origin at the top left, y down.
    output.setFlipped(true);
    output.setTitle(title_);
    output.setCreator(creator_);
    output.setAuthor(author_);
    output.setPageSizes(pageSizes);
    for (const OutlineEntry& entry : outline_) output.addBookmark(entry.title, entry.pageIndex, entry.level);
    output.setLinks(links);
    // A cancel heard at a checkpoint stops before the next page.
    output.setProgress([this](int, int) { return !cancelled_; });

    Platform::Error error;
    QByteArray data = output.pdfData(&error);
    if (cancelled_ || data.isEmpty()) {
        outline_.clear();
        if (!cancelled_) errorString_ = Platform::format(text("_ReportPDFWriter_WriteFailed"), error.localizedDescription());
        return {};
    }
    announceUpTo(int(containers_.size()));
    pageCount_ = int(sources.size());
    return data;
}
