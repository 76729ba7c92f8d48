// Views in the rows of tables and outlines, changes of rows in place, row
// heights asked again, and the delegate's say over expanding items.

#include "Platform/UI/TableDataSource.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/TableRowViews.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace TableRowViewsTestFile {

using namespace Platform;

// Three passes instead of one, so that work queued while one pass is handled still gets its turn
// in a later one. It waits for no timer, so callers can rely only on work that is already queued.
void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The event goes straight to the given widget, with no search for the child under the point, so
// the caller decides who sees it first. The point is in that widget's own coordinates, and the
// call returns only after the event has been handled.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& point, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt reports the buttons still held after the event: none after releasing the one button, but
    // the button itself for a press or a double click.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Both halves go to the same widget, so it must survive the handling of the press.
void click(QWidget* widget, const QPoint& point)
{
    sendMouse(widget, QEvent::MouseButtonPress, point);
    sendMouse(widget, QEvent::MouseButtonRelease, point);
}

// The identifier serves as the title too, and the key path stays empty because these tests get
// their values from a data source. Columns are told apart by identifier alone.
TableColumn column(const QString& identifier, double width)
{
    TableColumn c{identifier, identifier, QString()};
    c.width = width;
    return c;
}

// A cell view made by the test's delegates: it knows which item it was made for last.
class ItemView : public TableCellView {
public:
    // The identifier is what makeViewWithIdentifier() looks for later; without it the view could
    // not be found again and the counts of made views would grow.
    explicit ItemView(const QString& identifier)
    {
        setIdentifier(identifier);
    }
};

// A book's contents: chapters (expandable, top level) holding sections. Each
// row's cell is a view reused by kind ("chapter", "section"); the source
// counts the views it had to make, and may refuse to expand or collapse.
class BookSource : public OutlineViewDataSource {
public:
    // Chapters and sections are plain strings looked up by name, so a name must be unique across
    // both levels. A section named like a chapter would count as expandable.
    QList<QPair<QString, QStringList>> chapters;
    // Views made for each kind, counted only when no used one could be had. A count that stays the
    // same across a change therefore proves reuse.
    QHash<QString, int> made;
    QStringList refusedExpansions;
    QStringList refusedCollapses;
    // Both logs take every question, refused or not, until a test clears them.
    QStringList askedToExpand;
    QStringList askedToCollapse;
    QHash<QString, double> heights;
    QStringList heightsAsked;

    bool isChapter(const QVariant& item) const
    {
        for (const auto& chapter : chapters)
            if (chapter.first == item.toString()) return true;
        return false;
    }
    // Returns a copy, and an empty list for a section or an unknown name, so asking for the
    // children of a leaf is harmless.
    QStringList sectionsOf(const QVariant& item) const
    {
        for (const auto& chapter : chapters)
            if (chapter.first == item.toString()) return chapter.second;
        return {};
    }
    // Gives the stored list itself, so that a test can edit a chapter in place. A QString argument
    // picks this overload, while the outline's QVariant items pick the copying one above.
    QStringList& sectionsOf(const QString& chapterName)
    {
        for (auto& chapter : chapters)
            if (chapter.first == chapterName) return chapter.second;
        // An unknown name yields this shared list, and anything written there never reaches the
        // chapters. Tests must therefore name a chapter that still exists.
        static QStringList none;
        return none;
    }

