// Rows dragged within tables and outlines through the drag layer's test
// driver: what the data source writes, where a drop is proposed, how the
// delegate retargets it, and a destination that takes its own drags only.

#include "Platform/Base/Pasteboard.h"
#include "Platform/UI/DragAndDrop.h"
#include "Platform/UI/TableDataSource.h"
#include "Platform/UI/TableModels.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <gtest/gtest.h>

namespace TableDraggingTestFile {

using namespace Platform;

// The writing sources, the registration with the views, the reading in the accept methods and the
// hand-made drags below share this one type; a view registered for a different one would not match
// what the sources write.
const QString RowsType = QStringLiteral("TestDraggedRowsType");

// Needed after showing a view or changing its data source, because the tests then take row
// rectangles from the view to aim the mouse.
void settle()
{
    // Handling one event can post further ones, so the queue is run through three times rather
    // than once.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TableColumn nameColumn()
{
    TableColumn c{QStringLiteral("name"), QStringLiteral("Name"), QString()};
    c.width = 150;
    return c;
}

// With Above, the row names the gap over that row, so it may equal the number of rows: 5 in a
// table of five is the gap at the end. With On it is the index of an existing row.
struct Proposal {
    int row;
    TableViewDropOperation operation;
    bool operator==(const Proposal& other) const { return row == other.row && operation == other.operation; }
};

// A list that reorders itself by dragging its rows: the rows' numbers go on
// the pasteboard; drops are taken between rows only (a drop onto a row is
// moved to the gap above it), and only from this very table unless it takes
// any drag. The first dragged row moves to the gap.
class ReorderSource : public TableViewDataSource {
public:
    QStringList names;
    // When true, validation refuses a drag whose source is not the table being asked, before any
    // retargeting is done.
    bool ownDragsOnly = true;
    // Holds proposals as they arrived, refused ones included and before any retargeting. The entry
    // in accepted for the same drop can therefore differ: On row 1 here, Above row 1 there.
    QList<Proposal> proposed;
    QList<Proposal> accepted;
    // One entry for each time the table asked for rows to be written, so its size also tells how
    // often that happened.
    QList<QList<int>> written;

    int numberOfRowsInTableView(TableView*) override { return int(names.size()); }
    QVariant tableViewObjectValue(TableView*, const TableColumn&, int row) override { return names.value(row); }
    bool tableViewWriteRowsWithIndexes(TableView*, const QList<int>& rows, Pasteboard& pasteboard) override
    {
        written << rows;
        QStringList numbers;
        // Rows 3 and 4 become the text "3,4". The numbers are positions at the time of writing, so
        // they mean something only while the list keeps its order until the drop.
        for (int row : rows) numbers << QString::number(row);
        return pasteboard.setString(numbers.join(','), RowsType);
    }
    DragOperation tableViewValidateDrop(TableView* table, DraggingInfo& info, int row,
                                        TableViewDropOperation operation) override
    {
        proposed << Proposal{row, operation};
        // The source is compared by address. A drag from another table or from outside the program
        // does not match and is answered with None.
        if (ownDragsOnly && info.draggingSource() != table) return DragOperationNone;
        // Turns a drop on row 1 into a drop in the gap above row 1 and still answers Move; the
        // accept method then receives the changed operation.
        if (operation == TableViewDropOperation::On) table->setDropRow(row, TableViewDropOperation::Above);
        return DragOperationMove;
    }
    bool tableViewAcceptDrop(TableView* table, DraggingInfo& info, int row, TableViewDropOperation operation) override
    {
        // Recorded before the checks below, so a drop that is then turned down would be listed as
        // well.
        accepted << Proposal{row, operation};
        const QStringList numbers = info.draggingPasteboard().stringForType(RowsType).split(',');
        bool ok = false;
        // Only the first number is used, whatever else was dragged. Text that is missing or not a
        // number leaves ok false, and the drop is turned down before anything changes.
        const int from = numbers.value(0).toInt(&ok);
        // The two ranges differ on purpose: from must be an existing row, while row may equal the
        // size, which is the gap after the last row.
        if (!ok || from < 0 || from >= names.size() || row < 0 || row > names.size()) return false;
        // Converts a gap into the index the row has after the move. Taking out a row above the gap
        // shifts the gap up by one: from 0 to gap 3 gives index 2, whereas from 3 to gap 1 stays
        // 1. For gap 5 of five rows the result is 4, so it stays in range.
        const int to = from < row ? row - 1 : row;
        names.move(from, to);
        // The table is told the same two indexes as the list was given, which keeps the shown
        // order and the names in step; the tests compare the two.
        table->moveRowAtIndex(from, to);
        return true;
    }
};

// Gives a shown table with one column and laid-out rows, ready to be dragged in as soon as the
// constructor returns.
struct TableFixture {
    explicit TableFixture(QStringList names)
    {
        source.names = std::move(names);
        table.resize(260, 260);
        table.addTableColumn(nameColumn());
        table.setDataSource(&source);
        table.registerForDraggedTypes({RowsType});
        table.show();
        // Must come after show(), since the points below are computed from the rows' rectangles.
        settle();
    }
    QStringList shownNames() const
    {
        QStringList shown;
        // Reads the table's own model instead of the source's names, so a move that reached only
        // one of them shows up as a difference.
        for (int row = 0; row < table.numberOfRows(); ++row) shown << table.model()->index(row, 0).data().toString();
        return shown;
    }
    // Points of a row in the viewport: its middle, its upper and lower quarters.
    QPointF middleOf(int row) const { return table.visualRect(table.model()->index(row, 0)).center(); }
    // Two pixels below the row's upper edge, close enough to it that the table proposes the gap
    // above the row and not the row itself.
    QPointF topOf(int row) const
    {
        const QRect rect = table.visualRect(table.model()->index(row, 0));
        return QPointF(rect.center().x(), rect.top() + 2);
    }

    // Declared before the table so that it is destroyed after it; the table holds a pointer to it.
    ReorderSource source;
    TableView table;
};

// A book of chapters holding sections, rearranged by dragging items; the
// dragged items' names go on the pasteboard. Every proposal is taken as it
// is; a drop moves the first dragged item there.
class BookSource : public OutlineViewDataSource {
public:
    // Items are known by name alone, and lookups return the first match, so names must be unique
    // across chapters and sections.
    QList<QPair<QString, QStringList>> chapters;
    // Pairs of an item and a child index; the index is -1 when the drop is on the item itself
    // rather than in a gap between its children.
    QList<QPair<QVariant, int>> proposed;
    QList<QPair<QVariant, int>> accepted;
    QList<QVariantList> written;

    bool isChapter(const QVariant& item) const { return indexOfChapter(item.toString()) >= 0; }
    int indexOfChapter(const QString& name) const
    {
        for (int i = 0; i < chapters.size(); ++i)
            if (chapters[i].first == name) return i;
        return -1;
    }
    // The chapter holding a section, and the section's index in it.
    QPair<int, int> placeOfSection(const QString& name) const
    {
        // A chapter's own name is not found here and gives {-1, -1}, which is how a dragged
        // chapter is turned down on accepting.
        for (int i = 0; i < chapters.size(); ++i)
            if (const int j = int(chapters[i].second.indexOf(name)); j >= 0) return {i, j};
        return {-1, -1};
    }

    int outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant& item) override
    {
        // An invalid item stands for the root, whose children are the chapters. A section is not
        // found as a chapter and so has no children.
        if (!item.isValid()) return int(chapters.size());
        const int chapter = indexOfChapter(item.toString());
        return chapter >= 0 ? int(chapters[chapter].second.size()) : 0;
    }
    QVariant outlineViewChild(OutlineView*, int index, const QVariant& item) override
    {
        if (!item.isValid()) return chapters.value(index).first;
        // value() gives a default for an index out of range, so an unknown parent or child index
        // yields an empty name instead of a failed access.
        return chapters.value(indexOfChapter(item.toString())).second.value(index);
    }
    // A chapter without sections is expandable too; the last test relies on this to have the empty
    // one open before anything is dropped in it.
    bool outlineViewIsItemExpandable(OutlineView*, const QVariant& item) override { return isChapter(item); }
    QVariant outlineViewObjectValue(OutlineView*, const TableColumn&, const QVariant& item) override { return item; }
    bool outlineViewWriteItems(OutlineView*, const QVariantList& items, Pasteboard& pasteboard) override
    {
        written << items;
        QStringList names;
        for (const QVariant& item : items) names << item.toString();
        return pasteboard.setString(names.join(','), RowsType);
    }
    DragOperation outlineViewValidateDrop(OutlineView*, DraggingInfo&, const QVariant& item, int childIndex) override
    {
        proposed << qMakePair(item, childIndex);
        // Sections go into chapters only.
        return isChapter(item) ? DragOperationMove : DragOperationNone;
    }
    bool outlineViewAcceptDrop(OutlineView* outline, DraggingInfo& info, const QVariant& item, int childIndex) override
    {
        accepted << qMakePair(item, childIndex);
        const QString name = info.draggingPasteboard().stringForType(RowsType).section(',', 0, 0);
        const auto [chapter, index] = placeOfSection(name);
        const int target = indexOfChapter(item.toString());
        // Both places are checked before the lists are touched, so a refused drop leaves the book
        // as it was.
        if (chapter < 0 || target < 0) return false;
        // A reference into the chapter list: sections may move while it is in use, but adding or
        // removing chapters would leave it dangling.
        QStringList& into = chapters[target].second;
        // A drop on the chapter itself, with index -1, goes after its last section.
        int at = childIndex < 0 ? int(into.size()) : childIndex;
        // Within one chapter, removing the section first shifts later gaps up by one. With
        // sections 1a and 1b, dropping 1a on its own chapter starts at 2 and becomes 1, the end of
        // the shortened list. Between two chapters no shift is needed.
        if (chapter == target && index < at) --at;
        chapters[chapter].second.removeAt(index);
        into.insert(at, name);
        // Takes the index before the removal in the old chapter and the index after it in the new
        // one, matching the changes just made to the lists.
        outline->moveItemAtIndex(index, chapters[chapter].first, at, item);
        return true;
    }
};

// Lists the rows from top to bottom as the outline has them, so it checks the outline's move and
// not just the source's lists.
QStringList rowsOf(const OutlineView& outline)
{
    QStringList rows;
    for (int row = 0; row < outline.numberOfRows(); ++row) rows << outline.itemAtRow(row).toString();
    return rows;
}


TEST(TableDragging, ARowDraggedAboveAnotherMovesThereAndAMiddleDropIsRetargetedToTheGap)
{
    TableFixture f({"Anna", "Ben", "Cleo", "Dora", "Emil"});
    f.table.selectRowIndexes({1, 3}, false);

    // Row 0, not selected, to the gap above row 3: only row 0 goes.
    const std::optional<DragOperation> ended =
        DragTesting::dragWithinWidget(f.table.viewport(), f.middleOf(0), f.topOf(3));
    // Tells a drag that never started, which has no value, from one that started and was refused,
    // which has the value None.
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, DragOperationMove);
    EXPECT_EQ(f.source.written, QList<QList<int>>({{0}}));
    ASSERT_FALSE(f.source.proposed.isEmpty());
    EXPECT_TRUE(f.source.proposed.last() == (Proposal{3, TableViewDropOperation::Above}));
    EXPECT_EQ(f.source.accepted.size(), 1);
    // From 0 to gap 3 gives index 2, so Anna lands between Cleo and Dora.
    EXPECT_EQ(f.shownNames(), QStringList({"Ben", "Cleo", "Anna", "Dora", "Emil"}));
    EXPECT_EQ(f.source.names, f.shownNames());
    EXPECT_FALSE(f.table.isShowingDropIndicator());

