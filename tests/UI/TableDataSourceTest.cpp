/*
 * Drives TableView and OutlineView with synthetic mouse events and checks what the views, their
 * models and their headers do with rows supplied by a data source object or, in one test, by an
 * ArrayController. Two in-memory sources answer the view's questions about rows, heights, groups
 * and selectability, and record each write and notification they receive. The tests change a
 * source in place, reload or click, and then compare the view with those records. Each source is
 * declared before its view, so it is still alive while the view is destroyed. Widgets must be
 * shown and their events processed before cell positions are used for clicks.
 */
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/TableCells.h"
#include "Platform/UI/TableDataSource.h"
#include "Platform/UI/TableModels.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace TableDataSourceTestFile {

using namespace Platform;

// Delivers the event synchronously, so its effects can be checked as soon as the call returns. The
// point is in the widget's own coordinates. The buttons argument is the state after the event, so
// a release passes NoButton although the left button is the one that caused it.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& point, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, const QPoint& point)
{
    sendMouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, point, Qt::NoButton);
}

// Follows the order in which Qt delivers a real double click: press, release, double click,
// release. The view therefore handles an ordinary click first, with its effect on the selection.
void doubleClick(QWidget* widget, const QPoint& point)
{
    click(widget, point);
    sendMouse(widget, QEvent::MouseButtonDblClick, point, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, point, Qt::NoButton);
}

// Several passes are made because handling one batch of events can post more, such as layout and
// resize work. Cell rectangles and grabbed pictures depend on that being done.
void showAndSettle(QWidget* widget)
{
    widget->show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Centre of the header section of a column.
QPoint sectionCentre(const QHeaderView* header, int column)
{
    // The result is in header viewport coordinates, so clicks must go to the header's viewport. A
    // section starting at 0 and 120 wide gives x = 60.
    return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
}

// Builds an editable column, since a click on a check box writes only where the column is
// editable. The identifier is also passed as the third value, which lets the controller-backed
// test reach the property of the same name.
TableColumn checkBoxColumn(const QString& identifier)
{
    TableColumn c{identifier, QString(), identifier};
    c.dataCellKind = TableCellKind::CheckBox;
    c.editable = true;
    c.width = 40;
    return c;
}

// A list of rows: headings (group rows, not selectable, 14 points) and
// people (19 points) with a check box each.
class ListSource : public TableViewDataSource {
public:
    // The value is a QVariant because its type matters as well as its number: the tests need rows
    // holding qint64 and one holding bool. Headings leave it at its default, which is not read for
    // them.
    struct Row {
        QString title;
        bool heading = false;
        QVariant shown = qint64(0);
    };
    // Tests edit this list directly. The view learns of added or removed rows only when reloadData
    // is called.
    QList<Row> rows;
    // Row and value of each write, in the order they arrived.
    QList<QPair<int, QVariant>> written;
    int selectionChanges = 0;
    QList<QList<SortDescriptor>> oldDescriptors;
    QStringList clickedColumns;

    int numberOfRowsInTableView(TableView*) override { return int(rows.size()); }
    QVariant tableViewObjectValue(TableView*, const TableColumn& column, int row) override
    {
        // A heading answers with an invalid variant instead of 0, so it has no check state of its
        // own.
        if (column.identifier == QLatin1String("show")) return rows[row].heading ? QVariant() : rows[row].shown;
        if (column.identifier == QLatin1String("name")) return rows[row].title;
        return QVariant();
    }
    void tableViewSetObjectValue(TableView*, const QVariant& value, const TableColumn&, int row) override
    {
        // The value is stored exactly as received, without conversion. The next click on the row
        // therefore starts from what the last one wrote, and a change of type would show up in the
        // test. The column is not looked at, as only the check box column is editable.
        written.append({row, value});
        rows[row].shown = value;
    }
    double tableViewHeightOfRow(TableView*, int row) override { return rows[row].heading ? 14 : 19; }
    bool tableViewIsGroupRow(TableView*, int row) override { return rows[row].heading; }
    bool tableViewShouldSelectRow(TableView*, int row) override { return !rows[row].heading; }
    void tableViewSelectionDidChange(TableView*) override { ++selectionChanges; }
    void tableViewSortDescriptorsDidChange(TableView*, const QList<SortDescriptor>& old) override
    {
        // Only the descriptors from before the change are passed in; the new ones are read from
        // the view.
        oldDescriptors.append(old);
    }
    void tableViewDidClickTableColumn(TableView*, const TableColumn& column) override
    {
        clickedColumns << column.identifier;
    }
};

// Receives the double action.
class Target : public QObject {
    Q_OBJECT
public:
    // Must be invokable through Qt's meta-object system, because the view is given the action only
    // as the string "open:".
    Q_INVOKABLE void open(QObject* sender)
    {
        senders << sender;
        const auto* table = dynamic_cast<TableView*>(sender);
        // -2 marks a sender that is not a TableView. It has to differ from -1, which clickedRow
        // gives for a click beside the rows.
        clickedRows << (table ? table->clickedRow() : -2);
    }
    QList<QObject*> senders;
    QList<int> clickedRows;
};

// An outline of sections (group items without disclosure triangles, not
// selectable) holding people, and people holding pets: the section title is
// the value of the "name" column, the second one.
class TreeSource : public OutlineViewDataSource {
public:
    QStringList sections = {QStringLiteral("Family A"), QStringLiteral("Family B")};
    // Children are looked up by the item's name alone, so a name must occur once in the whole
    // tree. An item without an entry, such as Rex, gets an empty list and is a leaf.
    QHash<QString, QStringList> children = {
        {QStringLiteral("Family A"), {QStringLiteral("Anna"), QStringLiteral("Ben")}},
        {QStringLiteral("Family B"), {QStringLiteral("Cleo")}},
        {QStringLiteral("Ben"), {QStringLiteral("Rex")}},
    };
    // Read on each query, so a test can change it while the view is on screen; a repaint is then
    // needed to see the effect.
    bool sectionsHideTriangles = true;
    int selectionChanges = 0;
    QList<QList<SortDescriptor>> oldDescriptors;
    QStringList clickedColumns;

    bool isSection(const QVariant& item) const { return sections.contains(item.toString()); }

    int outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant& item) override
    {
        // An invalid item stands for the invisible root, whose children are the sections. With the
        // default data the root gives 2, Family A gives 2 and Rex gives 0.
        return item.isValid() ? int(children.value(item.toString()).size()) : int(sections.size());
    }
    QVariant outlineViewChild(OutlineView*, int index, const QVariant& item) override
    {
        // value() returns an empty string for an index out of range instead of asserting.
        return item.isValid() ? children.value(item.toString()).value(index) : sections.value(index);
    }
    QVariant outlineViewObjectValue(OutlineView*, const TableColumn& column, const QVariant& item) override
    {
        // The item is its own display value, for sections too; this is where a spanning section
        // row gets its title. The size of a person or pet is the length of the name, so Anna gives
        // 4, while a section has none.
        if (column.identifier == QLatin1String("name")) return item;
        if (column.identifier == QLatin1String("size") && !isSection(item))
            return qint64(item.toString().size());
        return QVariant();
    }
    double outlineViewHeightOfRowByItem(OutlineView*, const QVariant& item) override { return isSection(item) ? 18 : 14; }
    bool outlineViewIsGroupItem(OutlineView*, const QVariant& item) override { return isSection(item); }
    bool outlineViewShouldSelectItem(OutlineView*, const QVariant& item) override { return !isSection(item); }
    bool outlineViewShouldShowOutlineCellForItem(OutlineView*, const QVariant& item) override
    {
        // Both conditions must hold to hide the triangle, so Ben keeps his even while the sections
        // hide theirs.
        return !(sectionsHideTriangles && isSection(item));
    }
    void outlineViewSelectionDidChange(OutlineView*) override { ++selectionChanges; }
    void outlineViewSortDescriptorsDidChange(OutlineView*, const QList<SortDescriptor>& old) override
    {
        oldDescriptors.append(old);
    }
    void outlineViewDidClickTableColumn(OutlineView*, const TableColumn& column) override
    {
        clickedColumns << column.identifier;
    }
};

