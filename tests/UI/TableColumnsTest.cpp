#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/TableColumnsSupport.h"
#include "Platform/UI/TableModels.h"
#include "UI/ControllerTestObjects.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <gtest/gtest.h>
#include <cmath>

namespace TableColumnsTestFile {

using namespace Platform;

using ControllerTestObjects::Person;

TableColumn column(const QString& identifier, double width)
{
    TableColumn c{identifier, identifier.toUpper(), identifier};
    c.width = width;
    return c;
}

// name 120, age 80, group 60.
QList<TableColumn> threeColumns()
{
    return {column(QStringLiteral("name"), 120), column(QStringLiteral("age"), 80), column(QStringLiteral("group"), 60)};
}

class TableColumnsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        people = {make<Person>(QStringLiteral("Anna"), 30, QStringLiteral("x")),
                  make<Person>(QStringLiteral("Ben"), 20, QStringLiteral("y")),
                  make<Person>(QStringLiteral("Cleo"), 40, QStringLiteral("x"))};
        QVariantList content;
        for (const auto& p : people) content.append(toVariant(p));
        controller = std::make_unique<ArrayController>(content);
    }

    static QStringList identifiers(const TableView& view)
    {
        QStringList result;
        for (const TableColumn& c : view.tableColumns()) result << c.identifier;
        return result;
    }
    // Whether every header section is where the model has its column.
    static bool headerFollowsModel(const TableView& view)
    {
        const QHeaderView* header = view.horizontalHeader();
        for (int i = 0; i < header->count(); ++i)
            if (header->visualIndex(i) != i) return false;
        return true;
    }
    static QList<int> selectedRows(const TableView& view)
    {
        QList<int> rows;
        for (const QModelIndex& index : view.selectionModel()->selectedRows()) rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static UserDefaults* defaults() { return UserDefaults::standardUserDefaults(); }

    QList<Ref<Person>> people;
    std::unique_ptr<ArrayController> controller;
};

} // namespace TableColumnsTestFile

using TableColumnsTestFile::TableColumnsTest;
using namespace Platform;

