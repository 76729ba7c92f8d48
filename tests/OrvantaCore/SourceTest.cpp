/*
 * Exercises sources, their citations (SourceRelation objects linking a Source to the record it
 * documents), repositories, media and to-dos against a live managed object context. Tests build a
 * small graph with the fixture's insert and makeSource helpers, drive it through the model's own
 * methods, then read the result back through typed getters, key-value lookups or observers. The
 * paste tests go through one named pasteboard: a citation is copied, or a property list is written
 * by hand, and createNewSourceRelationFromPasteboard turns it into a new citation in a chosen
 * context. Tests that need a second tree open another context on its own store file with the same
 * model. The last test saves values and compares them after a reopen, carrying only ID strings
 * across.
 */
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include "TreeFixture.h"
#include <memory>

using namespace Platform;

namespace SourceTestSupport {

// Narrows a general object reference to a model class. The dynamic_cast gives null for an object
// of another class as well as for a null input, so callers check the result before using it.
template <class T>
Ref<T> as(const ManagedObjectRef& o)
{
    return Ref<T>(dynamic_cast<T*>(o.get()));
}

// Adds typed insertion and lookup helpers to TreeFixture, whose context member is the tree that
// the tests call their own.
class SourceTest : public TreeFixture {
protected:
    // With no template argument the result is a BaseObject reference, which is enough for tests
    // that just need something to cite. Entities such as Label, Coordinate and MediaURL are
    // inserted through the context directly instead and kept as plain ManagedObjectRef.
    template <class T = BaseObject>
    Ref<T> insert(const char* entity)
    {
        Ref<T> o = as<T>(context->insertNewObject(QString::fromLatin1(entity)));
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns one. A failed insert or cast is recorded with the
        // entity name, and the caller receives a null reference.
        EXPECT_TRUE(o) << entity;
        return o;
    }

    Ref<Source> makeSource(const QString& title)
    {
        Ref<Source> s = insert<Source>("Source");
        s->setTitle(title);
        return s;
    }

    // Every call asks for the same name, so what one step copies is what the next step pastes.
    // Tests that write property lists by hand clear it first, so that no type from an earlier case
    // remains readable.
    static Pasteboard& pasteboard() { return Pasteboard::pasteboardWithName(QStringLiteral("SourceTest")); }

