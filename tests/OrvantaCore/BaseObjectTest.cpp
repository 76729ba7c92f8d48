/*
 * Checks what records share through BaseObject, and the functions in ContextAdditions that create,
 * count, find and remove them. The first half follows the dates, flags, labels, notes and media of
 * a record, often by setting the change date to a fixed old moment and seeing whether a write
 * moves it. The second half works on whole trees: lists, the start person, IDs and the search for
 * couples. Many tests finish by calling reopen and reading the records again, which shows that the
 * values were stored. A second context on another file supplies records that the tree under test
 * must refuse.
 */
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QObject>
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace Platform;
using namespace ContextAdditions;

namespace BaseObjectTestFile {

// A fresh tree with the model classes registered.
class BaseObjectTest : public TreeFixture {
protected:
    // The result is null if the object built for the entity is not a BaseObject.
    BaseObjectRef insert(const char* entity)
    {
        return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QString::fromLatin1(entity)).get()));
    }

    // Counts the notifications of a name posted with object as sender.
    int countPosts(const QString& name, BaseObject* object, const std::function<void()>& action)
    {
        // The owner and the counter live only for this call, so each call counts from zero.
        QObject owner;
        int count = 0;
        // Passing the object as sender filters the posts. A notification of the same name sent for
        // another record is not counted.
        NotificationCenter::defaultCenter().addObserver(&owner, name, toVariant(object),
                                                        [&](const Notification&) { ++count; });
        // The counter is read as soon as the action returns, so only posts delivered during the
        // action are counted.
        action();
        return count;
    }

    // A fixed moment far in the past. Once a test has set the change date to it, any later stamp
    // is greater, and an unchanged date is still exactly equal.
    static QDateTime longAgo() { return QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC); }

};

TEST_F(BaseObjectTest, NewRecordsGetEqualCreationAndChangeDatesThatSurviveSaving)
{
    // The window is widened by a millisecond at both ends to leave room for rounding in the stamp.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    BaseObjectRef source = insert("Source");
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->creationDate().isValid());
    // Two separate readings of the clock could differ by a millisecond, so the dates must agree
    // exactly and not just nearly.
    EXPECT_EQ(source->creationDate(), source->changeDate());
    EXPECT_GE(source->creationDate(), before);
    EXPECT_LE(source->creationDate(), after);

    const QDateTime created = source->creationDate();
    const QString id = source->objectIDString();
    reopen();
    ManagedObjectRef found = ContextAdditions::objectForID(*context, id);
    auto* reread = dynamic_cast<BaseObject*>(found.get());
    ASSERT_NE(reread, nullptr);
    // Both dates are compared with the value read before the reopen. Loading a record must neither
    // stamp it anew nor lose precision.
    EXPECT_EQ(reread->creationDate(), created);
    EXPECT_EQ(reread->changeDate(), created);
}

TEST_F(BaseObjectTest, ChangeDateFollowsStoredChangesButNotCachesOrUnchangedValues)
{
    BaseObjectRef person = insert("Person");
    person->setChangeDate(longAgo());
    // The creation date is set after the change date, so the next check also shows that setting it
    // does not stamp the record as changed.
    person->setCreationDate(longAgo());

    // Writing the same value again is no change.
    person->setValueForKey(false, QStringLiteral("isPrivate"));
    EXPECT_EQ(person->changeDate(), longAgo());
    // Caches are derived: writing one is no change of the record.
    person->setValueForKey(QStringLiteral("X"), QStringLiteral("cached_fullName"));
    EXPECT_EQ(person->changeDate(), longAgo());

    // Exactly one post is expected. The stamp is itself a stored value, and writing it must not
    // count as a further change that stamps again.
    const int posts = countPosts(BaseObjectChangeDateDidChangeNotificationName, person.get(), [&] {
        person->setValueForKey(QStringLiteral("Anna"), QStringLiteral("firstName"));
    });
    EXPECT_EQ(posts, 1);
    EXPECT_GT(person->changeDate(), longAgo());
    EXPECT_EQ(person->creationDate(), longAgo()) << "the creation date never moves by itself";

    const QDateTime changed = person->changeDate();
    reopen();
    // The tree holds a single person, so the list is enough to find the record again without its
    // ID.
    const auto persons = allPersonsInContext(*context);
    ASSERT_EQ(persons.size(), 1);
    EXPECT_EQ(persons.first()->valueForKey(QStringLiteral("changeDate")).toDateTime(), changed);
}

