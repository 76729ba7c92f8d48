#include "Platform/Base/ValueTransformer.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/TableModels.h"
#include "UI/ControllerTestObjects.h"
#include "support/TestSupport.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <gtest/gtest.h>

using namespace Platform;

namespace TableModelsTestSupport {

using ControllerTestObjects::ModelLog;

using ControllerTestObjects::Person;

// Shows text in capitals; edits come back in lower case.
class CapitalsTransformer : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override { return value.toString().toUpper(); }
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override { return value.toString().toLower(); }
};

QList<TableColumn> nameAndAgeColumns()
{
    TableColumn name{QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("name")};
    name.valueTransformerName = QStringLiteral("TMCapitals");
    name.sortKey = QStringLiteral("name");
    name.editable = true;
    TableColumn age{QStringLiteral("age"), QStringLiteral("Age"), QStringLiteral("age")};
    age.sortKey = QStringLiteral("age");
    age.alignment = Qt::AlignRight | Qt::AlignVCenter;
    TableColumn group{QStringLiteral("group"), QStringLiteral("Group"), QStringLiteral("group")}; // not sortable
    return {name, age, group};
}

// Rows b(30, x), d(10, y), a(50, x), c(20, y) in content order.
class TableModelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ValueTransformer::setValueTransformer(std::make_shared<CapitalsTransformer>(), QStringLiteral("TMCapitals"));
        const QList<std::tuple<QString, qint64, QString>> data = {
            {QStringLiteral("b"), 30, QStringLiteral("x")}, {QStringLiteral("d"), 10, QStringLiteral("y")},
            {QStringLiteral("a"), 50, QStringLiteral("x")}, {QStringLiteral("c"), 20, QStringLiteral("y")}};
        QVariantList content;
        for (const auto& [name, age, group] : data) {
            rows.append(make<Person>(name, age, group));
            content.append(toVariant(rows.last()));
        }
        controller = std::make_unique<ArrayController>(content);
    }

    // The first column of every row, as shown ("-" for a row without text).
    static QStringList shown(const QAbstractItemModel& model)
    {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString text = model.index(row, 0).data().toString();
            result.append(text.isEmpty() ? QStringLiteral("-") : text);
        }
        return result;
    }
    static QList<int> selectedRows(const QTableView& view)
    {
        QList<int> result;
        for (const QModelIndex& index : view.selectionModel()->selectedRows()) result.append(index.row());
        std::sort(result.begin(), result.end());
        return result;
    }

    QList<Ref<Person>> rows;
    std::unique_ptr<ArrayController> controller;
};

} // namespace TableModelsTestSupport

using namespace TableModelsTestSupport;

TEST_F(TableModelsTest, ColumnsShowTransformedValuesAndWriteEditsBack)
{
    ArrayControllerTableModel model(controller.get(), nameAndAgeColumns());
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Age");
    EXPECT_EQ(model.columnForIdentifier(QStringLiteral("group")), 2);
    EXPECT_EQ(model.columnForIdentifier(QStringLiteral("missing")), -1);
    EXPECT_EQ(shown(model), QStringList({"B", "D", "A", "C"}));
    EXPECT_EQ(model.index(1, 1).data().toLongLong(), 10);
    EXPECT_EQ(model.index(1, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_TRUE(isSameObject(model.index(2, 0).data(ObjectRole), toVariant(rows[2])));
    EXPECT_FALSE(model.index(2, 0).data(IsGroupRowRole).toBool());
    EXPECT_EQ(model.index(2, 0).data(ArrangedIndexRole).toInt(), 2);

    // An editable column writes through its key path, reversing the transformer.
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("BERTA")));
    EXPECT_EQ(rows[0]->valueForKey(QStringLiteral("name")).toString(), "berta");
    EXPECT_EQ(model.index(0, 0).data().toString(), "BERTA");
    // Other columns refuse edits and keep their values.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), 99));
    EXPECT_EQ(rows[0]->valueForKey(QStringLiteral("age")).toLongLong(), 30);
}

