/*
 * Checks how array and object controllers arrange, select, edit and observe their content, first
 * with plain objects and then with managed objects from a context. The plain fixture keeps each
 * object both in a typed list and in the content, so a test can change an object directly and see
 * how the controller reacts. The entity fixture inserts people into a context and sets up a
 * controller that stays empty until a test calls fetch. Changes made in that context reach the
 * controller only when processPendingChanges runs.
 */
#include "Store/TestModel.h"

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"
#include "UI/ControllerTestObjects.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Platform;

namespace ArrayControllerTestSupport {

using ControllerTestObjects::Person;

// A class object whose instances are people named "new" aged 0. Registered under a class name, it
// gives the controller's add and insert something to create.
class ItemClass : public ClassObject {
public:
    using ClassObject::ClassObject;
    Ref<Object> createObject() const override { return Ref<Object>(make<Person>(QStringLiteral("new"), 0).get()); }
};

QStringList names(const QVariantList& objects)
{
    QStringList result;
    for (const QVariant& v : objects) {
        // An entry that cannot answer keys becomes "?", so a wrong object shows up as a failed
        // comparison and not as a null access.
        const KeyValueCoding* o = kvcFromVariant(v);
        result.append(o ? o->valueForKey(QStringLiteral("name")).toString() : QStringLiteral("?"));
    }
    return result;
}

// An empty format gives the null predicate, which as a filter lets every object through.
Predicate predicate(const QString& format)
{
    return format.isEmpty() ? Predicate() : Predicate::predicateWithFormat(format);
}

// Items a..e with ages 30, 10, 50, 20, 40 (content order).
class ArrayControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QList<QPair<QString, qint64>> data = {
            {QStringLiteral("a"), 30}, {QStringLiteral("b"), 10}, {QStringLiteral("c"), 50},
            {QStringLiteral("d"), 20}, {QStringLiteral("e"), 40}};
        for (const auto& [name, age] : data) {
            auto item = make<Person>(name, age);
            // The same object goes into both lists, so setting an age through items also changes
            // what the controller holds.
            items.append(item);
            content.append(toVariant(item));
        }
        controller = std::make_unique<ArrayController>(content);
    }

    // Names in the controller's arranged order, which differs from the content order once it is
    // sorted or filtered.
    QStringList arranged() const { return names(controller->arrangedObjects()); }
    QStringList selected() const { return names(controller->selectedObjects()); }

    QList<Ref<Person>> items;
    QVariantList content;
    std::unique_ptr<ArrayController> controller;
};

// Counts will/did notices per key path of a controller.
struct NoticeLog {
    QObject owner;
    QStringList notices; // "key" for did, "key?" for will

    void watch(KeyValueCoding* object, const QStringList& keyPaths)
    {
        for (const QString& path : keyPaths)
            object->addObserver(&owner, path, KeyValueObservingOptionPrior,
                                [this](KeyValueCoding*, const QString& keyPath, const KeyValueChange& change) {
                                    notices.append(change.isPrior ? keyPath + QLatin1Char('?') : keyPath);
                                });
    }
    qsizetype count(const QString& notice) const { return notices.count(notice); }
};

} // namespace ArrayControllerTestSupport

using namespace ArrayControllerTestSupport;