    // Compares object identity, not values. Used where a test cares that an object is in the list
    // but not about its position.
    static bool contains(const QList<ManagedObjectRef>& list, const ManagedObject* object)
    {
        for (const ManagedObjectRef& o : list)
            if (o.get() == object) return true;
        return false;
    }
};

// ---------------------------------------------------------------- citations

TEST_F(SourceTest, AssessmentTextsEndAfterTheLastValue)
{
    // The three localisers have the same signature, so one table can hold them as plain function
    // pointers.
    struct Case {
        QString (*localiser)(qint64);
        qint64 value;
        const char* expected; // nullptr: null
    };
    // The rows sit on the edges of each range: quality and information end at 2, evidence has one
    // value more and ends at 3. The value just past each end must give a null string, which is
    // stricter than an empty one because the check is isNull().
    const Case cases[] = {
        {&SourceRelation::localizedStringForSourceRelationQuality, 0, "Original"},
        {&SourceRelation::localizedStringForSourceRelationQuality, 2, "Authored"},
        {&SourceRelation::localizedStringForSourceRelationQuality, 3, nullptr},
        {&SourceRelation::localizedStringForSourceRelationQuality, -1, nullptr},
        {&SourceRelation::localizedStringForSourceRelationInformation, 0, "Primary"},
        {&SourceRelation::localizedStringForSourceRelationInformation, 2, "Undetermined"},
        {&SourceRelation::localizedStringForSourceRelationInformation, 3, nullptr},
        {&SourceRelation::localizedStringForSourceRelationEvidence, 0, "Direct"},
        {&SourceRelation::localizedStringForSourceRelationEvidence, 3, "Undetermined"},
        {&SourceRelation::localizedStringForSourceRelationEvidence, 4, nullptr},
    };
    for (const Case& c : cases) {
        const QString text = c.localiser(c.value);
        if (c.expected)
            EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.value;
        else
            EXPECT_TRUE(text.isNull()) << c.value << " answered " << text.toStdString();
    }
}

TEST_F(SourceTest, CertaintyDescribesAndSortsTheAssessment)
{
    Ref<Source> source = makeSource(QStringLiteral("Parish register"));
    Ref<SourceRelation> citation = source->addObjectToSource(insert("Person").get());
    ASSERT_TRUE(citation);

    // The three inputs are variants so that a row can hold "not assessed", an invalid QVariant,
    // separately from the valid code 0.
    struct Case {
        QVariant quality, information, evidence;
        const char* description;
        qint64 sortValue;
    };
    const QVariant nil;
    // The sort value has one decimal digit per part: quality in the hundreds, information in the
    // tens, evidence in the ones. A digit is the number of codes minus the code, or 0 when unset,
    // so stronger assessments sort higher. For 0, 0, 0 that is 3-0, 3-0, 4-0, giving 334; for 2,
    // 2, 3 it is 1, 1, 1; with only evidence 2 it is 4-2, giving 2.
    const Case cases[] = {
        {nil, nil, nil, "Not assessed", 0},
        {0, 0, 0, "Original source, Primary information, Direct evidence", 334},
        {2, 2, 3, "Authored source, Undetermined information, Undetermined evidence", 111},
        {1, nil, nil, "Derivative source", 200},
        {nil, nil, 2, "Negative evidence", 2},
        {nil, 1, 1, "Secondary information, Indirect evidence", 23},
    };
    // One citation is reused for all rows, so each row must fully replace the one before. The row
    // with quality 1 follows 2, 2, 3 and reaches 200 only if setting nil really clears information
    // and evidence.
    for (const Case& c : cases) {
        ASSERT_TRUE(citation->setQuality(c.quality));
        ASSERT_TRUE(citation->setInformation(c.information));
        ASSERT_TRUE(citation->setEvidence(c.evidence));
        EXPECT_EQ(citation->localizedCertaintyDescription(), QString::fromUtf8(c.description));
        EXPECT_EQ(citation->valueForKey(QStringLiteral("valueToSortByCertainty")).toLongLong(), c.sortValue)
            << c.description;
    }

    // Out of range is refused and keeps what was there.
    ASSERT_TRUE(citation->setQuality(1));
    EXPECT_FALSE(citation->setQuality(3));
    EXPECT_FALSE(citation->setEvidence(-1));
    // Text is refused even though it resembles one of the displayed words; the setters take codes,
    // not names.
    EXPECT_FALSE(citation->setInformation(QStringLiteral("primary")));
    EXPECT_EQ(citation->quality(), QVariant(qint64(1)));
}

TEST_F(SourceTest, CertaintyAndNotesCountAreObservable)
{
    Ref<SourceRelation> citation = makeSource(QStringLiteral("Census"))->addObjectToSource(insert("Place").get());
    ASSERT_TRUE(citation);
    QObject owner;
    QStringList heard;
    // These keys are derived and are not set directly here. Observers on them hear something only
    // if a change to the underlying values is passed on to the dependent keys.
    for (const char* key : {"localizedCertaintyDescription", "valueToSortByCertainty", "localizedNotesCountString", "hasNote"})
        citation->addObserver(&owner, QString::fromLatin1(key), 0,
                              [&heard](KeyValueCoding*, const QString& k, const KeyValueChange&) { heard.append(k); });

    // One setter has to announce both derived keys, since the description and the sort value each
    // include evidence. The checks use contains, so neither the order nor repeated notifications
    // are fixed here.
    citation->setEvidence(1);
    EXPECT_TRUE(heard.contains(QStringLiteral("localizedCertaintyDescription")));
    EXPECT_TRUE(heard.contains(QStringLiteral("valueToSortByCertainty")));

    // Cleared so that what the assessment change announced cannot satisfy the note checks below.
    heard.clear();
    EXPECT_EQ(citation->localizedNotesCountString(), QStringLiteral("No notes"));
    EXPECT_FALSE(citation->hasNote());
    citation->createNote();
    EXPECT_TRUE(heard.contains(QStringLiteral("localizedNotesCountString")));
    EXPECT_TRUE(citation->hasNote());
    // The count text has three forms: none, singular and plural. Going from one note to three
    // covers the switch to the plural.
    EXPECT_EQ(citation->localizedNotesCountString(), QStringLiteral("1 note"));
    citation->createNote();
    citation->createNote();
    EXPECT_EQ(citation->localizedNotesCountString(), QStringLiteral("3 notes"));
}

TEST_F(SourceTest, NewCitationsTakeTheDefaultAssessmentWhenSet)
{
    UserDefaults* settings = UserDefaults::standardUserDefaults();
    // The defaults must be stored before addObjectToSource runs, because the new citation takes
    // them when it is created.
    settings->setInteger(1, SourceRelation::defaultQualityKey);
    // Evidence codes run from 0 to 3, so 7 must leave evidence unset; it is neither clamped to 3
    // nor allowed to block the citation. Information has no default stored and stays unset too.
    settings->setInteger(7, SourceRelation::defaultEvidenceKey); // out of range: ignored
    Ref<SourceRelation> citation = makeSource(QStringLiteral("Letter"))->addObjectToSource(insert("Person").get());
    ASSERT_TRUE(citation);
    EXPECT_EQ(citation->quality().toLongLong(), 1);
    EXPECT_FALSE(citation->information().isValid());
    EXPECT_FALSE(citation->evidence().isValid());
}

TEST_F(SourceTest, AddObjectToSourceCitesOnRecordsThatCiteAndRefusesTheRest)
{
    Ref<Source> source = makeSource(QStringLiteral("Church book"));
    // Each pass cites the same source from a different kind of record, so five passes leave five
    // citations on it. That total is the baseline for the refusals further down.
    for (const char* entity : {"Person", "PersonEvent", "Place", "Family", "PersonFact"}) {
        BaseObjectRef container = insert(entity);
        EXPECT_FALSE(SourceContainerAdditions::hasSources(container.get()));
        // Without citations the icon key answers an invalid value, not an empty name, so a view
        // can tell "no icon" apart.
        EXPECT_FALSE(container->valueForKey(QStringLiteral("hasSourcesIcon")).isValid()) << entity;

        Ref<SourceRelation> citation = source->addObjectToSource(container.get());
        ASSERT_TRUE(citation) << entity;
        // The link is checked from both ends: the citation points to source and container, the
        // source lists the citation, and the container reports that it has sources.
        EXPECT_EQ(citation->source().get(), source.get());
        EXPECT_EQ(citation->sourceContainer().get(), container.get());
        EXPECT_TRUE(contains(source->sourceRelations(), citation.get())) << entity;
        EXPECT_TRUE(container->valueForKey(QStringLiteral("hasSources")).toBool()) << entity;
        EXPECT_EQ(container->valueForKey(QStringLiteral("hasSourcesIcon")).toString(), QStringLiteral("HasSourceIcon"));
        EXPECT_EQ(SourceContainerAdditions::allSources(container.get()), QList<ManagedObjectRef>{ManagedObjectRef(source.get())});
    }
    EXPECT_EQ(source->sourceRelations().size(), 5);

    // A second context on its own store but with the same model. Its person has an entity that can
    // cite, so the refusal below can only come from belonging to another tree.
    ManagedObjectContext otherContext(orvantaModel());
    ASSERT_TRUE(otherContext.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("other.sqlite")),
                                       ManagedObjectContext::OpenMode::CreateIfMissing));
    BaseObjectRef foreignPerson = as<BaseObject>(otherContext.insertNewObject(QStringLiteral("Person")));
    // Also an entity that can cite, refused solely because it has been deleted. The reference is
    // kept so that the deleted object can still be passed in.
    BaseObjectRef deletedPerson = insert("Person");
    context->deleteObject(deletedPerson.get());

    // The rows fall into three groups: no object at all, kinds of object that do not cite, and
    // persons that would be accepted if they were alive and in this tree.
    const struct {
        const char* what;
        ManagedObject* object;
    } refused[] = {
        {"null", nullptr},
        {"a note", insert("Note").get()},
        {"a to-do", insert("ToDo").get()},
        {"a source", makeSource(QStringLiteral("Other")).get()},
        {"a label", context->insertNewObject(QStringLiteral("Label")).get()},
        {"a person of another tree", foreignPerson.get()},
        {"a deleted person", deletedPerson.get()},
    };
    for (const auto& r : refused) EXPECT_FALSE(source->addObjectToSource(r.object)) << r.what;
    // Still five, so no refused call left a half-made citation attached to the source.
    EXPECT_EQ(source->sourceRelations().size(), 5);
}