TEST_F(BaseObjectTest, DateNotificationsNameTheRecordAndObserversHearTheChangeDate)
{
    BaseObjectRef place = insert("Place");
    BaseObjectRef other = insert("Place");
    EXPECT_EQ(countPosts(BaseObjectCreationDateDidChangeNotificationName, place.get(),
                         [&] { place->setCreationDate(longAgo()); }),
              1);
    // One place is changed while the other is being listened to. Any post that reached this
    // counter would carry the wrong sender.
    EXPECT_EQ(countPosts(BaseObjectChangeDateDidChangeNotificationName, other.get(),
                         [&] { place->setIsBookmarked(true); }),
              0)
        << "only the changed record is the sender";

    QObject owner;
    int heard = 0;
    place->addObserver(&owner, QStringLiteral("changeDate"), 0, [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++heard; });
    place->setChangeDate(longAgo());
    place->setValueForKey(QStringLiteral("Bergen"), QStringLiteral("place"));
    // One notice comes from setting the date directly, the other from the stamp that follows the
    // new place name.
    EXPECT_EQ(heard, 2);
}

TEST_F(BaseObjectTest, UndoRestoresTheValueAndStampsTheChangeDateAgain)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    BaseObjectRef source = insert("Source");
    Testing::advance(0);
    ASSERT_TRUE(context->save());
    // The old date is set after the save, so the stamp given at insertion cannot satisfy the
    // comparison at the end.
    source->setChangeDate(longAgo());
    Testing::advance(0);

    source->setValueForKey(QStringLiteral("Parish register"), QStringLiteral("title"));
    Testing::advance(0);
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    // The title had no value before the write, so undo must bring back null and not an empty
    // string.
    EXPECT_TRUE(source->valueForKey(QStringLiteral("title")).isNull());
    // Rolling back both the title and the stamp that came with it would return the date to
    // longAgo. The check therefore fails if undo simply restores the old date.
    EXPECT_GT(source->changeDate(), longAgo()) << "the undone change is a change of the record too";
}

TEST_F(BaseObjectTest, FlagsAreStoredAndObservable)
{
    BaseObjectRef toDo = insert("ToDo");
    QObject owner;
    QStringList heard;
    // Both keys report into one list, so the comparison below covers which flags were reported, in
    // what order, and that each setter gave a single notice.
    for (const char* key : {"isPrivate", "isBookmarked"})
        toDo->addObserver(&owner, QString::fromLatin1(key), 0,
                          [&](KeyValueCoding*, const QString& path, const KeyValueChange&) { heard << path; });
    EXPECT_FALSE(toDo->isPrivate());
    EXPECT_FALSE(toDo->isBookmarked());
    toDo->setIsPrivate(true);
    toDo->setIsBookmarked(true);
    EXPECT_EQ(heard, (QStringList{QStringLiteral("isPrivate"), QStringLiteral("isBookmarked")}));

    reopen();
    const auto bookmarked = context->executeFetchRequest(
        FetchRequest(QStringLiteral("BaseObject"), Predicate::predicateWithFormat(QStringLiteral("isBookmarked==1"))));
    ASSERT_EQ(bookmarked.size(), 1);
    EXPECT_TRUE(bookmarked.first()->valueForKey(QStringLiteral("isPrivate")).toBool());
}

