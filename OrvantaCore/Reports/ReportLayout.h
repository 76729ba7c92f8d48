#pragma once

// Private to the report controller: the element tree laid out into pages of
// pieces (docs/reports.md). The elements are turned into a list of boxes
// (lines of text, pictures, rules, table rows, and the starts and ends of
// sections and tables), each saying how much a page may break before it;
// the list is then poured into pages, breaking at the best place left on
// each page.

#include "OrvantaCore/Reports/ReportElements.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"
#include "OrvantaCore/Reports/ReportTextLayout.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>

#include <memory>

namespace ReportLayout {

enum class PieceKind : quint8 {
    Section,     // a section's part on a page (its background, if any)
    Table,       // a table's part on a page (not drawn)
    Row,         // a row, or its part on a page (not drawn)
    Cell,        // a cell with its background; its borders are drawn over all content
    Text,        // lines of a text element
    Caption,     // lines of a picture's caption
    Image,
    Rule,
};

// A page holds a piece for each part of an element on it: millions for a
// list of a whole tree, so the fields are ordered to leave no gaps.
struct Piece {
    QRectF frame;
    ReportElementRef element;
    std::shared_ptr<const ReportText::Block> text; // Text and Caption
    QColor color;  // backgrounds; a rule's colour
    int order = 0; // the element's place in the tree, in document order
    int depth = 0; // 0 for top-level elements
    int firstLine = 0;
    int lineCount = 0;
    float lineWidth = 0;
    PieceKind kind = PieceKind::Text;
    bool header = false;   // a table's header row
    bool repeated = false; // a header row repeated on a page the table continues on
};

// What is drawn below the content (0), the content (1) and above it (2);
// -1 for the parts of tables and rows, which are only hit.
int layerOf(PieceKind kind);

struct Page {
    // The page's format; a continuous page's height is its content's plus borders.
    ReportPageFormat format;
    // In drawing order: backgrounds, content, borders.
    QList<Piece> pieces;
};

// Text laid out by an earlier pass over the same elements, by element: a
// later pass takes a block again, instead of shaping its text anew, when it
// shows no page reference (whose text may change from pass to pass) and is
// of the same width.
struct ReusableBlocks {
    QHash<const ReportBaseElement*, std::shared_ptr<const ReportText::Block>> texts;
    QHash<const ReportBaseElement*, std::shared_ptr<const ReportText::Block>> captions;
};

struct Options {
    // For runs without a font.
    QFont defaultFont;
    ReportText::PageReferenceResolver resolver;
    // Blocks of the pass before, laid out with the same default font.
    const ReusableBlocks* reusable = nullptr;
};

struct Result {
    QList<Page> pages;
    // Page reference runs met: anchor names and the texts shown, in document order.
    QList<std::pair<QString, QString>> pageReferences;
};

// Lays elements out into pages of formats: page i takes formats[i], pages
// past its end its last format (formats grows with a copy for each).
// Empty formats give no pages.
Result layout(const ReportElementList& elements, QList<ReportPageFormat>& formats, const Options& options);

// The blocks of laid-out pages that a later pass may take again.
ReusableBlocks reusableBlocksOf(const QList<Page>& pages);

// The pages as text (docs/reports.md): each page with its number and format,
// then its pieces in document order, indented by depth, frames to 0.1 pt.
QString describe(const QList<Page>& pages, int startPageNumber);

} // namespace ReportLayout
