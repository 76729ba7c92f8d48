/*
 * Turns a tree of report elements into pages of positioned pieces, and writes such pages out as
 * plain text. The work runs over one flat list: a Flattener turns the tree into boxes in document
 * order, fillRegion pours the boxes into one region after another, and an Emitter turns a region's
 * placements into pieces. Table cells go through the same steps within themselves: their content
 * is flattened into a list of its own, measured in an unbounded region, and poured again when the
 * row is emitted or split. FlowState carries the position from one page to the next. Placements
 * name boxes by index, so the list must be complete before pouring starts and stay as it is until
 * the pieces are made.
 */
#include "OrvantaCore/Reports/ReportLayout.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <limits>
#include <optional>
#include <vector>

using Platform::AttributedString;
using ReportText::Block;

namespace ReportLayoutFile {

// How much a page may break before a box: 0 freely; 1 only when nothing
// better is left (keep with next, keep together, a table's header); 2 only
// when even that is gone (a paragraph's single line at a foot or head);
// Never: the box goes where the one before it goes (a container's start and
// its first child, its last child and its end).
constexpr int KeepWithNextLevel = 1;
constexpr int WidowLevel = 2;
// Must stay the highest level: bestBreak takes just the levels below it.
constexpr int Never = 3;
// A box fits when it overflows by less (rounding of summed heights).
constexpr double Tolerance = 0.01;
// Room between a picture and its caption, and above and below a rule.
constexpr double CaptionGap = 4;
constexpr double RuleMargin = 3;
// Stands for the continuous page and for a cell being measured. The region's bottom is then
// infinite too, so no box overflows, and fillRegion tells the case by isfinite.
constexpr double Unbounded = std::numeric_limits<double>::infinity();
// Lengths taken from elements are kept to what paper can be.
constexpr double MaximumLength = 1e6;

// A negative length becomes 0 and one beyond MaximumLength is cut to it, so -5 gives 0. NaN and
// the infinities give fallback; they are sorted out first because clamp would hand a NaN through
// into the sums of heights.
double length(double value, double fallback = 0)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, MaximumLength) : fallback;
}

// Sections and tables become a start and an end box around their content, so a page can end at a
// place in a flat list without a walk through the tree. A table row is one box that holds its
// cells.
enum class BoxKind { Lines, Image, Rule, Spacer, Row, PageBreak, SectionStart, SectionEnd, TableStart, TableEnd };

// Decides two things: in fillRegion, whether the top of the page is over, from where on gaps,
// spacers and page breaks take effect; in the Emitter, how far down a section or table reaches
// that goes on to the next page. Spacers and the starts and ends of containers do not count.
bool isContent(BoxKind kind)
{
    return kind == BoxKind::Lines || kind == BoxKind::Image || kind == BoxKind::Rule || kind == BoxKind::Row;
}

// Declared ahead because the types form a ring: a box may hold a row, the row holds cells, and a
// cell holds a list of boxes.
struct RowLayout;

// What only pictures, rules, rows, section starts and table starts carry.
struct BoxDetails {
    // Row: its cells.
    std::shared_ptr<const RowLayout> row;
    // Image: the picture's rectangle from the box's top left, the caption below it.
    QRectF imageRect;
    // Null for a picture without a title.
    std::shared_ptr<const Block> caption;
    double captionTop = 0;
    // Section start: its background; rule: its colour and line width.
    QColor color;
    double lineWidth = 0;
    // Table start: the indices of its header rows, and their height.
    QList<int> headerRows;
    // Taken off the region's height when fillRegion asks whether a row could fit on a page below
    // the repeated header.
    double headerHeight = 0;
};

// Lines of text make most boxes; they are kept small.
struct Box {
    BoxKind kind = BoxKind::Lines;
    // Holds 0 to Never, so a qint8 is enough.
    qint8 breakLevel = 0; // before this box
    bool header = false;  // a table's header row
    bool pageBreakBefore = false; // section start
    int line = 0;         // Lines: the line of text
    // The element's number in document order, counted through the contents of cells as well. A
    // container's start and end share one number. Pieces are sorted by it.
    int order = 0;
    int depth = 0;
    int table = -1;       // Rows: the index of their TableStart
    int block = -1;       // Lines: the text, in the list's blocks
    double gapBefore = 0; // dropped at the top of a page
    double height = 0;    // for section starts and ends their padding
    double x = 0;         // from the column's left edge
    double width = 0;
    // A plain pointer: the element tree must stay alive while the list is in use.
    ReportBaseElement* element = nullptr;
    std::shared_ptr<BoxDetails> details;

    // For Row boxes only: neither pointer is checked. flattenTable fills both before it appends
    // the box.
    const RowLayout& row() const { return *details->row; }

    // Made on first use, so a line of text carries just an empty pointer. Copies of a box share
    // the details, so filling them through one copy shows in the others.
    BoxDetails& detailsToFill()
    {
        if (!details) details = std::make_shared<BoxDetails>();
        return *details;
    }
};

// Boxes in chunks that double in size up to a limit: a box is never moved as
// the list grows (a long report has hundreds of thousands), and the single
// line of a table cell's text costs one small chunk, not a deque's half
// kilobyte (a whole-tree list has over half a million cells).
class BoxSequence {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    Box& operator[](size_t index) { return at(index); }
    // The cast lets both operators share at(), which changes nothing itself; the box goes out as
    // const again.
    const Box& operator[](size_t index) const { return const_cast<BoxSequence*>(this)->at(index); }
    Box& back() { return at(size_ - 1); }

    void push_back(Box&& box)
    {
        const auto [chunk, offset] = locate(size_);
        // True just when the new index opens a chunk: with three boxes in the list, locate(3)
        // gives chunk 2, offset 0, while chunks 0 and 1 exist.
        if (chunk == chunks_.size()) {
            chunks_.emplace_back();
            // Reserved to its full capacity at once, so the chunk's vector does not reallocate
            // while it fills. When chunks_ itself grows, the inner vectors move but their boxes
            // stay where they are.
            chunks_.back().reserve(chunkCapacity(chunk));
        }
        chunks_[chunk].push_back(std::move(box));
        ++size_;
    }

    // Just enough for a range-based for. It holds an index, not a pointer, and compares by index
    // alone, so iterators of two sequences must not be mixed.
    class const_iterator {
    public:
        const_iterator(const BoxSequence* sequence, size_t index) : sequence_(sequence), index_(index) {}
        const Box& operator*() const { return (*sequence_)[index_]; }
        const_iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

    private:
        const BoxSequence* sequence_;
        size_t index_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    // Chunks 0 to 9 hold 1, 2, 4 ... 512 boxes (1023 in all); each after
    // them 1024.
    static constexpr size_t DoublingChunks = 10;
    static constexpr size_t InDoublingChunks = (size_t(1) << DoublingChunks) - 1;
    static constexpr size_t LargeChunk = 1024;

    static size_t chunkCapacity(size_t chunk) { return chunk < DoublingChunks ? size_t(1) << chunk : LargeChunk; }

    // Chunk c of the doubling ones begins at index 2^c - 1, so the number of bits in index + 1
    // gives the chunk. Index 5: 6 has three bits, so chunk 2, offset 6 - 4 = 2. Index 1023 is the
    // first of chunk 10, index 2047 the first of chunk 11.
    static std::pair<size_t, size_t> locate(size_t index)
    {
        if (index < InDoublingChunks) {
            const size_t chunk = size_t(std::bit_width(index + 1)) - 1;
            return {chunk, index + 1 - (size_t(1) << chunk)};
        }
        const size_t rest = index - InDoublingChunks;
        return {DoublingChunks + rest / LargeChunk, rest % LargeChunk};
    }