// "icon" (no values), "name" (sorts by name) and "size" (sorts by size,
// descending first).
QList<TableColumn> treeColumns()
{
    // The fourth value of a column is its sort key. This column has none, so a click on its header
    // is reported but sorts nothing.
    TableColumn icon{QStringLiteral("icon"), QStringLiteral("Icon"), QString()};
    icon.width = 30;
    TableColumn name{QStringLiteral("name"), QStringLiteral("Name"), QString(), QStringLiteral("name")};
    name.width = 150;
    TableColumn size{QStringLiteral("size"), QStringLiteral("Size"), QString(), QStringLiteral("size")};
    // Makes the first click on this header sort descending.
    size.sortAscending = false;
    size.width = 60;
    return {icon, name, size};
}

// A plain model object with a flag, for a check box over a controller.
class Flagged : public Object {
public:
    explicit Flagged(bool flag) : flag_(flag) {}
    QString className() const override { return QStringLiteral("TDSFlagged"); }
    QVariant valueForKey(const QString& key) const override
    {
        // Only "flag" is answered here; other keys keep the behaviour of the base class, as they
        // do when written below.
        return key == QLatin1String("flag") ? QVariant(flag_) : Object::valueForKey(key);
    }

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("flag"))
            flag_ = value.toBool();
        else
            Object::applyValueForKey(value, key);
    }

private:
    bool flag_;
};

