/*
 * Holds a report's elements and turns them into pages that can be drawn, hit-tested, outlined and
 * linked. Elements go in through setReportElements, layoutWithPageFormats breaks them into pages
 * of pieces, and the drawing and query methods read those pages without laying out themselves.
 * They therefore work on the last layout, and find nothing before the first one. Changes to the
 * elements or the style set needsLayout_ but leave the old pages standing until
 * layoutWithPageFormats runs again. Page indices count from zero throughout; startPageNumber_ is
 * added only where a number is shown.
 */
#include "OrvantaCore/Reports/ReportController.h"

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportArchive.h"
#include "OrvantaCore/Reports/ReportLayout.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"

#include <QHash>
#include <QPainter>
#include <QSet>

#include <algorithm>

using ReportLayout::Piece;
using ReportLayout::PieceKind;

// Empty defaults, so that a delegate need implement only the calls it is interested in.
void ReportControllerDelegate::reportControllerDidClickOnElementWithAttribute(ReportController*, const QString&, const QVariant&)
{
}

void ReportControllerDelegate::reportControllerDidChangeElement(ReportController*, ReportBaseElement*)
{
}

// Called from drawPage once for each drawn piece, with the painter's origin moved to the top left
// of the piece, so an override draws from (0, 0) to the given size.
void ReportControllerDelegate::reportControllerDrawAdditionalBordersForElement(ReportController*, ReportBaseElement*, const QSizeF&)
{
}

// The outcome of one layout. The anchor pages must come from the same pass as the pages, since
// pageLinks() uses both together.
struct ReportController::Layout {
    QList<ReportLayout::Page> pages;
    QHash<QString, int> anchorPages;
};

namespace ReportControllerFile {

// Layout runs again while page references change their text, at most this often.
constexpr int MaximumLayoutPasses = 3;

// Maps each anchor name to the first page that shows something of its element. Climbing from each
// piece through its containers gives a container its page even when it has no piece of its own. A
// name used twice keeps its first page.
QHash<QString, int> anchorPagesOf(const QList<ReportLayout::Page>& pages)
{
    QHash<QString, int> anchors;
    for (qsizetype p = 0; p < pages.size(); ++p)
        for (const Piece& piece : pages.at(p).pieces)
            for (const ReportBaseElement* e = piece.element.get(); e; e = e->containingElement())
                if (!e->anchorName().isEmpty() && !anchors.contains(e->anchorName())) anchors.insert(e->anchorName(), int(p));
    return anchors;
}

// The page number as the reader sees it: an anchor on page index 2 of a report that starts at 5
// reads "7". An anchor that was not laid out reads "?".
QString pageReferenceText(const QHash<QString, int>& anchors, const QString& anchor, int startPageNumber)
{
    const auto found = anchors.constFind(anchor);
    return found == anchors.constEnd() ? QStringLiteral("?") : QString::number(*found + startPageNumber);
}

// Draws the four borders inside the cell's frame, so they take no room from neighbouring cells.
// Left and right are filled last and run the full height, so their colours win in the corners.
void drawBorders(QPainter* painter, const QRectF& frame, const ReportTableCellElement* cell)
{
    const std::array<double, 4>& widths = cell->look().borderWidths;
    // A side without a colour shows white, as the editors show it.
    const auto colorOf = [cell](ReportSide side) {
        const QColor color = cell->borderColor(side);
        return color.isValid() ? color : QColor(Qt::white);
    };
    // The widths are ordered top, right, bottom, left. Each is capped at the frame's size, so a
    // border of 3 on a cell 2 high fills 2 and does not spill out of the cell.
    const double top = std::min(widths.at(0), frame.height()), right = std::min(widths.at(1), frame.width());
    const double bottom = std::min(widths.at(2), frame.height()), left = std::min(widths.at(3), frame.width());
    if (top > 0) painter->fillRect(QRectF(frame.left(), frame.top(), frame.width(), top), colorOf(ReportSide::Top));
    if (bottom > 0) painter->fillRect(QRectF(frame.left(), frame.bottom() - bottom, frame.width(), bottom), colorOf(ReportSide::Bottom));
    if (left > 0) painter->fillRect(QRectF(frame.left(), frame.top(), left, frame.height()), colorOf(ReportSide::Left));
    if (right > 0) painter->fillRect(QRectF(frame.right() - right, frame.top(), right, frame.height()), colorOf(ReportSide::Right));
}

// Draws one piece in page coordinates. The casts by kind rely on the layout pairing each kind with
// its element class, such as Image with ReportImageElement.
void drawPiece(QPainter* painter, const Piece& piece)
{
    switch (piece.kind) {
    case PieceKind::Section:
    case PieceKind::Cell:
        if (piece.color.isValid() && piece.color.alpha() > 0) painter->fillRect(piece.frame, piece.color);
        break;
    case PieceKind::Text:
    case PieceKind::Caption:
        // A piece may hold only some lines of its text block, as when a paragraph runs over a page
        // end, so the line range is passed along and the first of those lines starts at the
        // frame's top.
        piece.text->drawLines(painter, piece.firstLine, piece.lineCount, piece.frame.topLeft());
        break;
    case PieceKind::Image: {
        const QImage& image = static_cast<const ReportImageElement*>(piece.element.get())->image();
        if (!image.isNull() && !piece.frame.isEmpty()) painter->drawImage(piece.frame, image);
        break;
    }
    case PieceKind::Rule:
        // The line is centred in the height of its frame: a frame from 100 to 110 with a line
        // width of 2 is filled from 104 to 106.
        if (piece.lineWidth > 0)
            painter->fillRect(QRectF(piece.frame.left(), piece.frame.center().y() - piece.lineWidth / 2, piece.frame.width(), piece.lineWidth),
                              piece.color.isValid() ? piece.color : QColor(160, 160, 160));
        break;
    case PieceKind::Table:
    // These have nothing of their own to paint; the look of a table comes from its cells, whose
    // borders drawPage adds at the end.
    case PieceKind::Row:
        break;
    }
}

} // namespace ReportControllerFile