    // No bounds check: index must be below size_.
    Box& at(size_t index)
    {
        const auto [chunk, offset] = locate(index);
        return chunks_[chunk][offset];
    }

    std::vector<std::vector<Box>> chunks_;
    size_t size_ = 0;
};

// A Lines box names its text by its index in blocks, so the lines of one text share one entry and
// neither list may be reordered on its own.
struct BoxList {
    BoxSequence boxes;
    std::vector<std::shared_ptr<const Block>> blocks; // of the lines
};

// x and width come from the columns the cell spans. order and depth are kept here because a cell
// has no box of its own from which its piece could take them.
struct CellLayout {
    ReportTableCellElement* element = nullptr;
    int order = 0;
    int depth = 0;
    double x = 0; // from the table's left edge
    double width = 0;
    QMarginsF insets; // borders and padding
    BoxList content;  // in a column of the cell's width less its insets
    // Insets plus measured content. The row takes the largest of these, and shorter cells are
    // drawn at the row's height.
    double height = 0;
    // The first box that has a height; 0 for a cell without one. It goes into the row's
    // minimumSlice.
    double firstBoxHeight = 0;
};

// Held by pointer to const once it is in its box, so a header row repeated on many pages reads the
// same layout each time.
struct RowLayout {
    QList<CellLayout> cells;
    double height = 0;
    // The least a page must have left to start the row on it when it is split.
    double minimumSlice = 0;
};

// --- pouring boxes into regions (pages, or a cell's part of a split row)

struct RowSplit;
// These two are declared ahead because states nest: a split row keeps a FlowState for each cell,
// and a cell may hold a table with a split row of its own.
struct RowSliceFill;

// Everything fillRegion needs to go on in the next region; a default one starts at the first box.
// A copy shares the split, which is const and is replaced by a new one instead of being changed.
struct FlowState {
    int next = 0;                     // the next box to place
    std::shared_ptr<const RowSplit> split; // a row taller than a page, under way at box next
    // Outermost first, so that a SectionEnd closes the last one.
    QList<int> openSections;          // SectionStart boxes whose sections continue
    // One index is enough: a table inside a cell lies in the cell's own list, so the tables of one
    // list follow one another. It is -1 for none.
    int openTable = -1;               // the TableStart of a table that continues
};

// One state for each cell of the row, in the order of the row's cells. The state of a cell that
// has run out stands past its last box.
struct RowSplit {
    int box = 0;
    QList<FlowState> cells;
};

struct Region {
    double left = 0;
    double top = 0;
    double height = 0; // Unbounded on the continuous page
};

// y is in the region's coordinates, with the gap before the box already added. height may be less
// than the box's: a section's bottom padding may be cut, and a split row's part is shorter than
// the row.
struct Placement {
    int box = 0;
    double y = 0;
    double height = 0;
    // A header row shown again at the top of a page.
    bool repeated = false;
    std::shared_ptr<const RowSliceFill> slice; // a split row's part
};

// start is the state from before the filling: the Emitter learns from it which sections and which
// table were already open at the region's top.
struct RegionFill {
    Region region;
    FlowState start;
    QList<Placement> placements;
    // The lower edge of the lowest placement, or the region's top when nothing was placed.
    double bottom = 0;
};

struct RowSliceFill {
    QList<RegionFill> cells;
    double height = 0;
};

// Declared ahead of the Flattener, which needs a cell's height while it is still making boxes.
double measure(const BoxList& list);

// Short texts of one look laid out once for each width: a table of a whole
// tree repeats its dates, places, ages and empty cells hundreds of thousands
// of times, and a block depends on nothing but its text, its runs'
// attributes, the width and the default font (equal for one layout). Texts
// with page references change from pass to pass and are left out.
class BlockCache {
public:
    // An Entry keeps the attributes of a single run, so a text of two or more runs is left out. A
    // text without any runs may go in.
    static bool cacheable(const AttributedString& text)
    {
        if (text.length() > LongestText) return false;
        const QList<AttributedString::Run>& runs = text.runs();
        return runs.size() <= 1 && (runs.isEmpty() || !runs.first().attributes.contains(ReportControllerPageReferenceAttribute));
    }

    std::shared_ptr<const Block> find(const AttributedString& text, double width) const
    {
        // constFind, so that a miss does not leave an empty entry behind as operator[] would.
        const auto found = entries_.constFind(text.string());
        if (found == entries_.constEnd()) return {};
        // Widths must be exactly equal; a near miss costs no more than laying the text out once
        // more.
        for (const Entry& entry : *found)
            if (entry.width == width && sameAttributes(entry.attributes, text)) return entry.block;
        return {};
    }

    void insert(const AttributedString& text, double width, const std::shared_ptr<const Block>& block)
    {
        std::vector<Entry>& entries = entries_[text.string()];
        // A text met with many different attributes (a name linked to many
        // persons) is not worth searching through.
        if (entries.size() >= MaximumLooks) return;
        const QList<AttributedString::Run>& runs = text.runs();
        entries.push_back({runs.isEmpty() ? QVariantMap() : runs.first().attributes, runs.isEmpty(), width, block});
    }

private:
    static constexpr qsizetype LongestText = 80;
    // Counts the entries of one string, whether they differ in attributes or in width. A fifth
    // variant is laid out anew each time it is met.
    static constexpr size_t MaximumLooks = 4;
    struct Entry {
        QVariantMap attributes;
        bool noRuns = false;
        double width = 0;
        std::shared_ptr<const Block> block;
    };

    static bool sameAttributes(const QVariantMap& attributes, const AttributedString& text)
    {
        const QList<AttributedString::Run>& runs = text.runs();
        // Maps shared between cells (the usual case) compare by their data.
        return runs.isEmpty() ? attributes.isEmpty() : runs.first().attributes == attributes;
    }

    // Lives for one call of layout and is shared with the Flatteners of the cells, which is where
    // most repeated texts are met.
    QHash<QString, std::vector<Entry>> entries_;
};

// Walks the tree in document order. pendingLevel_ and pendingGap_ carry what one element asks of
// the box that comes after it. A cell gets a Flattener of its own so that these do not pass
// between the cell and the row around it, while the order counter, the page references and the
// cache are shared by reference and must outlive it.
class Flattener {
public:
    Flattener(const ReportLayout::Options& options, double pageContentHeight, int& order,
              QList<std::pair<QString, QString>>& references, BlockCache& cache)
        : options_(options), pageContentHeight_(pageContentHeight), order_(order), references_(references), cache_(cache)
    {
    }