    // A selected row takes the selection with it; dropped onto the middle of
    // row 1 the delegate moves the drop to the gap above it.
    f.source.proposed.clear();
    f.table.selectRowIndexes({3, 4}, false); // Dora, Emil
    // The mouse takes hold of Emil in row 4, but the first number written is 3, so it is Dora that
    // moves to gap 1.
    EXPECT_EQ(DragTesting::dragWithinWidget(f.table.viewport(), f.middleOf(4), f.middleOf(1)),
              std::optional<DragOperation>(DragOperationMove));
    EXPECT_EQ(f.source.written.last(), QList<int>({3, 4}));
    EXPECT_TRUE(f.source.proposed.last() == (Proposal{1, TableViewDropOperation::On}));
    EXPECT_TRUE(f.source.accepted.last() == (Proposal{1, TableViewDropOperation::Above}));
    EXPECT_EQ(f.shownNames(), QStringList({"Ben", "Dora", "Cleo", "Anna", "Emil"}));

    // Below the last row: the gap at the end.
    EXPECT_EQ(DragTesting::dragWithinWidget(f.table.viewport(), f.middleOf(0),
                                            QPointF(20, f.table.viewport()->height() - 4)),
              std::optional<DragOperation>(DragOperationMove));
    // Five is the number of rows. Ben, in row 0, goes to index 4 because his own removal shifts
    // the gap up.
    EXPECT_TRUE(f.source.accepted.last() == (Proposal{5, TableViewDropOperation::Above}));
    EXPECT_EQ(f.shownNames(), QStringList({"Dora", "Cleo", "Anna", "Emil", "Ben"}));
}