    int outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant& item) override
    {
        // An invalid item stands for the root, whose children are the chapters. The child lookup
        // below follows the same convention.
        return item.isValid() ? int(sectionsOf(item).size()) : int(chapters.size());
    }
    QVariant outlineViewChild(OutlineView*, int index, const QVariant& item) override
    {
        // value() answers an index out of range with an empty name instead of failing.
        return item.isValid() ? QVariant(sectionsOf(item).value(index)) : QVariant(chapters.value(index).first);
    }
    bool outlineViewIsItemExpandable(OutlineView*, const QVariant& item) override { return isChapter(item); }
    QVariant outlineViewObjectValue(OutlineView*, const TableColumn&, const QVariant& item) override { return item; }
    double outlineViewHeightOfRowByItem(OutlineView*, const QVariant& item) override
    {
        // Each question is recorded, so the height test can tell which rows were asked again.
        // Items without an entry are 20 high.
        heightsAsked << item.toString();
        return heights.value(item.toString(), 20);
    }
    View* outlineViewViewForTableColumn(OutlineView* outline, const TableColumn&, const QVariant& item) override
    {
        const QString kind = isChapter(item) ? QStringLiteral("chapter") : QStringLiteral("section");
        // The used view is returned as it is, still carrying its former item. This source never
        // fills it in: the outline has to set the new object value, which cellValue() lets the
        // tests check.
        if (View* reused = outline->makeViewWithIdentifier(kind, nullptr)) return reused;
        ++made[kind];
        return new ItemView(kind);
    }
    bool outlineViewShouldExpandItem(OutlineView*, const QVariant& item) override
    {
        // Recorded before the answer is given, so a refused request shows up in the log as well.
        askedToExpand << item.toString();
        return !refusedExpansions.contains(item.toString());
    }
    bool outlineViewShouldCollapseItem(OutlineView*, const QVariant& item) override
    {
        askedToCollapse << item.toString();
        return !refusedCollapses.contains(item.toString());
    }
};

QStringList rowsOf(const OutlineView& outline)
{
    QStringList rows;
    for (int row = 0; row < outline.numberOfRows(); ++row) rows << outline.itemAtRow(row).toString();
    return rows;
}

// Passing false means that no view is made just to answer, so a row without a view gives an
// invalid value. Otherwise the check itself would disturb the counts of made views.
QVariant cellValue(OutlineView& outline, int row)
{
    auto* cell = qobject_cast<TableCellView*>(outline.viewAtColumn(0, row, false));
    return cell ? cell->objectValue() : QVariant();
}

// Reads the items rather than the row numbers, so a selection can be compared before and after
// rows have moved.
QStringList selectedItems(const OutlineView& outline)
{
    QStringList items;
    for (int row : outline.selectedRowIndexes()) items << outline.itemAtRow(row).toString();
    return items;
}

// A list of names in a table whose cells are views: a label-less cell view
// holding a push button, and row views that remember how they drew.
class MarkingRowView : public TableRowView {
public:
    // The state is noted at the moment of drawing, which shows what was really painted and not
    // just what the property says afterwards.
    void drawSelectionInRect(const QRectF& dirtyRect) override
    {
        drawnEmphasized << isEmphasized();
        TableRowView::drawSelectionInRect(dirtyRect);
    }
    QList<bool> drawnEmphasized;
};

// The identifier "action" decides which cells get a button. Cells are reused per column, so a
// reused action cell already has its button and connection.
class ButtonSource : public TableViewDataSource {
public:
    QStringList names;
    QList<int> clickedRows;
    int rowViewsMade = 0;

    int numberOfRowsInTableView(TableView*) override { return int(names.size()); }
    QVariant tableViewObjectValue(TableView*, const TableColumn&, int row) override { return names.value(row); }
    View* tableViewViewForTableColumn(TableView* table, const TableColumn& column, int) override
    {
        if (View* reused = table->makeViewWithIdentifier(column.identifier, nullptr)) return reused;
        auto* cell = new TableCellView();
        cell->setIdentifier(column.identifier);
        if (column.identifier == QLatin1String("action")) {
            auto* button = new QPushButton(QStringLiteral("Go"), cell);
            button->setGeometry(4, 2, 40, 16);
            button->setObjectName(QStringLiteral("go"));
            // The row is looked up at the time of the click and not captured, since a reused cell
            // may by then sit in another row. With the button as context the connection ends with
            // it, but the source and the table must outlive any click.
            QObject::connect(button, &QPushButton::clicked, button,
                             [this, table, button] { clickedRows << table->rowForView(button); });
        }
        return cell;
    }
    TableRowView* tableViewRowViewForRow(TableView*, int) override
    {
        // There is no attempt at reuse here, so the count equals the number of times the table
        // asked for a row view.
        ++rowViewsMade;
        return new MarkingRowView();
    }
};