TEST_F(SourceTest, HasSourcesIsObservableOnEvents)
{
    BaseObjectRef event = insert("FamilyEvent");
    QObject owner;
    int heard = 0;
    event->addObserver(&owner, QStringLiteral("hasSourcesIcon"), 0,
                       [&heard](KeyValueCoding*, const QString&, const KeyValueChange&) { ++heard; });
    Ref<SourceRelation> citation = makeSource(QStringLiteral("Newspaper"))->addObjectToSource(event.get());
    ASSERT_TRUE(citation);
    // At least one notification is required, not exactly one, because adding a citation may touch
    // the key more than once.
    EXPECT_GE(heard, 1);
    // Reset so that the removal has to notify by itself; the count from adding the citation would
    // otherwise satisfy the second check.
    heard = 0;
    ASSERT_TRUE(ContextAdditions::removeSourceRelation(*context, citation.get()));
    EXPECT_GE(heard, 1);
    EXPECT_FALSE(event->valueForKey(QStringLiteral("hasSources")).toBool());
}

TEST_F(SourceTest, RemovingASourceRemovesItsCitationsEverywhereAndUndoBringsThemBack)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    Ref<Source> source = makeSource(QStringLiteral("Civil register"));
    // A second source cited by the same person. It shows that removal follows the source being
    // removed and does not strip the person of all citations.
    Ref<Source> kept = makeSource(QStringLiteral("Family bible"));
    BaseObjectRef person = insert("Person");
    BaseObjectRef event = insert("PersonEvent");
    Ref<SourceRelation> onPerson = source->addObjectToSource(person.get());
    Ref<SourceRelation> onEvent = source->addObjectToSource(event.get());
    Ref<SourceRelation> keptCitation = kept->addObjectToSource(person.get());
    onEvent->setPage(QStringLiteral("p. 12"));
    // Ends the setup before the removal starts. The single undo() below is expected to reverse the
    // removal alone and leave the setup, including the page, in place.
    Testing::advance(0);

    ASSERT_TRUE(ContextAdditions::removeSource(*context, source.get()));
    Testing::advance(0);
    EXPECT_TRUE(onPerson->isDeleted());
    EXPECT_TRUE(onEvent->isDeleted());
    EXPECT_FALSE(keptCitation->isDeleted());
    // Compared as a whole list: the person must have lost the removed source's citation and kept
    // exactly the other one.
    EXPECT_EQ(person->objectsForKey(QStringLiteral("sourceRelations")), QList<ManagedObjectRef>{ManagedObjectRef(keptCitation.get())});
    EXPECT_FALSE(event->valueForKey(QStringLiteral("hasSources")).toBool());

    ASSERT_TRUE(undo.canUndo());
    // One undo has to restore the source, both of its citations, their links to the containers and
    // the stored page. The same object references are checked again, so the objects themselves
    // must come back to life and not be replaced by new ones.
    undo.undo();
    Testing::advance(0);
    EXPECT_FALSE(source->isDeleted());
    EXPECT_FALSE(onEvent->isDeleted());
    EXPECT_EQ(onEvent->sourceContainer().get(), event.get());
    EXPECT_EQ(onEvent->page(), QStringLiteral("p. 12"));
    // The person has two citations again, and their order after an undo is not fixed, hence
    // contains instead of a list comparison.
    EXPECT_TRUE(contains(person->objectsForKey(QStringLiteral("sourceRelations")), onPerson.get()));
    EXPECT_EQ(source->sourceRelations().size(), 2);
}

// ---------------------------------------------------------------- copy and paste