TEST_F(TableColumnsTest, ColumnsAddedMovedHiddenAndRemovedKeepTheirValuesWidthsAndTheSelection)
{
    ArrayControllerTableModel model(controller.get(), {TableColumnsTestFile::column(QStringLiteral("name"), 150)});
    TableView view;
    view.resize(500, 200);
    view.setTableModel(&model);
    controller->setSelectionIndexes({1});
    ASSERT_EQ(selectedRows(view), QList<int>({1}));

    // Added at the end, with its width; the selected row stays wholly selected.
    view.addTableColumn(TableColumnsTestFile::column(QStringLiteral("age"), 80));
    view.addTableColumn(TableColumnsTestFile::column(QStringLiteral("group"), 70));
    EXPECT_EQ(identifiers(view), QStringList({"name", "age", "group"}));
    EXPECT_EQ(view.horizontalHeader()->sectionSize(2), 70);
    EXPECT_EQ(model.index(1, 2).data().toString(), "y");
    EXPECT_EQ(selectedRows(view), QList<int>({1}));
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>({1}));
    // A key shown only by an added column is followed too.
    ControllerTestObjects::ModelLog log(&model);
    people[1]->setValueForKey(QStringLiteral("z"), QStringLiteral("group"));
    EXPECT_FALSE(log.changed.isEmpty());
    EXPECT_EQ(model.index(1, 2).data().toString(), "z");

    // Moved: the model's order is the order on screen, widths go along.
    view.moveColumn(2, 0);
    EXPECT_EQ(identifiers(view), QStringList({"group", "name", "age"}));
    EXPECT_TRUE(headerFollowsModel(view));
    EXPECT_EQ(model.index(0, 0).data().toString(), "x");
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 70);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 150);
    EXPECT_EQ(view.columnWithIdentifier(QStringLiteral("age")), 2);
    EXPECT_EQ(selectedRows(view), QList<int>({1}));

    // A section dragged in the header moves the model's column instead.
    view.horizontalHeader()->moveSection(2, 0);
    EXPECT_EQ(identifiers(view), QStringList({"age", "group", "name"}));
    EXPECT_TRUE(headerFollowsModel(view));
    EXPECT_EQ(model.index(2, 0).data().toLongLong(), 40);

    // Hidden and shown again by identifier, keeping its width.
    view.setColumnHidden(QStringLiteral("name"), true);
    EXPECT_TRUE(view.horizontalHeader()->isSectionHidden(2));
    ASSERT_NE(view.tableColumnWithIdentifier(QStringLiteral("name")), nullptr);
    EXPECT_TRUE(view.tableColumnWithIdentifier(QStringLiteral("name"))->hidden);
    EXPECT_EQ(view.tableColumnWithIdentifier(QStringLiteral("name"))->width, 150);
    view.setColumnHidden(QStringLiteral("name"), false);
    EXPECT_FALSE(view.horizontalHeader()->isSectionHidden(2));
    EXPECT_EQ(view.horizontalHeader()->sectionSize(2), 150);

    // Removed with its present width, and added back with it.
    const TableColumn removed = view.removeTableColumn(QStringLiteral("name"));
    EXPECT_EQ(removed.identifier, "name");
    EXPECT_EQ(removed.width, 150);
    EXPECT_EQ(identifiers(view), QStringList({"age", "group"}));
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(selectedRows(view), QList<int>({1}));
    EXPECT_TRUE(view.removeTableColumn(QStringLiteral("missing")).identifier.isEmpty());
    EXPECT_EQ(view.tableColumnWithIdentifier(QStringLiteral("name")), nullptr);
    view.addTableColumn(removed);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(2), 150);
    EXPECT_EQ(model.index(0, 2).data().toString(), "Anna");
}

TEST_F(TableColumnsTest, AutosaveWritesOrderWidthsAndHiddenColumnsAndRestoresThem)
{
    const QString name = QStringLiteral("TestPersonsTable");
    const QString columnsKey = QStringLiteral("NSTableView Columns TestPersonsTable");
    const QString hiddenKey = QStringLiteral("NSTableView Hidden Columns TestPersonsTable");
    {
        ArrayControllerTableModel model(controller.get(), TableColumnsTestFile::threeColumns());
        TableView view;
        view.setTableModel(&model);
        view.setAutosaveName(name);
        view.setAutosaveTableColumns(true);
        EXPECT_FALSE(defaults()->objectForKey(columnsKey).isValid()) << "nothing is written before a change";

        view.moveColumn(2, 0);
        view.setColumnWidth(QStringLiteral("age"), 90);
        view.setColumnHidden(QStringLiteral("name"), true);
        EXPECT_EQ(defaults()->objectForKey(columnsKey),
                  QVariant(QVariantList({"group", "60", "name", "120", "age", "90"})));
        EXPECT_EQ(defaults()->objectForKey(hiddenKey), QVariant(QVariantList({"name"})));

        // The user's own resizing is saved too.
        view.horizontalHeader()->resizeSection(0, 75);
        EXPECT_EQ(defaults()->objectForKey(columnsKey).toList().value(1), QVariant("75"));
    }

    // A new table in the original order, with one more column, gets it back;
    // the column the saved state does not name keeps its place.
    QList<TableColumn> columns = TableColumnsTestFile::threeColumns();
    columns << TableColumnsTestFile::column(QStringLiteral("extra"), 50);
    ArrayControllerTableModel model(controller.get(), columns);
    TableView view;
    view.setTableModel(&model);
    view.setAutosaveTableColumns(true);
    view.setAutosaveName(name);
    EXPECT_EQ(identifiers(view), QStringList({"group", "name", "age", "extra"}));
    EXPECT_TRUE(headerFollowsModel(view));
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 75);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(2), 90);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(3), 50);
    EXPECT_TRUE(view.horizontalHeader()->isSectionHidden(1));
    EXPECT_EQ(model.index(0, 0).data().toString(), "x");

    // Saved columns take the places of the columns they name, in their saved
    // order; unknown identifiers are ignored, unnamed columns stay put.
    defaults()->setObject(QVariantList({"extra", "40", "ghost", "10", "group", "30"}), columnsKey);
    defaults()->removeObjectForKey(hiddenKey);
    ArrayControllerTableModel other(controller.get(), columns); // name, age, group, extra
    TableView second;
    second.setTableModel(&other);
    second.setAutosaveName(name);
    second.setAutosaveTableColumns(true);
    EXPECT_EQ(identifiers(second), QStringList({"name", "age", "extra", "group"}));
    EXPECT_EQ(second.horizontalHeader()->sectionSize(2), 40);
    EXPECT_EQ(second.horizontalHeader()->sectionSize(3), 30);
    EXPECT_FALSE(second.horizontalHeader()->isSectionHidden(0));

    // A column removed while autosaving keeps its saved width for when it comes back.
    const TableColumn removed = second.removeTableColumn(QStringLiteral("group"));
    EXPECT_TRUE(defaults()->objectForKey(columnsKey).toList().contains("group"));
    TableColumn stale = removed;
    stale.width = 200;
    second.addTableColumn(stale);
    EXPECT_EQ(second.horizontalHeader()->sectionSize(3), 30);
}