// Holds only static helpers and no state. Each test owns its source and view as locals and has to
// keep the source alive as long as the view uses it.
class TableDataSourceTest : public ::testing::Test {
protected:
    // Rows 0 and 3 are headings. The people in rows 1, 2, 4 and 5 cover off (0), on (1), mixed
    // (-1) and a bool, the last to check that a write keeps the type.
    static ListSource people()
    {
        ListSource source;
        source.rows = {{QStringLiteral("Generation 1"), true},
                       {QStringLiteral("Anna"), false, qint64(0)},
                       {QStringLiteral("Ben"), false, qint64(1)},
                       {QStringLiteral("Generation 2"), true},
                       {QStringLiteral("Cleo"), false, qint64(-1)},
                       {QStringLiteral("Dora"), false, true}};
        return source;
    }
    static void addListColumns(TableView& view)
    {
        // Only this column gets a sort key. It becomes column 0 and the check box column 1, which
        // the tests rely on when they address cells by number.
        TableColumn name{QStringLiteral("name"), QStringLiteral("Name"), QString(), QStringLiteral("name")};
        name.width = 120;
        view.addTableColumn(name);
        view.addTableColumn(checkBoxColumn(QStringLiteral("show")));
    }
    // view, 300 by 220 points with the list's columns, shows source on screen.
    static void showList(TableView& view, ListSource& source)
    {
        // The rows need 2 × 14 + 4 × 19 = 104 points, which leaves empty space below them for the
        // clicks beside the rows.
        view.resize(300, 220);
        addListColumns(view);
        view.setDataSource(&source);
        showAndSettle(&view);
    }
    static QPoint cellCentre(const QAbstractItemView& view, int row, int column, const QModelIndex& parent = {})
    {
        // The rectangle is in viewport coordinates, so the click must be sent to view.viewport(),
        // not to the view itself.
        return view.visualRect(view.model()->index(row, column, parent)).center();
    }
};

} // namespace TableDataSourceTestFile

using TableDataSourceTestFile::TableDataSourceTest;
using namespace Platform;

TEST_F(TableDataSourceTest, CheckBoxCellsShowThreeStatesAndAClickWritesTheNextState)
{
    TableDataSourceTestFile::ListSource source = people();
    TableView view;
    showList(view, source);
    QAbstractItemModel* model = view.model();
    ASSERT_EQ(model->rowCount(), 6);

    // Expected states for the values 0, 1, -1 and true, in the order of the rows listed next; the
    // headings are skipped.
    const QList<Qt::CheckState> states = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked, Qt::Checked};
    const QList<int> rows = {1, 2, 4, 5};
    QList<QImage> pictures;
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        EXPECT_EQ(model->index(rows[i], 1).data(Qt::CheckStateRole).toInt(), int(states[i]));
        pictures << view.viewport()->grab(view.visualRect(model->index(rows[i], 1))).toImage();
    }
    EXPECT_NE(pictures[0], pictures[1]) << "off and on look different";
    EXPECT_NE(pictures[1], pictures[2]) << "on and mixed look different";
    EXPECT_NE(pictures[0], pictures[2]) << "off and mixed look different";

    // Off and mixed turn on, on turns off; a bool stays a bool.
    struct Case {
        int row;
        QVariant written;
    };
    // The cases run in order on the same source. Row 1 goes from 0 to 1, row 2 from 1 to 0, row 4
    // from -1 to 1. Row 5 is clicked twice, true to false and back, so its second case depends on
    // the first write having been stored.
    const QList<Case> cases = {{1, qint64(1)}, {2, qint64(0)}, {4, qint64(1)}, {5, false}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        TableDataSourceTestFile::click(view.viewport(), cellCentre(view, c.row, 1));
        // Stops the test here if nothing was written, since last() must not be called on an empty
        // list.
        ASSERT_FALSE(source.written.isEmpty());
        EXPECT_EQ(source.written.last().first, c.row);
        // The type is compared separately because QVariant treats numeric types and bool as
        // comparable, so a qint64 0 would pass for false in the check that follows.
        EXPECT_EQ(source.written.last().second.metaType(), c.written.metaType());
        EXPECT_EQ(source.written.last().second, c.written);
        EXPECT_EQ(model->index(c.row, 1).data(Qt::CheckStateRole).toInt(),
                  int(TableCells::checkState(c.written)));
    }

    // A column that is not editable writes nothing.
    TableColumn readOnly = *view.tableColumnWithIdentifier(QStringLiteral("show"));
    readOnly.editable = false;
    // The changed column is a copy, so the view sees the new setting only once it is handed back
    // here.
    view.setTableColumn(readOnly);
    const qsizetype before = source.written.size();
    TableDataSourceTestFile::click(view.viewport(), cellCentre(view, 1, 1));
    EXPECT_EQ(source.written.size(), before);
}