TEST_F(ArrayControllerTest, ArrangesWithFilterAndSortDescriptors)
{
    struct Case {
        QString filter;
        QList<SortDescriptor> sort;
        QStringList expected;
    };
    const QList<Case> cases = {
        {QString(), {}, {"a", "b", "c", "d", "e"}},
        {QString(), {SortDescriptor(QStringLiteral("age"))}, {"b", "d", "a", "e", "c"}},
        {QString(), {SortDescriptor(QStringLiteral("age"), false)}, {"c", "e", "a", "d", "b"}},
        {QStringLiteral("age >= 30"), {SortDescriptor(QStringLiteral("name"), false)}, {"e", "c", "a"}},
        {QStringLiteral("name IN {'b', 'd'}"), {}, {"b", "d"}},
        {QStringLiteral("age > 100"), {SortDescriptor(QStringLiteral("age"))}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        // Both settings are replaced in every case, so nothing carries over from the one before.
        // An empty descriptor list brings back the content order.
        controller->setFilterPredicate(predicate(c.filter));
        controller->setSortDescriptors(c.sort);
        EXPECT_EQ(arranged(), c.expected);
        EXPECT_EQ(controller->contentArray().size(), 5) << "filtering never changes the content";
    }
}

TEST_F(ArrayControllerTest, SortIsStableForEqualKeys)
{
    // Raises b from 10 to 30. Since a comes before b in the content, the tie leaves a first: d at
    // 20, then a and b at 30, e at 40, c at 50.
    items[1]->setAge(30); // a and b tie
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("age"))});
    EXPECT_EQ(arranged(), (QStringList{"d", "a", "b", "e", "c"}));
}

// With several descriptors each one's tie-break (the unfolded text) decides
// before the next descriptor does, for lists of objects of any size.
TEST_F(ArrayControllerTest, EachDescriptorSettlesItsTieBreakBeforeTheNext)
{
    // The names contain pairs that differ only in case, such as "anna" aged 4 and "Anna" aged 0.
    // The age descriptor is descending and would put "anna" first. The expected "Anna", "anna"
    // therefore shows that the text tie-break came before it.
    const QList<QPair<QString, qint64>> data = {
        {"muller", 1}, {"MULLER", 2}, {"Müller", 3}, {"anna", 4}, {"Anna", 0}, {"item10", 5},
        {"item9", 6}, {"Item9", 7}, {"Zoe", 1}, {"zoe", 1}, {"Åsa", 2}, {"asa", 9}};
    QVariantList objects;
    for (const auto& [name, age] : data) objects.append(toVariant(make<Person>(name, age)));
    struct Case {
        SortDescriptor::Comparison comparison;
        bool ascending;
        QStringList expected; // empty: only the pairwise order below
    };
    const QList<Case> cases = {
        {SortDescriptor::LocalizedCaseInsensitiveCompare, true,
         {"Anna", "anna", "asa", "Åsa", "item10", "Item9", "item9", "MULLER", "Müller", "muller", "Zoe", "zoe"}},
        {SortDescriptor::LocalizedCaseInsensitiveCompare, false, {}},
        {SortDescriptor::LocalizedCompare, true, {}},
        {SortDescriptor::LocalizedStandardCompare, true, {}},
        {SortDescriptor::CaseInsensitiveCompare, false, {}},
        {SortDescriptor::Compare, true, {}},
    };
    for (const Case& c : cases) {
        // Packs the comparison and the direction into one number that differs for each
        // combination.
        SCOPED_TRACE(int(c.comparison) * 2 + int(c.ascending));
        const QList<SortDescriptor> descriptors = {SortDescriptor(QStringLiteral("name"), c.ascending, c.comparison),
                                                   SortDescriptor(QStringLiteral("age"), false)};
        QVariantList pairwise = objects;
        // Builds the reference order with the descriptors asked one after another. The comparator
        // does not look at the direction, since compareObjects already takes it into account. It
        // answers false when all descriptors tie, as a strict ordering requires, and the stable
        // sort then keeps the input order.
        std::stable_sort(pairwise.begin(), pairwise.end(), [&](const QVariant& a, const QVariant& b) {
            for (const SortDescriptor& d : descriptors)
                if (const int order = d.compareObjects(kvcFromVariant(a), kvcFromVariant(b))) return order < 0;
            return false;
        });
        ArrayController sorted(objects);
        sorted.setSortDescriptors(descriptors);
        // The controller's sort must match asking the descriptors pair by pair, for those cases
        // too that list no expected names.
        EXPECT_EQ(names(sorted.arrangedObjects()), names(pairwise));
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(names(sorted.arrangedObjects()), c.expected);
        }
    }
}