TEST(TableDragging, TheIndicatorShowsALineInAGapAndAFrameAroundARow)
{
    TableFixture f({"Anna", "Ben", "Cleo", "Dora"});
    f.source.ownDragsOnly = false;
    struct Seen {
        bool showing;
        bool line;
        QRect rect;
    };
    QList<Seen> seen;
    // Each validation sees what the one before it showed.
    class Watching : public ReorderSource {
    public:
        std::function<void()> onValidate;
        DragOperation tableViewValidateDrop(TableView*, DraggingInfo&, int row,
                                            TableViewDropOperation operation) override
        {
            // Called before this validation answers, so what is recorded is the indicator left by
            // the previous point.
            onValidate();
            proposed << Proposal{row, operation};
            return DragOperationCopy; // taken as proposed
        }
    } source;
    source.names = f.source.names;
    source.onValidate = [&] {
        seen << Seen{f.table.isShowingDropIndicator(), f.table.dropIndicatorIsLine(), f.table.dropIndicatorRect()};
    };
    // The new source has the same names, so the rows tested are the same while validation now goes
    // through the watching class.
    f.table.setDataSource(&source);
    settle();

    QMimeData data;
    data.setData(Pasteboard::mimeTypeForType(RowsType), "0");
    const QRect row1 = f.table.visualRect(f.table.model()->index(1, 0));
    const QRect row3 = f.table.visualRect(f.table.model()->index(3, 0));
    // The third point is there so that one more validation can see the line drawn for the second.
    // The drag then leaves without dropping.
    const QList<DragTesting::Point> path = {DragTesting::pointInWidget(f.table.viewport(), f.middleOf(1)),
                                            DragTesting::pointInWidget(f.table.viewport(), f.topOf(3)),
                                            DragTesting::pointInWidget(f.table.viewport(), f.middleOf(0))};
    EXPECT_EQ(DragTesting::drag(data, path, DragOperationEvery, DragTesting::End::Leave), DragOperationNone);

    // At least one record per point is needed, since the checks below index from the end: the last
    // record shows the state after point two, the one before it the state after point one.
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(source.proposed.first(), (Proposal{1, TableViewDropOperation::On}));
    // After the first point: a frame around row 1.
    const Seen& framed = seen[seen.size() - 2];
    EXPECT_TRUE(framed.showing);
    EXPECT_FALSE(framed.line);
    EXPECT_EQ(framed.rect.top(), row1.top());
    EXPECT_EQ(framed.rect.height(), f.table.rowHeight(1));
    const Seen& gap = seen.last();
    EXPECT_TRUE(gap.showing);
    EXPECT_TRUE(gap.line);
    EXPECT_NEAR(gap.rect.center().y(), row3.top(), 3) << "the line runs along the top of row 3";
    EXPECT_FALSE(f.table.isShowingDropIndicator()) << "gone when the drag leaves";
    EXPECT_EQ(source.proposed.last(), (Proposal{0, TableViewDropOperation::On}));
}