TEST_F(TableDataSourceTest, ACheckBoxOverAControllerWritesThroughItsKeyPath)
{
    auto on = make<TableDataSourceTestFile::Flagged>(true);
    auto off = make<TableDataSourceTestFile::Flagged>(false);
    // The list order gives the rows: row 0 is on, row 1 is off.
    ArrayController controller(QVariantList{toVariant(on), toVariant(off)});
    TableColumn flag = TableDataSourceTestFile::checkBoxColumn(QStringLiteral("flag"));
    ArrayControllerTableModel model(&controller, {flag});
    TableView view;
    view.resize(200, 120);
    // The columns come with the model here, so none are added to the view.
    view.setTableModel(&model);
    TableDataSourceTestFile::showAndSettle(&view);

    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    TableDataSourceTestFile::click(view.viewport(), cellCentre(view, 1, 0));
    // Asks the object itself rather than the model, which shows that the click went through the
    // controller's content and did not stop at a displayed value.
    EXPECT_EQ(off->valueForKey(QStringLiteral("flag")), QVariant(true));
    TableDataSourceTestFile::click(view.viewport(), cellCentre(view, 0, 0));
    EXPECT_EQ(on->valueForKey(QStringLiteral("flag")), QVariant(false));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

TEST_F(TableDataSourceTest, TableGroupRowsHeightsSelectionAndDoubleAction)
{
    TableDataSourceTestFile::ListSource source = people();
    TableView view;
    showList(view, source);

    // Group rows span both columns; rows take the data source's heights.
    EXPECT_EQ(view.columnSpan(0, 0), 2);
    EXPECT_EQ(view.columnSpan(3, 0), 2);
    EXPECT_EQ(view.columnSpan(1, 0), 1);
    EXPECT_EQ(view.rowHeight(0), 14);
    EXPECT_EQ(view.rowHeight(1), 19);
    EXPECT_TRUE(view.model()->index(0, 0).data(IsGroupRowRole).toBool());

    // A heading cannot be selected; a person can, and the data source hears of it.
    TableDataSourceTestFile::click(view.viewport(), cellCentre(view, 0, 0));
    EXPECT_EQ(view.selectedRow(), -1);
    TableDataSourceTestFile::click(view.viewport(), cellCentre(view, 2, 0));
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({2}));
    EXPECT_GE(source.selectionChanges, 1);
    TableDataSourceTestFile::click(view.viewport(), cellCentre(view, 3, 0));
    // A click on a heading is not merely ignored for that row: it also leaves the earlier
    // selection in place.
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({2}));

    // Without empty selections a click beside the rows keeps the selection.
    view.setAllowsEmptySelection(false);
    const QPoint belowRows(20, view.viewport()->height() - 3);
    // Makes sure the point really lies below the last row; otherwise the following checks would
    // test an ordinary row click.
    ASSERT_EQ(view.rowAt(belowRows.y()), -1);
    TableDataSourceTestFile::click(view.viewport(), belowRows);
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({2}));
    // Clearing the selection in code is refused as well while an empty selection is not allowed.
    view.deselectAll();
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({2}));

    // The double action goes to the target with the table as sender, also
    // from beside the rows (clickedRow -1).
    TableDataSourceTestFile::Target target;
    view.setTarget(&target);
    view.setDoubleAction(QStringLiteral("open:"));
    TableDataSourceTestFile::doubleClick(view.viewport(), cellCentre(view, 4, 1));
    TableDataSourceTestFile::doubleClick(view.viewport(), belowRows);
    EXPECT_EQ(target.senders, (QList<QObject*>{&view, &view}));
    EXPECT_EQ(target.clickedRows, QList<int>({4, -1}));
    // The last double click was at x = 20, inside the 120 points of the first column. The column
    // is thus known even though the row was -1.
    EXPECT_EQ(view.clickedColumn(), 0);

    // Reloading keeps the selected rows that remain.
    source.rows.removeLast();
    // Dora, row 5, is already gone from the source but the view has not reloaded yet. Rows 2 and 4
    // exist before and after, so both must survive. The false replaces the selection instead of
    // extending it.
    view.selectRowIndexes({2, 4}, false);
    view.reloadData();
    EXPECT_EQ(view.model()->rowCount(), 5);
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({2, 4}));

    // A header click sorts: the data source hears the old descriptors.
    TableDataSourceTestFile::click(view.horizontalHeader()->viewport(),
                                   TableDataSourceTestFile::sectionCentre(view.horizontalHeader(), 0));
    EXPECT_EQ(view.sortDescriptors(), QList<SortDescriptor>({SortDescriptor(QStringLiteral("name"))}));
    // One entry that is itself empty: the source was told once, and nothing was sorted before.
    EXPECT_EQ(source.oldDescriptors, QList<QList<SortDescriptor>>({{}}));
    EXPECT_EQ(source.clickedColumns, QStringList({"name"}));
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorSection(), 0);
}