// A table that keeps presses on controls in its rows for itself.
class SelectingTable : public TableView {
public:
    // False denies the control the press, which the table then treats as a press on the row. Only
    // a right press is let through.
    bool validateProposedFirstResponder(QWidget* responder, const Event& event) override
    {
        Q_UNUSED(responder);
        // A right click may still go to the control.
        return event.type() == EventType::RightMouseDown;
    }
};

// The button lives in the second column, so the table needs "action" as column 1. The result is
// null when the row holds no view at the moment, because none is made for the question.
QPushButton* buttonInRow(TableView& table, int row)
{
    View* cell = table.viewAtColumn(1, row, false);
    return cell ? cell->findChild<QPushButton*>(QStringLiteral("go")) : nullptr;
}


TEST(TableRowViews, AnOutlineChangedInOneUpdateBlockKeepsSelectionAndExpansionAndReusesCellViews)
{
    // The source is declared before the view here and in the other tests, so it is destroyed after
    // it and the view never outlives the object it asks.
    BookSource source;
    source.chapters = {{"A", {"A1", "A2"}}, {"B", {"B1"}}, {"C", {"C1", "C2"}}};
    OutlineView outline;
    outline.resize(300, 400);
    outline.addTableColumn(column(QStringLiteral("title"), 200));
    outline.setDataSource(&source);
    // The invalid item means the root, and true carries the expansion down to all the chapters,
    // giving eight rows.
    outline.expandItem(QVariant(), true);
    outline.show();
    settle();

    ASSERT_EQ(rowsOf(outline), QStringList({"A", "A1", "A2", "B", "B1", "C", "C1", "C2"}));
    ASSERT_TRUE(outline.usesViewBasedRows());
    EXPECT_EQ(source.made.value("chapter"), 3);
    EXPECT_EQ(source.made.value("section"), 5);
    // B1 (row 4) will be removed with its chapter and C2 (row 7) will move to another one, so the
    // two selected items cover both fates.
    outline.selectRowIndexes({outline.rowForItem("B1"), outline.rowForItem("C2")}, false);

    // The source changes step by step; each call tells the outline of one step.
    outline.beginUpdates();
    // A becomes A1, A2, A3, and index 2 is the place of A3 among the children of A, not its row.
    source.sectionsOf(QStringLiteral("A")).append("A3");
    outline.insertItemsAtIndexes({2}, QStringLiteral("A"));
    // B is index 1 among the chapters. Removing it takes its section B1 along, so two rows go: the
    // invalid parent again means the root.
    source.chapters.removeAt(1);
    outline.removeItemsAtIndexes({1}, QVariant());
    // C2 leaves index 1 of C and enters index 0 of A. The source makes both edits before the
    // single call, since a move is one step for the outline.
    source.sectionsOf(QStringLiteral("C")).removeAt(1);
    source.sectionsOf(QStringLiteral("A")).prepend("C2");
    outline.moveItemAtIndex(1, QStringLiteral("C"), 0, QStringLiteral("A"));
    outline.endUpdates();

    EXPECT_EQ(rowsOf(outline), QStringList({"A", "C2", "A1", "A2", "A3", "C", "C1"}));
    EXPECT_EQ(outline.levelForItem(QStringLiteral("C2")), 1);
    EXPECT_EQ(outline.parentForItem(QStringLiteral("C2")), QVariant(QStringLiteral("A")));
    EXPECT_EQ(selectedItems(outline), QStringList({"C2"})) << "the removed selected item leaves the selection";
    EXPECT_TRUE(outline.isItemExpanded(QStringLiteral("A")));
    EXPECT_TRUE(outline.isItemExpanded(QStringLiteral("C")));

    // Every row shows its own item in a view; the removed rows' views were
    // taken again for the new ones, so no new view was needed.
    for (int row = 0; row < outline.numberOfRows(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cellValue(outline, row), outline.itemAtRow(row));
        EXPECT_EQ(outline.rowForView(outline.viewAtColumn(0, row, false)), row);
    }
    // Five sections were shown before (A1, A2, B1, C1, C2) and five are shown after (C2, A1, A2,
    // A3, C1), so the view freed by B1 is enough for A3. Two chapters need no more than the three
    // views made at the start.
    EXPECT_EQ(source.made.value("chapter"), 3);
    EXPECT_EQ(source.made.value("section"), 5);

    // Indexes outside the children change nothing.
    outline.removeItemsAtIndexes({7}, QStringLiteral("A"));
    // A has four children at this point, so index 7 matches none: A with four sections and C with
    // one remain seven rows.
    EXPECT_EQ(outline.numberOfRows(), 7);
    EXPECT_EQ(outline.childIndexForItem(QStringLiteral("A3")), 3);
    EXPECT_EQ(outline.numberOfChildrenOfItem(QStringLiteral("A")), 4);
}