    // element into list, in a column [x, x + width) of the container.
    void flatten(ReportBaseElement* element, double x, double width, int depth, int minimumLevel, BoxList& list)
    {
        // Taken before the children are visited, so a container's number is lower than theirs; the
        // sorting of the pieces relies on it.
        const int order = order_++;
        // The static casts rest on kind() standing for exactly one class, so a new element class
        // needs a kind of its own.
        switch (element->kind()) {
        case ReportElementKind::Text:
            flattenText(static_cast<ReportTextElement*>(element), x, width, order, depth, minimumLevel, list);
            break;
        case ReportElementKind::Section:
            flattenSection(static_cast<ReportSectionElement*>(element), x, width, order, depth, minimumLevel, list);
            break;
        case ReportElementKind::Table:
            flattenTable(static_cast<ReportTableElement*>(element), x, width, order, depth, minimumLevel, list);
            break;
        case ReportElementKind::Image:
            flattenImage(static_cast<ReportImageElement*>(element), x, width, order, depth, minimumLevel, list);
            break;
        case ReportElementKind::Rule: {
            const auto* rule = static_cast<ReportRuleElement*>(element);
            Box box = boxFor(BoxKind::Rule, element, x, width, order, depth);
            // The height of the box and the width of the drawn line both come from this one
            // clamped value.
            box.detailsToFill().lineWidth = std::min(length(rule->lineWidth()), 100.0);
            box.height = box.details->lineWidth + 2 * RuleMargin;
            box.details->color = rule->color();
            append(box, minimumLevel, list);
            break;
        }
        case ReportElementKind::Spacer: {
            Box box = boxFor(BoxKind::Spacer, element, x, width, order, depth);
            box.height = length(static_cast<ReportSpacerElement*>(element)->height());
            append(box, minimumLevel, list);
            break;
        }
        // A box without height that fillRegion acts on but does not place. It takes the pending
        // gap and level with it, so these do not reach the box after the break.
        case ReportElementKind::PageBreak:
            append(boxFor(BoxKind::PageBreak, element, x, width, order, depth), minimumLevel, list);
            break;
        case ReportElementKind::TableRow:
        case ReportElementKind::TableCell:
            // Only inside tables; a stray one lays out its cells' contents.
            for (const ReportElementRef& child : element->childElements())
                if (child) flatten(child.get(), x, width, depth + 1, minimumLevel, list);
            break;
        }
        // Set after the element's own boxes, so it falls on the next box made, even one beyond the
        // end of the container. max keeps a Never that is still pending because the element made
        // no box, such as an empty text right after a section's start.
        if (element->keepWithNext()) pendingLevel_ = std::max(pendingLevel_, KeepWithNextLevel);
    }

private:
    // Tries three sources, the cheapest first: the blocks handed in by the caller, the cache, and
    // a new layout.
    std::shared_ptr<const Block> block(const ReportBaseElement* element, bool caption, const AttributedString& text, double width)
    {
        if (options_.reusable) {
            const auto& blocks = caption ? options_.reusable->captions : options_.reusable->texts;
            // Found by the element alone, without a look at its text, so the blocks handed in must
            // not include an element whose text has changed since. Blocks with page references are
            // passed over because their text may differ in this pass.
            const auto found = blocks.constFind(element);
            // Block::create gives a width below a point as one point.
            if (found != blocks.constEnd() && found.value()->pageReferences().isEmpty()
                && found.value()->width() == std::max(1.0, width))
                return found.value();
        }
        const bool cacheable = BlockCache::cacheable(text);
        if (cacheable)
            if (std::shared_ptr<const Block> cached = cache_.find(text, width)) return cached;
        std::shared_ptr<const Block> made = Block::create(text, width, options_.defaultFont, options_.resolver);
        if (cacheable) cache_.insert(text, width, made);
        return made;
    }

    Box boxFor(BoxKind kind, ReportBaseElement* element, double x, double width, int order, int depth)
    {
        Box box;
        box.kind = kind;
        box.element = element;
        box.x = x;
        box.width = width;
        box.order = order;
        box.depth = depth;
        // The gap goes to whichever box is made next, a container's start or end included, and to
        // that one alone.
        box.gapBefore = pendingGap_;
        pendingGap_ = 0;
        return box;
    }

    // The box's break level is the most any reason asks for.
    void append(Box box, int level, BoxList& list)
    {
        box.breakLevel = qint8(std::max(level, pendingLevel_));
        // A demand holds for one box: the Never after a section's start binds the first box of its
        // first child, and the second is free again.
        pendingLevel_ = 0;
        list.boxes.push_back(std::move(box));
    }

    // A container's end stays with its last child and passes a keep on.
    void appendEnd(Box box, BoxList& list)
    {
        box.breakLevel = Never;
        // Never still pending means that nothing was appended since the container's start. It was
        // meant for a first child, so it must not bind the box after an empty container. A
        // KeepWithNextLevel left by the last child stays for that box.
        if (pendingLevel_ == Never) pendingLevel_ = 0;
        list.boxes.push_back(std::move(box));
        pendingGap_ = 0;
    }

    void flattenText(ReportTextElement* element, double x, double width, int order, int depth, int minimumLevel, BoxList& list)
    {
        const std::shared_ptr<const Block> block = this->block(element, false, element->text(), width);
        references_.append(block->pageReferences());
        const QList<ReportText::Line>& lines = block->lines();
        // Without lines no box would refer to the block.
        if (!lines.isEmpty()) list.blocks.push_back(block);
        for (int i = 0; i < lines.size(); ++i) {
            Box box = boxFor(BoxKind::Lines, element, x, width, order, depth);
            // The first line keeps the gap left by the element before it; the later ones take the
            // spacing given by their own block.
            if (i > 0) box.gapBefore = lines.at(i).gapBefore;
            box.block = int(list.blocks.size()) - 1;
            box.line = i;
            box.height = lines.at(i).height;
            // Where the block forbids a break the line gets at least WidowLevel, so the paragraph
            // is cut there only when the page offers no break of level 0 or 1.
            append(box, lines.at(i).breakAllowedBefore ? minimumLevel : std::max(minimumLevel, WidowLevel), list);
        }
        // A text without lines leaves an earlier gap pending, so an empty paragraph between two
        // texts does not swallow the space between them.
        if (!lines.isEmpty()) pendingGap_ = block->trailingGap();
    }

    void flattenSection(ReportSectionElement* section, double x, double width, int order, int depth, int minimumLevel,
                        BoxList& list)
    {
        const QMarginsF padding = section->padding();
        const double left = length(padding.left()), right = length(padding.right());
        Box start = boxFor(BoxKind::SectionStart, section, x, width, order, depth);
        if (section->backgroundColor().isValid()) start.detailsToFill().color = section->backgroundColor();
        // The paddings above and below are the heights of the start and end boxes; those at the
        // sides narrow the children's column.
        start.height = length(padding.top());
        start.pageBreakBefore = section->pageBreakBefore();
        append(start, minimumLevel, list);
        // Ties the start to what follows it, so that the padding and background do not begin at
        // the foot of a page with the content on the next.
        pendingLevel_ = Never;
        const size_t first = list.boxes.size();
        // Keeps a column even when the padding takes everything: width 100 with 60 on both sides
        // gives 1, not -20.
        const double innerWidth = std::max(1.0, width - left - right);
        for (const ReportElementRef& child : section->childElements())
            if (child) flatten(child.get(), x + left, innerWidth, depth + 1, minimumLevel, list);
        Box end = boxFor(BoxKind::SectionEnd, section, x, width, order, depth);
        end.height = length(padding.bottom());
        appendEnd(end, list);
        // Kept together only when it fits on a page of its own; a longer
        // section starts where it is and breaks as any other.
        if (section->keepTogether()) {
            // The start's own gap is left out, as it is dropped at the top of a page; the gaps
            // inside count. Padding 10 above and below and three lines of 12 without gaps make 56.
            double height = list.boxes[first - 1].height;
            for (size_t i = first; i < list.boxes.size(); ++i) height += list.boxes[i].gapBefore + list.boxes[i].height;
            // Levels are raised by max, so a Never or WidowLevel inside stays. The start box is
            // not raised: the break before the section must remain the better one, for that is how
            // the section moves whole. The height compared with is that of the smallest page.
            if (height <= pageContentHeight_)
                for (size_t i = first; i < list.boxes.size(); ++i)
                    list.boxes[i].breakLevel = qint8(std::max<int>(list.boxes[i].breakLevel, KeepWithNextLevel));
        }
    }