TEST_F(SourceTest, CopiedCitationPastesOntoAnotherRecord)
{
    Ref<Source> source = makeSource(QStringLiteral("Parish register"));
    Ref<SourceRelation> citation = source->addObjectToSource(insert("Person").get());
    // Page, quality, evidence and a note are filled in while information stays unset. The paste
    // must carry over the gap as well as the values.
    citation->setPage(QStringLiteral("fol. 3"));
    citation->setQuality(0);
    citation->setEvidence(2);
    // setValueForKey takes the value first and the key second, so this stores "Baptism entry"
    // under "text".
    citation->createEmptyNoteWithoutPlaceholder()->setValueForKey(QStringLiteral("Baptism entry"), QStringLiteral("text"));

    EXPECT_FALSE(SourceRelation::canPasteSourceRelationFromPasteboard(pasteboard(), *context))
        << "nothing copied yet";
    ASSERT_TRUE(citation->copySourceRelationToPasteboard(pasteboard()));
    // Copying also writes readable text for other uses, made of the source title and the page
    // joined by a comma. Pasting a citation does not read this text.
    EXPECT_EQ(pasteboard().stringForType(Pasteboard::StringType), QStringLiteral("Parish register, fol. 3"));
    ASSERT_TRUE(SourceRelation::canPasteSourceRelationFromPasteboard(pasteboard(), *context));

    BaseObjectRef event = insert("PersonEvent");
    // A null source argument means the source named on the pasteboard is used. The last argument
    // is the record that receives the new citation.
    Ref<SourceRelation> pasted = SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, nullptr, event.get());
    ASSERT_TRUE(pasted);
    EXPECT_NE(pasted.get(), citation.get());
    EXPECT_EQ(pasted->source().get(), source.get());
    EXPECT_EQ(pasted->sourceContainer().get(), event.get());
    EXPECT_EQ(pasted->page(), QStringLiteral("fol. 3"));
    EXPECT_EQ(pasted->quality().toLongLong(), 0);
    EXPECT_FALSE(pasted->information().isValid());
    EXPECT_EQ(pasted->evidence().toLongLong(), 2);
    ASSERT_EQ(pasted->notes().size(), 1);
    EXPECT_EQ(pasted->notes().first()->valueForKey(QStringLiteral("text")).toString(), QStringLiteral("Baptism entry"));

    // Onto another source of the tree, keeping page and assessment.
    Ref<Source> other = makeSource(QStringLiteral("Transcript"));
    // A source passed in replaces the copied one, while page and assessment still come from the
    // pasteboard. The same pasteboard content serves several pastes, so pasting does not consume
    // it.
    Ref<SourceRelation> replaced =
        SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, other.get(), event.get());
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->source().get(), other.get());
    EXPECT_EQ(replaced->page(), QStringLiteral("fol. 3"));

    // Not onto something that cites nothing.
    EXPECT_FALSE(SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, nullptr, insert("ToDo").get()));
}

TEST_F(SourceTest, CitationOfAnotherTreePastesAsACopyOfItsSourceOncePerTree)
{
    Ref<Source> source = makeSource(QStringLiteral("Census 1900"));
    Ref<SourceRelation> citation = source->addObjectToSource(insert("Person").get());
    citation->setPage(QStringLiteral("sheet 12"));
    citation->setInformation(1);
    citation->createEmptyNoteWithoutPlaceholder()->setValueForKey(QStringLiteral("Household of five"), QStringLiteral("text"));
    ASSERT_TRUE(citation->copySourceRelationToPasteboard(pasteboard()));
    // The title travels next to the source ID. In another tree the ID finds nothing, and the title
    // is then what a new source can be built from.
    EXPECT_EQ(pasteboard().propertyListForType(SourceRelation::pasteboardType).toMap().value(QStringLiteral("sourceTitle")),
              QVariant(QStringLiteral("Census 1900")));

    ManagedObjectContext otherTree(orvantaModel());
    ASSERT_TRUE(otherTree.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("other.sqlite")),
                                    ManagedObjectContext::OpenMode::CreateIfMissing));
    BaseObjectRef foreignPerson = as<BaseObject>(otherTree.insertNewObject(QStringLiteral("Person")));
    // Taken after the copy and before the paste into the other tree, so any difference afterwards
    // would come from the paste itself.
    const QMap<QString, qint64> homeBefore = treeCensus(*context);
    ASSERT_TRUE(SourceRelation::canPasteSourceRelationFromPasteboard(pasteboard(), otherTree));
    Ref<SourceRelation> pasted =
        SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), otherTree, nullptr, foreignPerson.get());
    ASSERT_TRUE(pasted);
    // The copy must belong to the other context. A link to the original would join objects of two
    // stores.
    Ref<Source> copy = as<Source>(pasted->source());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->managedObjectContext(), &otherTree);
    EXPECT_EQ(copy->title(), QStringLiteral("Census 1900"));
    EXPECT_EQ(pasted->sourceContainer().get(), foreignPerson.get());
    EXPECT_EQ(pasted->page(), QStringLiteral("sheet 12"));
    EXPECT_EQ(pasted->information().toLongLong(), 1);
    ASSERT_EQ(pasted->notes().size(), 1);
    EXPECT_EQ(pasted->notes().first()->valueForKey(QStringLiteral("text")).toString(), QStringLiteral("Household of five"));
    EXPECT_EQ(treeCensus(*context), homeBefore) << "the copied tree is left as it was";

    // Pasting again cites the copy instead of making another one.
    BaseObjectRef event = as<BaseObject>(otherTree.insertNewObject(QStringLiteral("PersonEvent")));
    // Pasted onto a different record, so reusing the copy depends on the source and the tree, not
    // on the container. The count of 1 afterwards confirms that no second source was made.
    Ref<SourceRelation> again = SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), otherTree, nullptr, event.get());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->source().get(), copy.get());
    EXPECT_EQ(ContextAdditions::sourceCountInContext(otherTree), 1);

    // Once the copy is gone, the next paste makes a new one.
    ASSERT_TRUE(ContextAdditions::removeSource(otherTree, copy.get()));
    Ref<SourceRelation> afterRemoval =
        SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), otherTree, nullptr, event.get());
    ASSERT_TRUE(afterRemoval);
    EXPECT_NE(afterRemoval->source().get(), copy.get());
    EXPECT_EQ(as<Source>(afterRemoval->source())->title(), QStringLiteral("Census 1900"));
    EXPECT_EQ(ContextAdditions::sourceCountInContext(otherTree), 1);

    // In its own tree the citation still cites its own source.
    Ref<SourceRelation> home = SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, nullptr, insert("Family").get());
    ASSERT_TRUE(home);
    EXPECT_EQ(home->source().get(), source.get());
    EXPECT_EQ(ContextAdditions::sourceCountInContext(*context), 1);

    // A paste onto something that cites nothing makes no copy either.
    BaseObjectRef toDo = as<BaseObject>(otherTree.insertNewObject(QStringLiteral("ToDo")));
    // The count is read just before the attempt because a paste that creates the source first and
    // then rejects the container would leave an uncited source behind.
    const qint64 sourcesBefore = ContextAdditions::sourceCountInContext(otherTree);
    EXPECT_FALSE(SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), otherTree, nullptr, toDo.get()));
    EXPECT_EQ(ContextAdditions::sourceCountInContext(otherTree), sourcesBefore);
}