using namespace ReportControllerFile;

ReportController::ReportController() = default;

ReportController::~ReportController()
{
    // Elements are shared and may outlive the controller, so their pointers back to it are
    // cleared. One that meanwhile belongs to another controller is left alone.
    for (const ReportElementRef& element : elements_)
        if (element->controller_ == this) element->controller_ = nullptr;
}

BaseReportGeneratorBaseStyle* ReportController::style() const
{
    return style_.get();
}

void ReportController::setStyle(const Platform::Ref<BaseReportGeneratorBaseStyle>& style)
{
    style_ = style;
    needsLayout_ = true;
}

// Replaces the top-level elements. Null entries and repeats are dropped, so A, null, A, B becomes
// A, B. An element taken from another controller is removed there first, which also tells that
// controller's delegate.
void ReportController::setReportElements(const ReportElementList& elements)
{
    const ReportElementList old = elements_; // kept alive until the end
    ReportElementList fresh;
    QSet<const ReportBaseElement*> taken;
    fresh.reserve(elements.size());
    for (const ReportElementRef& element : elements) {
        if (!element || taken.contains(element.get())) continue;
        // An element lives in one place: out of its container or its other controller.
        if (element->containingElement()) element->deleteElementForEditing();
        else if (element->controller_ && element->controller_ != this) element->controller_->removeTopLevelElement(element.get());
        taken.insert(element.get());
        fresh.append(element);
    }
    // Only elements that are not in the new list lose their controller, and only if it is still
    // this one.
    for (const ReportElementRef& element : old)
        if (!taken.contains(element.get()) && element->controller_ == this) element->controller_ = nullptr;
    elements_ = fresh;
    for (const ReportElementRef& element : elements_) element->controller_ = this;
    needsLayout_ = true;
}

ReportPageBackgroundRenderer* ReportController::pageBackgroundRenderer() const
{
    return renderer_.get();
}

// Needs no new layout: the renderer is asked only while a page is drawn and has no part in placing
// the pieces.
void ReportController::setPageBackgroundRenderer(const Platform::Ref<ReportPageBackgroundRenderer>& renderer)
{
    renderer_ = renderer;
}