    void flattenTable(ReportTableElement* table, double x, double width, int order, int depth, int minimumLevel, BoxList& list)
    {
        const QList<double> columns = columnWidths(table, width);
        // The left edges of the columns and, as one more entry, the right edge of the last: widths
        // 100 and 50 give 0, 100, 150.
        QList<double> columnX{0};
        for (double w : columns) columnX.append(columnX.last() + w);
        // Rows refer to the table by this index, so it is read before the start box is appended.
        const int startIndex = int(list.boxes.size());
        Box start = boxFor(BoxKind::TableStart, table, x, columnX.last(), order, depth);
        append(start, minimumLevel, list);
        pendingLevel_ = Never;
        // A negative count gives no header, and one above the number of rows makes all of them
        // header rows.
        const int headerRows = std::clamp(table->headerRowCount(), 0, table->rowsCount());
        for (int r = 0; r < table->rowsCount(); ++r) {
            ReportTableRowElement* rowElement = table->rowAtIndex(r);
            const int rowOrder = order_++;
            auto row = std::make_shared<RowLayout>();
            row->cells.reserve(rowElement->cells().size());
            int column = 0;
            for (const auto& cellRef : rowElement->cells()) {
                ReportTableCellElement* cell = cellRef.get();
                CellLayout layout;
                layout.element = cell;
                layout.order = order_++;
                layout.depth = depth + 2;
                const int first = std::min<int>(column, int(columns.size()));
                // last may equal the number of columns, which is the table's right edge in
                // columnX. With columns of 100 and 50, a first cell spanning both is 150 - 0 wide.
                const int last = std::min<int>(column + cell->columnSpan(), int(columns.size()));
                column += cell->columnSpan();
                layout.x = columnX.at(first);
                layout.width = columnX.at(last) - columnX.at(first);
                const QList<double> borders = cell->borderWidths();
                const QMarginsF padding = cell->padding();
                // Border widths come as top, right, bottom, left, but QMarginsF takes left, top,
                // right, bottom; hence the indices 3, 0, 1, 2.
                layout.insets = QMarginsF(length(borders.at(3)) + length(padding.left()), length(borders.at(0)) + length(padding.top()),
                                          length(borders.at(1)) + length(padding.right()),
                                          length(borders.at(2)) + length(padding.bottom()));
                const double contentWidth = std::max(1.0, layout.width - layout.insets.left() - layout.insets.right());
                // Starts without pending gap or level. The cell's children get the minimum level
                // 0, whatever the table's own is, since breaks in this list matter only when the
                // row is split.
                Flattener inside(options_, pageContentHeight_, order_, references_, cache_);
                for (const ReportElementRef& child : cell->childElements())
                    if (child) inside.flatten(child.get(), 0, contentWidth, depth + 3, 0, layout.content);
                const double contentHeight = measure(layout.content);
                layout.height = layout.insets.top() + contentHeight + layout.insets.bottom();
                // Passes over flat boxes, such as a section's start without padding, to find the
                // first that takes room.
                for (const Box& box : layout.content.boxes)
                    if (box.height > 0) {
                        layout.firstBoxHeight = box.height;
                        break;
                    }
                row->height = std::max(row->height, layout.height);
                // The neediest cell decides: insets of 3 above and below and a first line of 12
                // ask for 18.
                row->minimumSlice =
                    std::max(row->minimumSlice, layout.insets.top() + layout.firstBoxHeight + layout.insets.bottom());
                row->cells.append(std::move(layout));
            }
            Box box = boxFor(BoxKind::Row, rowElement, x, columnX.last(), rowOrder, depth + 1);
            box.detailsToFill().row = row;
            box.height = row->height;
            box.header = r < headerRows;
            box.table = startIndex;
            // Header rows stay together and with the first row under them.
            int level = minimumLevel;
            // With two header rows, row 1 gets level 2, row 2 level 1, and row 3 keeps
            // minimumLevel. Row 0 needs no case, as append gives it the Never left pending by the
            // table's start.
            if (r > 0 && r < headerRows) level = std::max(level, WidowLevel);
            else if (r > 0 && r == headerRows) level = std::max(level, KeepWithNextLevel);
            append(box, level, list);
            if (box.header) {
                // Collected at the table's start, where a page that continues the table finds the
                // rows to repeat.
                BoxDetails& details = list.boxes[size_t(startIndex)].detailsToFill();
                details.headerRows.append(int(list.boxes.size()) - 1);
                details.headerHeight += row->height;
            }
        }
        Box end = boxFor(BoxKind::TableEnd, table, x, columnX.last(), order, depth);
        appendEnd(end, list);
    }

    // Columns: a width up to 1 is a fraction of the table's, above 1
    // points; the others share what is left. Too wide, all shrink alike.
    static QList<double> columnWidths(const ReportTableElement* table, double width)
    {
        // The longer of the given widths and the widest row, counted with spans, decides, so that
        // each cell of each row finds its column.
        qsizetype count = table->columnWidths().size();
        for (int r = 0; r < table->rowsCount(); ++r) {
            qsizetype spans = 0;
            for (const auto& cell : table->rowAtIndex(r)->cells()) spans += cell->columnSpan();
            count = std::max(count, spans);
        }
        // -1 marks a column without a width of its own. There is at least one column, so an empty
        // table still takes the full width.
        QList<double> widths(std::max<qsizetype>(count, 1), -1);
        double fixed = 0;
        int shared = 0;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            const double given = i < table->columnWidths().size() ? table->columnWidths().at(i) : 0;
            // A given width of exactly 1 is a fraction, the whole table. Zero, negative and
            // non-finite values leave the column among the sharing ones.
            if (std::isfinite(given) && given > 1) widths[i] = std::min(given, MaximumLength);
            else if (std::isfinite(given) && given > 0) widths[i] = given * width;
            if (widths[i] < 0) ++shared;
            else fixed += widths[i];
        }
        // In a width of 400, columns of 100, 0.25 and two without a width fix 200 and leave 100
        // for each of the two. Columns of 300, 0.5 and one without fix 500, so the scale is 0.8:
        // they become 240 and 160, and the last gets 0.
        const double scale = fixed > width ? width / fixed : 1;
        const double share = shared > 0 ? std::max(0.0, width - fixed * scale) / shared : 0;
        for (double& w : widths) w = w < 0 ? share : w * scale;
        return widths;
    }

    void flattenImage(ReportImageElement* image, double x, double width, int order, int depth, int minimumLevel, BoxList& list)
    {
        QSizeF size = image->elementSize();
        // Unless both sides are positive the picture's size in pixels is taken as points. Written
        // with a negation so that a NaN also ends up here.
        if (!(size.width() > 0 && size.height() > 0)) size = QSizeF(image->image().size());
        size = QSizeF(length(size.width()), length(size.height()));
        std::shared_ptr<const Block> caption;
        double captionHeight = 0;
        if (!image->title().isEmpty()) {
            // The caption is laid out in the full column, not in the picture's width, and must
            // come first because its height limits the picture's.
            caption = block(image, true, image->title(), width);
            references_.append(caption->pageReferences());
            captionHeight = CaptionGap + caption->height();
        }
        // Scaled down, never up: to the column, then to a page with the caption.
        double scale = 1;
        // A picture of 800 x 600 in a column of 400 gets scale 0.5 and is 300 high. If the page
        // leaves 200 above the caption, the scale becomes 200 / 600 and the picture is shown at
        // about 267 x 200.
        if (size.width() > width) scale = width / size.width();
        const double room = pageContentHeight_ - captionHeight;
        if (std::isfinite(room) && size.height() * scale > room) scale = std::max(0.0, room) / size.height();
        const QSizeF shown = size * scale;
        double left = 0;
        switch (image->alignment()) {
        case Platform::TextAlignment::Right: left = width - shown.width(); break;
        case Platform::TextAlignment::Center:
        case Platform::TextAlignment::Justified: left = (width - shown.width()) / 2; break;
        default: break;
        }
        Box box = boxFor(BoxKind::Image, image, x, width, order, depth);
        BoxDetails& details = box.detailsToFill();
        details.imageRect = QRectF(QPointF(left, 0), shown);
        details.caption = caption;
        details.captionTop = shown.height() + (caption ? CaptionGap : 0);
        box.height = shown.height() + captionHeight;
        append(box, minimumLevel, list);
        if (caption) pendingGap_ = caption->trailingGap();
    }

