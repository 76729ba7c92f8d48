// Outlines whose rows are drawn by cells: the selection a data source makes
// of a user's proposal, cells drawn at their frames in rows of their own
// heights, a cell's tool tip, disclosure images per item, and the subclass
// hooks for row backgrounds, the selection and a cell's frame.

#include "Platform/UI/Cell.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/TableDataSource.h"
#include "Platform/UI/TableModels.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace OutlineCellsTestFile {

using namespace Platform;

const QColor markColour(0, 0, 0);
const QColor highlightedColour(255, 255, 0);

// What a SwatchCell drew.
struct Drawn {
    QVariant value;
    QRectF frame;
    bool highlighted = false;
    QWidget* view = nullptr;
};

// Fills its frame with a colour of its own (yellow when highlighted) and
// marks the top three points of it in black: where the top is shows that
// the cell draws in flipped coordinates.
class SwatchCell : public Cell {
public:
    SwatchCell(QColor colour, QList<Drawn>* log) : colour_(std::move(colour)), log_(log) {}
    void drawWithFrame(const QRectF& frame, QWidget* view) override
    {
        log_->append({objectValue(), frame, isHighlighted(), view});
        QPainter* painter = GraphicsContext::current()->painter();
        painter->fillRect(frame, isHighlighted() ? highlightedColour : colour_);
        painter->fillRect(QRectF(frame.x(), frame.y(), frame.width(), 3), markColour);
    }

private:
    QColor colour_;
    QList<Drawn>* log_;
};

// An image of one colour.
QImage solid(const QColor& colour, int size = 10)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A list like a person selection: "All" and persons at the top, each holding
// its events ("Anna:1", ...). Persons' rows are 30 points high, events' 24,
// and "Anna:2" 40. The "Person" column draws with swatch cells (blue for
// persons, green for events); the "Note" column has no cells.
class PersonListSource : public OutlineViewDataSource {
public:
    QStringList top = {QStringLiteral("All"), QStringLiteral("Anna"), QStringLiteral("Ben")};
    QHash<QString, QStringList> events = {
        {QStringLiteral("All"), {QStringLiteral("All:1"), QStringLiteral("All:2")}},
        {QStringLiteral("Anna"), {QStringLiteral("Anna:1"), QStringLiteral("Anna:2")}},
        {QStringLiteral("Ben"), {QStringLiteral("Ben:1")}},
    };
    QList<Drawn> drawn;
    int cellsMade = 0;
    QStringList fullWidthItems;
    std::function<QList<int>(const QList<int>& proposed)> answer;
    QList<QList<int>> proposals;
    int selectionChanges = 0;
    QStringList disclosureAsked;
    QString lastToolTipCellValue;
    bool lastToolTipCellIsSwatch = false;
    QRectF lastToolTipRect;
    QPointF lastMouseLocation;
    QRectF toolTipRectGiven; // replaces the rect when valid

    static bool isEvent(const QVariant& item) { return item.toString().contains(QLatin1Char(':')); }