TEST_F(BaseObjectTest, LabelsAreAddedOnceRemovedAndSortByCountThenOldestLabel)
{
    // The order of these two lines matters: red is created first and is therefore the older label,
    // which the sorting checks below rely on.
    ManagedObjectRef red = context->insertNewObject(QStringLiteral("Label"));
    ManagedObjectRef blue = context->insertNewObject(QStringLiteral("Label"));
    BaseObjectRef a = insert("Person");
    BaseObjectRef b = insert("Person");
    BaseObjectRef c = insert("Person");
    // A record without labels has the sorting value 0.
    EXPECT_EQ(a->labelsSorting(), 0);

    QObject owner;
    int sortingNotices = 0;
    a->addObserver(&owner, QStringLiteral("labelsSorting"), 0,
                   [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++sortingNotices; });
    a->setChangeDate(longAgo());
    a->addLabel(blue.get());
    a->addLabel(blue.get()); // twice is once
    // The second add leaves one entry on the record and one on the label's own list, so the link
    // is not doubled from either side.
    EXPECT_EQ(a->labels().size(), 1);
    EXPECT_EQ(red->countForKey(QStringLiteral("objects")), 0);
    EXPECT_EQ(blue->countForKey(QStringLiteral("objects")), 1);
    // Attaching a label counts as a change of the record and moves its change date.
    EXPECT_GT(a->changeDate(), longAgo());
    EXPECT_GE(sortingNotices, 1);

    // The records now carry blue (a), red (b), and red with blue (c). The expected order is b, a,
    // c: the single labels come first, the older one leading, and then the pair.
    b->addLabel(red.get());
    c->addLabel(red.get());
    c->addLabel(blue.get());
    // One label sorts before two; sharing the oldest label groups records.
    EXPECT_LT(a->labelsSorting(), c->labelsSorting());
    EXPECT_LT(b->labelsSorting(), a->labelsSorting()) << "red is older than blue";
    EXPECT_EQ(c->valueForKey(QStringLiteral("labelsSorting")).toLongLong(), c->labelsSorting());

    c->removeLabel(red.get());
    // Without red, c carries blue alone, just like a. Equal sets of labels must give equal values,
    // whichever record holds them.
    EXPECT_EQ(c->labelsSorting(), a->labelsSorting());
    c->removeLabel(red.get()); // not there: nothing happens
    EXPECT_EQ(c->labels().size(), 1);
}

TEST_F(BaseObjectTest, AddLabelRefusesWhatIsNotALabelOfThisTree)
{
    BaseObjectRef person = insert("Person");
    BaseObjectRef other = insert("Person");
    // The same model with a separate store gives a genuine label whose only fault is that it
    // belongs to another tree.
    ManagedObjectContext foreign(orvantaModel());
    ASSERT_TRUE(foreign.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("other.sqlite")),
                                  ManagedObjectContext::OpenMode::CreateIfMissing));
    ManagedObjectRef foreignLabel = foreign.insertNewObject(QStringLiteral("Label"));
    person->setChangeDate(longAgo());

    // These calls report no result, so a refusal shows only in the record: no labels and an
    // unmoved change date. Passing a person to removeLabel must be just as harmless.
    person->addLabel(nullptr);
    person->addLabel(other.get());
    person->addLabel(foreignLabel.get());
    person->removeLabel(other.get());
    EXPECT_TRUE(person->labels().isEmpty());
    EXPECT_EQ(person->changeDate(), longAgo());
}