    const ReportLayout::Options& options_;
    double pageContentHeight_;
    int& order_;
    QList<std::pair<QString, QString>>& references_;
    BlockCache& cache_;
    int pendingLevel_ = 0;
    double pendingGap_ = 0;
};

// --- filling regions

double headerHeightOfTable(const BoxList& list, int table)
{
    // table may be -1, for which the result is 0. The index is raised to 0 just to form the
    // reference, so the list must not be empty.
    const Box& start = list.boxes[size_t(std::max(table, 0))];
    return table >= 0 && start.details ? start.details->headerHeight : 0;
}

// Declared ahead because it and fillRowSlice call each other: a cell may hold a table whose row
// has to be split again.
RegionFill fillRegion(const BoxList& list, FlowState& state, const Region& region);

// One part of a row too tall for a page: each cell's content poured into
// the room left, side by side.
std::shared_ptr<RowSliceFill> fillRowSlice(const Box& box, const RowSplit& split, double left, double top, double room,
                                          std::shared_ptr<const RowSplit>* rest)
{
    // split is shared and stays as it is; the cells' new states are gathered in next. rest gets
    // them while some cell has content left, and null once all have run out.
    auto slice = std::make_shared<RowSliceFill>();
    auto next = std::make_shared<RowSplit>();
    next->box = split.box;
    bool finished = true;
    double height = 0;
    for (qsizetype c = 0; c < box.row().cells.size(); ++c) {
        const CellLayout& cell = box.row().cells.at(c);
        FlowState state = split.cells.at(c);
        // The insets are taken off in each part, so borders and padding have their room on every
        // page the row covers.
        const Region region{left + box.x + cell.x + cell.insets.left(), top + cell.insets.top(),
                            std::max(0.0, room - cell.insets.top() - cell.insets.bottom())};
        RegionFill fill;
        if (state.next < int(cell.content.boxes.size()) || state.split) {
            fill = fillRegion(cell.content, state, region);
        } else {
            // A cell that ran out earlier still gets a fill, an empty one, so that the fills stay
            // in step with the row's cells.
            fill.region = region;
            fill.start = state;
            fill.bottom = region.top;
        }
        // The part is as high as its fullest cell, which may be less than the room offered.
        height = std::max(height, fill.bottom - top + cell.insets.bottom());
        if (state.next < int(cell.content.boxes.size()) || state.split) finished = false;
        next->cells.append(state);
        slice->cells.append(std::move(fill));
    }
    slice->height = height;
    *rest = finished ? nullptr : std::shared_ptr<const RowSplit>(next);
    return slice;
}

// Places boxes from state.next on until one overflows, then goes back to the best break met. First
// come the repeated header rows, then the rest of a row cut on the page before, then whole boxes.
// On return state stands where the next region must start, so regions have to be filled in order,
// with the same state handed from one to the next.
RegionFill fillRegion(const BoxList& list, FlowState& state, const Region& region)
{
    const BoxSequence& boxes = list.boxes;
    const int count = int(boxes.size());
    const bool continuous = !std::isfinite(region.height);
    const double bottom = region.top + region.height;
    RegionFill fill;
    fill.region = region;
    fill.start = state;
    QList<Placement>& placements = fill.placements;
    double y = region.top;
    // While this is false the position counts as the top of the page: gaps and spacers are dropped
    // and page breaks do nothing. Repeated header rows set it too.
    bool hasContent = false;
    int k = state.next;

    // A table continuing from the page before repeats its header rows.
    double headerHeight = 0;
    if (state.openTable >= 0 && k < count) {
        const Box& next = boxes[size_t(k)];
        // Repeats the header only above a body row, whole or cut. When just the table's end is
        // left, or the header rows themselves are still under way, there is nothing to repeat it
        // for.
        if ((state.split && !boxes[size_t(state.split->box)].header) || (next.kind == BoxKind::Row && !next.header && next.table == state.openTable)) {
            const std::shared_ptr<BoxDetails>& table = boxes[size_t(state.openTable)].details;
            for (int header : table ? table->headerRows : QList<int>()) {
                placements.append({header, y, boxes[size_t(header)].height, true, nullptr});
                y += boxes[size_t(header)].height;
            }
            headerHeight = y - region.top;
            hasContent = headerHeight > 0;
        }
    }

    // All ways out end here, once for each filling. It runs over the placements that are left
    // after a break has cut the list, so a section whose start moved to the next page is not taken
    // as open. A second call would enter the open sections twice.
    const auto finish = [&](int next) {
        state.next = next;
        fill.bottom = region.top;
        for (const Placement& p : placements) fill.bottom = std::max(fill.bottom, p.y + p.height);
        // What is open where the next region starts.
        for (const Placement& p : placements) {
            if (p.repeated) continue;
            switch (boxes[size_t(p.box)].kind) {
            case BoxKind::SectionStart: state.openSections.append(p.box); break;
            case BoxKind::SectionEnd:
                if (!state.openSections.isEmpty()) state.openSections.removeLast();
                break;
            case BoxKind::TableStart: state.openTable = p.box; break;
            case BoxKind::TableEnd: state.openTable = -1; break;
            default: break;
            }
        }
        return fill;
    };

    // A row taller than a page goes on from where it was cut.
    if (state.split) {
        // Held in a pointer of its own, since state.split is overwritten below while split->box is
        // still needed.
        const std::shared_ptr<const RowSplit> split = state.split;
        std::shared_ptr<const RowSplit> rest;
        const Box& row = boxes[size_t(split->box)];
        auto slice = fillRowSlice(row, *split, region.left, y, bottom - y, &rest);
        placements.append({split->box, y, slice->height, false, slice});
        y += slice->height;
        hasContent = true;
        state.split = rest;
        // The row has more to come: next stays at the row's box, and state.split tells how far its
        // cells are.
        if (rest) return finish(split->box);
        k = split->box + 1;
    }

    struct Candidate {
        qsizetype placement; // placements from here on go to the next region
        int box;
        int level;
    };
    std::vector<Candidate> candidates;
    const qsizetype firstOwn = placements.size();
    // The last of the breaks on the page that asks least.
    const auto bestBreak = [&](int overflowing) -> std::optional<Candidate> {
        std::optional<Candidate> best;
        const auto consider = [&best](const Candidate& c) {
            // With <= the later of two equal breaks wins, which fills the page best. With levels
            // 0, 1 and 0 before boxes 3, 5 and 7 and level 2 before the overflowing box 8, the
            // page ends before box 7.
            if (c.level < Never && (!best || c.level <= best->level)) best = c;
        };
        for (const Candidate& c : candidates) consider(c);
        // The break right before the overflowing box is not among the candidates yet; weighed
        // last, it wins a tie.
        if (placements.size() > firstOwn) consider({placements.size(), overflowing, boxes[size_t(overflowing)].breakLevel});
        return best;
    };

    for (; k < count; ++k) {
        const Box& box = boxes[size_t(k)];
        if (box.kind == BoxKind::PageBreak) {
            // Goes on behind the break, which is thereby used up. At the top of a page it is
            // skipped, so two breaks in a row do not leave an empty page between them.
            if (!continuous && hasContent) return finish(k + 1);
            continue;
        }
        // The start box goes to the next region, where there is no content above it, so it does
        // not ask for a break a second time.
        if (box.kind == BoxKind::SectionStart && box.pageBreakBefore && !continuous && hasContent) return finish(k);
        if (box.kind == BoxKind::Spacer && !hasContent) continue; // dropped at the top of a page
        const double gap = hasContent ? box.gapBefore : 0;
        double height = box.height;
        // Cutting the padding keeps a section's end, which may not be parted from its last child,
        // from overflowing the page.
        if (box.kind == BoxKind::SectionEnd) height = std::min(height, std::max(0.0, bottom - y)); // its padding may be cut

        if (y + gap + height > bottom + Tolerance) {
            // Measured against the region less the table's repeated header: in 700 points with a
            // header of 40, a row of 680 exceeds 660 and is split. A lower row that does not fit
            // here goes whole to the next page if a break allows it.
            if (box.kind == BoxKind::Row && box.height > region.height - headerHeightOfTable(list, box.table) + Tolerance) {
                // Taller than any page: split where it starts, when a first line of every cell fits.
                const double room = bottom - y - gap;
                // With nothing above it the row is split here whatever the room is.
                if (!hasContent || room >= box.row().minimumSlice) {
                    RowSplit split;
                    split.box = k;
                    // A default state for each cell: all of them start at their first box.
                    for (qsizetype c = 0; c < box.row().cells.size(); ++c) split.cells.append(FlowState());
                    std::shared_ptr<const RowSplit> rest;
                    auto slice = fillRowSlice(box, split, region.left, y + gap, room, &rest);
                    placements.append({k, y + gap, slice->height, false, slice});
                    y += gap + slice->height;
                    hasContent = true;
                    state.split = rest;
                    if (rest) return finish(k);
                    continue;
                }
            }
            if (const std::optional<Candidate> best = bestBreak(k)) {
                // Everything from the break on leaves this page and is placed anew in the next
                // region, beginning with best->box.
                placements.resize(best->placement);
                return finish(best->box);
            }
            // Nowhere to break: the box goes here even though it does not fit.
        }
        // Noted before the box is appended, so the count of placements is the box's own index, and
        // resizing to it removes the box and all behind it.
        if (placements.size() > firstOwn) candidates.push_back({placements.size(), k, box.breakLevel});
        placements.append({k, y + gap, height, false, nullptr});
        y += gap + height;
        if (isContent(box.kind)) hasContent = true;
    }
    return finish(count);
}