TEST_F(ArrayControllerTest, PreservesSelectedObjectsAcrossRearranging)
{
    controller->setSelectedObjects({content[1], content[2]}); // b, c
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("age"), false)});
    // The selected objects are listed in arranged order, not in the order they were selected. By
    // descending age the list is c, e, a, d, b, which puts c at 0 and b at 4.
    EXPECT_EQ(selected(), (QStringList{"c", "b"}));
    EXPECT_EQ(controller->selectionIndexes(), (QList<qint64>{0, 4}));

    // Filtered out objects leave the selection; the rest stays.
    controller->setFilterPredicate(predicate(QStringLiteral("age > 15")));
    // b is 10 and fails the filter, c is 50 and stays selected.
    EXPECT_EQ(selected(), QStringList{"c"});

    // Without preservesSelection the indexes stay and the objects change.
    controller->setFilterPredicate(Predicate());
    controller->setPreservesSelection(false);
    controller->setSelectionIndexes({0});
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("age"))});
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>{0});
    // Index 0 was c under the descending sort. After the ascending sort the same index holds b,
    // the youngest.
    EXPECT_EQ(selected(), QStringList{"b"});
}

TEST_F(ArrayControllerTest, AvoidsAnEmptySelection)
{
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>{0}) << "content arrives with the first object selected";

    controller->setSelectionIndexes({});
    // An empty selection is replaced by the first object as long as there is one.
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>{0});
    controller->setSelectionIndexes({7, -1});
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>{0}) << "indexes out of range are dropped";

    // Removing the selected object selects the one that followed it, or the last.
    controller->setSelectionIndex(2);
    // Removes c at index 2. d moves into that place and becomes selected.
    controller->remove();
    EXPECT_EQ(arranged(), (QStringList{"a", "b", "d", "e"}));
    EXPECT_EQ(selected(), QStringList{"d"});
    // e is now the last of four. Once it is removed nothing follows, so the selection falls back
    // to d, the new last object.
    controller->setSelectionIndex(3);
    controller->remove();
    EXPECT_EQ(selected(), QStringList{"d"});

    // A filter that hides the selection selects the first remaining object.
    controller->setFilterPredicate(predicate(QStringLiteral("name != 'd'")));
    EXPECT_EQ(selected(), QStringList{"a"});

    controller->setContent(QVariant());
    // With nothing to select the selection may be empty even while empty selections are avoided,
    // and the single index reads -1.
    EXPECT_TRUE(controller->selectionIndexes().isEmpty());
    EXPECT_EQ(controller->selectionIndex(), -1);

    controller->setAvoidsEmptySelection(false);
    controller->setContent(content);
    // With the avoidance turned off, new content arrives with nothing selected.
    EXPECT_TRUE(controller->selectionIndexes().isEmpty());
    // The repeated 3 is kept once.
    controller->setSelectionIndexes({1, 3, 3});
    EXPECT_EQ(controller->selectionIndexes(), (QList<qint64>{1, 3}));
    controller->removeSelectionIndexes({1, 3});
    EXPECT_TRUE(controller->selectedObjects().isEmpty());
}

TEST_F(ArrayControllerTest, SelectsInsertedObjects)
{
    auto f = make<Person>(QStringLiteral("f"), 5);
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("age"))});
    // f is 5 and would sort first. It lands at the end because adding does not sort the
    // arrangement again.
    controller->addObject(toVariant(f));
    // Not rearranged: the new object shows at the end until the next rearrangement.
    EXPECT_EQ(arranged(), (QStringList{"b", "d", "a", "e", "c", "f"}));
    EXPECT_EQ(selected(), QStringList{"f"});
    EXPECT_EQ(controller->contentArray().size(), 6);

    auto g = make<Person>(QStringLiteral("g"), 5);
    controller->insertObjectAtArrangedObjectIndex(toVariant(g), 1);
    // The position given is one in the arranged list, and the sort order does not override it: g
    // is 5 but stays behind b at 10.
    EXPECT_EQ(arranged().mid(0, 3), (QStringList{"b", "g", "d"}));
    EXPECT_EQ(selected(), QStringList{"g"});

    controller->setSelectsInsertedObjects(false);
    controller->addObject(toVariant(make<Person>(QStringLiteral("h"), 1)));
    // With this setting off the new object is added but the selection stays with g.
    EXPECT_EQ(selected(), QStringList{"g"});
    EXPECT_EQ(controller->selectionIndex(), 1);

    // Inserting clears the filter so that the new object is seen.
    controller->setSelectsInsertedObjects(true);
    controller->setFilterPredicate(predicate(QStringLiteral("age > 100")));
    ASSERT_TRUE(controller->arrangedObjects().isEmpty());
    controller->addObject(toVariant(make<Person>(QStringLiteral("i"), 1)));
    EXPECT_TRUE(controller->filterPredicate().isNull());
    // The five original objects plus f, g, h and i, all visible again once the filter has been
    // cleared.
    EXPECT_EQ(controller->arrangedObjects().size(), 9);
    EXPECT_EQ(selected(), QStringList{"i"});
}