    int outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant& item) override
    {
        return item.isValid() ? int(events.value(item.toString()).size()) : int(top.size());
    }
    QVariant outlineViewChild(OutlineView*, int index, const QVariant& item) override
    {
        return item.isValid() ? events.value(item.toString()).value(index) : top.value(index);
    }
    QVariant outlineViewObjectValue(OutlineView*, const TableColumn& column, const QVariant& item) override
    {
        return column.identifier == QLatin1String("Person") || column.identifier.isEmpty() ? item : QVariant();
    }
    double outlineViewHeightOfRowByItem(OutlineView*, const QVariant& item) override
    {
        if (item.toString() == QLatin1String("Anna:2")) return 40;
        return isEvent(item) ? 24 : 30;
    }
    QList<int> outlineViewSelectionIndexesForProposedSelection(OutlineView*, const QList<int>& proposed) override
    {
        proposals << proposed;
        return answer ? answer(proposed) : proposed;
    }
    std::function<void()> onSelectionChange;
    void outlineViewSelectionDidChange(OutlineView*) override
    {
        ++selectionChanges;
        if (onSelectionChange) onSelectionChange();
    }
    std::shared_ptr<Cell> outlineViewDataCellForTableColumn(OutlineView*, const TableColumn& column,
                                                            const QVariant& item) override
    {
        const bool fullWidth = fullWidthItems.contains(item.toString());
        if (column.identifier.isEmpty() != fullWidth) return nullptr;
        if (!fullWidth && column.identifier != QLatin1String("Person")) return nullptr;
        ++cellsMade;
        return std::make_shared<SwatchCell>(fullWidth       ? QColor(255, 0, 255)
                                            : isEvent(item) ? QColor(0, 160, 0)
                                                            : QColor(0, 0, 255),
                                            &drawn);
    }
    void outlineViewWillDisplayOutlineCell(OutlineView*, ButtonCell& cell, const TableColumn& column,
                                           const QVariant& item) override
    {
        disclosureAsked << QStringLiteral("%1/%2/%3").arg(item.toString(), column.identifier).arg(cell.state());
        if (item.toString() == QLatin1String("Anna")) {
            cell.setImage(solid(Qt::red));
            cell.setAlternateImage(solid(QColor(0, 200, 200)));
        }
    }
    QString outlineViewToolTipForCell(OutlineView*, Cell& cell, QRectF& rect, const TableColumn&, const QVariant& item,
                                      const QPointF& mouseLocation) override
    {
        lastToolTipCellValue = cell.objectValue().toString();
        lastToolTipCellIsSwatch = dynamic_cast<SwatchCell*>(&cell) != nullptr;
        lastToolTipRect = rect;
        lastMouseLocation = mouseLocation;
        if (toolTipRectGiven.isValid()) rect = toolTipRectGiven;
        if (item.toString() == QLatin1String("Ben")) return QString();
        return isEvent(item) ? QStringLiteral("Event %1").arg(item.toString())
                             : QStringLiteral("Person %1").arg(item.toString());
    }
};

QList<TableColumn> personColumns()
{
    TableColumn person{QStringLiteral("Person"), QStringLiteral("Person"), QString()};
    person.width = 200;
    TableColumn note{QStringLiteral("Note"), QStringLiteral("Note"), QString()};
    note.width = 80;
    return {person, note};
}

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& point, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, const QPoint& point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton, modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, point, Qt::NoButton, modifiers);
}

void key(QWidget* widget, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers);
    QApplication::sendEvent(widget, &release);
}

// An outline that draws a pale background behind unselected rows and its
// own selection colour, and draws event rows without indentation, noting
// the rows each hook is called for.
class HookedOutline : public OutlineView {
public:
    static inline const QColor background{200, 255, 200};
    static inline const QColor selection{255, 0, 128};
    QList<qint64> rowsDrawn;
    QList<QRectF> clipsDrawn;
    QList<qint64> rowsHighlighted;
    int highlightCalls = 0;
    bool unindentEvents = false;

    void drawRow(qint64 row, const QRectF& clipRect) override
    {
        rowsDrawn << row;
        clipsDrawn << clipRect;
        if (!isRowSelected(row)) GraphicsContext::current()->painter()->fillRect(rectOfRow(row), background);
        OutlineView::drawRow(row, clipRect);
    }
    void highlightSelectionInClipRect(const QRectF& clipRect) override
    {
        ++highlightCalls;
        const RowRange rows = rowsInRect(clipRect);
        for (qint64 row = rows.location; row < rows.location + rows.length; ++row) {
            if (!isRowSelected(row)) continue;
            rowsHighlighted << row;
            GraphicsContext::current()->painter()->fillRect(rectOfRow(row), selection);
        }
    }
    QRectF frameOfCellAtColumn(qint64 column, qint64 row) const override
    {
        QRectF frame = OutlineView::frameOfCellAtColumn(column, row);
        if (unindentEvents && column == 0 && PersonListSource::isEvent(itemAtRow(int(row)))) {
            frame.setLeft(0);
            frame.setWidth(header()->sectionSize(0));
        }
        return frame;
    }
};