void ReportController::setReportControllerDelegate(ReportControllerDelegate* delegate)
{
    delegate_ = delegate;
}

// Lays out the elements in up to MaximumLayoutPasses passes, because a page number written into
// the text can itself move the text. Say a reference shows "1" and its anchor lands on page index
// 4 with numbering from 1: the second pass shows "5", and if the anchor has stayed there the loop
// ends. The last pass allowed is kept whether or not its numbers have settled.
void ReportController::layoutWithPageFormats(QList<ReportPageFormat>& formats)
{
    // The old pages go first: a long report's pages take as much memory as
    // its elements, and two sets of them at once made the peak.
    layout_.reset();
    auto layout = std::make_unique<Layout>();
    ReportLayout::Options options;
    options.defaultFont = style_ ? style_->fontForRole(ReportTextRole::Body) : Platform::Fonts::fontWithName(QStringLiteral("Helvetica"), 12);
    ReportLayout::Result result;
    // The first pass shows the references' own texts; later ones the pages
    // found by the pass before, until nothing changes.
    // Text without page references is shaped in the first pass only.
    ReportLayout::ReusableBlocks reusable;
    for (int pass = 0; pass < MaximumLayoutPasses; ++pass) {
        if (pass > 0) {
            // Must be taken before the result is cleared below. The options keep only a pointer to
            // it, which is why it is declared outside the loop.
            reusable = ReportLayout::reusableBlocksOf(result.pages);
            options.reusable = &reusable;
        }
        result = ReportLayout::Result(); // the pass before is let go before the next is made
        result = ReportLayout::layout(elements_, formats, options);
        layout->anchorPages = anchorPagesOf(result.pages);
        // Compares the text each reference showed in this pass with the page its anchor landed on
        // in the same pass. A report without references settles at once and is laid out a single
        // time.
        const bool settled = std::all_of(result.pageReferences.begin(), result.pageReferences.end(), [&](const auto& reference) {
            return reference.second == pageReferenceText(layout->anchorPages, reference.first, startPageNumber_);
        });
        if (settled) break;
        const QHash<QString, int> anchors = layout->anchorPages;
        const int start = startPageNumber_;
        // The resolver is called in the next turn of the loop, when these locals are gone, so it
        // captures copies rather than references.
        options.resolver = [anchors, start](const QString& anchor) -> std::optional<QString> {
            return pageReferenceText(anchors, anchor, start);
        };
    }
    layout->pages = std::move(result.pages);
    // Until this point layout_ is null, so a query made during the layout would find no pages
    // rather than half-made ones.
    layout_ = std::move(layout);
    needsLayout_ = false;
}

int ReportController::pageCount() const
{
    return layout_ ? int(layout_->pages.size()) : 0;
}

// A default format when nothing is laid out or the page is out of range.
ReportPageFormat ReportController::pageFormatOfPage(int page) const
{
    if (!layout_ || page < 0 || page >= layout_->pages.size()) return {};
    return layout_->pages.at(page).format;
}