TEST_F(TableDataSourceTest, OutlineGroupItemsHideTheirTrianglesCannotBeSelectedAndSpanTheRow)
{
    TableDataSourceTestFile::TreeSource source;
    OutlineView view;
    view.resize(320, 240);
    // The pixel scan at the end of this test covers x = 0 to 15 and so depends on this
    // indentation.
    view.setIndentationPerLevel(16);
    for (const TableColumn& column : TableDataSourceTestFile::treeColumns()) view.addTableColumn(column);
    view.setDataSource(&source);
    // An invalid item means the root, and true includes all levels below it.
    view.expandItem(QVariant(), true);
    TableDataSourceTestFile::showAndSettle(&view);

    // Sections and their people, everything expanded.
    ASSERT_EQ(view.numberOfRows(), 6); // Family A, Anna, Ben, Rex, Family B, Cleo
    EXPECT_EQ(view.itemAtRow(3), QVariant(QStringLiteral("Rex")));
    EXPECT_EQ(view.rowForItem(QStringLiteral("Family B")), 4);
    // Levels count from 0 at the sections: Family A is 0, Ben 1 and Rex 2.
    EXPECT_EQ(view.levelForItem(QStringLiteral("Rex")), 2);
    EXPECT_EQ(view.levelForRow(4), 0);
    EXPECT_EQ(view.parentForItem(QStringLiteral("Ben")), QVariant(QStringLiteral("Family A")));
    EXPECT_EQ(view.rowForItem(QStringLiteral("Nobody")), -1);

    // A section spans the row, showing the title its "name" column gives,
    // and takes its own height.
    const QModelIndex familyA = view.model()->index(0, 0);
    EXPECT_TRUE(view.isFirstColumnSpanned(0, QModelIndex()));
    // The model keeps the visible rows in one flat list, so no row exists below familyA and
    // nothing can be spanned there.
    EXPECT_FALSE(view.isFirstColumnSpanned(0, familyA));
    // The index is in the "icon" column, which has no values of its own. The title still appears
    // because a group row takes it from the "name" column.
    EXPECT_EQ(familyA.data().toString(), "Family A");
    EXPECT_EQ(view.visualRect(familyA).height(), 18);
    EXPECT_EQ(view.model()->parent(view.indexOfRow(1)), QModelIndex()) << "flat rows";
    EXPECT_EQ(view.visualRect(view.indexOfRow(1)).height(), 14);

    // Sections cannot be selected, people can.
    EXPECT_FALSE(view.model()->flags(familyA) & Qt::ItemIsSelectable);
    TableDataSourceTestFile::click(view.viewport(), view.visualRect(familyA).center());
    EXPECT_EQ(view.selectedRow(), -1);
    // Clicks the name cell, away from the leading column where the triangles are.
    TableDataSourceTestFile::click(view.viewport(), view.visualRect(view.indexOfRow(2).siblingAtColumn(1)).center());
    EXPECT_EQ(view.selectedRow(), 2);
    // Exactly one notice: the refused click on the section must not have produced any.
    EXPECT_EQ(source.selectionChanges, 1);

    // Without a triangle a click in its place or a double click does not collapse a section.
    const QPoint trianglePlace(4, view.visualRect(familyA).center().y());
    TableDataSourceTestFile::click(view.viewport(), trianglePlace);
    TableDataSourceTestFile::doubleClick(view.viewport(), view.visualRect(familyA).center());
    EXPECT_TRUE(view.isItemExpanded(QStringLiteral("Family A")));
    // Had either click collapsed Family A, then Anna, Ben and Rex would be gone and 3 rows left.
    EXPECT_EQ(view.numberOfRows(), 6);

    // The triangle's place stays empty for sections, while Ben shows his.
    struct Case {
        const char* what;
        bool hidden;
        bool drawn;
    };
    for (const Case& c : {Case{"hidden", true, false}, Case{"shown", false, true}}) {
        SCOPED_TRACE(c.what);
        source.sectionsHideTriangles = c.hidden;
        // The source changed its answer without telling the view, so a repaint has to be
        // requested.
        view.viewport()->update();
        QApplication::processEvents();
        const QImage picture = view.viewport()->grab().toImage();
        const QRect row = view.visualRect(familyA);
        // The pixel at the far left of the row serves as the reference; any different pixel in the
        // scanned area counts as a drawn triangle.
        const QColor background = picture.pixelColor(0, row.center().y());
        bool marked = false;
        // The scan is inset at the top and bottom so that marks along the row's edges do not
        // count. For an 18 point row starting at 0 it covers y = 2 to 15.
        for (int x = 0; x < 16; ++x)
            for (int y = row.top() + 2; y < row.bottom() - 1; ++y)
                marked = marked || picture.pixelColor(x, y) != background;
        EXPECT_EQ(marked, c.drawn);
    }
}