class OutlineCellsTest : public ::testing::Test {
protected:
    // view shows source's list, every item expanded, 300 by 400 points.
    static void show(OutlineView& view, PersonListSource& source, bool multiple = true)
    {
        view.resize(300, 400);
        view.setIndentationPerLevel(16);
        view.header()->hide();
        for (const TableColumn& column : personColumns()) view.addTableColumn(column);
        view.setDataSource(&source);
        view.setAllowsMultipleSelection(multiple);
        view.expandItem(QVariant(), true);
        view.show();
        settle();
    }
    // Rows: 0 All, 1 All:1, 2 All:2, 3 Anna, 4 Anna:1, 5 Anna:2, 6 Ben, 7 Ben:1.
    static QPoint rowPoint(const OutlineView& view, int row, int column = 0)
    {
        const QRectF frame = view.frameOfCellAtColumn(column, row);
        const QPointF shift(-view.header()->offset(),
                            view.visualRect(view.indexOfRow(row)).top() - view.rectOfRow(row).top());
        return (frame.center() + shift).toPoint();
    }
    // What one paint of the viewport draws (reset runs just before it).
    static QImage picture(OutlineView& view, const std::function<void()>& reset = {})
    {
        settle();
        if (reset) reset();
        return view.viewport()->grab().toImage();
    }
};

// The rule of a person list: new person rows (or "All" alone) win over
// events, and an event is selected alone.
QList<int> personsOrOneEvent(const OutlineView& view, const QList<int>& before, const QList<int>& proposed)
{
    QList<int> fresh;
    for (int row : proposed)
        if (!before.contains(row)) fresh << row;
    QList<int> persons;
    for (int row : fresh)
        if (!PersonListSource::isEvent(view.itemAtRow(row))) persons << row;
    if (!persons.isEmpty()) {
        if (persons.contains(0)) return {0};
        QList<int> kept;
        for (int row : proposed)
            if (!PersonListSource::isEvent(view.itemAtRow(row)) && row != 0) kept << row;
        return kept;
    }
    for (int row : fresh) return {row};
    return {};
}

} // namespace OutlineCellsTestFile

using OutlineCellsTestFile::OutlineCellsTest;
using OutlineCellsTestFile::PersonListSource;
using namespace Platform;

TEST_F(OutlineCellsTest, TheDataSourceDecidesWhatAClickADragOrAKeySelects)
{
    PersonListSource source;
    OutlineView view;
    show(view, source);
    ASSERT_EQ(view.numberOfRows(), 8);
    // The outline still answers the rows selected before the proposal.
    source.answer = [&](const QList<int>& proposed) {
        return OutlineCellsTestFile::personsOrOneEvent(view, view.selectedRowIndexes(), proposed);
    };

    // Selections made in code are not proposed.
    view.selectRowIndexes({3, 6}, false);
    EXPECT_TRUE(source.proposals.isEmpty());

    const auto drag = [&](int from, int to) {
        OutlineCellsTestFile::sendMouse(view.viewport(), QEvent::MouseButtonPress, rowPoint(view, from), Qt::LeftButton,
                                        Qt::NoModifier);
        OutlineCellsTestFile::sendMouse(view.viewport(), QEvent::MouseMove, rowPoint(view, to), Qt::LeftButton,
                                        Qt::NoModifier);
        OutlineCellsTestFile::sendMouse(view.viewport(), QEvent::MouseButtonRelease, rowPoint(view, to), Qt::NoButton,
                                        Qt::NoModifier);
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        QList<int> proposed; // the last one
        QList<int> selected;
        int changes; // selection changes the data source hears of
    };
    const QList<Case> cases = {
        {"a command-click on an event selects it alone",
         [&] { OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 4), Qt::ControlModifier); },
         {3, 4, 6},
         {4},
         1},
        {"a click on a person replaces the event",
         [&] { OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 6)); },
         {6},
         {6},
         1},
        {"a shift-click over persons and events keeps the persons",
         [&] { OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 3), Qt::ShiftModifier); },
         {3, 4, 5, 6},
         {3, 6},
         1},
        {"a command-click on All selects it alone",
         [&] { OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 0), Qt::ControlModifier); },
         {0, 3, 6},
         {0},
         1},
        {"the down key proposes the next row", [&] { OutlineCellsTestFile::key(&view, Qt::Key_Down); }, {1}, {1}, 1},
        {"shift-down from an event keeps only the new event",
         [&] { OutlineCellsTestFile::key(&view, Qt::Key_Down, Qt::ShiftModifier); },
         {1, 2},
         {2},
         1},
        {"a drag from a person up over events keeps the persons", [&] { drag(6, 3); }, {3, 4, 5, 6}, {3, 6}, 2},
        {"a click on one of the selected persons proposes nothing new: the rule empties the selection",
         [&] { OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 6)); },
         {6},
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.proposals.clear();
        const int changes = source.selectionChanges;
        c.act();
        ASSERT_FALSE(source.proposals.isEmpty());
        EXPECT_EQ(source.proposals.last(), c.proposed);
        EXPECT_EQ(view.selectedRowIndexes(), c.selected);
        // The data source hears of answered selections, never of a proposal.
        EXPECT_EQ(source.selectionChanges, changes + c.changes);
        if (!c.selected.isEmpty()) {
            EXPECT_TRUE(view.selectedRowIndexes().contains(view.currentIndex().row()))
                << "the current row is a selected one";
        }
    }
}