TEST_F(BaseObjectTest, NotesAreCreatedObservedAndRemovedOnlyFromTheirOwnRecord)
{
    BaseObjectRef family = insert("Family");
    BaseObjectRef person = insert("Person");
    QObject owner;
    int hasNoteNotices = 0;
    // hasNote is derived from the notes relationship, so adding a note has to notify observers of
    // this key as well.
    family->addObserver(&owner, QStringLiteral("hasNote"), 0,
                        [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++hasNoteNotices; });
    EXPECT_FALSE(family->hasNote());

    // The new note is already attached to the family when it is returned, so no further call is
    // needed to link it.
    BaseObjectRef note = family->createNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->entity()->name(), QStringLiteral("Note"));
    EXPECT_FALSE(note->stringValue(QStringLiteral("text")).isEmpty()) << "a new note shows a placeholder";
    EXPECT_TRUE(family->hasNote());
    EXPECT_TRUE(family->valueForKey(QStringLiteral("hasNote")).toBool());
    EXPECT_GE(hasNoteNotices, 1);

    // This variant starts with empty text, unlike createNote, and is attached to the family in the
    // same way.
    BaseObjectRef empty = family->createEmptyNoteWithoutPlaceholder();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->stringValue(QStringLiteral("text")).isEmpty());
    EXPECT_EQ(family->notes().size(), 2);

    // The note is real and not deleted, but it belongs to the family. Only the owning record may
    // remove it.
    EXPECT_FALSE(person->removeNote(note.get())) << "a note of another record";
    EXPECT_FALSE(family->removeNote(nullptr));
    EXPECT_FALSE(family->removeNote(person.get())) << "not a note of the family";
    EXPECT_FALSE(note->isDeleted());

    EXPECT_TRUE(family->removeNote(note.get()));
    EXPECT_TRUE(note->isDeleted());
    EXPECT_FALSE(family->removeNote(note.get())) << "already removed";
    // hasNote turns false only after the second note is gone as well.
    EXPECT_TRUE(family->removeNote(empty.get()));
    EXPECT_FALSE(family->hasNote());
}

TEST_F(BaseObjectTest, DeletingARecordDeletesItsNotes)
{
    BaseObjectRef source = insert("Source");
    BaseObjectRef note = source->createNote();
    // The note is never removed directly. It must go together with the source that owns it.
    ASSERT_TRUE(removeSource(*context, source.get()));
    EXPECT_TRUE(note->isDeleted());
}

TEST_F(BaseObjectTest, HasMediaFollowsTheMediaRelationsOfMediaContainersOnly)
{
    BaseObjectRef person = insert("Person");
    BaseObjectRef note = insert("Note");
    EXPECT_FALSE(person->hasMedia());
    // A note has no media relationship to look at. The method and the key both answer false for
    // it.
    EXPECT_FALSE(note->hasMedia()) << "notes hold no media";
    EXPECT_FALSE(note->valueForKey(QStringLiteral("hasMedia")).toBool());

    QObject owner;
    int notices = 0;
    person->addObserver(&owner, QStringLiteral("hasMedia"), 0,
                        [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++notices; });
    ManagedObjectRef relation = context->insertNewObject(QStringLiteral("MediaRelation"));
    // The link is set from the relation's end. The person learns of it through the inverse
    // relationship, and observers of hasMedia must be told even though nothing was written on the
    // person directly.
    relation->setObjectForKey(person.get(), QStringLiteral("mediaContainer"));
    EXPECT_TRUE(person->hasMedia());
    EXPECT_GE(notices, 1);
    ASSERT_TRUE(context->deleteObject(relation.get()));
    EXPECT_FALSE(person->hasMedia());
}

TEST_F(BaseObjectTest, DescriptionsIconsAndSearchTextAnswerByMethodAndByKey)
{
    BaseObjectRef repository = insert("SourceRepository");
    EXPECT_FALSE(repository->objectDescription().isEmpty());
    // Nothing has been entered for this repository, so its description falls back to the localized
    // name of its entity. The search text is the same string here.
    EXPECT_EQ(repository->objectDescription(), BaseObject::localizedEntityName(QStringLiteral("SourceRepository")));
    EXPECT_EQ(repository->valueForKey(QStringLiteral("objectDescription")).toString(), repository->objectDescription());
    EXPECT_EQ(repository->stringForSearching(), repository->objectDescription());
    EXPECT_EQ(repository->valueForKey(QStringLiteral("stringForSearching")).toString(), repository->stringForSearching());
    // The icon name is the entity name followed by "Icon".
    EXPECT_EQ(repository->objectIcon(), QStringLiteral("SourceRepositoryIcon"));
    EXPECT_EQ(repository->valueForKey(QStringLiteral("objectIcon")).toString(), repository->objectIcon());
    EXPECT_NE(insert("ToDo")->objectIcon(), repository->objectIcon());
    EXPECT_FALSE(BaseObject::privateLabelImage().isEmpty());

    const QString id = repository->valueForKey(QStringLiteral("objectIDString")).toString();
    EXPECT_EQ(id, repository->objectIDString());
    // The repository has not been saved yet, and its ID must still lead to the very same object.
    EXPECT_EQ(ContextAdditions::objectForID(*context, id).get(), repository.get());
}

