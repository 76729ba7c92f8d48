// A stand-in for the report controller while the library has none: text
// elements as lines of one font, page breaks, the page background, start
// page numbers. Only what the PDF writer's tests reach is here.

#include "OrvantaCore/Reports/ReportController.h"

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"

#include "Platform/UI/GraphicsContext.h"

#include <QPainter>

namespace ReportControllerStandInDetail {
// Advance from one line to the next, in page units. drawPage sets a 12-pixel font that has to fit
// within it, so change the two together.
constexpr double kLineHeight = 16;
}
using ReportControllerStandInDetail::kLineHeight;

// Result of one layout run. Both lists end with the same length, one format for each page, so
// drawPage may index formats after checking only pages.
struct ReportController::Layout {
    struct Line {
        QString text;
        QPointF baseline;
    };
    QList<ReportPageFormat> formats;
    QList<QList<Line>> pages;
};

void ReportControllerDelegate::reportControllerDidClickOnElementWithAttribute(ReportController*, const QString&, const QVariant&) {}
void ReportControllerDelegate::reportControllerDidChangeElement(ReportController*, ReportBaseElement*) {}
void ReportControllerDelegate::reportControllerDrawAdditionalBordersForElement(ReportController*, ReportBaseElement*, const QSizeF&) {}

ReportController::ReportController() = default;
ReportController::~ReportController() = default;

BaseReportGeneratorBaseStyle* ReportController::style() const { return style_.get(); }
void ReportController::setStyle(const Platform::Ref<BaseReportGeneratorBaseStyle>& style) { style_ = style; }
// The old layout stays in place: pageCount and drawPage go on answering from it until
// layoutWithPageFormats runs again.
void ReportController::setReportElements(const ReportElementList& elements)
{
    elements_ = elements;
    needsLayout_ = true;
}
ReportPageBackgroundRenderer* ReportController::pageBackgroundRenderer() const { return renderer_.get(); }
void ReportController::setPageBackgroundRenderer(const Platform::Ref<ReportPageBackgroundRenderer>& renderer) { renderer_ = renderer; }
void ReportController::setReportControllerDelegate(ReportControllerDelegate* delegate) { delegate_ = delegate; }
void ReportController::elementDidChange(ReportBaseElement*) { needsLayout_ = true; }
void ReportController::removeTopLevelElement(ReportBaseElement* element)
{
    elements_.removeIf([&](const ReportElementRef& e) { return e.get() == element; });
    needsLayout_ = true;
}

// The list is also output: it grows when the text needs more pages than it has formats. One format
// and three pages leave the caller with three equal entries.
void ReportController::layoutWithPageFormats(QList<ReportPageFormat>& formats)
{
    layout_ = std::make_unique<Layout>();
    needsLayout_ = false;
    // The last format is what gets repeated, so an empty list cannot be extended. The layout then
    // exists but has no pages.
    if (formats.isEmpty()) return;
    auto format = [&](qsizetype page) {
        while (formats.size() <= page) formats.append(formats.last());
        return formats.at(page);
    };
    layout_->pages.append(QList<Layout::Line>());
    double y = format(0).borderWidths().at(0);
    for (const ReportElementRef& element : elements_) {
        // A break opens a page even if the current one is empty, so two breaks in a row leave a
        // blank page.
        if (element->kind() == ReportElementKind::PageBreak) {
            layout_->pages.append(QList<Layout::Line>());
            y = format(layout_->pages.size() - 1).borderWidths().at(0);
            continue;
        }
        auto* text = reportElementCast<ReportTextElement>(element.get());
        if (!text) continue;
        // Empty parts are kept, so a blank line in the text takes up a full line of height.
        for (const QString& line : text->text().string().split(QLatin1Char('\n'))) {
            const ReportPageFormat f = format(layout_->pages.size() - 1);
            // With a height of 100 and borders of 10, lines end at 26, 42, 58, 74 and 90; the
            // sixth would end at 106 and moves on. The check for an empty page keeps a page too
            // low for one line from being left blank.
            if (y + kLineHeight > f.pageSize().height() - f.borderWidths().at(2) && !layout_->pages.last().isEmpty()) {
                layout_->pages.append(QList<Layout::Line>());
                y = format(layout_->pages.size() - 1).borderWidths().at(0);
            }
            // y becomes the line's lower edge first, and the baseline sits 4 above it: a top
            // border of 10 gives 26 and a baseline at 22.
            y += kLineHeight;
            layout_->pages.last().append(Layout::Line{line, QPointF(format(layout_->pages.size() - 1).borderWidths().at(3), y - 4)});
        }
    }
    layout_->formats = formats.mid(0, layout_->pages.size());
}

int ReportController::pageCount() const { return layout_ ? int(layout_->pages.size()) : 0; }

ReportPageFormat ReportController::pageFormatOfPage(int page) const
{
    if (!layout_ || page < 0 || page >= layout_->formats.size()) return {};
    return layout_->formats.at(page);
}

void ReportController::drawPage(int page, const QRectF&)
{
    if (!layout_ || page < 0 || page >= layout_->pages.size()) return;
    const ReportPageFormat format = layout_->formats.at(page);
    // The background goes first so that the text lies on top. The start number shifts only the
    // number passed to the renderer, not the index into the layout.
    if (renderer_) renderer_->drawBackgroundOfPage(startPageNumber_ + page, format.pageSize(), format.borderWidths());
    QPainter* painter = Platform::GraphicsContext::current()->painter();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(Qt::black);
    for (const Layout::Line& line : layout_->pages.at(page)) painter->drawText(line.baseline, line.text);
}