TEST_F(OutlineCellsTest, ARefusedOrImpossibleAnswerKeepsOrCleansTheSelection)
{
    PersonListSource source;
    OutlineView view;
    show(view, source);
    view.selectRowIndexes({3}, false);
    const int changes = source.selectionChanges;

    // Refused: the selection stays, nobody hears of a change, and the keys
    // go on from the selected row.
    source.answer = [&](const QList<int>&) { return view.selectedRowIndexes(); };
    OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 5));
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({3}));
    OutlineCellsTestFile::key(&view, Qt::Key_Down);
    EXPECT_EQ(source.proposals.last(), QList<int>({4}));
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({3}));
    EXPECT_EQ(view.currentIndex().row(), 3);
    EXPECT_EQ(source.selectionChanges, changes);

    // Rows out of range go, in order and once each; nothing at all is kept
    // from an empty answer while an empty selection is not allowed.
    source.answer = [](const QList<int>&) { return QList<int>{7, -1, 99, 2, 7}; };
    OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 1));
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({2, 7}));
    view.setAllowsEmptySelection(false);
    source.answer = [](const QList<int>&) { return QList<int>{}; };
    OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 0));
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({2, 7}));
    view.setAllowsEmptySelection(true);
    OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 0));
    EXPECT_TRUE(view.selectedRowIndexes().isEmpty());

    // A single-selection outline keeps the first row of an answer.
    view.setAllowsMultipleSelection(false);
    source.answer = [](const QList<int>&) { return QList<int>{5, 6}; };
    OutlineCellsTestFile::click(view.viewport(), rowPoint(view, 1));
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({5}));
}

TEST_F(OutlineCellsTest, SelectionsMadeInCodeDuringTheUsersEventsAreNotProposed)
{
    PersonListSource source;
    OutlineView view;
    show(view, source);
    view.collapseItem(QStringLiteral("Anna"));
    const int anna = view.rowForItem(QStringLiteral("Anna"));
    view.selectRowIndexes({anna}, false);
    source.proposals.clear();

    // The right arrow opens Anna; the outline keeps her selected without asking.
    OutlineCellsTestFile::key(&view, Qt::Key_Right);
    EXPECT_TRUE(view.isItemExpanded(QStringLiteral("Anna")));
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({anna}));
    EXPECT_TRUE(source.proposals.isEmpty());

    // A data source that selects in code when it hears of the user's change
    // is not asked about its own selection.
    const int ben = view.rowForItem(QStringLiteral("Ben"));
    source.onSelectionChange = [&] {
        if (view.selectedRowIndexes() == QList<int>({ben})) view.selectRowIndexes({ben + 1}, false);
    };
    OutlineCellsTestFile::click(view.viewport(), rowPoint(view, ben));
    EXPECT_EQ(source.proposals, QList<QList<int>>({{ben}}));
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({ben + 1}));
}