// Nothing overflows and page breaks are ignored in an unbounded region, so one filling gives the
// full height. Spacers and gaps above the first content are dropped here as on a page, which keeps
// the measured height equal to that of the later pouring.
double measure(const BoxList& list)
{
    FlowState state;
    const Region region{0, 0, Unbounded};
    const RegionFill fill = fillRegion(list, state, region);
    return fill.bottom - region.top;
}

// --- pieces

class Emitter {
public:
    // Pieces are only appended, a section's or table's own after those inside it, so the caller
    // has to sort them.
    explicit Emitter(QList<ReportLayout::Piece>& pieces) : pieces_(pieces) {}

    // Calls itself through emitRow for the contents of cells, where list and fill are the cell's
    // own.
    void addPieces(const BoxList& list, const RegionFill& fill)
    {
        const BoxSequence& boxes = list.boxes;
        struct Open {
            int box;
            double top;
            // How far the content seen so far reaches; it becomes the lower edge where the part
            // goes on to the next page.
            double contentBottom;
        };
        QList<Open> sections;
        // Sections begun on an earlier page start at the top of this region, and so does a
        // continued table.
        for (int start : fill.start.openSections) sections.append({start, fill.region.top, fill.region.top});
        std::optional<Open> table;
        if (fill.start.openTable >= 0) table = Open{fill.start.openTable, fill.region.top, fill.region.top};
        const double left = fill.region.left;

        const auto closeSection = [&](const Open& open, double bottom) {
            const Box& start = boxes[size_t(open.box)];
            // A part without height makes no piece, such as a section that is open at the page's
            // top but has just its flat end there.
            if (bottom <= open.top) return;
            ReportLayout::Piece piece = pieceFor(ReportLayout::PieceKind::Section, start, QRectF(left + start.x, open.top, start.width, bottom - open.top));
            if (start.details) piece.color = start.details->color;
            pieces_.append(piece);
        };
        const auto closeTable = [&](const Open& open, double bottom) {
            const Box& start = boxes[size_t(open.box)];
            if (bottom <= open.top) return;
            pieces_.append(pieceFor(ReportLayout::PieceKind::Table, start, QRectF(left + start.x, open.top, start.width, bottom - open.top)));
        };

        const QList<Placement>& placements = fill.placements;
        for (qsizetype i = 0; i < placements.size(); ++i) {
            const Placement& p = placements.at(i);
            const Box& box = boxes[size_t(p.box)];
            double contentBottom = p.y + p.height;
            switch (box.kind) {
            case BoxKind::SectionStart:
                // Begins under the padding at the top, so a section cut before any content still
                // shows that padding.
                sections.append({p.box, p.y, p.y + p.height});
                break;
            case BoxKind::SectionEnd:
                if (!sections.isEmpty()) closeSection(sections.takeLast(), p.y + p.height);
                break;
            case BoxKind::TableStart:
                table = Open{p.box, p.y, p.y};
                break;
            case BoxKind::TableEnd:
                // For a table without rows contentBottom still equals the top, so no piece is
                // made.
                if (table) closeTable(*table, table->contentBottom);
                table.reset();
                break;
            case BoxKind::Lines: {
                // The lines of one text placed one after the other make one piece.
                qsizetype last = i;
                while (last + 1 < placements.size()) {
                    const Placement& n = placements.at(last + 1);
                    const Box& nb = boxes[size_t(n.box)];
                    // Compares indices, not blocks: two equal texts may share one cached block,
                    // but each has its own entry in the list.
                    if (n.repeated || nb.kind != BoxKind::Lines || nb.block != box.block) break;
                    ++last;
                }
                const Placement& end = placements.at(last);
                ReportLayout::Piece piece = pieceFor(ReportLayout::PieceKind::Text, box,
                                                     QRectF(left + box.x, p.y, box.width, end.y + end.height - p.y));
                piece.text = list.blocks[size_t(box.block)];
                piece.firstLine = box.line;
                piece.lineCount = int(last - i + 1);
                pieces_.append(piece);
                // Skips the lines taken into the piece; the loop's own step goes to the box behind
                // them.
                i = last;
                contentBottom = end.y + end.height;
                break;
            }
            case BoxKind::Image: {
                const BoxDetails& details = *box.details;
                ReportLayout::Piece piece = pieceFor(ReportLayout::PieceKind::Image, box, details.imageRect.translated(left + box.x, p.y));
                pieces_.append(piece);
                if (details.caption && !details.caption->lines().isEmpty()) {
                    ReportLayout::Piece caption = pieceFor(ReportLayout::PieceKind::Caption, box,
                                                           QRectF(left + box.x, p.y + details.captionTop, box.width, details.caption->height()));
                    caption.text = details.caption;
                    caption.lineCount = int(details.caption->lines().size());
                    pieces_.append(caption);
                }
                break;
            }
            case BoxKind::Rule: {
                // The frame is the whole box with the margin above and below the line; the line's
                // thickness goes separately in lineWidth.
                ReportLayout::Piece piece = pieceFor(ReportLayout::PieceKind::Rule, box, QRectF(left + box.x, p.y, box.width, p.height));
                piece.color = box.details->color;
                piece.lineWidth = float(box.details->lineWidth);
                pieces_.append(piece);
                break;
            }
            case BoxKind::Row:
                emitRow(box, p, left);
                break;
            case BoxKind::Spacer:
            case BoxKind::PageBreak:
                break;
            }
            if (isContent(box.kind)) {
                // All open sections grow, not just the innermost, so an outer background reaches
                // at least as far down as the content of the ones inside it.
                for (Open& open : sections) open.contentBottom = std::max(open.contentBottom, contentBottom);
                if (table) table->contentBottom = std::max(table->contentBottom, contentBottom);
            }
        }
        // Parts that go on to the next page end under their content here.
        while (!sections.isEmpty()) {
            const Open open = sections.takeLast();
            closeSection(open, open.contentBottom);
        }
        if (table) closeTable(*table, table->contentBottom);
    }

private:
    static ReportLayout::Piece pieceFor(ReportLayout::PieceKind kind, const Box& box, const QRectF& frame)
    {
        ReportLayout::Piece piece;
        piece.kind = kind;
        piece.frame = frame;
        piece.element = ReportElementRef(box.element);
        piece.order = box.order;
        piece.depth = box.depth;
        return piece;
    }