TEST_F(TableModelsTest, SortingPutsTheClickedColumnFirstAndRearranges)
{
    ArrayControllerTableModel model(controller.get(), nameAndAgeColumns());
    ModelLog log(&model);

    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(controller->sortDescriptors(), QList<SortDescriptor>({SortDescriptor(QStringLiteral("name"))}));
    EXPECT_EQ(shown(model), QStringList({"A", "B", "C", "D"}));
    EXPECT_EQ(model.sortColumn(), 0);

    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(controller->sortDescriptors(),
              QList<SortDescriptor>({SortDescriptor(QStringLiteral("age"), false), SortDescriptor(QStringLiteral("name"))}));
    EXPECT_EQ(shown(model), QStringList({"A", "B", "C", "D"})); // 50, 30, 20, 10
    EXPECT_EQ(model.sortColumn(), 1);
    EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);

    // Clicking the first column again moves it back to the front, without a duplicate.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(controller->sortDescriptors(),
              QList<SortDescriptor>({SortDescriptor(QStringLiteral("name"), false), SortDescriptor(QStringLiteral("age"), false)}));
    EXPECT_EQ(shown(model), QStringList({"D", "C", "B", "A"}));
    // The age sort kept the order, so only two arrangements were new.
    EXPECT_EQ(log.resets, 2);

    // A column without a sort key does not sort.
    model.sort(2, Qt::AscendingOrder);
    EXPECT_EQ(controller->sortDescriptors().size(), 2);
    EXPECT_EQ(log.resets, 2);
}

TEST_F(TableModelsTest, HeaderClickSortsThroughTheModel)
{
    ArrayControllerTableModel model(controller.get(), nameAndAgeColumns());
    TableView view;
    view.setTableModel(&model);
    // Attaching the view sorts nothing.
    EXPECT_TRUE(controller->sortDescriptors().isEmpty());

    view.horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    EXPECT_EQ(controller->sortDescriptors(), QList<SortDescriptor>({SortDescriptor(QStringLiteral("age"))}));
    EXPECT_EQ(shown(model), QStringList({"D", "C", "B", "A"}));

    // An unsortable column leaves the order and the indicator as they were.
    view.horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder);
    EXPECT_EQ(controller->sortDescriptors().size(), 1);
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorSection(), 1);
}

TEST_F(TableModelsTest, SelectionFollowsBothWaysAndSurvivesResorting)
{
    ArrayControllerTableModel model(controller.get(), nameAndAgeColumns());
    TableView view;
    view.setTableModel(&model);
    // The controller's initial selection (it avoids an empty one) shows.
    EXPECT_EQ(selectedRows(view), QList<int>({0}));

    // The view tells the controller.
    view.selectionModel()->select(QItemSelection(model.index(1, 0), model.index(2, 2)),
                                  QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>({1, 2}));

    // The controller tells the view.
    controller->setSelectionIndexes({3});
    EXPECT_EQ(selectedRows(view), QList<int>({3}));

    // Re-sorting keeps the same object selected, now in its new row.
    model.sort(0, Qt::AscendingOrder); // a, b, c, d: "c" moves from row 3 to row 2
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>({2}));
    EXPECT_EQ(selectedRows(view), QList<int>({2}));

    // Clearing the view's selection: the controller keeps one, and the view shows it.
    view.selectionModel()->clearSelection();
    EXPECT_EQ(controller->selectionIndexes().size(), 1);
    EXPECT_EQ(selectedRows(view).size(), 1);
}

TEST_F(TableModelsTest, AChangedShownKeyUpdatesThatRowOnly)
{
    ArrayControllerTableModel model(controller.get(), nameAndAgeColumns());
    ModelLog log(&model);

    rows[2]->setValueForKey(51, QStringLiteral("age"));
    EXPECT_EQ(log.changed, (QList<QPair<int, int>>{{2, 2}}));
    EXPECT_EQ(model.index(2, 1).data().toLongLong(), 51);

    // After a re-sort the change reaches the object's new row.
    model.sort(1, Qt::AscendingOrder); // d, c, b, a
    log.changed.clear();
    rows[0]->setValueForKey(QStringLiteral("bea"), QStringLiteral("name"));
    EXPECT_EQ(log.changed, (QList<QPair<int, int>>{{2, 2}}));
}