TEST_F(TableColumnsTest, CorruptSavedColumnStatesAreIgnored)
{
    const QString columnsKey = QStringLiteral("NSTableView Columns Corrupt");
    const QString hiddenKey = QStringLiteral("NSTableView Hidden Columns Corrupt");
    struct Case {
        const char* what;
        QVariant columns;
        QVariant hidden;
        QStringList order;
        QList<int> widths;
        QStringList hiddenColumns;
    };
    const QList<Case> cases = {
        {"neither value is a list", QVariant(QStringLiteral("name,age")), QVariant(42),
         {"name", "age", "group"}, {120, 80, 60}, {}},
        {"widths that are not positive numbers",
         QVariant(QVariantList({"age", "wide", "name", "-5", "group", "nan"})), QVariant(),
         {"age", "name", "group"}, {80, 120, 60}, {}},
        {"identifiers that are not strings, a missing last width",
         QVariant(QVariantList({7, "90", "group", "1e999", "age"})), QVariant(),
         {"name", "group", "age"}, {120, 60, 80}, {}},
        {"hidden entries that are not strings", QVariant(), QVariant(QVariantList({"group", 3, QVariantMap()})),
         {"name", "age", "group"}, {120, 80, 60}, {"group"}},
        {"a good width beside bad ones", QVariant(QVariantList({"age", "95", QVariantList(), "10"})), QVariant(),
         {"name", "age", "group"}, {120, 95, 60}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defaults()->setObject(c.columns, columnsKey);
        defaults()->setObject(c.hidden, hiddenKey);
        ArrayControllerTableModel model(controller.get(), TableColumnsTestFile::threeColumns());
        TableView view;
        view.setTableModel(&model);
        view.setAutosaveName(QStringLiteral("Corrupt"));
        view.setAutosaveTableColumns(true);
        EXPECT_EQ(identifiers(view), c.order);
        QList<int> widths;
        QStringList hidden;
        for (int i = 0; i < view.horizontalHeader()->count(); ++i) {
            if (view.horizontalHeader()->isSectionHidden(i))
                hidden << view.tableColumns()[i].identifier;
            else
                widths << view.horizontalHeader()->sectionSize(i);
        }
        if (c.hiddenColumns.isEmpty()) {
            EXPECT_EQ(widths, c.widths);
        }
        EXPECT_EQ(hidden, c.hiddenColumns);

        // The next change writes a clean state in place of the bad one.
        view.setColumnWidth(QStringLiteral("name"), 111);
        const QVariantList saved = defaults()->objectForKey(columnsKey).toList();
        ASSERT_EQ(saved.size() % 2, 0);
        for (qsizetype i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i].metaType().id(), QMetaType::QString);
        EXPECT_TRUE(saved.contains("111"));
    }
}