TEST_F(ArrayControllerTest, AddMakesObjectsOfTheObjectClass)
{
    ClassRegistry::shared().registerClass<ItemClass>(QStringLiteral("ACItem"), QString());
    controller->add();
    // Without an object class name add leaves the list as it was.
    EXPECT_EQ(controller->arrangedObjects().size(), 5) << "no class: nothing to add";

    controller->setObjectClassName(QStringLiteral("ACItem"));
    controller->add();
    controller->insert();
    // add puts the first new object at index 5 and selects it. insert then places the second at 5,
    // pushing the first to 6, so the selection index is 5 after both calls.
    EXPECT_EQ(arranged(), (QStringList{"a", "b", "c", "d", "e", "new", "new"}));
    EXPECT_EQ(controller->selectionIndex(), 5) << "insert goes before the selection";

    controller->setEditable(false);
    EXPECT_FALSE(controller->canAdd());
    EXPECT_FALSE(controller->canRemove());
    controller->add();
    controller->remove();
    // When the controller is not editable, add and remove do nothing, so the seven objects remain.
    EXPECT_EQ(controller->arrangedObjects().size(), 7);
}

TEST_F(ArrayControllerTest, SelectionKeyAnswersValuesAndMarkers)
{
    const QString path = QStringLiteral("selection.age");
    // Nothing was selected by hand. The first object, a, is selected from the start and answers
    // 30.
    EXPECT_EQ(controller->valueForKeyPath(path), QVariant(qint64(30)));

    controller->setSelectionIndexes({0, 1});
    // a is 30 and b is 10, so there is no single value to give and the marker stands in for it.
    EXPECT_TRUE(ArrayController::isMultipleValuesMarker(controller->valueForKeyPath(path)));

    items[1]->setAge(30);
    EXPECT_EQ(controller->valueForKeyPath(path), QVariant(qint64(30))) << "agreeing objects answer their value";
    controller->setAlwaysUsesMultipleValuesMarker(true);
    // With this setting on, the marker is given for several objects even when their values agree.
    EXPECT_TRUE(ArrayController::isMultipleValuesMarker(controller->valueForKeyPath(path)));
    controller->setAlwaysUsesMultipleValuesMarker(false);

    // Writing through the selection writes every selected object and nothing else.
    controller->setSelectionIndexes({1, 3});
    controller->setValueForKeyPath(QStringLiteral("z"), QStringLiteral("selection.name"));
    // The indexes 1 and 3 are b and d. The new names are visible in the content list because it
    // shares the objects with the controller.
    EXPECT_EQ(names(content), (QStringList{"a", "z", "c", "z", "e"}));
    EXPECT_EQ(controller->valueForKeyPath(QStringLiteral("selection.name")), QVariant(QStringLiteral("z")));
    // A marker is never written into the objects.
    controller->setValueForKeyPath(ArrayController::multipleValuesMarker(), QStringLiteral("selection.name"));
    EXPECT_EQ(items[1]->name(), QStringLiteral("z"));

    // Needed before clearing the selection, since otherwise the first object would be selected
    // again and the marker for no selection could not appear.
    controller->setAvoidsEmptySelection(false);
    controller->setSelectionIndexes({});
    const QVariant none = controller->valueForKeyPath(path);
    EXPECT_TRUE(ArrayController::isNoSelectionMarker(none));
    EXPECT_FALSE(ArrayController::isMultipleValuesMarker(none));
    // The two markers must differ, so that a view can tell several differing values from nothing
    // selected.
    EXPECT_NE(ArrayController::noSelectionMarker(), ArrayController::multipleValuesMarker());
    EXPECT_FALSE(ArrayController::isMarker(QVariant(QStringLiteral("z"))));
}