TEST_F(SourceTest, IDsThatDoNotNameALiveSourceHerePasteAsACopyOnlyWithATitle)
{
    Ref<Source> source = makeSource(QStringLiteral("Land register"));
    BaseObjectRef person = insert("Person");
    // The ID is read while the source is alive, then the source is removed. The result is a
    // well-formed ID of this very store that no longer names a live object.
    const QString deletedSourceID = [&] {
        Ref<Source> gone = makeSource(QStringLiteral("Gone"));
        const QString id = gone->objectIDString();
        EXPECT_TRUE(ContextAdditions::removeSource(*context, gone.get()));
        return id;
    }();
    // Well-formed, but naming a store other than the one open here.
    const QString foreignID = QStringLiteral("x-orvanta://00000000-0000-0000-0000-000000000001/Source/p1");
    struct Case {
        const char* what;
        QString sourceID;
        bool withTitle;
    };
    // Each ID fails in its own way: wrong store, unreadable, right store but wrong entity, or
    // deleted. With a title the paste falls back to a copy; in the older form without one there is
    // nothing to build from and it must be refused.
    const Case cases[] = {
        {"another tree's source", foreignID, true},
        {"a malformed ID", QStringLiteral("x-orvanta://nowhere/Source/pZZ"), true},
        {"the ID of a person here", person->objectIDString(), true},
        {"a deleted source", deletedSourceID, true},
        {"another tree's source, older form", foreignID, false},
        {"a malformed ID, older form", QStringLiteral("not an ID"), false},
        {"the ID of a person here, older form", person->objectIDString(), false},
    };
    for (const Case& c : cases) {
        // Written by hand, since copying a real citation would put a valid ID on the pasteboard.
        QVariantMap plist{{QStringLiteral("sourceID"), c.sourceID}, {QStringLiteral("page"), QStringLiteral("fol. 9")}};
        if (c.withTitle) plist.insert(QStringLiteral("sourceTitle"), QStringLiteral("Copied register"));
        pasteboard().clearContents();
        ASSERT_TRUE(pasteboard().setPropertyList(plist, SourceRelation::pasteboardType)) << c.what;
        BaseObjectRef target = insert("Person");
        // Taken after the target is inserted, so the target is part of the baseline and a refused
        // paste has to leave the tree exactly equal to it.
        const QMap<QString, qint64> before = treeCensus(*context);
        EXPECT_EQ(SourceRelation::canPasteSourceRelationFromPasteboard(pasteboard(), *context), c.withTitle) << c.what;
        Ref<SourceRelation> pasted = SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, nullptr, target.get());
        // The older form must fail without side effects. The remaining checks need a pasted
        // citation, so the loop moves on here.
        if (!c.withTitle) {
            EXPECT_FALSE(pasted) << c.what;
            EXPECT_EQ(treeCensus(*context), before) << c.what;
            continue;
        }
        ASSERT_TRUE(pasted) << c.what;
        Ref<Source> cited = as<Source>(pasted->source());
        // Matters most for the person's ID: it finds a live object in this tree, but that object
        // must not end up as the cited source.
        ASSERT_TRUE(cited) << c.what << ": never anything but a source";
        EXPECT_NE(cited.get(), source.get()) << c.what;
        EXPECT_EQ(cited->title(), QStringLiteral("Copied register")) << c.what;
        EXPECT_EQ(pasted->page(), QStringLiteral("fol. 9")) << c.what;
        EXPECT_EQ(pasted->sourceContainer().get(), target.get()) << c.what;
        // The person whose ID posed as a source must not gain a citation; the new one belongs to
        // the target alone.
        EXPECT_TRUE(person->objectsForKey(QStringLiteral("sourceRelations")).isEmpty()) << c.what;
    }
}