// Draws one page of the last layout into the current graphics context, in this order: background,
// pieces with the delegate's additions, cell borders. A null dirtyRect draws the whole page.
// Without a context, a painter or such a page it does nothing.
void ReportController::drawPage(int page, const QRectF& dirtyRect)
{
    Platform::GraphicsContext* context = Platform::GraphicsContext::current();
    if (!context || !context->painter() || !layout_ || page < 0 || page >= layout_->pages.size()) return;
    const ReportLayout::Page& laidOut = layout_->pages.at(page);
    // Runs before the state is saved and the axis turned, so the renderer draws in the context's
    // own coordinates. It is given the shown page number, not the index.
    if (renderer_) renderer_->drawBackgroundOfPage(startPageNumber_ + page, laidOut.format.pageSize(), laidOut.format.borderWidths());

    QPainter* painter = context->painter();
    Platform::GraphicsContext::saveGraphicsState();
    // Page space is y down; an unflipped context is turned over once here.
    if (!context->isFlipped()) {
        // Together these map y to height - y: in a context 800 high, page position 100 lands at
        // 700.
        painter->translate(0, context->height());
        painter->scale(1, -1);
    }
    painter->setRenderHint(QPainter::Antialiasing, context->shouldAntialias());
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Some slack for what antialiasing and underlines spill over a frame.
    const auto meetsDirtyRect = [&dirtyRect](const QRectF& frame) {
        return dirtyRect.isNull() || frame.adjusted(-2, -2, 2, 2).intersects(dirtyRect);
    };
    for (const Piece& piece : laidOut.pieces) {
        // Kinds with a negative layer are passed over here, so the delegate is not called for them
        // either. The rest are drawn in list order, later pieces over earlier ones.
        if (ReportLayout::layerOf(piece.kind) < 0 || !meetsDirtyRect(piece.frame)) continue;
        drawPiece(painter, piece);
        // Asked for again with each piece, since the call below may have changed or removed the
        // delegate.
        ReportControllerDelegate* delegate = delegate_.get();
        if (!delegate) continue;
        // The element stays alive through the call even if the delegate drops it.
        const ReportElementRef element = piece.element;
        // A state of its own for each call keeps the shift, and whatever the delegate sets on the
        // painter, from reaching the next piece.
        Platform::GraphicsContext::saveGraphicsState();
        painter->translate(piece.frame.topLeft());
        delegate->reportControllerDrawAdditionalBordersForElement(this, element.get(), piece.frame.size());
        Platform::GraphicsContext::restoreGraphicsState();
    }
    // Cell borders lie over everything a table holds; drawn from the cells'
    // own pieces rather than pieces of their own (a table of a whole tree
    // has hundreds of thousands of cells).
    for (const Piece& piece : laidOut.pieces)
        if (piece.kind == PieceKind::Cell && meetsDirtyRect(piece.frame))
            drawBorders(painter, piece.frame, static_cast<const ReportTableCellElement*>(piece.element.get()));
    Platform::GraphicsContext::restoreGraphicsState();
}

// Finds the element under a point in page coordinates, or null. The attributes are cleared first,
// even on a miss, and then filled from the inside out: the links of the text run under the point,
// then those of the element, then those of its containers. The first entry is thus the most
// specific.
ReportBaseElement* ReportController::elementAtPosition(const QPointF& position, int page, QList<QVariantMap>* attributes) const
{
    if (attributes) attributes->clear();
    if (!layout_ || page < 0 || page >= layout_->pages.size()) return nullptr;
    const QList<Piece>& pieces = layout_->pages.at(page).pieces;
    const Piece* hit = nullptr;
    // Content from the front; else the innermost container under the point.
    for (qsizetype i = pieces.size() - 1; i >= 0 && !hit; --i)
        if (ReportLayout::layerOf(pieces.at(i).kind) == 1 && pieces.at(i).frame.contains(position)) hit = &pieces.at(i);
    if (!hit)
        for (const Piece& piece : pieces) {
            const int layer = ReportLayout::layerOf(piece.kind);
            // The deepest container wins, so a cell is chosen over the section around its table.
            // Between equally deep ones the later in the list, drawn on top, is taken.
            if ((layer == 0 || layer == -1) && piece.frame.contains(position) && (!hit || piece.depth >= hit->depth)) hit = &piece;
        }
    if (!hit) return nullptr;
    if (attributes) {
        if (hit->text) {
            const ReportText::Block& block = *hit->text;
            // Line tops are measured from the start of the whole block, but the piece may begin
            // further down. With a first line at 60 and a frame top of 20, a line at 72 lies at 20
            // + 72 - 60 = 32 on the page.
            const double top0 = block.lines().at(hit->firstLine).top;
            for (int i = hit->firstLine; i < hit->firstLine + hit->lineCount; ++i) {
                const ReportText::Line& line = block.lines().at(i);
                const double top = hit->frame.top() + line.top - top0;
                // The lower edge belongs to the next line, so a point between two touching lines
                // matches just one of them.
                if (position.y() < top || position.y() >= top + line.height) continue;
                const qint64 character = block.characterAt(i, position.x() - hit->frame.left());
                // Without a character at the point no run link is added, but the links of the
                // element and its containers still follow.
                if (character >= 0) {
                    const QVariantMap links = ReportText::linkAttributesOfRun(block.displayedText().attributesAtIndex(character));
                    if (!links.isEmpty()) attributes->append(links);
                }
                break;
            }
        }
        for (const ReportBaseElement* e = hit->element.get(); e; e = e->containingElement())
            for (const QVariantMap& links : e->linkAttributes())
                if (!links.isEmpty()) attributes->append(links);
    }
    return hit->element.get();
}

