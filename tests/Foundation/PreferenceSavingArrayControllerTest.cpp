/*
 * Exercises an array controller that keeps its sort order in the user defaults and can select a
 * given object after a fetch. A fixture fills a store with 200 places and makes controllers over
 * them; the tests then set a key, change the order, destroy or fetch, and look at the stored
 * value, the selection and a table's scroll position. Observers on selectedObjects count the
 * notices, since the number sent for each fetch is part of what is checked. Controllers share one
 * context, so an object taken from one can be looked for in another.
 */
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace PreferenceSavingArrayControllerTestSupport {

const QString kKey = QStringLiteral("PersonSelectionWidgetArrayController");

QList<SortDescriptor> nibOrder()
{
    return {SortDescriptor(QStringLiteral("place"))};
}

// A tree with places "Place 000" ... and a controller over them, sorted by name.
class PreferenceSavingArrayControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model classes are registered before the context and its first objects are created.
        registerModelClasses();
        context = std::make_unique<ManagedObjectContext>(orvantaModel());
        ASSERT_TRUE(context->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")),
                                       ManagedObjectContext::OpenMode::CreateIfMissing));
        for (int i = 0; i < 200; ++i) {
            ManagedObjectRef place = context->insertNewObject(QStringLiteral("Place"));
            // Padding to three digits makes text order equal to number order: "Place 007" comes
            // before "Place 010". The row numbers and the prefix search in the tests depend on it.
            place->setValueForKey(QStringLiteral("Place %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("place"));
        }
        context->processPendingChanges();
        controller = makeController();
        // Counts for the fixture's own controller only; tests that make another controller add an
        // observer with a counter of their own.
        controller->addObserver(&observerOwner, QStringLiteral("selectedObjects"), 0,
                                [this](KeyValueCoding*, const QString&, const KeyValueChange&) { ++selectedObjectsNotices; });
    }

    // Returns a controller that has not fetched and has no key for the user defaults, so each test
    // decides when either happens. An empty predicate means all places.
    std::unique_ptr<PreferenceSavingArrayController> makeController(const QString& predicate = QString())
    {
        auto c = std::make_unique<PreferenceSavingArrayController>();
        c->setEntityName(QStringLiteral("Place"));
        c->setManagedObjectContext(context.get());
        // Set before any key, as it would come from a nib; setting the key later may replace it
        // with the stored order.
        c->setSortDescriptors(nibOrder());
        if (!predicate.isEmpty()) c->setFetchPredicate(Predicate::predicateWithFormat(predicate));
        return c;
    }

    QString nameOf(const QVariant& object) const
    {
        return kvcFromVariant(object)->valueForKey(QStringLiteral("place")).toString();
    }

    // Declared before controller and so destroyed after it, because controllers hold only a plain
    // pointer to the context.
    std::unique_ptr<ManagedObjectContext> context;
    std::unique_ptr<PreferenceSavingArrayController> controller;
    QObject observerOwner;
    int selectedObjectsNotices = 0;
};

} // namespace PreferenceSavingArrayControllerTestSupport

using namespace PreferenceSavingArrayControllerTestSupport;

// ---------------------------------------------------------------- sort order in the user defaults

TEST_F(PreferenceSavingArrayControllerTest, SortOrderIsStoredAsPlainDataAndRestored)
{
    // Differs from the nib order in length, direction and comparison, so each of the stored fields
    // has to survive.
    const QList<SortDescriptor> chosen = {
        SortDescriptor(QStringLiteral("place"), false, SortDescriptor::LocalizedCaseInsensitiveCompare),
        SortDescriptor(QStringLiteral("county"), true),
    };
    controller->setKeyForSavingUserDefaults(kKey);
    EXPECT_EQ(controller->sortDescriptors(), nibOrder()); // nothing stored yet
    controller->setSortDescriptors(chosen);
    controller.reset(); // saves on the way out

    // Plain maps with a key, a flag and a selector name; a descriptor made without a selector is
    // stored as "compare:".
    const QVariantList expected = {
        QVariantMap{{"key", "place"}, {"ascending", false}, {"selector", "localizedCaseInsensitiveCompare:"}},
        QVariantMap{{"key", "county"}, {"ascending", true}, {"selector", "compare:"}},
    };
    EXPECT_EQ(UserDefaults::standardUserDefaults()->objectForKey(kKey), QVariant(expected));

    // Through the settings file, as at the next launch.
    UserDefaults::resetStandardUserDefaults();
    auto restored = makeController();
    restored->setKeyForSavingUserDefaults(kKey);
    EXPECT_EQ(restored->sortDescriptors(), chosen);
    restored->fetch();
    // The restored order really sorts: place descending puts 199 on top. Names are unique, so the
    // second descriptor, county, never has to decide.
    EXPECT_EQ(nameOf(restored->arrangedObjects().first()), QStringLiteral("Place 199"));

    // saveToUserDefaults writes at once; without a key nothing is written.
    restored->setSortDescriptors(nibOrder());
    restored->saveToUserDefaults();
    // One entry now, because the nib order has replaced the two stored before; the controller is
    // still alive, so this did not come from its destruction.
    EXPECT_EQ(UserDefaults::standardUserDefaults()->arrayForKey(kKey).size(), 1);
    auto keyless = makeController();
    keyless->saveToUserDefaults();
    keyless.reset();
    // Only kKey is in the domain, so neither the explicit save nor the destruction of the
    // controller without a key added anything.
    EXPECT_EQ(UserDefaults::standardUserDefaults()->persistentDomain().size(), 1);
}