TEST_F(ArrayControllerTest, ObserversHearEachChangedKeyOnce)
{
    NoticeLog log;
    log.watch(controller.get(), {QStringLiteral("arrangedObjects"), QStringLiteral("selectionIndexes"),
                                 QStringLiteral("selectedObjects"), QStringLiteral("canSelectPrevious"),
                                 QStringLiteral("content")});

    controller->setSortDescriptors({SortDescriptor(QStringLiteral("age"))}); // a moves from 0 to 2
    // The notices nest: the will notices come first, and the did notices follow in reverse order.
    // The selection index moves from 0 to 2, so canSelectPrevious turns true. selectedObjects and
    // content are silent because a is still the selected object and the content did not change.
    EXPECT_EQ(log.notices, (QStringList{"arrangedObjects?", "selectionIndexes?", "canSelectPrevious?",
                                        "canSelectPrevious", "selectionIndexes", "arrangedObjects"}));

    log.notices.clear();
    // Sorting already moved the selection to index 2, so this sets the value it has.
    controller->setSelectionIndexes({2});
    EXPECT_TRUE(log.notices.isEmpty()) << "no change, no notice";

    controller->setSelectionIndexes({3});
    EXPECT_EQ(log.count(QStringLiteral("selectionIndexes")), 1);
    EXPECT_EQ(log.count(QStringLiteral("selectedObjects")), 1);
    EXPECT_EQ(log.count(QStringLiteral("arrangedObjects")), 0);

    log.notices.clear();
    // Removes b, the first in arranged order. The selected e moves from index 3 to 2 but is still
    // the same object, so the indexes are announced and selectedObjects is not.
    controller->removeObjectAtArrangedObjectIndex(0);
    EXPECT_EQ(log.count(QStringLiteral("content")), 1);
    EXPECT_EQ(log.count(QStringLiteral("arrangedObjects")), 1);
    EXPECT_EQ(log.count(QStringLiteral("selectionIndexes")), 1) << "the selection moved up by one";
    EXPECT_EQ(log.count(QStringLiteral("selectedObjects")), 0);
}

TEST_F(ArrayControllerTest, SelectionKeyPathObserversFollowSelectedObjects)
{
    QObject owner;
    QVariantList seen;
    controller->addObserver(&owner, QStringLiteral("selection.name"), KeyValueObservingOptionNew,
                            [&](KeyValueCoding*, const QString&, const KeyValueChange& c) { seen.append(c.newValue); });
    ASSERT_EQ(controller->valueForKeyPath(QStringLiteral("selection.name")), QVariant(QStringLiteral("a")));

    items[0]->setName(QStringLiteral("a2"));
    items[2]->setName(QStringLiteral("c2")); // not selected: not heard
    // Selecting another object changes what the key path answers, so the observer hears "b"
    // without any object having been edited.
    controller->setSelectionIndex(1);
    controller->addSelectionIndexes({3});
    // b and d are both selected, and an edit to one of them is announced although the answer is
    // the marker before and after. This is the fourth notice.
    items[1]->setName(QStringLiteral("b2"));
    items[0]->setName(QStringLiteral("a3")); // no longer selected

    // One notice each for a2, for selecting b, for adding d to the selection, and for b2. The
    // edits to c and the last edit to a concern objects that are not selected at that moment.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], QVariant(QStringLiteral("a2")));
    EXPECT_EQ(seen[1], QVariant(QStringLiteral("b")));
    EXPECT_TRUE(ArrayController::isMultipleValuesMarker(seen[2]));
    EXPECT_TRUE(ArrayController::isMultipleValuesMarker(seen[3]));
}

