#include "VirtualGlobePersonListFixture.h"

#include "Classes/FunctionPanes/VirtualGlobe/OSMPersonSelectionCells.h"

// The person list on its own: an outline of its own kind, the list as its
// data source over a small tree, no globe.
class VirtualGlobePersonSelectionTest : public VirtualGlobePersonListFixture {
protected:
    void SetUp() override
    {
        VirtualGlobePersonListFixture::SetUp();
        berlin = newPlace(QStringLiteral("Berlin"), 13.4, 52.5);
        rome = newPlace(QStringLiteral("Rome"), 12.5, 41.9);
        anna = newPerson(QStringLiteral("Anna"), QStringLiteral("Adler"));
        bert = newPerson(QStringLiteral("Bert"), QStringLiteral("Brandt"));
        personEvent(anna.get(), 0, QStringLiteral("1900"), berlin.get());
        personEvent(anna.get(), 3, QStringLiteral("1950"), rome.get());
        personEvent(bert.get(), 0, QStringLiteral("1920"), rome.get());
        context->processPendingChanges();

        outline = std::make_unique<OSMPersonSelectionOutlineView>();
        Platform::TableColumn column(PersonSelection::PersonColumn, QString(), QString());
        column.width = 250;
        outline->addTableColumn(column);
        list = std::make_unique<PersonSelection>();
        list->setManagedObjectContext(context.get());
        list->setPersonOutlineView(outline.get());
        list->awakeFromNib();
    }

    void TearDown() override
    {
        list.reset();
        outline.reset();
        VirtualGlobePersonListFixture::TearDown();
    }

    int rowOf(const Platform::Object* item) const { return outline->rowForItem(Platform::toVariant(const_cast<Platform::Object*>(item))); }
    VirtualGlobePersonDict* dictOf(const QString& firstName) const
    {
        for (const auto& dict : list->personDicts())
            if (dynamic_cast<Person*>(dict->personObject->managedObject())->firstName() == firstName) return dict.get();
        return nullptr;
    }
    void select(const QList<int>& rows) { outline->selectRowIndexes(rows, false); }

    Platform::Ref<Place> berlin, rome;
    Platform::Ref<Person> anna, bert;
    std::unique_ptr<OSMPersonSelectionOutlineView> outline;
    std::unique_ptr<PersonSelection> list;
};

TEST_F(VirtualGlobePersonSelectionTest, OpensWithTheAllPersonsRowSelectedAndAllPinsGiven)
{
    EXPECT_EQ(outline->numberOfRows(), 3);
    EXPECT_EQ(outline->selectedRowIndexes(), QList<int>{0});
    EXPECT_EQ(list->lastSelectedPersonDict(), list->allEventObjectsDict());
    ASSERT_TRUE(list->givenPersonDicts());
    EXPECT_EQ(list->givenPersonDicts()->size(), 2u);
    EXPECT_FALSE(list->givenSelectedEventObject());
    // The outline's items: child 0 the all-persons row, then the persons.
    EXPECT_EQ(outline->itemAtRow(0), Platform::toVariant(list->allEventObjectsDict()));
    EXPECT_EQ(list->outlineViewNumberOfChildrenOfItem(outline.get(), QVariant()), 3);
    EXPECT_TRUE(list->outlineViewIsItemExpandable(outline.get(), Platform::toVariant(dictOf(QStringLiteral("Anna")))));
    EXPECT_FALSE(list->outlineViewIsItemExpandable(
        outline.get(), Platform::toVariant(dictOf(QStringLiteral("Anna"))->eventObjects.first())));
    EXPECT_FALSE(list->outlineViewChild(outline.get(), 5, QVariant()).isValid());
    Platform::OutlineView other;
    EXPECT_EQ(list->outlineViewNumberOfChildrenOfItem(&other, QVariant()), 0);
}

TEST_F(VirtualGlobePersonSelectionTest, SelectionChangesGiveThePinsTheChosenPersonsAndEvent)
{
    VirtualGlobePersonDict* annaDict = dictOf(QStringLiteral("Anna"));
    VirtualGlobePersonDict* bertDict = dictOf(QStringLiteral("Bert"));
    outline->expandItem(Platform::toVariant(annaDict));
    const auto& birth = annaDict->eventObjects[0];
    const auto& death = annaDict->eventObjects[1];

    // One event of Anna: only her pins, the event selected.
    select({rowOf(birth.get())});
    ASSERT_TRUE(list->givenPersonDicts());
    ASSERT_EQ(list->givenPersonDicts()->size(), 1u);
    EXPECT_EQ(list->givenPersonDicts()->front().person.get(), annaDict->personObject.get());
    EXPECT_EQ(list->givenSelectedEventObject().get(), birth->eventObject.get());
    EXPECT_EQ(list->lastSelectedPersonDict(), annaDict);
    const OSMPersonDicts* pinsOfAnna = list->givenPersonDicts().get();

    // Her other event: the same pins, no rebuild.
    select({rowOf(death.get())});
    EXPECT_EQ(list->givenPersonDicts().get(), pinsOfAnna);
    EXPECT_EQ(list->givenSelectedEventObject().get(), death->eventObject.get());

    // Two persons: both, no selected event, no single last dictionary.
    select({rowOf(annaDict), rowOf(bertDict)});
    ASSERT_EQ(list->givenPersonDicts()->size(), 2u);
    EXPECT_FALSE(list->givenSelectedEventObject());
    EXPECT_EQ(list->lastSelectedPersonDict(), nullptr);

    // One person, then the same person again: given once.
    select({rowOf(bertDict)});
    const OSMPersonDicts* pinsOfBert = list->givenPersonDicts().get();
    ASSERT_EQ(pinsOfBert->size(), 1u);
    EXPECT_EQ(pinsOfBert->front().person.get(), bertDict->personObject.get());
    select({rowOf(bertDict)});
    EXPECT_EQ(list->givenPersonDicts().get(), pinsOfBert);

    // All persons: the list built with the data source, the very same object.
    select({0});
    EXPECT_EQ(list->lastSelectedPersonDict(), list->allEventObjectsDict());
    const OSMPersonDicts* allPins = list->givenPersonDicts().get();
    ASSERT_EQ(allPins->size(), 2u);
    // An event under the all-persons row keeps those pins and selects it.
    outline->expandItem(Platform::toVariant(list->allEventObjectsDict()));
    const auto& first = list->allEventObjectsDict()->eventObjects.first();
    select({rowOf(first.get())});
    EXPECT_EQ(list->givenPersonDicts().get(), allPins);
    EXPECT_EQ(list->givenSelectedEventObject().get(), first->eventObject.get());
}