TEST_F(PreferenceSavingArrayControllerTest, UnusableStoredValuesLeaveTheNibOrder)
{
    // Each value is stored under the key before a controller reads it. An empty list is ignored
    // silently; all the other values also log a line. The last case shows that one bad entry
    // discards the whole list, the good county entry included.
    const struct {
        const char* what;
        QVariant stored;
        bool logged;
    } cases[] = {
        {"an empty list", QVariantList(), false},
        {"archived bytes", QByteArray("\x04\x0bstreamtyped\x81\xe8\x03", 16), true},
        {"a string", QStringLiteral("place"), true},
        {"a list of strings", QVariantList{QStringLiteral("place")}, true},
        {"no key", QVariantList{QVariantMap{{"ascending", true}}}, true},
        {"an empty key", QVariantList{QVariantMap{{"key", ""}, {"ascending", true}}}, true},
        {"ascending not a flag", QVariantList{QVariantMap{{"key", "place"}, {"ascending", "yes"}}}, true},
        {"an unknown selector",
         QVariantList{QVariantMap{{"key", "place"}, {"ascending", true}, {"selector", "evaluate:"}}}, true},
        {"one bad entry among good ones",
         QVariantList{QVariantMap{{"key", "county"}, {"ascending", true}}, QVariantMap{{"key", 5}, {"ascending", true}}},
         true},
    };
    for (const auto& c : cases) {
        Testing::clearCapturedLog();
        // Has to be written anew each time: the controller of the previous round had the key set
        // and saved its own order as it was destroyed.
        UserDefaults::standardUserDefaults()->setObject(c.stored, kKey);
        auto fresh = makeController();
        fresh->setKeyForSavingUserDefaults(kKey);
        EXPECT_EQ(fresh->sortDescriptors(), nibOrder()) << c.what;
        EXPECT_EQ(Testing::logContains(QStringLiteral("unreadable sort order")), c.logged) << c.what;
        fresh->fetch();
        // The order that was kept still works for a fetch, and no place is lost.
        EXPECT_EQ(fresh->arrangedObjects().size(), 200) << c.what;
    }
    // A stored entry without a selector compares plainly.
    UserDefaults::standardUserDefaults()->setObject(QVariantList{QVariantMap{{"key", "county"}, {"ascending", false}}}, kKey);
    // Reading happens when the key is set, so the fixture's controller, which had no key until
    // now, picks up the entry just stored.
    controller->setKeyForSavingUserDefaults(kKey);
    EXPECT_EQ(controller->sortDescriptors(), QList<SortDescriptor>{SortDescriptor(QStringLiteral("county"), false)});
}

// ---------------------------------------------------------------- preselection after a fetch