TEST(TableDragging, ADestinationThatTakesItsOwnDragsOnlyRefusesRowsFromAnotherView)
{
    // Declared before the tables, which become its children through the layout. Locals are
    // destroyed in reverse order, so the tables detach themselves first; the other way round the
    // window would delete objects that live on the stack.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    ReorderSource leftSource;
    leftSource.names = {"Anna", "Ben"};
    ReorderSource rightSource;
    rightSource.names = {"Cleo", "Dora", "Emil"};
    TableView left;
    TableView right;
    for (auto [table, source] : {std::pair{&left, &leftSource}, std::pair{&right, &rightSource}}) {
        table->addTableColumn(nameColumn());
        table->setDataSource(source);
        table->registerForDraggedTypes({RowsType});
        layout->addWidget(table);
    }
    window.resize(560, 240);
    window.show();
    settle();

    // From the left table onto the right one: the drag starts, the right
    // table sees a source that is not itself and refuses it.
    const QPointF from = left.visualRect(left.model()->index(0, 0)).center();
    const QRect target = right.visualRect(right.model()->index(1, 0));
    // The drag helper takes both points in the left viewport's coordinates, so the point over the
    // right table goes through global coordinates and ends up outside the left viewport.
    const QPointF over =
        left.viewport()->mapFromGlobal(right.viewport()->mapToGlobal(QPointF(target.center().x(), target.top() + 2)));
    // A value of None, not an empty result: the drag did start and was then refused.
    EXPECT_EQ(DragTesting::dragWithinWidget(left.viewport(), from, over), std::optional<DragOperation>(DragOperationNone));
    EXPECT_EQ(leftSource.written, QList<QList<int>>({{0}}));
    EXPECT_FALSE(rightSource.proposed.isEmpty()) << "it was asked";
    EXPECT_TRUE(rightSource.accepted.isEmpty());
    EXPECT_EQ(rightSource.names, QStringList({"Cleo", "Dora", "Emil"}));
    EXPECT_EQ(leftSource.names, QStringList({"Anna", "Ben"}));

    // The same rows offered by another program are refused too.
    QMimeData foreign;
    foreign.setData(Pasteboard::mimeTypeForType(RowsType), "0");
    // No table started this drag, so the source check fails although the type and the text "0" are
    // ones the table would otherwise read.
    EXPECT_EQ(DragTesting::drag(foreign, {DragTesting::pointInWidget(right.viewport(), target.center())}),
              DragOperationNone);
    EXPECT_EQ(rightSource.names, QStringList({"Cleo", "Dora", "Emil"}));

    // Within itself the right table takes them.
    const QPointF own = right.visualRect(right.model()->index(2, 0)).center();
    // The target rectangle taken earlier still holds, because the refused drags moved nothing.
    // Emil goes from 2 to gap 1, and with the row below the gap the index stays 1.
    EXPECT_EQ(DragTesting::dragWithinWidget(right.viewport(), own, QPointF(target.center().x(), target.top() + 2)),
              std::optional<DragOperation>(DragOperationMove));
    EXPECT_EQ(rightSource.names, QStringList({"Cleo", "Emil", "Dora"}));
}