TEST_F(OutlineCellsTest, CellsDrawAtTheirFramesInRowsOfTheirOwnHeights)
{
    PersonListSource source;
    OutlineView view;
    show(view, source);
    view.selectRowIndexes({4}, false);
    const QImage image = picture(view, [&] { source.drawn.clear(); });

    // Rows take the data source's heights, one below the other.
    const QList<double> heights = {30, 24, 24, 30, 24, 40, 30, 24};
    double top = 0;
    for (int row = 0; row < heights.size(); ++row) {
        SCOPED_TRACE(row);
        const QRectF rect = view.rectOfRow(row);
        EXPECT_EQ(rect.top(), top);
        EXPECT_EQ(rect.height(), heights[row]);
        top = rect.bottom();
    }

    // Each row's cell drew once, at its frame, with the row's item, for the
    // outline; the event row under the selection highlighted.
    ASSERT_EQ(source.drawn.size(), 8);
    for (const OutlineCellsTestFile::Drawn& drawn : source.drawn) {
        const int row = view.rowForItem(drawn.value);
        SCOPED_TRACE(drawn.value.toString().toStdString());
        ASSERT_GE(row, 0);
        EXPECT_EQ(drawn.frame, view.frameOfCellAtColumn(0, row));
        EXPECT_EQ(drawn.highlighted, row == 4);
        EXPECT_EQ(drawn.view, &view);
    }
    // Events are indented one level more than persons, after the triangle's place.
    EXPECT_EQ(view.frameOfCellAtColumn(0, 3).left(), 16);
    EXPECT_EQ(view.frameOfCellAtColumn(0, 4).left(), 32);
    EXPECT_EQ(view.frameOfCellAtColumn(1, 4), QRectF(200, view.rectOfRow(4).top(), view.header()->sectionSize(1), 24));
    EXPECT_TRUE(view.frameOfCellAtColumn(2, 4).isEmpty());

    // In the picture: each cell's top three pixels are the mark (y grows
    // downwards), the rest its colour; the indentation is not the cell's.
    struct Expect {
        int row;
        QColor colour;
    };
    for (const Expect& e : {Expect{0, QColor(0, 0, 255)}, Expect{4, OutlineCellsTestFile::highlightedColour},
                            Expect{5, QColor(0, 160, 0)}, Expect{7, QColor(0, 160, 0)}}) {
        SCOPED_TRACE(e.row);
        const QRectF frame = view.frameOfCellAtColumn(0, e.row);
        const int x = int(frame.center().x());
        EXPECT_EQ(image.pixelColor(x, int(frame.top()) + 1), OutlineCellsTestFile::markColour);
        EXPECT_EQ(image.pixelColor(x, int(frame.top()) + 4), e.colour);
        EXPECT_EQ(image.pixelColor(x, int(frame.bottom()) - 1), e.colour);
        EXPECT_NE(image.pixelColor(int(frame.left()) - 2, int(frame.center().y())), e.colour);
    }
}

TEST_F(OutlineCellsTest, AFullWidthCellSpansItsRowAndReplacesTheColumnsCells)
{
    PersonListSource source;
    source.fullWidthItems = {QStringLiteral("Ben")};
    OutlineView view;
    show(view, source);
    const QImage image = picture(view, [&] { source.drawn.clear(); });
    QList<QRectF> benFrames;
    for (const OutlineCellsTestFile::Drawn& drawn : source.drawn)
        if (drawn.value.toString() == QLatin1String("Ben")) benFrames << drawn.frame;
    ASSERT_EQ(benFrames.size(), 1) << "drawn once, not once per column";
    EXPECT_EQ(benFrames.first(), view.rectOfRow(6));
    const QRectF row = view.rectOfRow(6);
    for (const int x : {2, 150, 250}) EXPECT_EQ(image.pixelColor(x, int(row.center().y())), QColor(255, 0, 255)) << x;
}