    void emitRow(const Box& box, const Placement& p, double left)
    {
        ReportLayout::Piece rowPiece = pieceFor(ReportLayout::PieceKind::Row, box, QRectF(left + box.x, p.y, box.width, p.height));
        rowPiece.header = box.header;
        rowPiece.repeated = p.repeated;
        pieces_.append(rowPiece);
        for (qsizetype c = 0; c < box.row().cells.size(); ++c) {
            const CellLayout& cell = box.row().cells.at(c);
            // A cell takes the height of the row, or of the row's part on this page, so the frames
            // of short cells reach down to the row's foot.
            const QRectF frame(left + box.x + cell.x, p.y, cell.width, p.height);
            ReportLayout::Piece piece;
            piece.kind = ReportLayout::PieceKind::Cell;
            piece.frame = frame;
            piece.element = ReportElementRef(cell.element);
            piece.order = cell.order;
            piece.depth = cell.depth;
            piece.color = cell.element->backgroundColor();
            piece.header = box.header;
            piece.repeated = p.repeated;
            pieces_.append(std::move(piece));
            // The part's fills were made when the row was split, as they depend on the room the
            // page had left.
            if (p.slice) {
                addPieces(cell.content, p.slice->cells.at(c));
            } else {
                // A whole row's content is poured again without a limit, just as it was measured,
                // so it takes the height the row was given.
                FlowState state;
                const Region region{frame.left() + cell.insets.left(), frame.top() + cell.insets.top(), Unbounded};
                addPieces(cell.content, fillRegion(cell.content, state, region));
            }
        }
    }

    QList<ReportLayout::Piece>& pieces_;
};

// Stricter than length: 0 and negative values give the fallback as well, so sane(0, 1) is 1.
double sane(double value, double fallback)
{
    return std::isfinite(value) && value > 0 ? std::min(value, MaximumLength) : fallback;
}

} // namespace ReportLayoutFile

namespace ReportLayout {

using namespace ReportLayoutFile;

// The first key by which layout sorts a page's pieces: tables and rows, then the sections and
// cells with their backgrounds, then the content that must lie above these. Within a layer the
// document order puts an outer section before an inner one.
int layerOf(PieceKind kind)
{
    switch (kind) {
    case PieceKind::Section:
    case PieceKind::Cell: return 0;
    case PieceKind::Text:
    case PieceKind::Caption:
    case PieceKind::Image:
    case PieceKind::Rule: return 1;
    case PieceKind::Table:
    case PieceKind::Row: return -1;
    }
    return -1;
}

ReusableBlocks reusableBlocksOf(const QList<Page>& pages)
{
    ReusableBlocks blocks;
    for (const Page& page : pages)
        for (const Piece& piece : page.pieces) {
            // Blocks with page references are left out because their text may change from pass to
            // pass. A text spread over several pages is entered again for each piece, with the
            // same block.
            if (!piece.text || !piece.element || !piece.text->pageReferences().isEmpty()) continue;
            if (piece.kind == PieceKind::Text) blocks.texts.insert(piece.element.get(), piece.text);
            else if (piece.kind == PieceKind::Caption) blocks.captions.insert(piece.element.get(), piece.text);
        }
    return blocks;
}

// formats is also changed: when the content needs more pages than there are formats, the last one
// is repeated, so afterwards there is one for each page that was filled. Without any format there
// are no pages.
Result layout(const ReportElementList& elements, QList<ReportPageFormat>& formats, const Options& options)
{
    Result result;
    if (formats.isEmpty()) return result;

    // Pictures fit the smallest page; text the first page's width.
    double pageContentHeight = Unbounded;
    for (const ReportPageFormat& format : formats) {
        if (format.isContinuous()) continue;
        const QList<double> borders = format.borderWidths();
        // Pages 842 and 595 high with borders of 50 above and below give 742 and 495, so 495 holds
        // for all. With continuous formats alone it stays Unbounded, and pictures are fitted to
        // the width only.
        pageContentHeight = std::min(pageContentHeight, std::max(1.0, sane(format.pageSize().height(), 1) - borders.at(0) - borders.at(2)));
    }
    const double width = std::max(1.0, std::min(formats.first().contentWidth(), MaximumLength));

    int order = 0;
    BoxList list;
    BlockCache cache;
    Flattener flattener(options, pageContentHeight, order, result.pageReferences, cache);
    for (const ReportElementRef& element : elements)
        if (element) flattener.flatten(element.get(), 0, width, 0, 0, list);

    FlowState state;
    QList<Piece> scratch;
    for (int page = 0;; ++page) {
        // Done before the reference below is taken, since appending may move the formats in
        // memory.
        if (page >= formats.size()) formats.append(formats.last());
        const ReportPageFormat& format = formats.at(page);
        const QList<double> borders = format.borderWidths();
        const bool continuous = format.isContinuous();
        const double pageHeight = continuous ? 0 : sane(format.pageSize().height(), 1);
        const Region region{borders.at(3), borders.at(0), continuous ? Unbounded : std::max(1.0, pageHeight - borders.at(0) - borders.at(2))};
        // Kept to tell afterwards whether the page took anything.
        const int before = state.next;
        const bool wasSplit = bool(state.split);
        const RegionFill fill = fillRegion(list, state, region);

        Page out;
        out.format = format;
        // fill.bottom already includes the border above: 20 above, 300 of content and 20 below
        // make a page of 340.
        if (continuous) out.format.setPageSize(QSizeF(format.pageSize().width(), fill.bottom + borders.at(2)));
        // Made in a list that is used again for every page, moved into one of the exact size.
        scratch.clear();
        Emitter(scratch).addPieces(list, fill);
        // Stable, so that pieces of the same layer and order keep the sequence they were made in,
        // as a picture and its caption do.
        std::stable_sort(scratch.begin(), scratch.end(), [](const Piece& a, const Piece& b) {
            const int la = layerOf(a.kind), lb = layerOf(b.kind);
            return la != lb ? la < lb : a.order < b.order;
        });
        out.pieces.reserve(scratch.size());
        for (Piece& piece : scratch) out.pieces.append(std::move(piece));
        result.pages.append(std::move(out));

        // A continuous page takes everything at once. The test comes after the page was added, so
        // an empty report still has one page.
        if (continuous || (state.next >= int(list.boxes.size()) && !state.split)) break;
        // Every page takes something; never loop on a box that cannot be placed.
        if (state.next == before && !state.split && !wasSplit) ++state.next;
    }
    // Nothing but dropped space after the last content makes no page.
    while (result.pages.size() > 1 && result.pages.last().pieces.isEmpty()) result.pages.removeLast();
    return result;
}

} // namespace ReportLayout