// --- context additions

TEST_F(BaseObjectTest, CreateCountAndRemoveRecordsOfEachKind)
{
    // The functions are held as plain pointers so that one loop can test every kind. Default
    // arguments are not available through a function pointer, which is why the calls below pass
    // nullptr for the error.
    struct Case {
        const char* entity;
        BaseObjectRef (*create)(ManagedObjectContext&);
        qint64 (*count)(ManagedObjectContext&);
        bool (*remove)(ManagedObjectContext&, ManagedObject*, Error*);
    };
    const Case cases[] = {
        {"Person", createNewPerson, personCountInContext, removePerson},
        {"Family", createNewFamily, familyCountInContext, removeFamily},
        {"Source", createNewSource, sourceCountInContext, removeSource},
        {"ToDo", createNewToDo, toDoCountInContext, removeToDo},
        {"SourceRepository", createNewSourceRepository,
         [](ManagedObjectContext& c) { return qint64(allSourceRepositoriesInContext(c).size()); }, removeSourceRepository},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        BaseObjectRef first = c.create(*context);
        BaseObjectRef second = c.create(*context);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->entity()->name(), QString::fromLatin1(c.entity));
        // The count is 2 before the save and 2 after it, so pending records are included and are
        // not counted twice once they are stored.
        EXPECT_EQ(c.count(*context), 2);
        ASSERT_TRUE(context->save());
        EXPECT_EQ(c.count(*context), 2);

        EXPECT_TRUE(c.remove(*context, first.get(), nullptr));
        EXPECT_EQ(c.count(*context), 1) << "an unsaved delete counts";
        Error error;
        // The reference still points to the removed record. A second removal must fail with an
        // error and leave the count alone.
        EXPECT_FALSE(c.remove(*context, first.get(), &error)) << "already removed";
        EXPECT_EQ(error.code(), ContextAdditionsWrongObjectError);
        EXPECT_TRUE(c.remove(*context, second.get(), nullptr));
        ASSERT_TRUE(context->save());
        EXPECT_EQ(c.count(*context), 0);
    }
}

TEST_F(BaseObjectTest, RemoveRefusesObjectsOfAnotherKindOrTree)
{
    BaseObjectRef person = createNewPerson(*context);
    BaseObjectRef place = insert("Place");
    // This citation is linked to neither a source nor a record, and removal must work for it all
    // the same.
    BaseObjectRef citation = insert("SourceRelation");
    ManagedObjectContext foreign(orvantaModel());
    ASSERT_TRUE(foreign.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("other.sqlite")),
                                  ManagedObjectContext::OpenMode::CreateIfMissing));
    BaseObjectRef foreignPerson = createNewPerson(foreign);

    Error error;
    // The object must match the kind named by the function: a person passed to removeFamily is
    // refused and stays in place.
    EXPECT_FALSE(removeFamily(*context, person.get(), &error));
    EXPECT_EQ(error.domain(), ContextAdditionsErrorDomain);
    // The record is a person, but it lives in the foreign context. Both people are checked
    // afterwards to be undeleted.
    EXPECT_FALSE(removePerson(*context, foreignPerson.get(), nullptr));
    EXPECT_FALSE(removePerson(*context, nullptr, nullptr));
    EXPECT_FALSE(removePlace(*context, person.get(), nullptr));
    EXPECT_FALSE(person->isDeleted());
    EXPECT_FALSE(foreignPerson->isDeleted());
    EXPECT_EQ(placeCountInContext(*context), 1);
    EXPECT_TRUE(removePlace(*context, place.get(), nullptr));
    EXPECT_TRUE(removeSourceRelation(*context, citation.get(), nullptr));
    EXPECT_EQ(placeCountInContext(*context), 0);
}