TEST_F(OutlineCellsTest, ALongListMakesCellsOnlyForTheRowsItShows)
{
    PersonListSource source;
    source.top.clear();
    source.events.clear();
    for (int i = 0; i < 20000; ++i) source.top << QStringLiteral("Person %1").arg(i);
    OutlineView view;
    show(view, source);
    // 400 points of rows 30 high: about 14 rows, drawn once or twice.
    EXPECT_GT(source.cellsMade, 0);
    EXPECT_LT(source.cellsMade, 100);
    EXPECT_TRUE(view.viewport()->findChildren<QWidget*>().isEmpty()) << "no widget per row";
    EXPECT_EQ(view.rowsInRect(QRectF(0, 300, 10, 100)).location, 10);
    EXPECT_EQ(view.rowsInRect(QRectF(0, 300, 10, 100)).length, 4);
    EXPECT_EQ(view.rowAtPoint(QPointF(5, 30 * 19999 + 1)), 19999);
    EXPECT_EQ(view.rowAtPoint(QPointF(5, 30 * 20000 + 1)), -1);
}

TEST_F(OutlineCellsTest, ACellsToolTipComesFromTheDataSource)
{
    PersonListSource source;
    OutlineView view;
    show(view, source);

    // In the outline's coordinates: the point and the cell's frame; the cell
    // is the one that draws the item.
    const QRectF frame = view.frameOfCellAtColumn(0, 5);
    QRectF rect;
    EXPECT_EQ(view.toolTipForCellAtPoint(frame.center(), &rect), "Event Anna:2");
    EXPECT_EQ(rect, frame);
    EXPECT_EQ(source.lastToolTipRect, frame);
    EXPECT_EQ(source.lastMouseLocation, frame.center());
    EXPECT_EQ(source.lastToolTipCellValue, "Anna:2");
    EXPECT_TRUE(source.lastToolTipCellIsSwatch);

    // A column without cells hands over a plain cell with its value; the
    // data source may narrow the rect; no tip for Ben or beside the rows.
    source.toolTipRectGiven = QRectF(210, frame.top(), 10, 10);
    EXPECT_EQ(view.toolTipForCellAtPoint(view.frameOfCellAtColumn(1, 3).center(), &rect), "Person Anna");
    EXPECT_FALSE(source.lastToolTipCellIsSwatch);
    EXPECT_EQ(rect, source.toolTipRectGiven);
    EXPECT_EQ(view.toolTipForCellAtPoint(view.frameOfCellAtColumn(0, 6).center(), &rect), "");
    EXPECT_TRUE(rect.isEmpty());
    EXPECT_EQ(view.toolTipForCellAtPoint(QPointF(10, view.rectOfRow(7).bottom() + 5)), "");

    // A tool tip event over a cell shows the tip.
    source.toolTipRectGiven = QRectF();
    const QPoint at = rowPoint(view, 4);
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "Event Anna:1");
    QToolTip::hideText();
}

TEST_F(OutlineCellsTest, DisclosureImagesPerItemFollowTheExpandedState)
{
    PersonListSource source;
    OutlineView view;
    show(view, source);
    view.collapseItem(QStringLiteral("Anna"));
    view.collapseItem(QStringLiteral("Ben"));
    const auto coloursIn = [&](const QImage& image, const QRect& rect) {
        QSet<QRgb> colours;
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y) colours.insert(image.pixel(x, y));
        return colours;
    };
    const QRgb red = QColor(Qt::red).rgb();
    const QRgb cyan = QColor(0, 200, 200).rgb();

    QImage image = picture(view);
    const QRect anna = view.disclosureRect(view.indexOfRow(view.rowForItem(QStringLiteral("Anna"))));
    const QRect ben = view.disclosureRect(view.indexOfRow(view.rowForItem(QStringLiteral("Ben"))));
    ASSERT_FALSE(anna.isEmpty());
    EXPECT_TRUE(coloursIn(image, anna).contains(red));
    EXPECT_FALSE(coloursIn(image, anna).contains(cyan));
    // Ben's triangle is the standard one, neither of Anna's images.
    EXPECT_FALSE(coloursIn(image, ben).contains(red));
    EXPECT_FALSE(coloursIn(image, ben).contains(cyan));
    EXPECT_GT(coloursIn(image, ben).size(), 1);
    EXPECT_TRUE(source.disclosureAsked.contains("Anna/Person/0"));

    view.expandItem(QStringLiteral("Anna"));
    image = picture(view);
    EXPECT_TRUE(coloursIn(image, anna).contains(cyan));
    EXPECT_FALSE(coloursIn(image, anna).contains(red));
    EXPECT_TRUE(source.disclosureAsked.contains("Anna/Person/1"));
}