namespace ReportLayoutDescriptionFile {

QString number(double value)
{
    const double rounded = std::round(value * 10) / 10;
    // Rounding -0.04 gives a negative zero, which would be written as "-0.0"; it is replaced by a
    // plain 0.
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 1);
}

QString frameText(const QRectF& frame)
{
    return QStringLiteral("%1 %2 %3 x %4").arg(number(frame.x()), number(frame.y()), number(frame.width()), number(frame.height()));
}

QString colorText(const QColor& color)
{
    if (!color.isValid()) return QStringLiteral("none");
    // Opaque colours are written as #rrggbb; the others have their alpha in front, as #aarrggbb.
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

QString valueText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QUrl>()) return value.toUrl().toString();
    if (value.canConvert<QString>()) return value.toString();
    // A value that has no text form shows the name of its type instead.
    return QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName()));
}

QString linksText(const QVariantMap& links)
{
    QStringList parts;
    // A QVariantMap runs in the order of its keys, so the same links read the same each time.
    for (auto it = links.constBegin(); it != links.constEnd(); ++it) parts.append(it.key() + QLatin1Char('=') + valueText(it.value()));
    return parts.join(QStringLiteral(", "));
}

QString kindName(ReportLayout::PieceKind kind)
{
    using ReportLayout::PieceKind;
    switch (kind) {
    case PieceKind::Section: return QStringLiteral("section");
    case PieceKind::Table: return QStringLiteral("table");
    case PieceKind::Row: return QStringLiteral("row");
    case PieceKind::Cell: return QStringLiteral("cell");
    case PieceKind::Text: return QStringLiteral("text");
    case PieceKind::Caption: return QStringLiteral("caption");
    case PieceKind::Image: return QStringLiteral("image");
    case PieceKind::Rule: return QStringLiteral("rule");
    }
    return {};
}

// Lines as laid out, and the linked runs among them.
void describeText(const ReportLayout::Piece& piece, const QString& indent, QStringList& out)
{
    const ReportText::Block& block = *piece.text;
    for (int i = piece.firstLine; i < piece.firstLine + piece.lineCount; ++i) {
        QString line = block.lineText(i);
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        // U+2028 is the line separator; left in, it could break one line of the description in
        // two.
        line.replace(QChar(0x2028), QLatin1Char(' '));
        out.append(indent + QStringLiteral("| ") + line);
    }
    // Without lines lastLine below would come before firstLine.
    if (piece.lineCount == 0) return;
    const qint64 from = block.lineStart(piece.firstLine);
    const int lastLine = piece.firstLine + piece.lineCount - 1;
    const qint64 to = block.lineStart(lastLine) + block.lines().at(lastLine).length;
    const AttributedString& text = block.displayedText();
    for (const AttributedString::Run& run : text.runs()) {
        // Both ranges leave out their end: with lines covering 10 to 20, a run from 5 to 10 is
        // skipped, and one from 15 to 30 is kept and cut to 15 to 20 below.
        if (run.start + run.length <= from || run.start >= to) continue;
        const QVariantMap links = ReportText::linkAttributesOfRun(run.attributes);
        if (links.isEmpty()) continue;
        const qint64 start = std::max(run.start, from), end = std::min(run.start + run.length, to);
        out.append(indent + QStringLiteral("link \"%1\": %2").arg(text.string().mid(start, end - start), linksText(links)));
    }
}

} // namespace ReportLayoutDescriptionFile

namespace ReportLayout {

QString describe(const QList<Page>& pages, int startPageNumber)
{
    using namespace ReportLayoutDescriptionFile;
    QStringList out;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const Page& page = pages.at(p);
        const QList<double> borders = page.format.borderWidths();
        // The first number counts the pages given, from 1; the second starts at startPageNumber.
        // The first page with a start of 5 reads "page 1 (number 5)".
        out.append(QStringLiteral("page %1 (number %2): %3 x %4, borders %5 %6 %7 %8")
                       .arg(p + 1)
                       .arg(startPageNumber + int(p))
                       .arg(number(page.format.pageSize().width()), number(page.format.pageSize().height()), number(borders.at(0)),
                            number(borders.at(1)), number(borders.at(2)), number(borders.at(3))));
        // Document order: a container before what is in it.
        QList<const Piece*> pieces;
        for (const Piece& piece : page.pieces) pieces.append(&piece);
        // The pieces lie in the page sorted by layer first, so they are sorted anew by order
        // alone, through pointers that leave the page untouched. A picture and its caption share
        // one number, so the caption is put second by its kind.
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece* a, const Piece* b) {
            if (a->order != b->order) return a->order < b->order;
            return (a->kind == PieceKind::Caption ? 1 : 0) < (b->kind == PieceKind::Caption ? 1 : 0);
        });
        for (const Piece* piece : pieces) {
            // A caption has the depth of its picture's box and is shown one step further in.
            const int depth = piece->depth + (piece->kind == PieceKind::Caption ? 1 : 0);
            const QString indent(2 * (depth + 1), QLatin1Char(' '));
            QString line = indent + kindName(piece->kind) + QLatin1Char(' ') + frameText(piece->frame);
            const ReportBaseElement* element = piece->element.get();
            switch (piece->kind) {
            case PieceKind::Section:
                if (piece->color.isValid()) line += QStringLiteral(" background ") + colorText(piece->color);
                break;
            case PieceKind::Row:
                if (piece->header) line += piece->repeated ? QStringLiteral(" header repeated") : QStringLiteral(" header");
                break;
            case PieceKind::Cell: {
                // The cast relies on emitRow, which gives Cell pieces their cell as element.
                const auto* cell = static_cast<const ReportTableCellElement*>(element);
                if (piece->color.isValid()) line += QStringLiteral(" background ") + colorText(piece->color);
                const QList<double> widths = cell->borderWidths();
                // Borders are left out when no side has a width; otherwise four widths and then
                // four colours follow, both in the order top, right, bottom, left.
                if (std::any_of(widths.begin(), widths.end(), [](double w) { return w > 0; })) {
                    line += QStringLiteral(" borders");
                    for (double w : widths) line += QLatin1Char(' ') + number(w);
                    for (ReportSide side : {ReportSide::Top, ReportSide::Right, ReportSide::Bottom, ReportSide::Left})
                        line += QLatin1Char(' ') + colorText(cell->borderColor(side));
                }
                break;
            }
            case PieceKind::Image: {
                const QImage& image = static_cast<const ReportImageElement*>(element)->image();
                line += QStringLiteral(" picture %1x%2").arg(image.width()).arg(image.height());
                break;
            }
            case PieceKind::Rule:
                line += QStringLiteral(" line %1 %2").arg(number(piece->lineWidth), colorText(piece->color));
                break;
            default:
                break;
            }
            out.append(line);
            // A caption's element is the image, whose links were already written with the picture.
            if (piece->kind != PieceKind::Caption)
                for (const QVariantMap& links : element->linkAttributes())
                    if (!links.isEmpty()) out.append(indent + QStringLiteral("  links ") + linksText(links));
            if (piece->text) describeText(*piece, indent + QStringLiteral("  "), out);
        }
    }
    // The text ends with a line break, except that no pages give an empty string.
    return out.join(QLatin1Char('\n')) + (out.isEmpty() ? QString() : QStringLiteral("\n"));
}

} // namespace ReportLayout