TEST_F(TableColumnsTest, WidthsStayWithinLimitsAndSizeToFitSpreadsTheRest)
{
    QList<TableColumn> columns = TableColumnsTestFile::threeColumns(); // 120, 80, 60
    columns[1].maxWidth = 100;
    columns[2].resizingMask = TableColumnUserResizingMask; // not resized to fit
    ArrayControllerTableModel model(controller.get(), columns);
    TableView view;
    view.resize(460, 200);
    view.setTableModel(&model);
    view.show();
    QApplication::processEvents();
    QHeaderView* header = view.horizontalHeader();
    const int available = view.viewport()->width();
    ASSERT_GT(available, 300);

    // The user cannot drag a column past its maximum or below its minimum.
    header->resizeSection(1, 300);
    EXPECT_EQ(header->sectionSize(1), 100);
    header->resizeSection(1, 2);
    EXPECT_EQ(header->sectionSize(1), 10);
    view.setColumnWidth(QStringLiteral("age"), 80);

    // sizeToFit: the autoresizing columns share the difference; age stops at
    // its maximum and name takes what age could not.
    view.sizeToFit();
    EXPECT_EQ(header->sectionSize(2), 60);
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_NEAR(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), available, 1);

    // sizeLastColumnToFit: the last visible column takes the rest.
    view.setColumnWidth(QStringLiteral("name"), 100);
    view.sizeLastColumnToFit();
    EXPECT_EQ(header->sectionSize(0), 100);
    EXPECT_EQ(header->sectionSize(2), available - 100 - 100);
    view.setColumnHidden(QStringLiteral("group"), true);
    view.setColumnMaxWidth(QStringLiteral("age"), 1000);
    view.sizeLastColumnToFit();
    EXPECT_EQ(header->sectionSize(1), available - 100);

    // A column that the user may not resize is fixed in the header.
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
    view.setColumnResizingMask(QStringLiteral("name"), TableColumnAutoresizingMask);
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);
    view.setColumnResizingMask(QStringLiteral("name"), TableColumnUserResizingMask);
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
}