TEST_F(TableDataSourceTest, HeaderClicksOnAnOutlineSortAndMoveTheIndicator)
{
    TableDataSourceTestFile::TreeSource source;
    OutlineView view;
    view.resize(320, 200);
    for (const TableColumn& column : TableDataSourceTestFile::treeColumns()) view.addTableColumn(column);
    view.setDataSource(&source);
    TableDataSourceTestFile::showAndSettle(&view);
    QHeaderView* header = view.header();
    const auto clickColumn = [&](int column) {
        TableDataSourceTestFile::click(header->viewport(), TableDataSourceTestFile::sectionCentre(header, column));
    };
    const SortDescriptor nameUp(QStringLiteral("name"), true);
    const SortDescriptor nameDown(QStringLiteral("name"), false);
    const SortDescriptor sizeDown(QStringLiteral("size"), false); // the column's prototype

    // The state expected after a click. Each step builds on the ones before it, so their order
    // cannot be changed.
    struct Step {
        int column;
        QList<SortDescriptor> descriptors;
        int indicator;
        Qt::SortOrder order;
    };
    // The indicator order is relative to the column's own first direction. Size sorts descending
    // from the start, yet its indicator is ascending, while name reversed by a second click shows
    // descending. The earlier name descriptor stays behind size with the direction it had.
    const QList<Step> steps = {
        {1, {nameUp}, 1, Qt::AscendingOrder},
        {1, {nameDown}, 1, Qt::DescendingOrder},            // a second click toggles
        {2, {sizeDown, nameDown}, 2, Qt::AscendingOrder},   // the prototype first, the rest after
        {0, {sizeDown, nameDown}, 2, Qt::AscendingOrder},   // not sortable: nothing changes
    };
    QList<SortDescriptor> previous;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.column);
        // Counted before the click, so the step can demand exactly one more notice when the
        // descriptors change and none when they do not.
        const qsizetype heard = source.oldDescriptors.size();
        clickColumn(step.column);
        EXPECT_EQ(view.sortDescriptors(), step.descriptors);
        EXPECT_EQ(header->sortIndicatorSection(), step.indicator);
        EXPECT_EQ(header->sortIndicatorOrder(), step.order);
        if (step.descriptors != previous) {
            ASSERT_EQ(source.oldDescriptors.size(), heard + 1);
            // The source must be given the descriptors of the step before; for the first step that
            // is an empty list.
            EXPECT_EQ(source.oldDescriptors.last(), previous);
        } else {
            EXPECT_EQ(source.oldDescriptors.size(), heard);
        }
        previous = step.descriptors;
    }
    // Each click is reported, including the one on "icon" that sorted nothing.
    EXPECT_EQ(source.clickedColumns, QStringList({"name", "name", "size", "icon"}));

    // The indicator follows descriptors set in code.
    view.setSortDescriptors({nameUp});
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Setting descriptors in code notifies the source just as a click does.
    EXPECT_EQ(source.oldDescriptors.last(), QList<SortDescriptor>({sizeDown, nameDown}));
    view.setSortDescriptors({SortDescriptor(QStringLiteral("unknown"))});
    // No column sorts by this key, so no section carries the indicator.
    EXPECT_EQ(header->sortIndicatorSection(), -1);
}