TEST_F(SourceTest, MalformedPasteboardIsRefused)
{
    Ref<Source> source = makeSource(QStringLiteral("Register"));
    const QString id = source->objectIDString();
    BaseObjectRef person = insert("Person");
    // Takes the map by value and adds the ID of a live source. Rows built with it therefore have a
    // single defect, and the refusal can be put down to that entry.
    auto withID = [&id](QVariantMap extra) {
        extra.insert(QStringLiteral("sourceID"), id);
        return QVariant(extra);
    };
    // Covers wrong containers, missing or unusable IDs and wrong types or ranges in optional
    // entries. A bad optional entry rejects the whole paste and is not just dropped: quality 3
    // lies past the last code 2, and a numeric title is refused even though the ID is valid. A
    // title with no ID entry is refused as well, so the title serves only to back up an ID.
    const struct {
        const char* what;
        QVariant plist;
    } cases[] = {
        {"a list", QVariantList{id}},
        {"a bare string", id},
        {"no source", QVariantMap{{QStringLiteral("page"), QStringLiteral("1")}}},
        {"a numeric source", QVariantMap{{QStringLiteral("sourceID"), 42}}},
        {"a malformed ID", QVariantMap{{QStringLiteral("sourceID"), QStringLiteral("x-orvanta://nowhere/Source/pZZ")}}},
        {"a page that is a list", withID({{QStringLiteral("page"), QVariantList{}}})},
        {"quality out of range", withID({{QStringLiteral("quality"), 3}})},
        {"quality as text", withID({{QStringLiteral("quality"), QStringLiteral("0")}})},
        {"negative evidence", withID({{QStringLiteral("evidence"), -1}})},
        {"notes that are not a list", withID({{QStringLiteral("notes"), QStringLiteral("note")}})},
        {"notes holding a number", withID({{QStringLiteral("notes"), QVariantList{1}}})},
        {"a title that is a number", withID({{QStringLiteral("sourceTitle"), 7}})},
        {"a title but no source", QVariantMap{{QStringLiteral("sourceTitle"), QStringLiteral("Register")}}},
    };
    for (const auto& c : cases) {
        pasteboard().clearContents();
        // Storing must succeed, which shows that the refusal below comes from reading the citation
        // and not from an empty pasteboard.
        ASSERT_TRUE(pasteboard().setPropertyList(c.plist, SourceRelation::pasteboardType)) << c.what;
        // Both entry points are checked because the query and the actual paste have to agree; a
        // caller may paste without asking first.
        EXPECT_FALSE(SourceRelation::canPasteSourceRelationFromPasteboard(pasteboard(), *context)) << c.what;
        EXPECT_FALSE(SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, nullptr, person.get()))
            << c.what;
    }
    pasteboard().clearContents();
    // Puts raw bytes under the citation type, bypassing setPropertyList, so the reader meets data
    // that cannot be parsed at all.
    pasteboard().setData(QByteArrayLiteral("\x01{not json"), SourceRelation::pasteboardType);
    EXPECT_FALSE(SourceRelation::canPasteSourceRelationFromPasteboard(pasteboard(), *context));
    EXPECT_FALSE(SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, nullptr, person.get()));
    // Checked once after all the failed pastes: a citation left behind by any of them would still
    // be on the person.
    EXPECT_TRUE(person->objectsForKey(QStringLiteral("sourceRelations")).isEmpty());

    // Other types are not read, however much they look like a citation.
    pasteboard().clearContents();
    // The ID is valid and the property list would paste under the right type, so what decides here
    // is the type name alone.
    pasteboard().setString(id, Pasteboard::StringType);
    pasteboard().setPropertyList(withID({{QStringLiteral("sourceTitle"), QStringLiteral("Register")}}),
                                 QStringLiteral("SourceRelation"));
    EXPECT_FALSE(SourceRelation::canPasteSourceRelationFromPasteboard(pasteboard(), *context));
    EXPECT_FALSE(SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, nullptr, person.get()));
    EXPECT_TRUE(person->objectsForKey(QStringLiteral("sourceRelations")).isEmpty());

    // The minimal well-formed form pastes.
    pasteboard().clearContents();
    // Just the source ID, with no page, assessment, notes or title. It shows that the refusals
    // above are not caused by missing optional entries.
    pasteboard().setPropertyList(withID({}), SourceRelation::pasteboardType);
    EXPECT_TRUE(SourceRelation::createNewSourceRelationFromPasteboard(pasteboard(), *context, nullptr, person.get()));
}

// ---------------------------------------------------------------- sources and repositories

TEST_F(SourceTest, DescriptionsFallBackToUnnamedTexts)
{
    // Inserted without makeSource, which would set a title and hide the fallback text.
    Ref<Source> source = insert<Source>("Source");
    EXPECT_EQ(source->valueForKey(QStringLiteral("objectDescription")).toString(), QStringLiteral("Unnamed Source"));
    source->setTitle(QStringLiteral("Land records"));
    source->setAuthor(QStringLiteral("County clerk"));
    EXPECT_EQ(source->valueForKey(QStringLiteral("objectDescription")).toString(), QStringLiteral("Land records"));
    // The search text joins title and author with a space, while the description above uses the
    // title alone.
    EXPECT_EQ(source->stringForSearching(), QStringLiteral("Land records County clerk"));

    Ref<SourceRepository> repository = insert<SourceRepository>("SourceRepository");
    // A repository without a name falls back to its localized entity name, unlike a source, which
    // has an "Unnamed" text.
    EXPECT_EQ(repository->objectDescription(), BaseObject::localizedEntityName(QStringLiteral("SourceRepository")));
    repository->setName(QStringLiteral("State Archive"));
    EXPECT_EQ(repository->valueForKey(QStringLiteral("objectDescription")).toString(), QStringLiteral("State Archive"));
    EXPECT_EQ(repository->valueForKey(QStringLiteral("objectIcon")).toString(), QStringLiteral("SourceRepositoryIcon"));
    source->setSourceRepository(repository.get());
    // Setting the repository on the source is enough; the repository's list of sources follows
    // from the inverse side.
    EXPECT_EQ(repository->sources(), QList<ManagedObjectRef>{ManagedObjectRef(source.get())});
    // The setter accepts any object pointer, so it has to check the kind itself. A wrong one
    // leaves the current repository in place and does not clear it.
    source->setSourceRepository(insert("Note").get()); // not a repository: ignored
    EXPECT_EQ(source->sourceRepository().get(), repository.get());

    source->setDate(QStringLiteral("12 Mar 1850"));
    EXPECT_EQ(source->valueForKey(QStringLiteral("dateAsDate")).toDateTime().date(), QDate(1850, 3, 12));
    // The date is stored as free text and the real date is derived from it. Text that cannot be
    // parsed gives an invalid value, not some default date.
    source->setDate(QStringLiteral("sometime"));
    EXPECT_FALSE(source->valueForKey(QStringLiteral("dateAsDate")).isValid());
}