namespace TableColumnsTestFile {

// name 120, age 80 (at most 100), group 60 (at most, and not resized to
// fit), in a view of either kind that is shown 460 points wide. An outline
// view stretches its last column to the edge until its columns are uniform.
template <class View>
void expectColumnsFollowTheWidth(View& view, QHeaderView* header, bool lastStretches)
{
    QList<TableColumn> columns = threeColumns();
    columns[1].maxWidth = 100;
    columns[2].maxWidth = 60;
    columns[2].resizingMask = TableColumnUserResizingMask;
    for (const TableColumn& c : columns) view.addTableColumn(c);
    view.resize(460, 200);
    view.show();
    QApplication::processEvents();
    bool uniform = false;
    // name and age, and group unless it stretches.
    const auto widths = [&] {
        QList<int> list{header->sectionSize(0), header->sectionSize(1)};
        if (!lastStretches || uniform) list << header->sectionSize(2);
        return list;
    };
    const auto expected = [&](int name, int age) {
        QList<int> list{name, age};
        if (!lastStretches || uniform) list << 60;
        return list;
    };
    // Grows the view by delta and answers how far its viewport grew.
    const auto grow = [&](int delta) {
        const int before = view.viewport()->width();
        view.resize(view.width() + delta, 200);
        QApplication::processEvents();
        return view.viewport()->width() - before;
    };

    // Without a style the columns keep their widths.
    ASSERT_EQ(grow(100), 100);
    EXPECT_EQ(widths(), expected(120, 80));
    ASSERT_EQ(grow(-100), -100);

    // Uniform: the autoresizing columns share the change; age stops at its
    // maximum and name takes what age could not; group keeps its width.
    view.setColumnAutoresizingStyle(TableColumnAutoresizingStyle::Uniform);
    uniform = true;
    EXPECT_FALSE(header->stretchLastSection());
    EXPECT_EQ(widths(), expected(120, 80));
    ASSERT_EQ(grow(100), 100);
    EXPECT_EQ(widths(), expected(200, 100));
    ASSERT_EQ(grow(-100), -100);
    EXPECT_EQ(widths(), expected(150, 50));
    // A hidden column takes no share.
    view.setColumnHidden(QStringLiteral("age"), true);
    ASSERT_EQ(grow(40), 40);
    EXPECT_EQ(header->sectionSize(0), 190);
    view.setColumnHidden(QStringLiteral("age"), false);
    EXPECT_EQ(header->sectionSize(1), 50);
    // Narrowed past what the columns can give, they stop at their minimums.
    grow(100 - view.width());
    EXPECT_EQ(widths(), expected(10, 10));
    // sizeToFit fits them to the width again (a stretched group counting at
    // its 60), and they follow the width from there.
    view.resize(460, 200);
    QApplication::processEvents();
    view.sizeToFit();
    const int available = view.viewport()->width();
    const int fitted = header->sectionSize(0) + header->sectionSize(1);
    EXPECT_NEAR(fitted + 60, available, 1);
    ASSERT_EQ(grow(30), 30);
    EXPECT_NEAR(header->sectionSize(0) + header->sectionSize(1), fitted + 30, 1);
    // Back to none, the header stretches as it did.
    view.setColumnAutoresizingStyle(TableColumnAutoresizingStyle::None);
    EXPECT_EQ(header->stretchLastSection(), lastStretches);
}

} // namespace TableColumnsTestFile

TEST_F(TableColumnsTest, UniformAutoresizingSpreadsAChangeOfTheViewsWidthOverTheColumns)
{
    {
        TableView table;
        SCOPED_TRACE("table view");
        TableColumnsTestFile::expectColumnsFollowTheWidth(table, table.horizontalHeader(), false);
    }
    {
        OutlineView outline;
        SCOPED_TRACE("outline view");
        TableColumnsTestFile::expectColumnsFollowTheWidth(outline, outline.header(), true);
    }
}

TEST_F(TableColumnsTest, AHeaderImageReplacesTheTitleWhichBecomesItsToolTip)
{
    QList<TableColumn> columns = {TableColumnsTestFile::column(QStringLiteral("status"), 40),
                                  TableColumnsTestFile::column(QStringLiteral("name"), 120)};
    columns[0].title = QStringLiteral("Status");
    ArrayControllerTableModel model(controller.get(), columns);
    TableView view;
    view.resize(300, 150);
    view.setTableModel(&model);

    QImage red(12, 12, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    view.setHeaderImage(QStringLiteral("status"), red);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), "Status");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QImage>().size(), QSize(12, 12));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "NAME");
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());

    view.show();
    QApplication::processEvents();
    const QImage header = view.horizontalHeader()->grab().toImage();
    const QPoint centre(view.horizontalHeader()->sectionViewportPosition(0) + 20, header.height() / 2);
    EXPECT_EQ(header.pixelColor(centre), QColor(Qt::red)) << "the image is drawn centred in its section";

    // By name, through the application's images.
    view.setHeaderImage(QStringLiteral("name"), QStringLiteral("ToDoStatusTableHeader"));
    ASSERT_TRUE(Images::hasImageNamed(QStringLiteral("ToDoStatusTableHeader")));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DecorationRole).value<QImage>().size(),
              Images::imageNamed(QStringLiteral("ToDoStatusTableHeader")).size());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "NAME");
    EXPECT_EQ(view.tableColumnWithIdentifier(QStringLiteral("name"))->width, 120) << "the width stays";
}