TEST_F(TableModelsTest, InsertsAndRemovesBecomeRowChanges)
{
    ArrayControllerTableModel model(controller.get(), nameAndAgeColumns());
    ModelLog log(&model);

    auto extra = make<Person>(QStringLiteral("e"), 5);
    controller->addObject(toVariant(extra));
    EXPECT_EQ(log.inserted, (QList<QPair<int, int>>{{4, 4}}));
    EXPECT_EQ(shown(model), QStringList({"B", "D", "A", "C", "E"}));

    controller->removeObject(toVariant(rows[1]));
    EXPECT_EQ(log.removed, (QList<QPair<int, int>>{{1, 1}}));
    EXPECT_EQ(shown(model), QStringList({"B", "A", "C", "E"}));
    EXPECT_EQ(log.resets, 0);

    // The inserted object's keys are followed too.
    extra->setValueForKey(QStringLiteral("eve"), QStringLiteral("name"));
    EXPECT_EQ(log.changed, (QList<QPair<int, int>>{{3, 3}}));

    // In a view: removing the selected object selects the one that followed it.
    TableView view;
    view.setTableModel(&model);
    controller->setSelectionIndexes({1}); // a
    controller->removeObject(toVariant(rows[2]));
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>({1})); // c
    EXPECT_EQ(selectedRows(view), QList<int>({1}));
    EXPECT_EQ(shown(model), QStringList({"B", "C", "EVE"}));

    // New content altogether resets.
    controller->setContent(QVariantList{toVariant(extra)});
    EXPECT_EQ(shown(model), QStringList({"EVE"}));
}

TEST_F(TableModelsTest, GroupRowsPrecedeEachRunAndMapToArrangedIndexes)
{
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("group")), SortDescriptor(QStringLiteral("name"))});
    GroupedTableModel model(controller.get(), nameAndAgeColumns(), QStringLiteral("group"));
    model.setGroupTitleProvider([](const QVariant& value) { return QStringLiteral("Group %1").arg(value.toString()); });

    // Arranged: a, b (x); c, d (y).
    EXPECT_EQ(shown(model), QStringList({"Group x", "A", "B", "Group y", "C", "D"}));
    const QList<bool> groups = {true, false, false, true, false, false};
    const QList<int> arranged = {-1, 0, 1, -1, 2, 3};
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.isGroupRow(row), groups[row]);
        EXPECT_EQ(model.index(row, 0).data(IsGroupRowRole).toBool(), groups[row]);
        EXPECT_EQ(model.arrangedIndexForRow(row), arranged[row]);
        EXPECT_EQ(bool(model.flags(model.index(row, 0)) & Qt::ItemIsSelectable), !groups[row]);
        if (arranged[row] >= 0) {
            EXPECT_EQ(model.rowForArrangedIndex(arranged[row]), row);
        }
    }
    EXPECT_EQ(model.index(3, 1).data().toString(), "");
    EXPECT_EQ(model.groupValueAtRow(3).toString(), "y");
    EXPECT_EQ(model.rowForArrangedIndex(4), -1);

    // A changed group value regroups when the controller rearranges.
    rows[2]->setValueForKey(QStringLiteral("y"), QStringLiteral("group")); // "a" joins y
    controller->rearrangeObjects();
    EXPECT_EQ(shown(model), QStringList({"Group x", "B", "Group y", "A", "C", "D"}));

    // In a view, group rows span the row, cannot be selected and map selections.
    TableView view;
    view.setTableModel(&model);
    EXPECT_EQ(view.columnSpan(2, 0), 3);
    EXPECT_EQ(view.columnSpan(3, 0), 1);
    controller->setSelectionIndexes({1});
    EXPECT_EQ(selectedRows(view), QList<int>({3}));
    view.selectionModel()->select(QItemSelection(model.index(0, 0), model.index(1, 2)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>({0}));
    EXPECT_EQ(selectedRows(view), QList<int>({1}));
}