TEST(TableRowViews, OnlyRowsOnScreenHoldViewsAndViewsThatScrollOutAreReused)
{
    BookSource source;
    QStringList sections;
    for (int i = 0; i < 200; ++i) sections << QStringLiteral("S%1").arg(i);
    // The chapter itself is row 0, so section S0 is row 1 and S199 is row 200.
    source.chapters = {{"Long", sections}};
    OutlineView outline;
    outline.resize(300, 200); // about nine rows of 20 points
    outline.addTableColumn(column(QStringLiteral("title"), 200));
    outline.setDataSource(&source);
    outline.expandItem(QStringLiteral("Long"));
    outline.show();
    settle();
    ASSERT_EQ(outline.numberOfRows(), 201);

    EXPECT_NE(outline.viewAtColumn(0, 3, false), nullptr);
    EXPECT_EQ(outline.viewAtColumn(0, 150, false), nullptr) << "only the rows on screen and a few beyond";
    const int middle = outline.verticalScrollBar()->maximum() / 2;
    outline.verticalScrollBar()->setValue(middle);
    settle();
    // The baseline is taken after the first jump, when views have been needed both at the top and
    // in the middle. Fewer than 20 for 200 sections already shows that the views do not grow with
    // the list.
    const int made = source.made.value("section");
    EXPECT_LT(made, 20);

    // Down to the end, to the top and back: views are taken again, none is made.
    for (int value : {outline.verticalScrollBar()->maximum(), 0, middle}) {
        SCOPED_TRACE(value);
        outline.verticalScrollBar()->setValue(value);
        settle();
        int shown = 0;
        // All 201 rows are visited, but only those that hold a view count, because false keeps the
        // loop from making any.
        for (int row = 0; row < outline.numberOfRows(); ++row)
            if (outline.viewAtColumn(0, row, false)) {
                ++shown;
                EXPECT_EQ(cellValue(outline, row), outline.itemAtRow(row));
            }
        EXPECT_GT(shown, 5);
        EXPECT_LT(shown, 20);
        EXPECT_EQ(source.made.value("section"), made);
    }

    // A view of a row off screen is made when asked for, and its row known.
    View* far = outline.viewAtColumn(0, 200, true);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(outline.rowForView(far), 200);
    EXPECT_EQ(qobject_cast<TableCellView*>(far)->objectValue(), QVariant(QStringLiteral("S199")));
    // The outline is not inside any of its own rows, hence -1.
    EXPECT_EQ(outline.rowForView(&outline), -1);
}