TEST_F(TableDataSourceTest, ExpandingAllAndReloadingKeepExpandedAndSelectedItems)
{
    TableDataSourceTestFile::TreeSource source;
    source.sectionsHideTriangles = false;
    OutlineView view;
    view.resize(320, 240);
    for (const TableColumn& column : TableDataSourceTestFile::treeColumns()) view.addTableColumn(column);
    view.setDataSource(&source);
    EXPECT_EQ(view.numberOfRows(), 2) << "nothing is expanded at first";

    view.expandItem(QStringLiteral("Family A"));
    // Without the second argument only the item itself opens: the two sections plus Anna and Ben.
    // Rex stays hidden until Ben is expanded too.
    EXPECT_EQ(view.numberOfRows(), 4);
    EXPECT_FALSE(view.isItemExpanded(QStringLiteral("Ben")));
    view.expandItem(QVariant(), true);
    EXPECT_EQ(view.numberOfRows(), 6);
    EXPECT_TRUE(view.isItemExpanded(QStringLiteral("Ben")));

    view.collapseItem(QStringLiteral("Family A"));
    // Family A, Family B and Cleo remain.
    EXPECT_EQ(view.numberOfRows(), 3);
    view.expandItem(QStringLiteral("Family A"));
    EXPECT_EQ(view.numberOfRows(), 6) << "Ben comes back expanded";

    view.selectRowIndexes({view.rowForItem(QStringLiteral("Ben"))}, false);
    // Taken after selecting Ben, so the notice for that selection is not counted against the
    // reloads.
    const int changes = source.selectionChanges;

    // New children read anew for one item: what was expanded and selected stays.
    source.children[QStringLiteral("Family A")].prepend(QStringLiteral("Aaron"));
    view.reloadItem(QStringLiteral("Family A"), true);
    EXPECT_EQ(view.numberOfRows(), 7);
    EXPECT_EQ(view.itemAtRow(1), QVariant(QStringLiteral("Aaron")));
    EXPECT_TRUE(view.isItemExpanded(QStringLiteral("Ben")));
    // The selection follows the item and not the row number: Aaron's arrival moves Ben from row 2
    // to row 3.
    EXPECT_EQ(view.itemAtRow(view.selectedRow()), QVariant(QStringLiteral("Ben")));

    // A full reload: the same, and the data source hears of no selection change.
    source.children[QStringLiteral("Family B")].append(QStringLiteral("Dora"));
    view.reloadData();
    EXPECT_EQ(view.numberOfRows(), 8);
    EXPECT_TRUE(view.isItemExpanded(QStringLiteral("Family B")));
    EXPECT_EQ(view.itemAtRow(view.selectedRow()), QVariant(QStringLiteral("Ben")));
    // Rows were added around Ben, but the selected item is still the same, so nothing may be
    // reported.
    EXPECT_EQ(source.selectionChanges, changes);

    // An item not read yet is remembered as expanded for when it shows.
    view.collapseItem(QVariant(), true);
    EXPECT_EQ(view.numberOfRows(), 2);
    source.children[QStringLiteral("Dora")] = {QStringLiteral("Kit")};
    view.expandItem(QStringLiteral("Family B"));
    // The two sections, Cleo and Dora. Dora has a child by now but is not expanded, so Kit does
    // not show.
    EXPECT_EQ(view.numberOfRows(), 4);

    // Without a selection the current row, where the keyboard starts, stays.
    view.selectionModel()->clearSelection();
    const QVariant current = view.itemAtRow(2);
    // Row 2 is Cleo. NoUpdate makes her current without selecting her, which keeps the selection
    // empty for this check.
    view.selectionModel()->setCurrentIndex(view.indexOfRow(2), QItemSelectionModel::NoUpdate);
    view.reloadData();
    EXPECT_EQ(view.itemsModel()->itemForIndex(view.currentIndex()), current);
}