TEST_F(ArrayControllerTest, ChangedObjectsKeepTheirPlaceUntilRearranged)
{
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("age"))});
    ASSERT_EQ(arranged(), (QStringList{"b", "d", "a", "e", "c"}));
    items[2]->setAge(1); // c
    items[1]->setAge(99); // b
    // c is now 1 and b is 99, yet both stay where the last arrangement put them.
    EXPECT_EQ(arranged(), (QStringList{"b", "d", "a", "e", "c"}));
    controller->rearrangeObjects();
    // The ages are now c 1, d 20, a 30, e 40 and b 99.
    EXPECT_EQ(arranged(), (QStringList{"c", "d", "a", "e", "b"}));

    controller->setAutomaticallyRearrangesObjects(true);
    items[0]->setAge(0); // a
    // a drops to 0 and moves to the front without a call to rearrangeObjects.
    EXPECT_EQ(arranged(), (QStringList{"a", "c", "d", "e", "b"}));
    controller->setFilterPredicate(predicate(QStringLiteral("age < 50")));
    items[3]->setAge(60); // d leaves the filtered arrangement at once
    // d is 60 and no longer below 50. b, at 99, was already hidden when the filter was set.
    EXPECT_EQ(arranged(), (QStringList{"a", "c", "e"}));
}

TEST_F(ArrayControllerTest, SelectsNextAndPrevious)
{
    controller->setSelectionIndexes({3, 4});
    EXPECT_TRUE(controller->canSelectPrevious());
    // The step is counted from the first selected index, here 3, so there is a next object even
    // though the last one is already part of the selection.
    EXPECT_TRUE(controller->canSelectNext());
    // Replaces the whole selection with the single index after the first one: 3 becomes 4.
    controller->selectNext();
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>{4});
    EXPECT_FALSE(controller->canSelectNext());
    // At the end of the list this leaves the selection alone and does not wrap around.
    // selectPrevious does the same at index 0.
    controller->selectNext();
    EXPECT_EQ(controller->selectionIndexes(), QList<qint64>{4});
    controller->setSelectionIndex(0);
    EXPECT_FALSE(controller->canSelectPrevious());
    controller->selectPrevious();
    EXPECT_EQ(controller->selectionIndex(), 0);
    controller->selectNext();
    EXPECT_EQ(controller->selectionIndex(), 1);
}

TEST(ObjectControllerTest, SelectionIsTheContentObject)
{
    auto item = make<Person>(QStringLiteral("solo"), 7);
    ObjectController controller;
    // Without content the selection answers the marker for no selection, and there is nothing to
    // remove.
    EXPECT_TRUE(ObjectController::isNoSelectionMarker(controller.valueForKeyPath(QStringLiteral("selection.name"))));
    EXPECT_FALSE(controller.canRemove());

    NoticeLog log;
    log.watch(&controller, {QStringLiteral("content"), QStringLiteral("selectedObjects")});
    controller.setContent(toVariant(item));
    // A new content object is also a new selection, so the selectedObjects notices fall inside
    // those of content.
    EXPECT_EQ(log.notices, (QStringList{"content?", "selectedObjects?", "selectedObjects", "content"}));
    EXPECT_EQ(controller.valueForKeyPath(QStringLiteral("selection.name")), QVariant(QStringLiteral("solo")));
    // The write goes through the selection to the content object itself, which the test still
    // holds.
    controller.setValueForKeyPath(QStringLiteral("duo"), QStringLiteral("selection.name"));
    EXPECT_EQ(item->name(), QStringLiteral("duo"));

    controller.remove();
    EXPECT_FALSE(controller.content().isValid());
}

// ---------------------------------------------------------------- entity mode