TEST_F(BaseObjectTest, ListsAnswerEveryObjectOfTheirKind)
{
    ManagedObjectRef label = context->insertNewObject(QStringLiteral("Label"));
    createNewPerson(*context);
    createNewPerson(*context);
    createNewFamily(*context);
    // Reopening before the lists are read means that the counts come from stored records and not
    // from objects still in memory.
    reopen();
    EXPECT_EQ(allLabelsInContext(*context).size(), 1);
    EXPECT_EQ(allPersonsInContext(*context).size(), 2);
    EXPECT_EQ(allFamiliesInContext(*context).size(), 1);
    // A kind with no records gives an empty list.
    EXPECT_EQ(allSourceRepositoriesInContext(*context).size(), 0);
}

TEST_F(BaseObjectTest, StartPersonIsTheOnePersonFlaggedAndEveryFlagChangeIsObservable)
{
    // With no person flagged, the answer is null.
    EXPECT_FALSE(startPerson(*context));
    BaseObjectRef anna = createNewPerson(*context);
    BaseObjectRef ben = createNewPerson(*context);
    QObject owner;
    int annaNotices = 0;
    anna->addObserver(&owner, QStringLiteral("isStartPerson"), 0,
                      [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++annaNotices; });

    ASSERT_TRUE(setStartPerson(*context, anna.get()));
    EXPECT_EQ(startPerson(*context).get(), anna.get());
    EXPECT_EQ(annaNotices, 1);
    ASSERT_TRUE(setStartPerson(*context, ben.get()));
    // Anna hears twice: once when she gets the flag and once when it passes to Ben. The old flag
    // must be cleared through a write that observers can see, or displays of the former start
    // person would go stale.
    EXPECT_EQ(annaNotices, 2);
    EXPECT_FALSE(anna->boolValue(QStringLiteral("isStartPerson")));
    EXPECT_EQ(startPerson(*context).get(), ben.get());

    const QString benID = ben->objectIDString();
    reopen();
    ManagedObjectRef reread = startPerson(*context);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->objectIDString(), benID);

    // Passing null clears the flag without naming a successor, and it counts as success.
    ASSERT_TRUE(setStartPerson(*context, nullptr));
    EXPECT_FALSE(startPerson(*context));
}

TEST_F(BaseObjectTest, SetStartPersonRefusesWhatIsNotAPersonOfThisTree)
{
    BaseObjectRef anna = createNewPerson(*context);
    BaseObjectRef family = createNewFamily(*context);
    // A start person is set first, so that a refused call which cleared the old flag would be
    // noticed.
    ASSERT_TRUE(setStartPerson(*context, anna.get()));
    EXPECT_FALSE(setStartPerson(*context, family.get()));
    EXPECT_EQ(startPerson(*context).get(), anna.get()) << "a refused call changes nothing";
}