namespace ReportControllerFile {

using Places = QHash<const ReportBaseElement*, std::pair<int, QRectF>>;

// Where each of the wanted elements first lies: its own first piece, else
// (a container) the first piece of something inside it. Looked for when
// asked rather than kept for every element: a whole-tree list lays out
// millions of pieces, and their places would take as much memory as the
// pages.
Places firstPlacesOf(const QList<ReportLayout::Page>& pages, const QSet<const ReportBaseElement*>& wanted)
{
    // The first scan looks only at the pieces' own elements, so an element's own piece is
    // preferred to an earlier one of its contents. The second scan, which climbs the containers of
    // every piece, is needed only if some element is still without a place.
    Places places;
    if (wanted.isEmpty()) return places;
    for (qsizetype p = 0; p < pages.size(); ++p)
        for (const Piece& piece : pages.at(p).pieces)
            if (wanted.contains(piece.element.get()) && !places.contains(piece.element.get()))
                places.insert(piece.element.get(), {int(p), piece.frame});
    if (places.size() == wanted.size()) return places;
    for (qsizetype p = 0; p < pages.size(); ++p)
        for (const Piece& piece : pages.at(p).pieces)
            for (const ReportBaseElement* e = piece.element->containingElement(); e; e = e->containingElement())
                if (wanted.contains(e) && !places.contains(e)) places.insert(e, {int(p), piece.frame});
    return places;
}

} // namespace ReportControllerFile

// The index of the page where the element first lies, or -1 if it has no place in the layout;
// frame is written only on success. Each call scans the pages, so for many elements it is cheaper
// to call firstPlacesOf once with all of them, as outlineEntries() does.
int ReportController::pageOfElement(const ReportBaseElement* element, QRectF* frame) const
{
    if (!layout_ || !element) return -1;
    const ReportControllerFile::Places places = ReportControllerFile::firstPlacesOf(layout_->pages, {element});
    const auto found = places.constFind(element);
    if (found == places.constEnd()) return -1;
    if (frame) *frame = found->second;
    return found->first;
}

namespace ReportControllerFile {

// An outline entry's title: the element's text (a section's first text), on one line.
QString outlineTitleOf(const ReportBaseElement* element)
{
    if (element->kind() == ReportElementKind::Text)
        return static_cast<const ReportTextElement*>(element)->text().string().simplified();
    // Searches depth first and skips children with no text, so a section that opens with a picture
    // is named by the first text after it.
    for (const ReportElementRef& child : element->childElements())
        if (const QString title = outlineTitleOf(child.get()); !title.isEmpty()) return title;
    return {};
}

// Collects parents before their children, which keeps the outline in reading order. Elements
// without an outline level are still searched, since a heading may lie inside a plain section.
void collectOutlineElements(const ReportElementList& elements, QList<const ReportBaseElement*>& found)
{
    for (const ReportElementRef& element : elements) {
        if (!element) continue;
        if (element->outlineLevel() > 0) found.append(element.get());
        collectOutlineElements(element->childElements(), found);
    }
}

} // namespace ReportControllerFile

QList<ReportController::OutlineEntry> ReportController::outlineEntries() const
{
    QList<OutlineEntry> entries;
    if (!layout_) return entries;
    QList<const ReportBaseElement*> elements;
    ReportControllerFile::collectOutlineElements(elements_, elements);
    const ReportControllerFile::Places places =
        ReportControllerFile::firstPlacesOf(layout_->pages, QSet<const ReportBaseElement*>(elements.cbegin(), elements.cend()));
    for (const ReportBaseElement* element : elements) {
        const auto place = places.constFind(element);
        const QString title = ReportControllerFile::outlineTitleOf(element);
        // An element that was not laid out or has no text gets no entry, as there would be no page
        // to go to or nothing to show.
        if (place != places.constEnd() && !title.isEmpty()) entries.append({title, element->outlineLevel(), place->first});
    }
    return entries;
}