TEST_F(TableModelsTest, RowHeightsReachSizeHintsAndTheView)
{
    ArrayControllerTableModel model(controller.get(), nameAndAgeColumns());
    EXPECT_FALSE(model.index(0, 0).data(Qt::SizeHintRole).isValid());
    model.setRowHeightProvider([](int row, const QVariant& object) {
        return kvcFromVariant(object)->valueForKey(QStringLiteral("age")).toDouble() + row;
    });
    EXPECT_EQ(model.index(1, 2).data(Qt::SizeHintRole).toSize().height(), 11);
    EXPECT_EQ(model.index(2, 0).data(Qt::SizeHintRole).toSize().height(), 52);

    TableView view;
    view.setTableModel(&model);
    EXPECT_EQ(view.rowHeight(0), 30);
    EXPECT_EQ(view.rowHeight(3), 23);
}

TEST_F(TableModelsTest, OutlineShowsChildrenAsRowsAndKeepsExpansionByObject)
{
    // B holds D and C, C holds G; A stands alone.
    rows[0]->addChild(rows[1]);
    rows[0]->addChild(rows[3]);
    rows[3]->addChild(make<Person>(QStringLiteral("g"), 1));
    OutlineModel model({toVariant(rows[0]), toVariant(rows[2])}, QStringLiteral("children"), nameAndAgeColumns());

    // Collapsed, the rows are the roots; an expanded item's children follow it.
    EXPECT_EQ(shown(model), QStringList({"B", "A"}));
    EXPECT_TRUE(model.isRowExpandable(0));
    EXPECT_FALSE(model.isRowExpandable(1));
    OutlineView view;
    view.setOutlineModel(&model);
    view.expand(model.index(0, 0));
    EXPECT_EQ(shown(model), QStringList({"B", "D", "C", "A"}));
    EXPECT_EQ(model.index(2, 1).data().toLongLong(), 20);
    EXPECT_EQ(model.parent(model.index(2, 0)), QModelIndex()) << "the rows are flat";
    EXPECT_EQ(view.levelForRow(2), 1);
    EXPECT_EQ(view.parentForItem(toVariant(rows[3])), toVariant(rows[0]));
    view.expand(model.index(2, 0));
    EXPECT_EQ(shown(model), QStringList({"B", "D", "C", "G", "A"}));
    EXPECT_EQ(view.levelForRow(3), 2);
    EXPECT_TRUE(model.isExpanded(toVariant(rows[0])));
    EXPECT_TRUE(model.isExpanded(toVariant(rows[3])));
    view.collapse(model.index(2, 0));
    EXPECT_FALSE(model.isExpanded(toVariant(rows[3])));
    EXPECT_EQ(shown(model), QStringList({"B", "D", "C", "A"}));
    view.expand(model.indexForObject(toVariant(rows[3])));

    // New roots in another order: the same objects come back expanded.
    model.setRoots({toVariant(rows[2]), toVariant(rows[0])});
    EXPECT_EQ(shown(model), QStringList({"A", "B", "D", "C", "G"}));
    const QModelIndex movedB = model.indexForObject(toVariant(rows[0]));
    ASSERT_TRUE(movedB.isValid());
    EXPECT_EQ(movedB.row(), 1);
    EXPECT_TRUE(view.isExpanded(movedB));
    EXPECT_TRUE(view.isExpanded(model.indexForObject(toVariant(rows[3]))));
    EXPECT_FALSE(view.isExpanded(model.index(0, 0)));

    // A collapsed parent hides its rows; what was open below it opens with it.
    view.collapseItem(toVariant(rows[0]));
    EXPECT_EQ(shown(model), QStringList({"A", "B"}));
    EXPECT_FALSE(model.indexForObject(toVariant(rows[3])).isValid());
    EXPECT_TRUE(view.isItemExpanded(toVariant(rows[3])));
    view.expandItem(toVariant(rows[0]));
    EXPECT_EQ(shown(model), QStringList({"A", "B", "D", "C", "G"}));
}