TEST_F(OutlineCellsTest, SubclassHooksDrawRowBackgroundsTheSelectionAndCellFrames)
{
    PersonListSource source;
    source.events[QStringLiteral("All")].clear();
    for (int i = 0; i < 40; ++i) source.events[QStringLiteral("All")] << QStringLiteral("All:%1").arg(i);
    OutlineCellsTestFile::HookedOutline view;
    show(view, source);
    view.selectRowIndexes({1, 3}, false);

    // One highlight pass, then every row on screen once, top to bottom.
    QImage image = picture(view, [&] {
        view.rowsDrawn.clear();
        view.clipsDrawn.clear();
        view.rowsHighlighted.clear();
        view.highlightCalls = 0;
    });
    EXPECT_EQ(view.highlightCalls, 1);
    EXPECT_EQ(view.rowsHighlighted, QList<qint64>({1, 3}));
    const OutlineView::RowRange shown = view.rowsInRect(QRectF(0, 0, 300, view.viewport()->height()));
    QList<qint64> expected;
    for (qint64 row = shown.location; row < shown.location + shown.length; ++row) expected << row;
    EXPECT_EQ(view.rowsDrawn, expected);
    for (const QRectF& clip : view.clipsDrawn)
        EXPECT_TRUE(clip.contains(view.rectOfRow(view.rowsDrawn.first()))) << "the paint's clip";

    // Backgrounds and selection where no cell draws (the "Note" column).
    const int noteX = 250;
    EXPECT_EQ(image.pixelColor(noteX, int(view.rectOfRow(1).center().y())),
              OutlineCellsTestFile::HookedOutline::selection);
    EXPECT_EQ(image.pixelColor(noteX, int(view.rectOfRow(2).center().y())),
              OutlineCellsTestFile::HookedOutline::background);
    EXPECT_EQ(image.pixelColor(noteX, int(view.rectOfRow(3).center().y())),
              OutlineCellsTestFile::HookedOutline::selection);

    // The subclass's frame moves event cells to the left edge.
    view.unindentEvents = true;
    source.drawn.clear();
    image = picture(view);
    EXPECT_EQ(view.frameOfCellAtColumn(0, 2), QRectF(0, view.rectOfRow(2).top(), 200, 24));
    EXPECT_EQ(image.pixelColor(2, int(view.rectOfRow(2).center().y())), QColor(0, 160, 0));
    EXPECT_NE(image.pixelColor(2, int(view.rectOfRow(0).center().y())), QColor(0, 0, 255)) << "persons stay indented";

    // Scrolled down, rows keep their rectangles and only the rows now on
    // screen are drawn, at their places in the viewport.
    view.scrollRowToVisible(35);
    OutlineCellsTestFile::settle();
    image = picture(view, [&] { view.rowsDrawn.clear(); });
    EXPECT_EQ(view.rectOfRow(2).top(), 30 + 24);
    ASSERT_FALSE(view.rowsDrawn.isEmpty());
    EXPECT_GT(view.rowsDrawn.first(), 5);
    EXPECT_TRUE(view.rowsDrawn.contains(35));
    const qreal scrolled = view.rectOfRow(35).top() - view.visualRect(view.indexOfRow(35)).top();
    ASSERT_GT(scrolled, 0);
    const OutlineView::RowRange onScreen = view.rowsInRect(QRectF(0, scrolled, 300, view.viewport()->height()));
    EXPECT_EQ(view.rowsDrawn.first(), onScreen.location);
    EXPECT_EQ(view.rowsDrawn.size(), onScreen.length);
    EXPECT_EQ(view.rowAtPoint(QPointF(5, view.rectOfRow(35).center().y())), 35);
    const int y35 = view.visualRect(view.indexOfRow(35)).center().y();
    EXPECT_EQ(image.pixelColor(noteX, y35), OutlineCellsTestFile::HookedOutline::background);
    EXPECT_EQ(image.pixelColor(2, y35), QColor(0, 160, 0));
}