TEST_F(PreferenceSavingArrayControllerTest, PreselectedObjectIsSelectedAndScrolledToAfterTheNextFetchOnly)
{
    controller->fetch();
    // Taken from the fixture's controller, because the list under test must not have fetched yet.
    const QVariant target = controller->arrangedObjects().at(150);

    // Not connected to any controller; it merely has as many rows as there are places, so row 150
    // exists and lies far below the visible part.
    QStandardItemModel model(200, 1);
    QTableView table;
    table.setModel(&model);
    table.resize(200, 150);
    table.show();
    ASSERT_EQ(table.verticalScrollBar()->value(), 0);

    // A list's first fetch: on its own it would select the first object and say so.
    auto list = makeController();
    int notices = 0;
    list->addObserver(&observerOwner, QStringLiteral("selectedObjects"), 0,
                      [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++notices; });
    list->setObjectToSelectFirst(target);
    list->scrollRowToVisibleInTableViewWhenSettingFirstSelection(&table);
    // The preselection and the table were both set before this call; the fetch uses them up.
    EXPECT_TRUE(list->fetchWithRequest(nullptr, false));

    ASSERT_EQ(list->selectedObjects().size(), 1);
    EXPECT_TRUE(isSameObject(list->selectedObjects().first(), target));
    // One notice, not two: observers do not hear of a first object being selected before the
    // requested one.
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(table.viewport()->rect().intersects(table.visualRect(model.index(150, 0))));
    EXPECT_GT(table.verticalScrollBar()->value(), 0);
    // Both requests are cleared and notices are no longer held back, so the next fetch behaves
    // normally.
    EXPECT_FALSE(list->objectToSelectFirst().isValid());
    EXPECT_EQ(list->tableViewToScrolLWhenSettingFirstSelection(), nullptr);
    EXPECT_FALSE(list->disableSelectedObjectChanges());

    // The next fetch does not select it again.
    list->setSelectionIndexes({3});
    list->fetch();
    // Still the row chosen by hand; a leftover request would have moved the selection to row 150.
    EXPECT_EQ(list->selectionIndexes(), QList<qint64>{3});
}

TEST_F(PreferenceSavingArrayControllerTest, PreselectedObjectsTheFetchDoesNotChangeStillNotifyOnce)
{
    controller->fetch();
    const QVariant selected = controller->arrangedObjects().at(5);
    // Selected ahead of the second half of the test, where the same object is asked for again.
    controller->setSelectionIndexes({5});

    // Not among the fetched objects: nothing selected, no scrolling, one notice.
    auto other = makeController(QStringLiteral("place BEGINSWITH 'Place 00'"));
    int otherNotices = 0;
    other->addObserver(&observerOwner, QStringLiteral("selectedObjects"), 0,
                       [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++otherNotices; });
    const QVariant outside = controller->arrangedObjects().at(150);
    QStandardItemModel model(200, 1);
    QTableView table;
    table.setModel(&model);
    table.resize(200, 150);
    table.show();
    // Otherwise the controller could select an object of its own when the requested one is
    // missing, and the selection would not be empty.
    other->setAvoidsEmptySelection(false);
    other->setObjectToSelectFirst(outside);
    other->scrollRowToVisibleInTableViewWhenSettingFirstSelection(&table);
    other->fetch();
    // The prefix matches "Place 000" to "Place 009", so the object from row 150 is not among them.
    EXPECT_EQ(other->arrangedObjects().size(), 10);
    EXPECT_TRUE(other->selectedObjects().isEmpty());
    EXPECT_EQ(otherNotices, 1);
    EXPECT_EQ(table.verticalScrollBar()->value(), 0);
    // A request that could not be met is dropped as well and does not wait for a later fetch.
    EXPECT_FALSE(other->objectToSelectFirst().isValid());
    EXPECT_EQ(other->tableViewToScrolLWhenSettingFirstSelection(), nullptr);

    // Already selected: the selection stays, observers catch up once.
    selectedObjectsNotices = 0;
    // The counter was set to zero just before, leaving out notices from the earlier fetch and
    // selection. The selection does not change here, yet one notice is still expected.
    controller->setObjectToSelectFirst(selected);
    controller->fetch();
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>{5});
    EXPECT_EQ(selectedObjectsNotices, 1);
}

TEST_F(PreferenceSavingArrayControllerTest, AnEmptyFetchAlwaysNotifiesOnce)
{
    // Matches no place, so the selection is empty before and after each fetch.
    auto empty = makeController(QStringLiteral("place == 'Nowhere'"));
    int notices = 0;
    empty->addObserver(&observerOwner, QStringLiteral("selectedObjects"), 0,
                       [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++notices; });
    empty->fetch();
    EXPECT_EQ(notices, 1);
    empty->fetch();
    // The second fetch changes nothing at all and still sends its notice.
    EXPECT_EQ(notices, 2);

    // With a pending object as well: still one notice for the fetch.
    controller->fetch();
    // This object exists in the context but not in the empty result. Looking for it must not add a
    // second notice, so the total goes from 2 to 3.
    empty->setObjectToSelectFirst(controller->arrangedObjects().first());
    empty->fetch();
    EXPECT_EQ(notices, 3);
    EXPECT_FALSE(empty->objectToSelectFirst().isValid());
}
