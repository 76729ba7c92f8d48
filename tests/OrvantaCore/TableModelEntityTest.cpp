#include "OrvantaCore/Model/Person.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/TableModels.h"
#include "UI/ControllerTestObjects.h"
#include "TreeFixture.h"


using namespace Platform;

namespace TableModelEntityTestSupport {

using ControllerTestObjects::ModelLog;

class TableModelEntityTest : public TreeFixture {
protected:
    Ref<Person> person(const QString& first, const QString& last)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(last);
        return p;
    }

    static QStringList lastNames(const QAbstractItemModel& model)
    {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row) result.append(model.index(row, 1).data().toString());
        return result;
    }

    static QList<TableColumn> columns()
    {
        const auto byName = SortDescriptor::LocalizedCaseInsensitiveCompare;
        return {{QStringLiteral("first"), QStringLiteral("First"), QStringLiteral("firstName"), QStringLiteral("firstName"), byName},
                {QStringLiteral("last"), QStringLiteral("Last"), QStringLiteral("lastName"), QStringLiteral("lastName"), byName}};
    }
};

} // namespace TableModelEntityTestSupport

using namespace TableModelEntityTestSupport;

TEST_F(TableModelEntityTest, FollowsInsertedChangedAndDeletedPersons)
{
    person(QStringLiteral("Anna"), QStringLiteral("Berg"));
    Ref<Person> carl = person(QStringLiteral("Carl"), QStringLiteral("Åkerman"));
    person(QStringLiteral("Dora"), QStringLiteral("Lund"));
    ASSERT_TRUE(context->save());

    ArrayController controller;
    controller.setEntityName(QStringLiteral("Person"));
    controller.setSortDescriptors({SortDescriptor(QStringLiteral("lastName"), true, SortDescriptor::LocalizedCaseInsensitiveCompare)});
    controller.setManagedObjectContext(context.get());
    controller.fetch();
    ArrayControllerTableModel model(&controller, columns());
    EXPECT_EQ(lastNames(model), QStringList({"Åkerman", "Berg", "Lund"}));

    ModelLog log(&model);

    // A person made elsewhere shows at the end.
    Ref<Person> eva = person(QStringLiteral("Eva"), QStringLiteral("Ek"));
    context->processPendingChanges();
    Testing::runUntilIdle();
    EXPECT_EQ(log.inserted, (QList<QPair<int, int>>{{3, 3}}));
    EXPECT_EQ(lastNames(model), QStringList({"Åkerman", "Berg", "Lund", "Ek"}));

    // A shown key changes: that row only.
    log.changed.clear();
    carl->setLastName(QStringLiteral("Ahl"));
    context->processPendingChanges();
    Testing::runUntilIdle();
    ASSERT_FALSE(log.changed.isEmpty());
    for (const auto& range : std::as_const(log.changed)) EXPECT_EQ(range, qMakePair(0, 0));
    EXPECT_EQ(model.index(0, 1).data().toString(), "Ahl");

    // A deleted person leaves its row.
    ASSERT_TRUE(context->deleteObject(eva.get()));
    context->processPendingChanges();
    Testing::runUntilIdle();
    EXPECT_EQ(log.removed, (QList<QPair<int, int>>{{3, 3}}));
    EXPECT_EQ(log.resets, 0);
    EXPECT_EQ(lastNames(model), QStringList({"Ahl", "Berg", "Lund"}));

    // Sorting by the first-name column puts it first, the last name after.
    model.sort(0, Qt::DescendingOrder);
    ASSERT_EQ(controller.sortDescriptors().size(), 2);
    EXPECT_EQ(controller.sortDescriptors()[0].key(), "firstName");
    EXPECT_EQ(lastNames(model), QStringList({"Lund", "Ahl", "Berg"}));
}