// Collects the clickable areas that lead to another place in the report, from two sources: links
// set on whole elements, which cover the piece's frame, and page references in runs of text, which
// cover only their words. References to anchors without a page are left out.
QList<ReportController::PageLink> ReportController::pageLinks() const
{
    QList<PageLink> links;
    if (!layout_) return links;
    const QHash<QString, int>& anchors = layout_->anchorPages;
    for (qsizetype p = 0; p < layout_->pages.size(); ++p) {
        // Made anew for each page, so an element that runs over two pages can be clicked on both.
        QSet<const ReportBaseElement*> linkedElements; // a contents entry once per page
        for (const Piece& piece : layout_->pages.at(p).pieces) {
            const ReportBaseElement* element = piece.element.get();
            // A frame of no area (an empty piece) is nothing to click.
            if (element && piece.kind != PieceKind::Table && !piece.frame.isEmpty()
                && !linkedElements.contains(element)) {
                // The first link that leads to a known anchor is used and the others are ignored,
                // so one area never has two targets from its element. The element is marked only
                // then.
                for (const QVariantMap& attributes : element->linkAttributes()) {
                    const auto target = anchors.constFind(attributes.value(ReportControllerPageReferenceAttribute).toString());
                    if (target == anchors.constEnd()) continue;
                    links.append({int(p), piece.frame, *target});
                    linkedElements.insert(element);
                    break;
                }
            }
            if ((piece.kind != PieceKind::Text && piece.kind != PieceKind::Caption) || !piece.text) continue;
            const ReportText::Block& block = *piece.text;
            const Platform::AttributedString& text = block.displayedText();
            for (const Platform::AttributedString::Run& run : text.runs()) {
                const auto anchor = run.attributes.constFind(ReportControllerPageReferenceAttribute);
                if (anchor == run.attributes.constEnd()) continue;
                const auto target = anchors.constFind(anchor->toString());
                if (target == anchors.constEnd()) continue;
                // Only the lines in this piece are asked for, so the part of a run on another page
                // is left to the piece there. A run that wraps gives one link per rectangle. The
                // rectangles are relative to the piece and are moved to page coordinates.
                for (const QRectF& rect : block.rectsOfRange(run.start, run.length, piece.firstLine, piece.lineCount))
                    if (rect.width() > 0 && rect.height() > 0)
                        links.append({int(p), rect.translated(piece.frame.topLeft()), *target});
            }
        }
    }
    return links;
}

QByteArray ReportController::dataFromReportController() const
{
    return ReportArchive::encode(*this);
}

std::unique_ptr<ReportController> ReportController::reportControllerFromData(const QByteArray& data, Platform::Error* error)
{
    return ReportArchive::decode(data, error);
}

QString ReportController::layoutDescription() const
{
    return layout_ ? ReportLayout::describe(layout_->pages, startPageNumber_) : QString();
}

// The flag is set before the delegate is told, so a delegate that reacts at once already finds the
// layout marked as out of date.
void ReportController::elementDidChange(ReportBaseElement* element)
{
    needsLayout_ = true;
    if (ReportControllerDelegate* delegate = delegate_.get()) delegate->reportControllerDidChangeElement(this, element);
}

// Takes an element out of the top-level list and tells the delegate; an element that is not in the
// list is ignored. setReportElements of another controller calls this when it takes an element
// over.
void ReportController::removeTopLevelElement(ReportBaseElement* element)
{
    const auto it = std::find_if(elements_.begin(), elements_.end(), [element](const ReportElementRef& e) { return e.get() == element; });
    if (it == elements_.end()) return;
    // The list may hold the last reference, and the element is still used after it is erased.
    const ReportElementRef keep = *it;
    elements_.erase(it);
    if (element->controller_ == this) element->controller_ = nullptr;
    needsLayout_ = true;
    if (ReportControllerDelegate* delegate = delegate_.get()) delegate->reportControllerDidChangeElement(this, element);
}