namespace ArrayControllerTestSupport {

class ArrayControllerEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestModel::registerClasses();
        context = std::make_unique<ManagedObjectContext>(TestModel::makeModel());
        Error error;
        // A fatal check, so a store that cannot be opened ends the set-up before the controller is
        // made.
        ASSERT_TRUE(context->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("ac.sqlite")),
                                       ManagedObjectContext::OpenMode::CreateIfMissing, &error));
        for (const char* name : {"Miller", "Adams", "Young"}) person(QString::fromLatin1(name));
        // Settles the three inserts before the controller exists, so later notices from the
        // context concern only what a test does itself.
        context->processPendingChanges();
        controller = std::make_unique<ArrayController>();
        controller->setEntityName(QStringLiteral("TPerson"));
        controller->setManagedObjectContext(context.get());
        controller->setSortDescriptors({SortDescriptor(QStringLiteral("lastName"))});
    }

    // Inserts a person into the context without processing the change. The gender of 0 is what the
    // fetch predicate in the first test accepts, so passing 1 makes a person it leaves out.
    ManagedObjectRef person(const QString& lastName, qint64 gender = 0)
    {
        ManagedObjectRef p = context->insertNewObject(QStringLiteral("TPerson"));
        p->setValueForKey(lastName, QStringLiteral("lastName"));
        p->setValueForKey(gender, QStringLiteral("gender"));
        return p;
    }

    QStringList arranged() const
    {
        QStringList result;
        for (const QVariant& v : controller->arrangedObjects())
            result.append(kvcFromVariant(v)->valueForKey(QStringLiteral("lastName")).toString());
        return result;
    }

    // Declared before the controller so that it is destroyed after it, since the controller is
    // given a plain pointer to this context.
    std::unique_ptr<ManagedObjectContext> context;
    std::unique_ptr<ArrayController> controller;
};

} // namespace ArrayControllerTestSupport

TEST_F(ArrayControllerEntityTest, FollowsInsertsAndDeletesInTheContext)
{
    controller->setFetchPredicate(Predicate::predicateWithFormat(QStringLiteral("gender == 0")));
    controller->fetch();
    EXPECT_EQ(arranged(), (QStringList{"Adams", "Miller", "Young"}));

    ManagedObjectRef baker = person(QStringLiteral("Baker"));
    person(QStringLiteral("Other"), 1); // outside the fetch predicate
    EXPECT_EQ(arranged().size(), 3) << "nothing changes before the context processes its changes";
    context->processPendingChanges();
    // Baker matches the fetch predicate and is taken in at the end, unsorted, while Other is left
    // out.
    EXPECT_EQ(arranged(), (QStringList{"Adams", "Miller", "Young", "Baker"}));

    // The fetch leaves the first object, Adams, selected. Deleting Miller at index 1 must not
    // disturb that.
    const QVariant selectedBefore = controller->selectedObjects().value(0);
    ASSERT_TRUE(context->deleteObject(objectFromVariant<ManagedObject>(controller->arrangedObjects()[1])));
    context->processPendingChanges();
    EXPECT_EQ(arranged(), (QStringList{"Adams", "Young", "Baker"}));
    EXPECT_TRUE(isSameObject(controller->selectedObjects().value(0), selectedBefore));

    controller->rearrangeObjects();
    EXPECT_EQ(arranged(), (QStringList{"Adams", "Baker", "Young"}));
}