TEST(TableDragging, AnOutlineItemDraggedOntoAnItemOrBetweenChildrenMovesThere)
{
    BookSource source;
    source.chapters = {{"One", {"1a", "1b"}}, {"Two", {"2a"}}, {"Three", {}}};
    OutlineView outline;
    outline.resize(300, 320);
    outline.addTableColumn(nameColumn());
    outline.setDataSource(&source);
    outline.registerForDraggedTypes({RowsType});
    // The invalid item is the root, so this opens the chapters as well, the empty one included.
    outline.expandItem(QVariant(), true);
    outline.show();
    settle();
    ASSERT_EQ(rowsOf(outline), QStringList({"One", "1a", "1b", "Two", "2a", "Three"}));
    // Looks the row up at the time of the call, since items change rows from case to case.
    const auto rectOf = [&](const QString& item) { return outline.visualRect(outline.indexOfRow(outline.rowForItem(item))); };

    struct Case {
        const char* what;
        QString dragged;
        // A function rather than a point, so that it is worked out just before its own drag, after
        // the earlier cases have moved things.
        std::function<QPointF()> to;
        QPair<QVariant, int> proposal;
        QStringList rows;
    };
    // The cases build on one another: each starts from the rows the one before it left, so their
    // order cannot be changed without new expectations. In the second, 1a is already the last
    // child of Two and moves within it from index 1 to 0.
    const QList<Case> cases = {
        {"onto a chapter: its last child", "1a", [&] { return QPointF(rectOf("Two").center()); },
         {QStringLiteral("Two"), -1}, {"One", "1b", "Two", "2a", "1a", "Three"}},
        {"into the gap above a section: that index", "1a",
         [&] { return QPointF(rectOf("2a").center().x(), rectOf("2a").top() + 2); },
         {QStringLiteral("Two"), 0}, {"One", "1b", "Two", "1a", "2a", "Three"}},
        {"below an open chapter: its first child", "2a",
         [&] { return QPointF(rectOf("One").center().x(), rectOf("One").bottom() - 1); },
         {QStringLiteral("One"), 0}, {"One", "2a", "1b", "Two", "1a", "Three"}},
        {"onto an empty chapter", "1b", [&] { return QPointF(rectOf("Three").center()); },
         {QStringLiteral("Three"), -1}, {"One", "2a", "Two", "1a", "Three", "1b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<DragOperation> ended =
            DragTesting::dragWithinWidget(outline.viewport(), rectOf(c.dragged).center(), c.to());
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(*ended, DragOperationMove);
        EXPECT_EQ(source.written.last(), QVariantList({c.dragged}));
        ASSERT_FALSE(source.proposed.isEmpty());
        EXPECT_EQ(source.proposed.last(), c.proposal);
        // The same as the proposal because this source never retargets a drop, unlike the table's
        // source above.
        EXPECT_EQ(source.accepted.last(), c.proposal);
        EXPECT_EQ(rowsOf(outline), c.rows);
    }
    // The empty chapter was open (with nothing to show): its first child shows at once.
    EXPECT_TRUE(outline.isItemExpanded(QStringLiteral("Three")));
    EXPECT_EQ(outline.numberOfChildrenOfItem(QStringLiteral("Three")), 1);

    // A section dropped onto a section is refused: nothing moves.
    const int accepted = int(source.accepted.size());
    EXPECT_EQ(DragTesting::dragWithinWidget(outline.viewport(), rectOf("2a").center(), rectOf("1a").center()),
              std::optional<DragOperation>(DragOperationNone));
    EXPECT_EQ(source.accepted.size(), accepted);
    // Refused proposals are recorded too, which shows the outline did ask about 1a itself.
    EXPECT_EQ(source.proposed.last(), qMakePair(QVariant(QStringLiteral("1a")), -1));
}

} // namespace TableDraggingTestFile