TEST(TableRowViews, RowViewsDrawTheSelectionEmphasisedOnlyWhileTheTableIsFirstResponder)
{
    ButtonSource source;
    source.names = {"Anna", "Ben", "Cleo"};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* table = new TableView(&window);
    layout->addWidget(other);
    layout->addWidget(table);
    window.resize(320, 240);
    table->addTableColumn(column(QStringLiteral("name"), 120));
    table->addTableColumn(column(QStringLiteral("action"), 80));
    table->setDataSource(&source);
    window.show();
    window.activateWindow();
    // Keyboard focus counts only in the active window. activateWindow() merely asks the window
    // system, so Qt is also told directly; otherwise the focused case could fail where no window
    // manager answers.
    QApplication::setActiveWindow(&window);
    settle();
    table->selectRowIndexes({1}, false);

    // The selection stays on row 1 in both cases and only the focus moves, so any difference in
    // drawing comes from the focus.
    struct Case {
        const char* what;
        QWidget* focus;
        bool emphasized;
        BackgroundStyle style;
    };
    const QList<Case> cases = {{"the table has the focus", table, true, BackgroundStyle::Dark},
                               {"another field has it", other, false, BackgroundStyle::Light}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.focus->setFocus();
        settle();
        // MarkingRowView has no Q_OBJECT, so qobject_cast cannot be used for it. A successful cast
        // also shows that the table took the source's own row view.
        auto* selected = dynamic_cast<MarkingRowView*>(table->rowViewAtRow(1, false));
        auto* plain = dynamic_cast<MarkingRowView*>(table->rowViewAtRow(0, false));
        ASSERT_NE(selected, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(selected->isSelected());
        EXPECT_FALSE(plain->isSelected());
        EXPECT_EQ(selected->isEmphasized(), c.emphasized);
        EXPECT_EQ(selected->interiorBackgroundStyle(), c.style);
        EXPECT_EQ(plain->interiorBackgroundStyle(), BackgroundStyle::Light);
        EXPECT_EQ(qobject_cast<TableCellView*>(selected->viewAtColumn(0))->backgroundStyle(), c.style);

        // Drawn: the selection colour behind the selected row only.
        selected->drawnEmphasized.clear();
        const QImage selectedImage = selected->grab().toImage();
        const QImage plainImage = plain->grab().toImage();
        EXPECT_EQ(selected->drawnEmphasized, QList<bool>({c.emphasized}));
        // The point lies within the first column, 120 wide, so the colour has to show through the
        // cell view that covers the row there.
        EXPECT_EQ(selectedImage.pixel(60, 2), TableRowView::selectionColor(c.emphasized).rgba());
        EXPECT_NE(plainImage.pixel(60, 2), TableRowView::selectionColor(c.emphasized).rgba());
    }
    EXPECT_EQ(TableRowView::selectionColor(true), QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_NE(TableRowView::selectionColor(false), TableRowView::selectionColor(true));
    // One row view for each of the three names: neither selecting nor moving the focus made the
    // table ask for another.
    EXPECT_EQ(source.rowViewsMade, 3);
}

TEST(TableRowViews, APressOnAControlInARowGoesWhereTheTableLetsIt)
{
    struct Case {
        const char* what;
        bool tableKeepsPresses;
    };
    // Both tables get the same presses; only the answer of validateProposedFirstResponder()
    // differs.
    for (const Case& c : {Case{"controls take presses", false}, Case{"the table keeps them", true}}) {
        SCOPED_TRACE(c.what);
        ButtonSource source;
        source.names = {"Anna", "Ben", "Cleo"};
        std::unique_ptr<TableView> table(c.tableKeepsPresses ? new SelectingTable : new TableView);
        table->resize(300, 200);
        table->addTableColumn(column(QStringLiteral("name"), 120));
        table->addTableColumn(column(QStringLiteral("action"), 80));
        table->setDataSource(&source);
        table->show();
        settle();
        // Row 0 starts out selected, so that a press on row 2 that reaches the table is visible as
        // a changed selection.
        table->selectRowIndexes({0}, false);

        QPushButton* button = buttonInRow(*table, 2);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(table->rowForView(button), 2);
        EXPECT_EQ(table->columnForView(button), 1);
        // The point is in the button's coordinates, and the button is 40 by 16, so the press falls
        // inside it.
        click(button, QPoint(5, 5));
        // Either the button reports row 2 and the selection stays at 0, or no click is reported
        // and row 2 becomes selected. The press never does both.
        EXPECT_EQ(source.clickedRows, c.tableKeepsPresses ? QList<int>() : QList<int>({2}));
        EXPECT_EQ(table->selectedRowIndexes(), c.tableKeepsPresses ? QList<int>({2}) : QList<int>({0}));

        // A press on a cell view that is no control reaches the table.
        View* nameCell = table->viewAtColumn(0, 1, false);
        ASSERT_NE(nameCell, nullptr);
        // Row 1 is selected in neither case beforehand (it is row 0 or row 2), so the check cannot
        // pass by accident.
        click(nameCell, QPoint(5, 5));
        EXPECT_EQ(table->selectedRowIndexes(), QList<int>({1}));
    }
}

TEST(TableRowViews, TableRowsChangedInPlaceKeepTheirSelectionSpansAndHeights)
{
    // A classic table of names with headings: rows come, go and move while
    // the data source already answers the new list.
    class ListSource : public TableViewDataSource {
    public:
        // A leading "#" marks a heading, from which the group row, the refusal to be selected and
        // the height of 14 all follow. The source offers no cell views, which is what keeps the
        // table classic.
        QStringList rows;
        int numberOfRowsInTableView(TableView*) override { return int(rows.size()); }
        QVariant tableViewObjectValue(TableView*, const TableColumn&, int row) override { return rows.value(row); }
        bool tableViewIsGroupRow(TableView*, int row) override { return rows.value(row).startsWith('#'); }
        bool tableViewShouldSelectRow(TableView*, int row) override { return !rows.value(row).startsWith('#'); }
        double tableViewHeightOfRow(TableView*, int row) override { return rows.value(row).startsWith('#') ? 14 : 22; }
    } source;
    source.rows = {"#1", "Anna", "Ben", "#2", "Cleo"};
    TableView table;
    table.resize(300, 240);
    table.addTableColumn(column(QStringLiteral("name"), 120));
    table.addTableColumn(column(QStringLiteral("note"), 80));
    table.setDataSource(&source);
    table.show();
    settle();
    ASSERT_FALSE(table.usesViewBasedRows());
    table.selectRowIndexes({2}, false); // Ben

    // Compares every row with the source as it is now, so the source must be edited and the table
    // told before each call. A heading spans both columns, and the selection must still be Ben
    // wherever his row has gone.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(table.numberOfRows(), int(source.rows.size()));
        for (int row = 0; row < table.numberOfRows(); ++row) {
            SCOPED_TRACE(row);
            const bool heading = source.rows[row].startsWith('#');
            EXPECT_EQ(table.model()->index(row, 0).data().toString(), source.rows[row]);
            EXPECT_EQ(table.columnSpan(row, 0), heading ? 2 : 1);
            EXPECT_EQ(table.rowHeight(row), heading ? 14 : 22);
        }
        QStringList selected;
        for (int row : table.selectedRowIndexes()) selected << source.rows[row];
        EXPECT_EQ(selected, QStringList({"Ben"}));
    };

    table.beginUpdates();
    source.rows.insert(0, "#0");
    source.rows.insert(1, "Zoe");
    // The indexes are places in the new list: #0, Zoe, #1, Anna, Ben, #2, Cleo. Ben goes from row
    // 2 to row 4.
    table.insertRowsAtIndexes({0, 1}, TableViewAnimationEffectGap);
    table.endUpdates();
    check("inserted at the top");

    // The higher index goes first so that 1 still means Zoe. The table gets both as they were
    // before the removal, and #0, #1, Anna, Ben, Cleo remain.
    source.rows.removeAt(5); // #2
    source.rows.removeAt(1); // Zoe
    table.removeRowsAtIndexes({1, 5});
    check("removed around the selection");

    source.rows.move(0, 3); // the heading #0 after Ben
    // The target is the row's place once it has been taken out, as with QList::move(): #1, Anna,
    // Ben, #0, Cleo. Ben moves up to row 2.
    table.moveRowAtIndex(0, 3);
    check("a heading moved down");
    source.rows.move(3, 1);
    // Gives #1, #0, Anna, Ben, Cleo, which pushes Ben down again, to row 3.
    table.moveRowAtIndex(3, 1);
    check("and up again");
}

TEST(TableRowViews, HeightsAreAskedAgainForTheNotedRowsOnly)
{
    // One shape for both views: a list of five items whose heights the
    // source answers, and the rows' heights as the view lays them out.
    class HeightSource : public TableViewDataSource {
    public:
        QHash<int, double> heights;
        QList<int> asked;
        int numberOfRowsInTableView(TableView*) override { return 5; }
        QVariant tableViewObjectValue(TableView*, const TableColumn&, int row) override { return row; }
        double tableViewHeightOfRow(TableView*, int row) override
        {
            asked << row;
            return heights.value(row, 20);
        }
    };
    // Hides the differing calls of table and outline behind functions, so that one loop can test
    // both. The functions hold references to the views and sources declared below, which must
    // outlive the list.
    struct Subject {
        const char* what;
        std::function<void()> show;
        std::function<int(int row)> heightOf;
        std::function<void(int row, double height)> setHeight;
        std::function<void(const QList<int>& rows)> note;
        // A set, because it matters which rows were asked for and not how often or in what order.
        std::function<QSet<int>()> askedRows;
        std::function<void()> clearAsked;
    };

    HeightSource tableSource;
    TableView table;
    BookSource outlineSource;
    // Chapters without sections make a flat list, and the digit in each name is its row. The
    // functions below use that to turn rows into items and back.
    outlineSource.chapters = {{"R0", {}}, {"R1", {}}, {"R2", {}}, {"R3", {}}, {"R4", {}}};
    OutlineView outline;

    const QList<Subject> subjects = {
        {"table",
         [&] {
             table.resize(300, 240);
             table.addTableColumn(column(QStringLiteral("n"), 100));
             table.setDataSource(&tableSource);
             table.show();
         },
         [&](int row) { return table.rowHeight(row); },
         [&](int row, double height) { tableSource.heights[row] = height; },
         [&](const QList<int>& rows) { table.noteHeightOfRowsWithIndexesChanged(rows); },
         [&] { return QSet<int>(tableSource.asked.begin(), tableSource.asked.end()); },
         [&] { tableSource.asked.clear(); }},
        {"outline",
         [&] {
             outline.resize(300, 240);
             outline.addTableColumn(column(QStringLiteral("n"), 100));
             outline.setDataSource(&outlineSource);
             outline.show();
         },
         [&](int row) { return outline.visualRect(outline.indexOfRow(row)).height(); },
         [&](int row, double height) { outlineSource.heights[QStringLiteral("R%1").arg(row)] = height; },
         [&](const QList<int>& rows) { outline.noteHeightOfRowsWithIndexesChanged(rows); },
         [&] {
             QSet<int> rows;
             for (const QString& item : std::as_const(outlineSource.heightsAsked)) rows.insert(item.mid(1).toInt());
             return rows;
         },
         [&] { outlineSource.heightsAsked.clear(); }},
    };
    for (const Subject& s : subjects) {
        SCOPED_TRACE(s.what);
        s.show();
        settle();
        ASSERT_EQ(s.heightOf(2), 20);
        // Both heights change in the source, but only row 2 will be noted. Row 3 must then stay at
        // 20 although the source would now answer 35.
        s.setHeight(2, 40);
        s.setHeight(3, 35);
        settle();
        EXPECT_EQ(s.heightOf(2), 20) << "kept until noted";
        // Clearing comes after the first layout and just before the note, so that only questions
        // caused by the note are left to check.
        s.clearAsked();
        s.note({2});
        settle();
        EXPECT_EQ(s.heightOf(2), 40);
        EXPECT_EQ(s.heightOf(3), 20) << "not noted";
        EXPECT_EQ(s.askedRows(), QSet<int>({2}));
    }
}

TEST(TableRowViews, TheDelegateMayRefuseToExpandOrCollapseAnItem)
{
    BookSource source;
    source.chapters = {{"A", {"A1"}}, {"B", {"B1"}}, {"C", {"C1"}}};
    source.refusedExpansions = {"B"};
    source.refusedCollapses = {"A"};
    OutlineView outline;
    outline.resize(300, 300);
    outline.addTableColumn(column(QStringLiteral("title"), 200));
    outline.setDataSource(&source);
    // A may be expanded but not collapsed again, so it stays open for all the cases that try to
    // close it.
    outline.expandItem(QStringLiteral("A"));
    outline.show();
    settle();
    ASSERT_EQ(rowsOf(outline), QStringList({"A", "A1", "B", "C"}));

    // Worked out anew for each use, since rows shift when an item opens or closes. The rectangle
    // is in viewport coordinates, so the click goes to the viewport.
    const auto triangle = [&](const QString& item) { return outline.disclosureRect(outline.indexOfRow(outline.rowForItem(item))).center(); };
    // The same order Qt delivers for a real double click: press, release, double click, release.
    // The first click must not toggle the item either.
    const auto doubleClick = [&](const QString& item) {
        const QPoint point = outline.visualRect(outline.indexOfRow(outline.rowForItem(item))).center();
        click(outline.viewport(), point);
        sendMouse(outline.viewport(), QEvent::MouseButtonDblClick, point);
        sendMouse(outline.viewport(), QEvent::MouseButtonRelease, point);
    };
    // The arrow keys act on the current row, so that is set first. The key goes to the outline
    // itself and not to its viewport.
    const auto arrow = [&](const QString& item, int key) {
        outline.setCurrentIndex(outline.indexOfRow(outline.rowForItem(item)));
        Testing::pressKey(&outline, key);
    };
    struct Case {
        const char* what;
        QString item;
        bool expand;
        std::function<void(const QString&)> act;
        bool changes;
    };
    // The order matters for C: the triangle opens it and the next case closes it again. The
    // refused cases leave A and B as they were, so several can follow one another.
    const QList<Case> cases = {
        {"expandItem, refused", "B", true, [&](const QString& i) { outline.expandItem(i); }, false},
        {"triangle, refused", "B", true, [&](const QString& i) { click(outline.viewport(), triangle(i)); }, false},
        {"double click, refused", "B", true, doubleClick, false},
        {"right arrow, refused", "B", true, [&](const QString& i) { arrow(i, Qt::Key_Right); }, false},
        {"collapseItem, refused", "A", false, [&](const QString& i) { outline.collapseItem(i); }, false},
        {"triangle, refused", "A", false, [&](const QString& i) { click(outline.viewport(), triangle(i)); }, false},
        {"left arrow, refused", "A", false, [&](const QString& i) { arrow(i, Qt::Key_Left); }, false},
        {"triangle, allowed", "C", true, [&](const QString& i) { click(outline.viewport(), triangle(i)); }, true},
        {"collapseItem, allowed", "C", false, [&](const QString& i) { outline.collapseItem(i); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.item.toStdString());
        source.askedToExpand.clear();
        source.askedToCollapse.clear();
        const bool before = outline.isItemExpanded(c.item);
        // Guards the setup: an item to be expanded must be closed now, and one to be collapsed
        // must be open, or the case would prove nothing.
        ASSERT_NE(before, c.expand);
        const int rows = outline.numberOfRows();
        c.act(c.item);
        // Exactly one question for each action, whichever way it was triggered; a double click
        // must not ask twice.
        EXPECT_EQ(c.expand ? source.askedToExpand : source.askedToCollapse, QStringList({c.item}));
        EXPECT_EQ(outline.isItemExpanded(c.item), c.changes ? c.expand : before);
        // Every chapter holds a single section, so an allowed change adds or removes exactly one
        // row.
        EXPECT_EQ(outline.numberOfRows(), c.changes ? rows + (c.expand ? 1 : -1) : rows);
    }
}

} // namespace TableRowViewsTestFile