TEST_F(SourceTest, MediaOfASourceFollowTheirOrderAndAreObservable)
{
    Ref<Source> source = makeSource(QStringLiteral("Photographs"));
    QObject owner;
    int heard = 0;
    source->addObserver(&owner, QStringLiteral("media"), 0,
                        [&heard](KeyValueCoding*, const QString&, const KeyValueChange&) { ++heard; });
    // Media hang on a source through a MediaRelation that carries the order. The medium is
    // returned, not the relation, because media() answers the media themselves.
    auto attach = [&](qint64 order) {
        ManagedObjectRef medium = context->insertNewObject(QStringLiteral("MediaURL"));
        ManagedObjectRef relation = context->insertNewObject(QStringLiteral("MediaRelation"));
        relation->setValueForKey(order, QStringLiteral("order"));
        relation->setObjectForKey(medium.get(), QStringLiteral("baseMedia"));
        relation->setObjectForKey(source.get(), QStringLiteral("mediaContainer"));
        return medium;
    };
    // Attached in reverse, with order 1 before order 0. If media() followed insertion the list
    // would come out as second, first and the comparison would fail.
    ManagedObjectRef second = attach(1);
    ManagedObjectRef first = attach(0);
    // One notification or more per attachment is expected, although the change is made on the
    // relation and not on the source.
    EXPECT_GE(heard, 2);
    EXPECT_EQ(source->media(), (QList<ManagedObjectRef>{first, second}));
    EXPECT_EQ(source->valueForKey(QStringLiteral("media")).toList().size(), 2);
}

// ---------------------------------------------------------------- to-dos

TEST_F(SourceTest, ToDoCodesHaveTextsAndIconsUntilTheLastValue)
{
    // lastValue is the highest valid code, so a list has lastValue + 1 entries; the to-do types
    // run from 0 to 4 and give five texts.
    const struct {
        QString (*fn)(qint64);
        qint64 lastValue;
        const char* firstText;
    } lists[] = {
        {&ToDo::localizedToDoTypeForType, 4, "General"},
        {&ToDo::localizedToDoTypeForPriority, 2, "Low"},
        {&ToDo::localizedToDoStatusForStatus, 3, "Open"},
        {&ToDo::iconForPriority, 2, "ToDoPriorityLowIcon"},
        {&ToDo::iconForStatus, 3, "ToDoStatusOpenIcon"},
    };
    for (const auto& list : lists) {
        EXPECT_EQ(list.fn(0), QString::fromLatin1(list.firstText));
        // Collects the texts of one list to catch two codes sharing the same text or icon name.
        QStringList seen;
        for (qint64 n = 0; n <= list.lastValue; ++n) {
            const QString text = list.fn(n);
            EXPECT_FALSE(text.isEmpty()) << list.firstText << " " << n;
            // A leading underscore means the lookup returned the key itself because no translation
            // was found.
            EXPECT_FALSE(text.startsWith(QLatin1Char('_'))) << "untranslated key " << text.toStdString();
            EXPECT_FALSE(seen.contains(text)) << text.toStdString();
            seen.append(text);
        }
        EXPECT_TRUE(list.fn(list.lastValue + 1).isNull()) << list.firstText;
        EXPECT_TRUE(list.fn(-1).isNull()) << list.firstText;
    }
    EXPECT_EQ(ToDo::localizedToDoStatusForStatus(ToDo::StatusInProgress), QStringLiteral("In Progress"));
}

TEST_F(SourceTest, ToDoIconsAndDueDateFollowTheirValues)
{
    Ref<ToDo> toDo = insert<ToDo>("ToDo");
    EXPECT_EQ(toDo->titleOrUnnamedString(), QStringLiteral("Unnamed To-Do"));
    QObject owner;
    QStringList heard;
    for (const char* key : {"statusIcon", "priorityIcon", "dueDateAsDate"})
        toDo->addObserver(&owner, QString::fromLatin1(key), 0,
                          [&heard](KeyValueCoding*, const QString& k, const KeyValueChange&) { heard.append(k); });
    toDo->setStatus(ToDo::StatusClosed);
    toDo->setPriority(2);
    toDo->setDueDate(QStringLiteral("1 Jan 2000"));
    // A whole-list comparison: each setter must announce exactly its own derived key, once, in the
    // order of the calls. Setting the status must not announce the priority icon, for example.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("statusIcon"), QStringLiteral("priorityIcon"), QStringLiteral("dueDateAsDate")}));
    EXPECT_EQ(toDo->valueForKey(QStringLiteral("statusIcon")).toString(), QStringLiteral("ToDoStatusClosedIcon"));
    EXPECT_EQ(toDo->valueForKey(QStringLiteral("priorityIcon")).toString(), QStringLiteral("ToDoPriorityHighIcon"));
    EXPECT_EQ(toDo->valueForKey(QStringLiteral("dueDateAsDate")).toDateTime().date(), QDate(2000, 1, 1));
    // The due date of 1 January 2000 has passed, so the closed status alone keeps the to-do from
    // being overdue. Reopening it below turns the answer round without touching the date.
    EXPECT_FALSE(toDo->isOverdue()) << "closed";
    toDo->setStatus(ToDo::StatusOpen);
    EXPECT_TRUE(toDo->isOverdue());
    toDo->setDueDate(QStringLiteral("tomorrow-ish"));
    EXPECT_FALSE(toDo->valueForKey(QStringLiteral("dueDateAsDate")).isValid());
    // Open, but without a readable due date there is nothing to be late for.
    EXPECT_FALSE(toDo->isOverdue());
    // The setter stores a code beyond the last known status 3, and the icon lookup answers an
    // invalid value for it.
    toDo->setStatus(9); // a code from a newer version: no icon, no crash
    EXPECT_FALSE(toDo->valueForKey(QStringLiteral("statusIcon")).isValid());
}