TEST_F(VirtualGlobePersonSelectionTest, APickedPinSelectsItsRowUnderAllPersonsOrUnderItsPerson)
{
    // A pin of the all-persons list leads to the row under the all-persons row.
    const auto& shownAll = list->allPersonDicts().first();
    const auto& event = shownAll->eventObjects.last();
    EXPECT_EQ(list->dictionaryForPerson(shownAll->personObject.get()), list->allEventObjectsDict());
    list->selectEvent(event->eventObject, shownAll->personObject);
    EXPECT_TRUE(outline->isItemExpanded(Platform::toVariant(list->allEventObjectsDict())));
    EXPECT_EQ(outline->selectedRowIndexes(), QList<int>{rowOf(event.get())});
    EXPECT_GT(rowOf(event.get()), 0);

    // A pin of one person's list leads to the row under that person.
    VirtualGlobePersonDict* annaDict = dictOf(QStringLiteral("Anna"));
    EXPECT_EQ(list->dictionaryForPerson(annaDict->personObject.get()), annaDict);
    list->selectEvent(annaDict->eventObjects.last()->eventObject, annaDict->personObject);
    EXPECT_TRUE(outline->isItemExpanded(Platform::toVariant(annaDict)));
    EXPECT_EQ(outline->selectedRowIndexes(), QList<int>{rowOf(annaDict->eventObjects.last().get())});

    // Missing parts change nothing.
    const QList<int> before = outline->selectedRowIndexes();
    list->selectEvent(nullptr, annaDict->personObject);
    list->selectEvent(annaDict->eventObjects.first()->eventObject, nullptr);
    EXPECT_EQ(outline->selectedRowIndexes(), before);
    EXPECT_EQ(list->dictionaryForPerson(nullptr), nullptr);
}

TEST_F(VirtualGlobePersonSelectionTest, ACoordinateEditRebuildsTheList)
{
    const VirtualGlobePersonDict* before = dictOf(QStringLiteral("Anna"));
    // Bert's birth place moves; Anna's death there moves with it.
    Platform::Ref<Coordinate> coordinate = rome->coordinate();
    ASSERT_TRUE(coordinate);
    ASSERT_TRUE(coordinate->setLongitude(-70.5));
    context->processPendingChanges();
    VirtualGlobePersonDict* annaDict = dictOf(QStringLiteral("Anna"));
    ASSERT_NE(annaDict, before) << "the list was built anew";
    ASSERT_TRUE(annaDict->eventObjects.last()->eventObject->coordinate());
    EXPECT_DOUBLE_EQ(annaDict->eventObjects.last()->eventObject->coordinate()->longitude, -70.5);
    EXPECT_EQ(outline->selectedRowIndexes(), QList<int>{0});

    // A new place with a coordinate brings a new person into the list.
    Platform::Ref<Person> cleo = newPerson(QStringLiteral("Cleo"), QStringLiteral("Conti"));
    Platform::Ref<Place> paris = newPlace(QStringLiteral("Paris"));
    personEvent(cleo.get(), 0, QStringLiteral("1930"), paris.get());
    context->processPendingChanges();
    EXPECT_EQ(names(list->personDicts()), (QStringList{"Anna", "Bert"}));
    Platform::Ref<Coordinate> made = paris->createCoordinate();
    made->setLatitude(48.9);
    made->setLongitude(2.35);
    context->processPendingChanges();
    EXPECT_EQ(names(list->personDicts()), (QStringList{"Anna", "Bert", "Cleo"}));

    // Edits of other objects leave the list as it is.
    const VirtualGlobePersonDict* kept = dictOf(QStringLiteral("Anna"));
    anna->setFirstName(QStringLiteral("Anna"));
    bert->setValueForKey(QStringLiteral("Bertram"), QStringLiteral("nameMiddle"));
    context->processPendingChanges();
    EXPECT_EQ(dictOf(QStringLiteral("Anna")), kept);

    // A listed person deleted leaves the list, and the pins with it.
    ASSERT_TRUE(context->deleteObject(cleo.get()));
    context->processPendingChanges();
    EXPECT_EQ(names(list->personDicts()), (QStringList{"Anna", "Bert"}));
    ASSERT_TRUE(list->givenPersonDicts());
    EXPECT_EQ(list->givenPersonDicts()->size(), 2u);
}