TEST_F(BaseObjectTest, ObjectIDsRoundTripAndBadIDsFindNothing)
{
    BaseObjectRef person = createNewPerson(*context);
    const QString id = idForObject(person.get());
    EXPECT_EQ(ContextAdditions::objectForID(*context, id).get(), person.get());
    EXPECT_TRUE(idForObject(nullptr).isEmpty());

    // The bad IDs are an empty one, one with no structure, a valid one with a character added, and
    // one naming the wrong entity for the record. The last is made on a copy, because replace
    // changes the string it is called on.
    const QString malformed[] = {QString(), QStringLiteral("nonsense"), id + QStringLiteral("x"),
                                 QString(id).replace(QStringLiteral("/Person/"), QStringLiteral("/Family/"))};
    for (const QString& bad : malformed) EXPECT_FALSE(ContextAdditions::objectForID(*context, bad)) << bad.toStdString();

    reopen();
    ManagedObjectRef reread = ContextAdditions::objectForID(*context, id);
    ASSERT_TRUE(reread) << "IDs stay stable across saving";
    ASSERT_TRUE(removePerson(*context, reread.get()));
    // The deletion has not been saved, yet the ID must already find nothing.
    EXPECT_FALSE(ContextAdditions::objectForID(*context, id)) << "a deleted object";
}

TEST_F(BaseObjectTest, PersonForFamilySearchID)
{
    BaseObjectRef person = createNewPerson(*context);
    person->setValueForKey(QStringLiteral("KWZP-8K5"), QStringLiteral("familySearchID"));
    // This person has no familySearchID. The search with an empty ID below must not match such a
    // record.
    createNewPerson(*context);
    EXPECT_EQ(personForFamilySearchID(*context, QStringLiteral("KWZP-8K5")).get(), person.get());
    EXPECT_FALSE(personForFamilySearchID(*context, QStringLiteral("LZZZ-000")));
    EXPECT_FALSE(personForFamilySearchID(*context, QString()));
}

TEST_F(BaseObjectTest, AllFamiliesWithManAndWomanMatchExactlyThatCouple)
{
    BaseObjectRef man = createNewPerson(*context);
    BaseObjectRef woman = createNewPerson(*context);
    BaseObjectRef other = createNewPerson(*context);
    // Builds a family with the given partners. Passing nullptr leaves that role empty.
    auto family = [&](BaseObject* m, BaseObject* w) {
        BaseObjectRef f = createNewFamily(*context);
        f->setObjectForKey(m, QStringLiteral("man"));
        f->setObjectForKey(w, QStringLiteral("woman"));
        return f;
    };
    BaseObjectRef couple1 = family(man.get(), woman.get());
    BaseObjectRef couple2 = family(man.get(), woman.get());
    BaseObjectRef manAlone = family(man.get(), nullptr);
    BaseObjectRef womanAlone = family(nullptr, woman.get());
    BaseObjectRef nobody = family(nullptr, nullptr);
    // This family shares the man but has a different woman. It must appear neither in the search
    // for the couple nor in the one for the man alone.
    family(man.get(), other.get());

    using List = QList<ManagedObjectRef>;
    // Two families with the same couple are both returned, and the list comparison expects them in
    // the order they were created.
    EXPECT_EQ(allFamiliesWithMan(*context, man.get(), woman.get()), (List{couple1, couple2}));
    // A null partner means that the role is empty, not that anyone will do. The man belongs to
    // four families, but only the one without a woman matches.
    EXPECT_EQ(allFamiliesWithMan(*context, man.get(), nullptr), (List{manAlone}));
    EXPECT_EQ(allFamiliesWithMan(*context, nullptr, woman.get()), (List{womanAlone}));
    EXPECT_EQ(allFamiliesWithMan(*context, nullptr, nullptr), (List{nobody}));
    EXPECT_TRUE(allFamiliesWithMan(*context, woman.get(), man.get()).isEmpty()) << "roles matter";
    // A family passed in the man's role matches nothing, and it is not treated like null, which
    // would have returned the family without partners.
    EXPECT_TRUE(allFamiliesWithMan(*context, couple1.get(), nullptr).isEmpty()) << "not a person";

    ASSERT_TRUE(removeFamily(*context, couple1.get()));
    // The removed family drops out of the search before any save.
    EXPECT_EQ(allFamiliesWithMan(*context, man.get(), woman.get()), (List{couple2}));
}

} // namespace BaseObjectTestFile