TEST_F(SourceTest, AddObjectsToToDoTakesRecordsOfThisTreeOnce)
{
    Ref<ToDo> toDo = insert<ToDo>("ToDo");
    BaseObjectRef person = insert("Person");
    BaseObjectRef family = insert("Family");
    ManagedObjectRef label = context->insertNewObject(QStringLiteral("Label"));           // not a record
    ManagedObjectRef coordinate = context->insertNewObject(QStringLiteral("Coordinate")); // not a record
    ManagedObjectContext otherTree(orvantaModel());
    ASSERT_TRUE(otherTree.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("other.sqlite")),
                                    ManagedObjectContext::OpenMode::CreateIfMissing));
    ManagedObjectRef foreign = otherTree.insertNewObject(QStringLiteral("Person"));

    // Of the seven entries two count: the first person and the family. The label and the
    // coordinate are not records, one entry is null, one belongs to another tree and the second
    // person is a duplicate within the same call. Unusable entries are skipped and do not make the
    // call fail.
    EXPECT_EQ(toDo->addObjectsToToDo({ManagedObjectRef(person.get()), label, ManagedObjectRef(), coordinate, foreign,
                                      ManagedObjectRef(person.get()), ManagedObjectRef(family.get())}),
              2);
    EXPECT_EQ(toDo->objects().size(), 2);
    EXPECT_TRUE(contains(toDo->objects(), person.get()));
    EXPECT_TRUE(contains(toDo->objects(), family.get()));
    EXPECT_TRUE(contains(person->objectsForKey(QStringLiteral("toDos")), toDo.get()));
    EXPECT_EQ(toDo->addObjectsToToDo({ManagedObjectRef(person.get())}), 0) << "already there";

    // The return value tells whether something was removed, so the second call for the same person
    // answers false.
    EXPECT_TRUE(toDo->removeObjectFromToDo(person.get()));
    EXPECT_FALSE(toDo->removeObjectFromToDo(person.get()));
    EXPECT_EQ(toDo->objects(), QList<ManagedObjectRef>{ManagedObjectRef(family.get())});
}

// ---------------------------------------------------------------- persistence

TEST_F(SourceTest, ValuesSurviveSaveAndReopen)
{
    // Objects belong to the context that is open now, so only their ID strings are carried over
    // the reopen and resolved again afterwards.
    QString sourceID, citationID, unassessedID, toDoID, personID, repositoryID;
    {
        Ref<Source> source = makeSource(QStringLiteral("Parish register"));
        source->setAuthor(QStringLiteral("Rev. Holm"));
        source->setReferenceNumber(QStringLiteral("PR-7"));
        source->setDate(QStringLiteral("1799"));
        Ref<SourceRepository> repository = insert<SourceRepository>("SourceRepository");
        repository->setName(QStringLiteral("Diocesan archive"));
        repository->setUrl(QStringLiteral("https://archive.example"));
        source->setSourceRepository(repository.get());
        BaseObjectRef person = insert("Person");
        Ref<SourceRelation> citation = source->addObjectToSource(person.get());
        citation->setPage(QStringLiteral("p. 4"));
        citation->setQuality(2);
        citation->setInformation(0);
        citation->setEvidence(3);
        // Left without any assessment, to check that unset values are not stored as 0, which would
        // read back as the best quality.
        Ref<SourceRelation> unassessed = source->addObjectToSource(insert("Place").get());
        Ref<ToDo> toDo = insert<ToDo>("ToDo");
        toDo->setTitle(QStringLiteral("Find baptism"));
        // A date without a day. It has to come back as typed, not normalized to a full date.
        toDo->setDueDate(QStringLiteral("Mar 2031"));
        toDo->setNote(QStringLiteral("Ask the archive"));
        toDo->setPriority(1);
        toDo->setType(2);
        toDo->setStatus(ToDo::StatusWaiting);
        toDo->addObjectsToToDo({ManagedObjectRef(person.get())});
        sourceID = source->objectIDString();
        citationID = citation->objectIDString();
        unassessedID = unassessed->objectIDString();
        toDoID = toDo->objectIDString();
        personID = person->objectIDString();
        repositoryID = repository->objectIDString();
    }
    reopen();

    Ref<Source> source = as<Source>(context->objectForID(sourceID));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->title(), QStringLiteral("Parish register"));
    EXPECT_EQ(source->author(), QStringLiteral("Rev. Holm"));
    EXPECT_EQ(source->referenceNumber(), QStringLiteral("PR-7"));
    EXPECT_EQ(source->date(), QStringLiteral("1799"));
    EXPECT_EQ(source->sourceRepository()->objectIDString(), repositoryID);
    EXPECT_EQ(as<SourceRepository>(source->sourceRepository())->url(), QStringLiteral("https://archive.example"));
    EXPECT_EQ(source->sourceRelations().size(), 2);

    Ref<SourceRelation> citation = as<SourceRelation>(context->objectForID(citationID));
    ASSERT_TRUE(citation);
    EXPECT_EQ(citation->page(), QStringLiteral("p. 4"));
    // Follows from the saved codes: quality 2 gives 3-2 = 1, information 0 gives 3-0 = 3 and
    // evidence 3 gives 4-3 = 1, so 131. A lost or swapped code would change a digit.
    EXPECT_EQ(citation->valueToSortByCertainty(), 131);
    EXPECT_EQ(citation->sourceContainer()->objectIDString(), personID);
    Ref<SourceRelation> unassessed = as<SourceRelation>(context->objectForID(unassessedID));
    ASSERT_TRUE(unassessed);
    EXPECT_FALSE(unassessed->quality().isValid()) << "nil stays nil, not 0";
    EXPECT_EQ(unassessed->valueToSortByCertainty(), 0);

    Ref<ToDo> toDo = as<ToDo>(context->objectForID(toDoID));
    ASSERT_TRUE(toDo);
    EXPECT_EQ(toDo->title(), QStringLiteral("Find baptism"));
    EXPECT_EQ(toDo->dueDate(), QStringLiteral("Mar 2031"));
    EXPECT_EQ(toDo->note(), QStringLiteral("Ask the archive"));
    EXPECT_EQ(toDo->priority(), 1);
    EXPECT_EQ(toDo->type(), 2);
    EXPECT_EQ(toDo->status(), ToDo::StatusWaiting);
    ASSERT_EQ(toDo->objects().size(), 1);
    EXPECT_EQ(toDo->objects().first()->objectIDString(), personID);
}

} // namespace SourceTestSupport