TEST_F(ArrayControllerEntityTest, AddAndRemoveGoThroughTheContext)
{
    controller->fetch();
    controller->add();
    ASSERT_EQ(controller->arrangedObjects().size(), 4);
    // The object just added is the selected one, so it can be reached through the selection.
    auto* added = objectFromVariant<ManagedObject>(controller->selectedObjects().value(0));
    ASSERT_TRUE(added);
    EXPECT_TRUE(context->insertedObjects().contains(ManagedObjectRef(added)));
    context->processPendingChanges();
    // The controller put the object in its list itself during add, and the context then reports
    // the same insert, so it has to recognise an object it already holds.
    EXPECT_EQ(controller->arrangedObjects().size(), 4) << "the context's notice does not add it twice";

    controller->setSelectionIndex(0); // Adams
    // Holds a reference of its own, so the object can still be asked whether it is deleted after
    // the controller has dropped it.
    ManagedObjectRef adams(objectFromVariant<ManagedObject>(controller->selectedObjects().value(0)));
    controller->remove();
    // remove deletes the object from the context as well as taking it off the list.
    EXPECT_TRUE(adams->isDeleted());
    EXPECT_EQ(controller->arrangedObjects().size(), 3);
    context->processPendingChanges();
    // The added person was given no last name, which reads as an empty string here. It stands at
    // the end because nothing has rearranged the list since.
    EXPECT_EQ(arranged(), (QStringList{"Miller", "Young", ""}));
}

TEST_F(ArrayControllerEntityTest, RearrangesOnChangedSortKeysWhenAsked)
{
    controller->fetch();
    auto* adams = objectFromVariant<ManagedObject>(controller->arrangedObjects()[0]);
    adams->setValueForKey(QStringLiteral("Zane"), QStringLiteral("lastName"));
    context->processPendingChanges();
    // The former Adams keeps the first place under its new name, because a changed sort key does
    // not move objects by default.
    EXPECT_EQ(arranged(), (QStringList{"Zane", "Miller", "Young"}));

    controller->setAutomaticallyRearrangesObjects(true);
    adams->setValueForKey(QStringLiteral("Zed"), QStringLiteral("lastName"));
    context->processPendingChanges();
    // With automatic rearranging on, the processed change sorts Zed behind Miller and Young.
    EXPECT_EQ(arranged(), (QStringList{"Miller", "Young", "Zed"}));
    EXPECT_EQ(controller->valueForKeyPath(QStringLiteral("selection.lastName")), QVariant(QStringLiteral("Zed")))
        << "the selection followed the object";
}

TEST_F(ArrayControllerEntityTest, RefusedDeleteKeepsTheObject)
{
    // A label still used by a person may not be deleted.
    ManagedObjectRef label = context->insertNewObject(QStringLiteral("TLabel"));
    label->setValueForKey(QStringLiteral("used"), QStringLiteral("name"));
    ManagedObjectRef free = context->insertNewObject(QStringLiteral("TLabel"));
    free->setValueForKey(QStringLiteral("free"), QStringLiteral("name"));
    ManagedObjectRef someone = person(QStringLiteral("Holder"));
    // This relationship is what makes the context refuse to delete the label. The other label has
    // no holder.
    someone->addObject(label.get(), QStringLiteral("labels"));
    context->processPendingChanges();

    ArrayController labels;
    labels.setEntityName(QStringLiteral("TLabel"));
    labels.setManagedObjectContext(context.get());
    // Descending by name, so the label in use comes first and the free one second. The refusal is
    // therefore met before the delete that succeeds.
    labels.setSortDescriptors({SortDescriptor(QStringLiteral("name"), false)});
    labels.fetch();
    labels.setSelectionIndexes({0, 1});
    // A refused delete does not stop the rest: the free label is deleted and leaves the list, and
    // the used one stays in both the context and the list.
    labels.remove();

    EXPECT_FALSE(label->isDeleted());
    EXPECT_TRUE(free->isDeleted());
    ASSERT_EQ(labels.arrangedObjects().size(), 1);
    EXPECT_TRUE(isSameObject(labels.arrangedObjects()[0], toVariant(label)));
    // The refusal shows up in the log.
    EXPECT_TRUE(Testing::logContains(QStringLiteral("could not delete")));
}

TEST_F(ArrayControllerEntityTest, FetchWithoutContextFails)
{
    ArrayController bare;
    bare.setEntityName(QStringLiteral("TPerson"));
    Error error;
    // The entity name alone is not enough. With no context set the fetch answers false, fills in
    // the error and leaves the list empty.
    EXPECT_FALSE(bare.fetchWithRequest(nullptr, false, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(bare.arrangedObjects().isEmpty());
}