TEST_F(OutlineCellsTest, ThePlatformSelectionIsThePalettesHighlightUnderTheRow)
{
    PersonListSource source;
    OutlineView view;
    QPalette palette = view.palette();
    const QColor highlight(10, 120, 30);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, highlight);
    view.setPalette(palette);
    show(view, source);
    view.selectRowIndexes({4}, false);
    QImage image = picture(view);
    const int noteX = 250;
    EXPECT_EQ(image.pixelColor(noteX, int(view.rectOfRow(4).center().y())), highlight);
    EXPECT_EQ(image.pixelColor(4, int(view.rectOfRow(4).center().y())), highlight) << "under the indentation too";
    EXPECT_NE(image.pixelColor(noteX, int(view.rectOfRow(6).center().y())), highlight);

    // A transparent highlight (a look of its own drawn beneath) leaves the row as it is.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
    view.setPalette(palette);
    image = picture(view);
    EXPECT_EQ(image.pixelColor(noteX, int(view.rectOfRow(4).center().y())),
              image.pixelColor(noteX, int(view.rectOfRow(6).center().y())));
}

TEST(Cell, DrawsItsTextValueAndAButtonCellItsImageForTheState)
{
    // Where text drew in an image of 120 by 30: the box of the pixels that
    // differ from the background.
    const auto drawnBox = [](Cell& cell, const QColor& background) {
        QImage image(120, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        {
            ImageFocus focus(image, true);
            cell.drawWithFrame(QRectF(10, 5, 100, 20), nullptr);
        }
        QRect box;
        int light = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != background) {
                    box |= QRect(x, y, 1, 1);
                    if (qGray(image.pixel(x, y)) > 200) ++light;
                }
        return std::make_pair(box, light);
    };

    Cell text(QStringLiteral("Hello"));
    EXPECT_EQ(text.font().pixelSize(), 13);
    EXPECT_EQ(text.stringValue(), "Hello");
    auto [box, light] = drawnBox(text, Qt::white);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(QRect(10, 5, 100, 20).contains(box)) << "inside the frame";
    EXPECT_LT(box.width(), 60) << "one short line from the left";
    // Highlighted it writes in white (on a dark selection).
    text.setHighlighted(true);
    std::tie(box, light) = drawnBox(text, Qt::black);
    EXPECT_GT(light, 5);
    // An item that is not text (a map, an object) draws nothing.
    Cell item(QVariantMap{{QStringLiteral("PersonObjectKey"), 1}});
    EXPECT_TRUE(item.stringValue().isEmpty());
    EXPECT_TRUE(drawnBox(item, Qt::white).first.isEmpty());
    EXPECT_FALSE(text.highlightColorWithFrame(QRectF(0, 0, 10, 10), nullptr).isValid());
    EXPECT_TRUE(text.expansionFrameWithFrame(QRectF(0, 0, 10, 10), nullptr).isEmpty());

    // A button cell: the alternate image while on, when it has one.
    ButtonCell button;
    button.setImage(OutlineCellsTestFile::solid(Qt::red));
    EXPECT_EQ(button.imageForState().pixelColor(0, 0), QColor(Qt::red));
    button.setState(1);
    EXPECT_EQ(button.imageForState().pixelColor(0, 0), QColor(Qt::red)) << "no alternate image";
    button.setAlternateImage(OutlineCellsTestFile::solid(Qt::blue));
    EXPECT_EQ(button.imageForState().pixelColor(0, 0), QColor(Qt::blue));
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        ImageFocus focus(image, true);
        button.drawWithFrame(QRectF(0, 0, 20, 20), nullptr);
    }
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue)) << "centred";
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(17, 17), QColor(Qt::white));
}