// reloadData announces only what differs: the view's rows, expanded items,
// spans and selection follow without a reset, whatever the change.
TEST_F(TableDataSourceTest, ReloadingAnnouncesOnlyTheRowsThatChanged)
{
    using Tree = QList<QPair<QString, QStringList>>;
    // The three flags say which kinds of model signal must occur at least once; a kind marked
    // false must not occur at all.
    struct Case {
        const char* name;
        Tree after;
        bool moves;  // remaining rows in a new order: one layout change
        bool removes;
        bool inserts;
    };
    // Fully expanded this makes 8 rows: three sections and five people, with Anna in row 1.
    const Tree before = {{"Family A", {"Anna", "Ben"}}, {"Family B", {"Cleo", "Dora"}}, {"Family C", {"Eli"}}};
    // A person who changes section counts as one removal and one insertion, not as a move. Moves
    // are rows that keep their section but change order, as in "mirrored", where nothing is added
    // or lost. In "mixed" Family C passes Family A, Anna changes section and Family B disappears,
    // so all three kinds occur.
    const Case cases[] = {
        {"nothing", before, false, false, false},
        {"one moves to another section", {{"Family A", {"Anna"}}, {"Family B", {"Ben", "Cleo", "Dora"}}, {"Family C", {"Eli"}}}, false, true, true},
        {"mirrored", {{"Family C", {"Eli"}}, {"Family B", {"Dora", "Cleo"}}, {"Family A", {"Ben", "Anna"}}}, true, false, false},
        {"a section goes, one comes", {{"Family A", {"Anna", "Ben"}}, {"Family D", {"Fay"}}, {"Family C", {"Eli"}}}, false, true, true},
        {"mixed", {{"Family C", {"Eli", "Anna"}}, {"Family A", {"Ben"}}}, true, true, true},
        {"empty", {}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableDataSourceTestFile::TreeSource source;
        source.children.clear();
        source.sections.clear();
        for (const auto& [section, people] : before) {
            source.sections << section;
            source.children.insert(section, people);
        }
        OutlineView view;
        view.resize(320, 240);
        for (const TableColumn& column : TableDataSourceTestFile::treeColumns()) view.addTableColumn(column);
        view.setDataSource(&source);
        // Everything is expanded first so that all people are rows of the model and their changes
        // show up in its signals.
        view.expandItem(QVariant(), true);
        view.selectRowIndexes({view.rowForItem(QStringLiteral("Anna"))}, false);

        // The counters are connected only after the first load, expansion and selection, so
        // signals from the setup are not counted.
        int resets = 0, layouts = 0, removes = 0, inserts = 0;
        QAbstractItemModel* model = view.model();
        QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++removes; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });

        source.sections.clear();
        source.children.clear();
        QStringList expected;
        for (const auto& [section, people] : c.after) {
            source.sections << section;
            source.children.insert(section, people);
            // Collects the rows in display order, each section followed by its people, which is
            // what a fully expanded view has to show.
            expected << section << people;
        }
        view.reloadData();
        // A section that is new to the view, such as Family D, arrives collapsed and has to be
        // opened before its people can be compared.
        view.expandItem(QVariant(), true);

        QStringList rows;
        for (int row = 0; row < view.numberOfRows(); ++row) rows << view.itemAtRow(row).toString();
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(resets, 0);
        // Only whether a kind of signal occurred is checked, since neighbouring rows may be
        // announced together.
        EXPECT_EQ(layouts > 0, c.moves);
        EXPECT_EQ(removes > 0, c.removes);
        EXPECT_EQ(inserts > 0, c.inserts);
        // Rows of the model agree with what the view shows and can find.
        for (int row = 0; row < view.numberOfRows(); ++row) {
            const QModelIndex index = view.indexOfRow(row);
            // Goes from row to index and back, then from row to item and back. A lookup left stale
            // by the reload would return a different number. The spans are checked too, since they
            // must move along with the section rows.
            EXPECT_EQ(view.rowForIndex(index), row);
            EXPECT_EQ(view.rowForItem(view.itemAtRow(row)), row);
            EXPECT_EQ(view.isFirstColumnSpanned(index.row(), index.parent()), source.isSection(view.itemAtRow(row)));
        }
        // Anna stays selected wherever she is; gone, nothing is.
        const int anna = view.rowForItem(QStringLiteral("Anna"));
        // One comparison covers both outcomes: when Anna is gone, rowForItem gives -1, and so does
        // selectedRow without a selection.
        EXPECT_EQ(view.selectedRow(), anna);
    }

    // A change of many scattered rows (a new search) is read anew as a
    // whole: one reset, with the expanded and selected items kept.
    TableDataSourceTestFile::TreeSource source;
    source.sections.clear();
    source.children.clear();
    for (int i = 0; i < 300; ++i) {
        source.sections << QStringLiteral("S%1").arg(i);
        // Each section holds one person, so 300 sections make 600 rows when expanded.
        source.children.insert(source.sections.last(), {QStringLiteral("p%1").arg(i)});
    }
    OutlineView view;
    for (const TableColumn& column : TableDataSourceTestFile::treeColumns()) view.addTableColumn(column);
    view.setDataSource(&source);
    view.expandItem(QVariant(), true);
    view.selectRowIndexes({view.rowForItem(QStringLiteral("p10"))}, false);
    int resets = 0;
    QObject::connect(view.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QStringList kept;
    for (int i = 0; i < 300; i += 2) kept << QStringLiteral("S%1").arg(i);
    // Keeping each second section leaves 150 separate gaps. The children of the dropped sections
    // stay in the hash but can no longer be reached.
    source.sections = kept;
    view.reloadData();
    EXPECT_EQ(resets, 1);
    // 150 sections with one person each, all still expanded.
    EXPECT_EQ(view.numberOfRows(), 300);
    // The rows now run S0, p0, S2, p2.
    EXPECT_EQ(view.itemAtRow(3), QVariant(QStringLiteral("p2")));
    // p10 has moved from row 21 to row 11 and must still be the selected item after the reset.
    EXPECT_EQ(view.itemAtRow(view.selectedRow()), QVariant(QStringLiteral("p10")));

    // Most rows going at once (sections of another sort) are read anew too.
    QStringList many;
    for (int i = 0; i < 5000; ++i) many << QStringLiteral("m%1").arg(i);
    source.sections = {QStringLiteral("Old")};
    source.children = {{QStringLiteral("Old"), many}};
    view.reloadData();
    view.expandItem(QVariant(), true);
    ASSERT_EQ(view.numberOfRows(), 5001);
    // Loading the 5000 people may itself have reset the model, so counting starts again here.
    resets = 0;
    source.sections = {QStringLiteral("New")};
    // The people have the same names but a different section, so none of the old rows remains in
    // its place.
    source.children = {{QStringLiteral("New"), many}};
    view.reloadData();
    view.expandItem(QVariant(), true);
    // Both the reload and the expansion that follows are counted, so opening the new section must
    // not cause a second reset.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(view.numberOfRows(), 5001);
    EXPECT_EQ(view.itemAtRow(0), QVariant(QStringLiteral("New")));
}

#include "TableDataSourceTest.moc"
