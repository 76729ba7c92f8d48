/*
 * Checks how a book keeps its tree of chapters, sections and report entries, from creation through
 * moving, copying, undo, deletion and reopening. Fake report classes go into the shared generator
 * registry, and the fixtures build on one another: one clears the registry around a test, the next
 * lays out a named book in the fixture's context. Tests change that book through its own methods
 * and then read the order back as lists of names. Some of them reopen the store to see that the
 * order or the generator options were kept. The registry starts empty, so a test that needs the
 * fake classes has to register them itself.
 */
#include "OrvantaCore/Model/Book.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QObject>
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace Platform;

namespace BookTestSupport {

// Stands for a report renderer: keeps one option, stored as bytes.
class FakeBookGenerator : public Object {
public:
    // Filled by the factory and read back by optionsData in fakeClass, so a test can follow the
    // bytes from an editor's generator into the store and out again.
    QByteArray options;
};

// These names are the registry keys, and fakeClass also derives the visible texts from them:
// "FakeChart" gets the title "FakeChart Title" and the icon "FakeChartIcon". The title and icon
// tests rebuild those strings by the same rule, so the suffixes have to stay in step.
const QString fakePersonReport = QStringLiteral("FakePersonReport");
const QString fakeFamilyReport = QStringLiteral("FakeFamilyReport");
const QString fakeListReport = QStringLiteral("FakeListReport");
const QString fakeTitlePage = QStringLiteral("FakeTitlePage");
const QString fakeChart = QStringLiteral("FakeChart");

// Builds a class entry whose two functions mirror each other: factory turns stored bytes into a
// generator, optionsData turns a generator back into bytes. What one writes the other must read,
// or options would not survive a reopen.
BookGeneratorClass fakeClass(const QString& name, BookGeneratorKind kind)
{
    BookGeneratorClass cls;
    cls.className = name;
    cls.kind = kind;
    cls.displayName = name + QStringLiteral(" Title");
    cls.iconName = name + QStringLiteral("Icon");
    cls.hasOptions = true;
    cls.factory = [](const QByteArray& data) {
        Ref<FakeBookGenerator> g(new FakeBookGenerator);
        g->options = data;
        return Ref<Object>(g.get());
    };
    // The cast gives null for a null pointer or for a generator of another type, and the answer is
    // then an empty array.
    cls.optionsData = [](const Object* g) {
        const auto* fake = dynamic_cast<const FakeBookGenerator*>(g);
        return fake ? fake->options : QByteArray();
    };
    return cls;
}

// Leaves the registry empty by default, because some tests check what sections answer when no
// class is known.
class BookTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        // The registry is one object shared by the tests of the process. It is cleared here as
        // well as in TearDown, so classes left by an earlier test cannot appear among the
        // available ones.
        BookGeneratorRegistry::shared().removeAllGeneratorClasses();
    }
    void TearDown() override { BookGeneratorRegistry::shared().removeAllGeneratorClasses(); }

    // Registers one class per generator kind, so a section that lists its available classes should
    // find exactly one match. Calling it after the book is built is fine: the tests do so, and the
    // sections still find the classes.
    void registerFakes()
    {
        auto& registry = BookGeneratorRegistry::shared();
        registry.registerGeneratorClass(fakeClass(fakePersonReport, BookGeneratorKind::PersonBased));
        registry.registerGeneratorClass(fakeClass(fakeFamilyReport, BookGeneratorKind::FamilyBased));
        registry.registerGeneratorClass(fakeClass(fakeListReport, BookGeneratorKind::ObjectsBased));
        BookGeneratorClass title = fakeClass(fakeTitlePage, BookGeneratorKind::Generic);
        // A class may set the type that its generic section reports: type() then gives this string
        // and not the general one for generic sections.
        title.itemType = QStringLiteral("BookTitlePageType");
        title.hasOptions = false;
        // Gives one warning while the item has no name and none once it is named, so a test can
        // switch the warning off with setName. The item is used without a check and must not be
        // null.
        title.warnings = [](const Object*, const BookBaseItem* item) -> QVariantList {
            if (!item->name().isEmpty()) return {};
            return {QVariantMap{{BookWarningKey, QStringLiteral("_Fake_NoName")}, {BookResolveActionKey, 1}}};
        };
        registry.registerGeneratorClass(title);
        registry.registerGeneratorClass(fakeClass(fakeChart, BookGeneratorKind::Diagram));
    }

    // The book comes with three chapters: preface, content, appendix. Tests therefore take the
    // content chapter with at(1).
    BookRef newBook() { return Book::createNewBook(*context, QStringLiteral("Our Family"), QStringLiteral("Anna")); }

    // Inserts the record into the fixture's context, the same one that holds the book. Note the
    // argument order of setValueForKey: value first, then key.
    ManagedObjectRef person(const QString& first, const QString& last)
    {
        ManagedObjectRef p = context->insertNewObject(QStringLiteral("Person"));
        p->setValueForKey(first, QStringLiteral("firstName"));
        p->setValueForKey(last, QStringLiteral("lastName"));
        return p;
    }

    // Keeps the order of the items, so one comparison checks both membership and position. Items
    // without a name appear as empty strings.
    static QStringList names(const QList<BookBaseItemRef>& items)
    {
        QStringList result;
        for (const BookBaseItemRef& i : items) result.append(i->name());
        return result;
    }
};

// A book with one content chapter holding sections S1..S3 and a second
// content chapter with T1, each section named so orders read easily.
class BookStructureTest : public BookTest {
protected:
    // A failed ASSERT here ends the set-up, and the test body is then not run, so tests may use
    // book without checking it first.
    void SetUp() override
    {
        BookTest::SetUp();
        book = newBook();
        ASSERT_TRUE(book);
        first = book->bookChapters().at(1);
        first->setName(QStringLiteral("C1"));
        // The index −1 means the end of the content chapters, not of the book: the new chapter
        // lands before the appendix and the order becomes P C1 C2 A.
        second = book->addContentChapterAtIndex(-1);
        second->setName(QStringLiteral("C2"));
        book->prefaceChapter()->setName(QStringLiteral("P"));
        book->appendixChapter()->setName(QStringLiteral("A"));
        // Each section is appended with −1, so the loop order S1, S2, S3 is also the order in the
        // chapter.
        for (const char* n : {"S1", "S2", "S3"}) book->addPersonSectionInChapter(first.get(), -1)->setName(QLatin1String(n));
        book->addFamilySectionInChapter(second.get(), -1)->setName(QStringLiteral("T1"));
    }

    // Searches the direct children of each chapter in book order and returns the first match, or a
    // null reference. Entries inside a section are not searched. After a chapter is copied two
    // sections share a name and the earlier one wins, so take the reference before copying.
    BookBaseItemRef section(const char* n) const
    {
        for (const BookChapterRef& c : book->bookChapters())
            for (const BookBaseItemRef& s : c->orderedChildren())
                if (s->name() == QLatin1String(n)) return s;
        return {};
    }
    // Finds a chapter by name and returns it as a general item, the type that the lists passed to
    // addItems and the drop checks need.
    BookBaseItemRef chapter(const char* n) const
    {
        for (const BookChapterRef& c : book->bookChapters())
            if (c->name() == QLatin1String(n)) return BookBaseItemRef(c.get());
        return {};
    }

    // Tests that reopen the store set these references to null first and look the book up again by
    // its ID.
    BookRef book;
    BookChapterRef first, second;
};

// The preface is always first and the appendix last, whatever index or order of calls is used to
// add chapters.
TEST_F(BookTest, NewBookHasPrefaceContentAndAppendixAndKeepsThemInPlace)
{
    BookRef book = newBook();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->title(), QStringLiteral("Our Family"));
    EXPECT_EQ(book->author(), QStringLiteral("Anna"));
    EXPECT_TRUE(book->date().isValid());

    const QList<BookChapterRef> chapters = book->bookChapters();
    ASSERT_EQ(chapters.size(), 3);
    EXPECT_EQ(chapters[0].get(), book->prefaceChapter().get());
    EXPECT_EQ(chapters[1]->chapterType(), BookChapter::Content);
    EXPECT_EQ(chapters[2].get(), book->appendixChapter().get());
    for (const BookChapterRef& c : chapters) {
        EXPECT_EQ(c->type(), QStringLiteral("BookChapterType"));
        EXPECT_EQ(c->containingBook().get(), book.get());
    }
    // Read by key as the outline does.
    EXPECT_EQ(book->valueForKey(QStringLiteral("orderedChildren")).toList().size(), 3);

    // A book has at most one preface and one appendix. The error argument may be left out, as the
    // appendix call shows; the refusal is then seen from the null result alone.
    Error error;
    EXPECT_FALSE(book->addPrefaceChapter(&error));
    EXPECT_EQ(error.code(), BookDuplicateChapterError);
    EXPECT_FALSE(book->addAppendixChapter());
    EXPECT_EQ(book->bookChapters().size(), 3) << "a refused chapter is not added";

    // Content chapters never go before the preface or after the appendix.
    BookChapterRef atZero = book->addContentChapterAtIndex(0);
    BookChapterRef atEnd = book->addContentChapterAtIndex(-1);
    BookChapterRef beyond = book->addContentChapterAtIndex(99);
    // Traced from P C A: index 0 is moved up to 1, giving P atZero C A. The index −1 then inserts
    // before the appendix, and 99 is brought down to the same place. The result is P atZero C
    // atEnd beyond A, hence the positions 1, 3, 4 and 5.
    const QList<BookChapterRef> after = book->bookChapters();
    ASSERT_EQ(after.size(), 6);
    EXPECT_EQ(after[1].get(), atZero.get());
    EXPECT_EQ(after[3].get(), atEnd.get());
    EXPECT_EQ(after[4].get(), beyond.get());
    EXPECT_EQ(after[5].get(), book->appendixChapter().get());

    // With false as the last argument the book starts without chapters, so the order of adding
    // them can be chosen freely.
    BookRef bare = Book::createNewBook(*context, QStringLiteral("Bare"), QString(), false);
    EXPECT_TRUE(bare->bookChapters().isEmpty());
    EXPECT_FALSE(bare->prefaceChapter());
    // Added as appendix, preface, content on purpose: the book sorts them by their role, not by
    // the time they were added.
    BookChapterRef appendix = bare->addAppendixChapter();
    BookChapterRef preface = bare->addPrefaceChapter();
    BookChapterRef content = bare->addContentChapterAtIndex(-1);
    // The extra parentheses around the list are needed, since the preprocessor would otherwise
    // split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(bare->orderedChildren(), (QList<BookBaseItemRef>{BookBaseItemRef(preface.get()), BookBaseItemRef(content.get()),
                                                               BookBaseItemRef(appendix.get())}));
}

TEST_F(BookStructureTest, SectionsGoIntoChaptersOfTheBookAtTheirIndex)
{
    BookBaseItemRef atStart = book->addPersonSectionInChapter(first.get(), 0);
    atStart->setName(QStringLiteral("S0"));
    // The index counts the children as they are now, with S0 already in place: in S0 S1 S2 S3,
    // index 2 is the place before S2, which gives S0 S1 F S2 S3.
    BookBaseItemRef inMiddle = book->addFamilySectionInChapter(first.get(), 2);
    inMiddle->setName(QStringLiteral("F"));
    EXPECT_EQ(names(first->orderedChildren()), (QStringList{"S0", "S1", "F", "S2", "S3"}));
    EXPECT_EQ(inMiddle->type(), QStringLiteral("BookFamilySectionType"));
    EXPECT_EQ(inMiddle->parent().get(), first.get());
    EXPECT_EQ(inMiddle->containingBook().get(), book.get());
    EXPECT_EQ(first->valueForKey(QStringLiteral("orderedChildren")).toList().size(), 5);
    EXPECT_FALSE(first->isLeafNode());

    BookRef other = newBook();
    Error error;
    EXPECT_FALSE(book->addPersonSectionInChapter(other->bookChapters().at(1).get(), 0)) << "chapter of another book";
    EXPECT_FALSE(book->addSectionInChapter(nullptr, QStringLiteral("BookPersonSection"), 0, QString(), &error));
    EXPECT_EQ(error.code(), BookNoChapterError);
    // The wrong names cover a chapter, the common base of person and family sections, an entry, a
    // record and a name that means nothing. They share one error code, unlike the null chapter
    // above.
    for (const char* wrong : {"BookChapter", "BookBaseObjectSection", "BookReportGeneratorPerson", "Person", "Nonsense"}) {
        // A fresh error for each name, so a code left by the previous pass cannot satisfy the
        // check.
        Error e;
        EXPECT_FALSE(book->addSectionInChapter(first.get(), QLatin1String(wrong), 0, QString(), &e)) << wrong;
        EXPECT_EQ(e.code(), BookWrongObjectError) << wrong;
    }
    EXPECT_EQ(first->orderedChildren().size(), 5) << "refused sections leave the chapter as it was";
}

// Checks the rules for a drop without carrying one out, so the cases do not affect each other and
// can share one book.
TEST_F(BookStructureTest, DropTargetRules)
{
    BookRef other = newBook();
    BookBaseItemRef otherPreface(other->prefaceChapter().get());
    for (auto& ch : book->orderedChildren().at(1)->orderedChildren()) std::cerr << ch->name().toStdString() << " parent:" << (ch->objectForKey("parent") ? "set" : "null") << "\n";
    BookBaseItemRef s1 = section("S1");
    // Entries of a person section: its reports.
    registerFakes();
    auto* personSection = dynamic_cast<BookBaseObjectSection*>(s1.get());
    // The fake classes have to be registered before this call, because a section refuses report
    // classes that it does not offer.
    ASSERT_TRUE(personSection->updateSectionToContainReportsForClasses({fakePersonReport}));
    BookBaseItemRef entry = s1->orderedChildren().at(0);
    // T1 is a family section, so its entry needs the family-based class. Entries from two sections
    // of different kinds are then at hand for the cases below.
    BookBaseItemRef t1 = section("T1");
    ASSERT_TRUE(dynamic_cast<BookBaseObjectSection*>(t1.get())->updateSectionToContainReportsForClasses({fakeFamilyReport}));
    BookBaseItemRef otherEntry = t1->orderedChildren().at(0);

    const BookBaseItemRef P = chapter("P"), C1 = chapter("C1"), C2 = chapter("C2"), A = chapter("A");
    const BookBaseItemRef S2 = section("S2"), S3 = section("S3");
    // The book is not a BookBaseItem, so targets are held under the base type that book and items
    // share.
    ManagedObject* root = book.get();
    // The target is a bare pointer; the references declared above keep the objects alive while the
    // table is in use. The index names a gap between the target's present children, and −1 stands
    // for the end.
    struct Case {
        const char* what;
        ManagedObject* target;
        QList<BookBaseItemRef> items;
        qint64 index;
        bool valid;
    };
    // With four children the gaps run from 0 to 4. Gap 3 lies between C2 and A and is the last one
    // open to a content chapter. Here −1 is the same as gap 4, behind the appendix, and is
    // refused, whereas addContentChapterAtIndex(-1) steps back before it. The preface may take gap
    // 0 or 1, as both leave it first.
    const Case cases[] = {
        // Book order P C1 C2 A.
        {"content chapter between content chapters", root, {C2}, 1, true},
        {"content chapter at the end (−1) goes after the appendix", root, {C2}, -1, false},
        {"content chapter before the preface", root, {C2}, 0, false},
        {"content chapter after the appendix", root, {C1}, 4, false},
        {"content chapter right before the appendix", root, {C1}, 3, true},
        {"preface where it is", root, {P}, 0, true},
        {"preface just after itself", root, {P}, 1, true},
        {"preface into the middle", root, {P}, 2, false},
        {"appendix to the end", root, {A}, 4, true},
        {"appendix before a chapter", root, {A}, 2, false},
        {"two content chapters together", root, {C2, C1}, 1, true},
        {"a second preface from another book", root, {otherPreface}, 0, false},
        {"section at the top level", root, {S2}, 1, false},
        {"index beyond the children", root, {C1}, 5, false},
        {"index below −1", root, {C1}, -2, false},
        {"no items", root, {}, 1, false},
        {"a null item", root, {BookBaseItemRef()}, 1, false},
        {"the same item twice", root, {C1, C1}, 1, false},
        {"section into another chapter", C2.get(), {S2}, 0, true},
        {"section within its chapter", C1.get(), {S3}, 0, true},
        {"sections at the end of a chapter", C1.get(), {S2, S3}, -1, true},
        {"section into the preface", P.get(), {S2}, 0, true},
        {"chapter into a chapter", C1.get(), {C2}, 0, false},
        {"chapter into itself", C1.get(), {C1}, 0, false},
        {"section into a section", S2.get(), {S3}, 0, false},
        {"section into itself", S2.get(), {S2}, 0, false},
        {"section into its own entry", entry.get(), {s1}, 0, false},
        {"entry within its section", s1.get(), {entry}, 0, true},
        {"entry into another section", t1.get(), {entry}, 0, false},
        {"entry into a chapter", C1.get(), {entry}, 0, false},
        {"entry at the top level", root, {otherEntry}, 0, false},
        {"chapter and section together", C1.get(), {C2, S2}, 0, false},
    };
    for (const Case& c : cases) {
        // Adds the case's text to a failure message, which would otherwise show just two truth
        // values.
        SCOPED_TRACE(c.what);
        bool answer = false;
        // Book and BookBaseItem each have their own check, so the call goes to the book for the
        // top level and to the item for the rest.
        if (c.target == root)
            answer = book->isValidDropTargetForItems(c.items, c.index);
        else
            answer = dynamic_cast<BookBaseItem*>(c.target)->isValidDropTargetForItems(c.items, c.index);
        EXPECT_EQ(answer, c.valid);
    }

    // A section of another tree's context is refused too.
    auto otherContext = std::make_unique<ManagedObjectContext>(orvantaModel());
    // The second context gets its own store file, so the two trees share nothing but the model. It
    // is declared before the references to its objects, which are therefore released before it is.
    ASSERT_TRUE(otherContext->openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("other.sqlite")),
                                        ManagedObjectContext::OpenMode::CreateIfMissing));
    BookRef foreign = Book::createNewBook(*otherContext, QStringLiteral("F"));
    BookBaseItemRef foreignSection = foreign->addPersonSectionInChapter(foreign->bookChapters().at(1).get(), 0);
    // By kind and index this drop would be allowed, as the case of a section into another chapter
    // shows, so the refusal can come only from where the section belongs.
    EXPECT_FALSE(C1->isValidDropTargetForItems({foreignSection}, 0));
}

// The last flag of addItems chooses between moving (false) and copying (true). The steps build on
// each other, so each expected order starts from the one before.
TEST_F(BookStructureTest, MovingAndCopyingItemsKeepsTheOrder)
{
    Error error;
    // Within a chapter: S3 to the front.
    ASSERT_TRUE(book->addItems({section("S3")}, first.get(), 0, false, &error));
    EXPECT_EQ(names(first->orderedChildren()), (QStringList{"S3", "S1", "S2"}));
    // Down within the chapter: the index counts the current children.
    ASSERT_TRUE(book->addItems({section("S3")}, first.get(), 2, false));
    // In S3 S1 S2, index 2 is the gap before S2, counted with S3 still in its old place. Once S3
    // is taken out that gap has become position 1, so the result is S1 S3 S2. Without this
    // correction S3 would end up last.
    EXPECT_EQ(names(first->orderedChildren()), (QStringList{"S1", "S3", "S2"}));
    // Two sections into the other chapter, in the order given.
    ASSERT_TRUE(book->addItems({section("S2"), section("S1")}, second.get(), 0, false));
    EXPECT_EQ(names(first->orderedChildren()), (QStringList{"S3"}));
    EXPECT_EQ(names(second->orderedChildren()), (QStringList{"S2", "S1", "T1"}));
    EXPECT_EQ(section("S1")->parent().get(), second.get());
    // Chapters: C2 before C1.
    ASSERT_TRUE(book->addItems({BookBaseItemRef(second.get())}, book.get(), 1, false));
    EXPECT_EQ(names(book->orderedChildren()), (QStringList{"P", "C2", "C1", "A"}));

    // A refused drop changes nothing.
    EXPECT_FALSE(book->addItems({BookBaseItemRef(second.get())}, book.get(), 0, false, &error));
    // One refusal is for a chapter before the preface, the other for a section at the top level.
    // The order is compared after both, so neither may leave a half-done move.
    EXPECT_EQ(error.code(), BookInvalidDropError);
    EXPECT_FALSE(book->addItems({section("S3")}, book.get(), 1, false));
    EXPECT_EQ(names(book->orderedChildren()), (QStringList{"P", "C2", "C1", "A"}));

    // Copying leaves the original and copies everything below.
    ManagedObjectRef anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    // Fetched before the copy is made. The copied chapter will stand earlier in the book and hold
    // an S3 of its own, which section("S3") would then find first.
    const BookBaseItemRef s3 = section("S3");
    dynamic_cast<BookPersonSection*>(s3.get())->setPerson(anna.get());
    ASSERT_TRUE(book->addItems({BookBaseItemRef(first.get())}, book.get(), 1, true));
    const QList<BookBaseItemRef> top = book->orderedChildren();
    ASSERT_EQ(top.size(), 5);
    // The copy is a new object at both levels, chapter and section. The person is not copied: the
    // new section points to the same record as the old one.
    EXPECT_NE(top[1].get(), first.get());
    EXPECT_EQ(top[1]->name(), QStringLiteral("C1"));
    ASSERT_EQ(top[1]->orderedChildren().size(), 1);
    EXPECT_NE(top[1]->orderedChildren()[0].get(), s3.get());
    EXPECT_EQ(top[1]->orderedChildren()[0]->objectForKey(QStringLiteral("person")).get(), anna.get());
    EXPECT_EQ(first->orderedChildren(), QList<BookBaseItemRef>{s3}) << "the original keeps its section";
}

// Moves must record the order of both chapters concerned, so that undo puts S1 back in front of S2
// and not merely into its old chapter.
TEST_F(BookStructureTest, UndoOfAMoveRestoresTheOrder)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    Testing::advance(0);
    // The stack is emptied before the moves, so the undo below can only concern the group that
    // follows.
    undo.removeAllActions();

    // Both moves go into one group, so a single undo has to take back a move between chapters
    // together with one inside a chapter.
    undo.beginUndoGrouping();
    ASSERT_TRUE(book->addItems({section("S1")}, second.get(), -1, false));
    ASSERT_TRUE(book->addItems({section("S3")}, first.get(), 0, false));
    undo.endUndoGrouping();
    Testing::advance(0);
    EXPECT_EQ(names(first->orderedChildren()), (QStringList{"S3", "S2"}));
    EXPECT_EQ(names(second->orderedChildren()), (QStringList{"T1", "S1"}));

    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    Testing::advance(0);
    EXPECT_EQ(names(first->orderedChildren()), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(names(second->orderedChildren()), (QStringList{"T1"}));
    EXPECT_EQ(section("S1")->parent().get(), first.get());

    undo.redo();
    Testing::advance(0);
    EXPECT_EQ(names(first->orderedChildren()), (QStringList{"S3", "S2"}));
    EXPECT_EQ(names(second->orderedChildren()), (QStringList{"T1", "S1"}));

    // And once more: the order holds over repeated undo and redo.
    undo.undo();
    Testing::advance(0);
    EXPECT_EQ(names(first->orderedChildren()), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(names(second->orderedChildren()), (QStringList{"T1"}));
}

// The order has to be part of the stored data: both a section within its chapter and a chapter
// within the book are moved before reopening.
TEST_F(BookStructureTest, SaveAndReopenKeepsTheOrder)
{
    ASSERT_TRUE(book->addItems({section("S3")}, first.get(), 0, false));
    ASSERT_TRUE(book->addItems({BookBaseItemRef(second.get())}, book.get(), 1, false));
    // The ID is read while the object is still at hand. The references are then dropped, because
    // reopen() is followed by a fresh look-up through context.
    const qint64 bookID = book->objectID();
    book = nullptr;
    first = nullptr;
    second = nullptr;
    reopen();
    book = BookRef(dynamic_cast<Book*>(context->existingObjectWithID(bookID).get()));
    ASSERT_TRUE(book);
    EXPECT_EQ(names(book->orderedChildren()), (QStringList{"P", "C2", "C1", "A"}));
    EXPECT_EQ(book->prefaceChapter()->name(), QStringLiteral("P"));
    EXPECT_EQ(book->appendixChapter()->name(), QStringLiteral("A"));
    EXPECT_EQ(names(chapter("C1")->orderedChildren()), (QStringList{"S3", "S1", "S2"}));
    EXPECT_EQ(section("S1")->type(), QStringLiteral("BookPersonSectionType"));
    EXPECT_EQ(section("S1")->containingBook().get(), book.get());
}

// Deletion runs down the tree, from book to chapter to section to entry, and stops at the records
// that the sections point to.
TEST_F(BookStructureTest, DeletingABookOrAChapterDeletesEverythingBelow)
{
    registerFakes();
    for (auto& ch : book->orderedChildren().at(1)->orderedChildren()) std::cerr << ch->name().toStdString() << " parent:" << (ch->objectForKey("parent") ? "set" : "null") << "\n";
    BookBaseItemRef s1 = section("S1");
    ASSERT_TRUE(dynamic_cast<BookBaseObjectSection*>(s1.get())->updateSectionToContainReportsForClasses({fakePersonReport}));
    BookBaseItemRef entry = s1->orderedChildren().at(0);
    ManagedObjectRef anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    // The entry was made while the section had no person. Setting one now must also reach entries
    // that already exist.
    dynamic_cast<BookPersonSection*>(s1.get())->setPerson(anna.get());
    EXPECT_EQ(entry->objectForKey(QStringLiteral("baseObject")).get(), anna.get()) << "entries follow the section's person";

    book->deleteItems({BookBaseItemRef(first.get())});
    // The references held here still allow the deleted objects to be asked for their state.
    EXPECT_TRUE(first->isDeleted());
    EXPECT_TRUE(s1->isDeleted());
    EXPECT_TRUE(entry->isDeleted());
    EXPECT_FALSE(anna->isDeleted()) << "the records stay";
    EXPECT_FALSE(second->isDeleted());
    EXPECT_EQ(names(book->orderedChildren()), (QStringList{"P", "C2", "A"}));

    // Fetched before the book goes, as the helper walks through the book's chapters.
    BookBaseItemRef t1 = section("T1");
    ASSERT_TRUE(context->deleteObject(book.get()));
    EXPECT_TRUE(second->isDeleted());
    EXPECT_TRUE(t1->isDeleted());
    ASSERT_TRUE(context->save());
    // Counting in the store after saving shows that no item is left without a book, which the
    // flags on single objects could not show.
    FetchRequest items(QStringLiteral("BookBaseItem"));
    EXPECT_EQ(context->countForFetchRequest(items), 0);
    // The person was set on S1, so this also checks that the record's link back to its sections
    // was cleared.
    EXPECT_EQ(anna->countForKey(QStringLiteral("bookPersonSections")), 0);
}

TEST_F(BookStructureTest, TitlesIconsAndFlagsByKind)
{
    registerFakes();
    BookChapterRef preface = book->prefaceChapter();
    // The fixture named the preface "P", and a name wins over the default title. It has to be
    // cleared before the default can show; the same goes for S1 below.
    preface->setName(QString());
    EXPECT_EQ(preface->bookContentsListTitle(), QStringLiteral("Preface"));
    EXPECT_EQ(book->appendixChapter()->defaultTitle(), QStringLiteral("Appendix"));
    EXPECT_EQ(first->defaultTitle(), QStringLiteral("Chapter"));
    EXPECT_EQ(first->bookContentsListTitle(), QStringLiteral("C1")) << "a name wins over the default";
    EXPECT_TRUE(first->bookContentsListSubTitle().isNull());
    EXPECT_EQ(preface->bookContentsListIconForSize(QSizeF(28, 28)), QStringLiteral("BookPrefaceChapterIcon"));
    EXPECT_TRUE(first->showConfiguration());
    EXPECT_FALSE(first->showOptions());
    EXPECT_FALSE(first->isEditable());
    EXPECT_FALSE(first->showCounter());

    // Person section: titled after its person.
    auto* s1 = dynamic_cast<BookPersonSection*>(section("S1").get());
    s1->setName(QString());
    EXPECT_EQ(s1->defaultTitle(), QStringLiteral("Person"));
    ManagedObjectRef anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    s1->setPerson(anna.get());
    // The full name is read from the record and not spelled out, so the test does not depend on
    // how names are put together. The check for empty keeps the comparisons below from passing on
    // two empty strings.
    const QString annaName = anna->valueForKey(QStringLiteral("fullName")).toString();
    ASSERT_FALSE(annaName.isEmpty());
    EXPECT_EQ(s1->defaultTitle(), annaName);
    EXPECT_EQ(BookPersonSection::defaultTitleForPerson(anna.get()), annaName);
    EXPECT_EQ(s1->bookContentsListTitle(), annaName);
    EXPECT_EQ(s1->bookContentsListSubTitle(), QStringLiteral("Person"));
    EXPECT_EQ(s1->valueForKey(QStringLiteral("bookContentsListTitle")).toString(), annaName);
    // A record of the wrong kind is ignored and does not clear the section: the person set before
    // stays.
    s1->setPerson(context->insertNewObject(QStringLiteral("Family")).get());
    EXPECT_EQ(s1->person().get(), anna.get()) << "a family is not a person";

    auto* t1 = dynamic_cast<BookFamilySection*>(section("T1").get());
    // The family has just a woman, and its title comes from her last name. Without a family the
    // title falls back to the word for the kind.
    ManagedObjectRef family = context->insertNewObject(QStringLiteral("Family"));
    family->setObjectForKey(anna.get(), QStringLiteral("woman"));
    t1->setFamily(family.get());
    EXPECT_EQ(BookFamilySection::defaultTitleForFamily(family.get()), QStringLiteral("Miller"));
    EXPECT_EQ(BookFamilySection::defaultTitleForFamily(nullptr), QStringLiteral("Family"));
    EXPECT_EQ(t1->bookContentsListIconForSize(QSizeF(22, 22)), QStringLiteral("BookFamilySectionIcon"));

    // Report sections: titled after their generator, generic ones typed by it.
    BookBaseItemRef reports = book->addPersonBasedReportGeneratorSectionInChapter(first.get(), fakePersonReport, -1);
    EXPECT_EQ(reports->type(), QStringLiteral("BookPersonBasedReportGeneratorSectionType"));
    EXPECT_EQ(reports->defaultTitle(), fakePersonReport + QStringLiteral(" Title"));
    EXPECT_EQ(reports->bookContentsListSubTitle(), QStringLiteral("Reports for Persons"));
    EXPECT_EQ(reports->bookContentsListIconForSize(QSizeF(22, 22)), fakePersonReport + QStringLiteral("Icon"));
    EXPECT_TRUE(reports->showCounter());
    EXPECT_TRUE(reports->showOptions());
    EXPECT_TRUE(reports->isEditable());
    EXPECT_FALSE(reports->isLeafNode()) << "its persons are rows";

    // The title page class sets its own item type and has no options, which is why it differs from
    // the person reports in type() and showOptions().
    BookBaseItemRef titlePage = book->addGenericReportGeneratorSectionInChapter(first.get(), fakeTitlePage, -1);
    EXPECT_EQ(titlePage->type(), QStringLiteral("BookTitlePageType"));
    EXPECT_TRUE(titlePage->isLeafNode());
    EXPECT_FALSE(titlePage->showCounter());
    EXPECT_FALSE(titlePage->showOptions());
    // A class name that is not registered still gives a section. It uses the general type and
    // title and cannot be edited.
    BookBaseItemRef unknown = book->addGenericReportGeneratorSectionInChapter(first.get(), QStringLiteral("NotRegistered"), -1);
    EXPECT_EQ(unknown->type(), QStringLiteral("BookGenericReportGeneratorSectionType"));
    EXPECT_EQ(unknown->defaultTitle(), QStringLiteral("Section"));
    EXPECT_FALSE(unknown->isEditable());

    BookBaseItemRef chart = book->addDiagramReportGeneratorSectionInChapter(first.get(), fakeChart, -1);
    EXPECT_EQ(chart->valueForKey(QStringLiteral("diagramGeneratorClassName")).toString(), fakeChart);
    EXPECT_EQ(chart->defaultTitle(), fakeChart + QStringLiteral(" Title"));
    EXPECT_EQ(chart->localizedSectionTitle(), QStringLiteral("Chart"));
}

// A book can hold sections whose class is not registered, so each question about generators has to
// give an empty answer and not fail.
TEST_F(BookStructureTest, WithoutRegisteredGeneratorsEverythingAnswersEmpty)
{
    BookBaseItemRef reports = book->addPersonBasedReportGeneratorSectionInChapter(first.get(), fakePersonReport, -1);
    EXPECT_FALSE(reports->reportGenerator());
    EXPECT_FALSE(reports->ownReportGenerator());
    EXPECT_FALSE(reports->configuredReportGenerator());
    EXPECT_FALSE(reports->reportGeneratorClass());
    EXPECT_TRUE(reports->warnings().isEmpty());
    EXPECT_TRUE(BookBaseReportGeneratorSection::availableReportGeneratorClasses(QStringLiteral("BookPersonBasedReportGeneratorSection")).isEmpty());
    EXPECT_TRUE(BookDiagramReportGeneratorSection::availableDiagramGeneratorClasses().isEmpty());
    EXPECT_TRUE(dynamic_cast<BookBaseObjectSection*>(section("S1").get())->availableReportGeneratorClasses().isEmpty());
    EXPECT_FALSE(book->firstBookItemWithValidReportGenerator());
    EXPECT_FALSE(reports->showOptions());
    EXPECT_EQ(reports->defaultTitle(), QStringLiteral("Reports for Persons"));

    // Chapters warn when empty, whatever is registered.
    EXPECT_TRUE(first->warnings().isEmpty());
    // The preface has no sections and gives one warning. The first content chapter has S1 to S3
    // and gives none, although those sections have no reports yet.
    const QVariantList warnings = book->prefaceChapter()->warnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].toMap().value(BookWarningKey).toString(), BookNoChapterContentWarning);
}

// Follows the options from the generator in an editor to the section's stored bytes, and back into
// a new generator after reopening.
TEST_F(BookStructureTest, GeneratorsComeFromTheRegistryAndKeepTheirOptions)
{
    registerFakes();
    EXPECT_EQ(BookBaseReportGeneratorSection::availableReportGeneratorClasses(QStringLiteral("BookPersonBasedReportGeneratorSection")),
              QStringList{fakePersonReport});
    EXPECT_EQ(BookDiagramReportGeneratorSection::availableDiagramGeneratorClasses(), QStringList{fakeChart});
    EXPECT_EQ(dynamic_cast<BookBaseObjectSection*>(section("T1").get())->availableReportGeneratorClasses(),
              QStringList{fakeFamilyReport});

    // Index 1 puts the title page behind T1. None of the sections before it has a report entry
    // yet, so it is the first item in the book with a generator.
    BookBaseItemRef titlePage = book->addGenericReportGeneratorSectionInChapter(second.get(), fakeTitlePage, 1);
    EXPECT_EQ(book->firstBookItemWithValidReportGenerator().get(), titlePage.get()) << "depth first, in book order";
    EXPECT_EQ(second->firstBookItemWithValidReportGenerator().get(), titlePage.get());
    EXPECT_EQ(titlePage->warnings().size(), 1) << "the class's warnings";
    titlePage->setName(QStringLiteral("Front"));
    EXPECT_TRUE(titlePage->warnings().isEmpty());

    BookBaseItemRef reports = book->addPersonBasedReportGeneratorSectionInChapter(first.get(), fakePersonReport, 0);
    Ref<Object> generator = reports->reportGenerator();
    ASSERT_TRUE(generator);
    EXPECT_EQ(reports->reportGenerator().get(), generator.get()) << "one instance for the editors";
    // reportGenerator() hands out one shared instance, so editors see each other's changes;
    // ownReportGenerator() gives a separate one that does not touch it.
    EXPECT_NE(reports->ownReportGenerator().get(), generator.get());

    QObject owner;
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(&owner, BookBaseItemReportGeneratorOptionsDidChangeNotification,
                                                    QVariant(), [&](const Notification& n) {
                                                        ++posted;
                                                        EXPECT_EQ(n.object.value<Ref<Object>>().get(), reports.get());
                                                        EXPECT_EQ(n.userInfo.value(QStringLiteral("book")).value<Ref<Object>>().get(),
                                                                  book.get());
                                                    });
    // Changing the generator alone does not store anything. The call to
    // reportGeneratorOptionsChanged() fetches the bytes through the class's optionsData, stores
    // them in the section and posts the notification once.
    dynamic_cast<FakeBookGenerator*>(generator.get())->options = "landscape";
    reports->reportGeneratorOptionsChanged();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(reports->valueForKey(QStringLiteral("reportGeneratorOptionsData")).toByteArray(), QByteArray("landscape"));
    // Storing the options must not replace the instance, or an open editor would go on changing a
    // generator that the section no longer uses.
    EXPECT_EQ(reports->reportGenerator().get(), generator.get());

    // Entries generate with their section's class.
    ManagedObjectRef anna = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    // This name hides the fixture's section() helper for the rest of the test.
    auto* section = dynamic_cast<BookBaseReportGeneratorSection*>(reports.get());
    ASSERT_TRUE(section->replaceCurrentBaseObjectsWithBaseObjects({anna}));
    BookBaseItemRef entry = reports->orderedChildren().at(0);
    EXPECT_EQ(entry->reportGeneratorClassName(), fakePersonReport);
    EXPECT_EQ(entry->type(), QStringLiteral("BookReportGeneratorPersonType"));
    EXPECT_EQ(entry->bookContentsListTitle(), anna->valueForKey(QStringLiteral("fullName")).toString());

    // Reopened, the generator is made with the stored options.
    const qint64 id = reports->objectID();
    // Everything that refers to objects of the present context is released before reopening,
    // including the generator, so the one checked below has to be made anew.
    reports = nullptr;
    entry = nullptr;
    generator = nullptr;
    book = nullptr;
    first = nullptr;
    second = nullptr;
    titlePage = nullptr;
    reopen();
    BookBaseItemRef again(dynamic_cast<BookBaseItem*>(context->existingObjectWithID(id).get()));
    ASSERT_TRUE(again);
    // The pointer stays valid after the temporary reference is gone, because the section keeps its
    // shared instance. The options can only have come through the factory from the stored bytes.
    auto* fake = dynamic_cast<FakeBookGenerator*>(again->reportGenerator().get());
    ASSERT_TRUE(fake);
    EXPECT_EQ(fake->options, QByteArray("landscape"));
}

// Replacing compares the new list with the existing entries: entries of records that stay are
// kept, others are deleted, and the order follows the new list.
TEST_F(BookStructureTest, ReplacingTheRecordsOfASection)
{
    registerFakes();
    ManagedObjectRef a = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    ManagedObjectRef b = person(QStringLiteral("Bob"), QStringLiteral("Miller"));
    ManagedObjectRef c = person(QStringLiteral("Carl"), QStringLiteral("Stone"));
    ManagedObjectRef family = context->insertNewObject(QStringLiteral("Family"));
    auto* reports = dynamic_cast<BookBaseReportGeneratorSection*>(
        book->addPersonBasedReportGeneratorSectionInChapter(first.get(), fakePersonReport, -1).get());
    ASSERT_TRUE(reports);

    ASSERT_TRUE(reports->replaceCurrentBaseObjectsWithBaseObjects({a, b, c}));
    EXPECT_EQ(reports->orderedObjects(), (QList<ManagedObjectRef>{a, b, c}));
    BookBaseItemRef entryOfB = reports->orderedChildren().at(1);
    entryOfB->setValueForKey(QByteArray("b-options"), QStringLiteral("reportGeneratorOptionsData"));
    BookBaseItemRef entryOfA = reports->orderedChildren().at(0);

    ASSERT_TRUE(reports->replaceCurrentBaseObjectsWithBaseObjects({c, b, c}));
    // From c, b, c the second c is dropped, which leaves c, b. The entry of b was at position 1
    // before and is the same object now, so whatever is stored on it is kept; the entry of a is
    // deleted, but not the person.
    EXPECT_EQ(reports->orderedObjects(), (QList<ManagedObjectRef>{c, b})) << "a record once";
    EXPECT_EQ(reports->orderedChildren().at(1).get(), entryOfB.get()) << "entries of kept records stay";
    EXPECT_TRUE(entryOfA->isDeleted());
    EXPECT_FALSE(a->isDeleted());

    struct Bad {
        const char* what;
        QList<ManagedObjectRef> objects;
    };
    // The first two lists start with a valid person. If objects were checked one at a time while
    // replacing, the section would already have changed when the bad one was met.
    const Bad bad[] = {
        {"a family in a person section", {a, family}},
        {"null", {a, ManagedObjectRef()}},
        {"a chapter", {ManagedObjectRef(first.get())}},
    };
    for (const Bad& x : bad) {
        SCOPED_TRACE(x.what);
        Error error;
        EXPECT_FALSE(reports->replaceCurrentBaseObjectsWithBaseObjects(x.objects, &error));
        EXPECT_EQ(error.code(), BookWrongObjectError);
        EXPECT_EQ(reports->orderedObjects(), (QList<ManagedObjectRef>{c, b})) << "nothing changed";
    }

    // Objects-based sections take any record; generic ones none.
    auto* list = dynamic_cast<BookBaseReportGeneratorSection*>(
        book->addObjectsBasedReportGeneratorSectionInChapter(first.get(), fakeListReport, -1).get());
    // A family and a person together are accepted here, while the person-based section above
    // refused the same mix.
    ASSERT_TRUE(list->replaceCurrentBaseObjectsWithBaseObjects({family, a}));
    EXPECT_EQ(list->orderedObjects(), (QList<ManagedObjectRef>{family, a}));
    EXPECT_TRUE(list->isLeafNode());
    EXPECT_TRUE(list->showCounter());
    auto* generic = dynamic_cast<BookBaseReportGeneratorSection*>(
        book->addGenericReportGeneratorSectionInChapter(first.get(), fakeTitlePage, -1).get());
    EXPECT_FALSE(generic->replaceCurrentBaseObjectsWithBaseObjects({a}));
    EXPECT_TRUE(generic->orderedChildren().isEmpty());

    // Persons of a person section: one entry per chosen report class.
    auto* s1 = dynamic_cast<BookPersonSection*>(section("S1").get());
    // A person section works the other way round from a report section: one record with several
    // report classes, in place of one class with several records.
    s1->setPerson(a.get());
    BookGeneratorRegistry::shared().registerGeneratorClass(fakeClass(QStringLiteral("OtherPersonReport"), BookGeneratorKind::PersonBased));
    ASSERT_TRUE(s1->updateSectionToContainReportsForClasses({fakePersonReport, QStringLiteral("OtherPersonReport")}));
    BookBaseItemRef kept = s1->orderedChildren().at(0);
    // The same two classes in reverse order: the entry for the first class moves from position 0
    // to 1 and stays the same object.
    ASSERT_TRUE(s1->updateSectionToContainReportsForClasses({QStringLiteral("OtherPersonReport"), fakePersonReport}));
    ASSERT_EQ(s1->orderedBaseObjectReportGenerators().size(), 2);
    EXPECT_EQ(s1->orderedBaseObjectReportGenerators().at(1).get(), kept.get());
    EXPECT_EQ(kept->objectForKey(QStringLiteral("baseObject")).get(), a.get());
    // Inside a person section the entries differ by report, so they are titled after the class. In
    // a report section they are titled after the person.
    EXPECT_EQ(kept->bookContentsListTitle(), fakePersonReport + QStringLiteral(" Title"));
    Error error;
    // The class is registered, but for families, so a person section does not offer it. The
    // refused call leaves both entries in place.
    EXPECT_FALSE(s1->updateSectionToContainReportsForClasses({fakeFamilyReport}, &error)) << "not offered here";
    EXPECT_EQ(s1->orderedBaseObjectReportGenerators().size(), 2);
    // An empty list is a valid choice and removes the entries, unlike a class that is not offered.
    ASSERT_TRUE(s1->updateSectionToContainReportsForClasses({}));
    EXPECT_TRUE(s1->orderedBaseObjectReportGenerators().isEmpty());
    EXPECT_TRUE(kept->isDeleted());
}

// A chart keeps at most one record for each type, and setting or clearing one type leaves the
// other alone.
TEST_F(BookStructureTest, DiagramBaseObjectByType)
{
    registerFakes();
    auto* chart = dynamic_cast<BookDiagramReportGeneratorSection*>(
        book->addDiagramReportGeneratorSectionInChapter(first.get(), fakeChart, -1).get());
    ASSERT_TRUE(chart);
    ManagedObjectRef a = person(QStringLiteral("Anna"), QStringLiteral("Miller"));
    ManagedObjectRef b = person(QStringLiteral("Bob"), QStringLiteral("Miller"));
    EXPECT_FALSE(chart->diagramBaseObjectForType(BookDiagramReportGeneratorSection::ChartPerson));

    ASSERT_TRUE(chart->setDiagramBaseObjectWithBaseObject(a.get(), BookDiagramReportGeneratorSection::ChartPerson));
    ASSERT_TRUE(chart->setDiagramBaseObjectWithBaseObject(b.get(), BookDiagramReportGeneratorSection::RelationshipTarget));
    // The plain numbers 0 and 1 reach the same places as ChartPerson and RelationshipTarget.
    EXPECT_EQ(chart->diagramBaseObjectForType(0).get(), a.get());
    EXPECT_EQ(chart->diagramBaseObjectForType(1).get(), b.get());
    // Setting again replaces, it does not add.
    ASSERT_TRUE(chart->setDiagramBaseObjectWithBaseObject(b.get(), 0));
    EXPECT_EQ(chart->diagramBaseObjectForType(0).get(), b.get());
    // The same person now serves both types, and still there are two children, one for each type.
    // They do not show as rows, so the section counts as a leaf.
    EXPECT_EQ(chart->orderedChildren().size(), 2);
    EXPECT_TRUE(chart->isLeafNode());

    EXPECT_FALSE(chart->setDiagramBaseObjectWithBaseObject(first.get(), 1)) << "not a record";
    EXPECT_EQ(chart->diagramBaseObjectForType(1).get(), b.get());

    // Null is a valid value and clears the type, whereas an object that is not a record was
    // refused just above and left the old value.
    ASSERT_TRUE(chart->setDiagramBaseObjectWithBaseObject(nullptr, 1));
    EXPECT_FALSE(chart->diagramBaseObjectForType(1));
    EXPECT_EQ(chart->diagramBaseObjectForType(0).get(), b.get());

    // Deleting the record clears it and keeps the chart.
    ASSERT_TRUE(context->deleteObject(b.get()));
    // Type 0 still held this person, so the answer turns empty through the deletion of the record,
    // without a call to the chart.
    EXPECT_FALSE(chart->diagramBaseObjectForType(0));
    EXPECT_FALSE(chart->isDeleted());
}

// The size given is a box to fit into, not the size of the result. Without a usable picture or
// with an empty box the answer is a null image.
TEST_F(BookTest, ThumbnailFitsTheSizeKeepingItsShape)
{
    BookRef book = newBook();
    EXPECT_TRUE(book->thumbnailFittingInSize(QSize(100, 100)).isNull());
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // Writes the PNG into the byte array in memory, because the book stores its picture as encoded
    // bytes and not as an image.
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    book->setValueForKey(png, QStringLiteral("thumbnailData"));
    // The picture is 200 by 100 and the box 100 by 100. The width limits the scale to one half, so
    // the height becomes 50 and the box is not filled.
    EXPECT_EQ(book->thumbnailFittingInSize(QSize(100, 100)).size(), QSize(100, 50));
    EXPECT_TRUE(book->thumbnailFittingInSize(QSize(0, 0)).isNull());
    // Bytes that cannot be decoded are treated like a missing picture.
    book->setValueForKey(QByteArray("not an image"), QStringLiteral("thumbnailData"));
    EXPECT_TRUE(book->thumbnailFittingInSize(QSize(100, 100)).isNull());
}

} // namespace BookTestSupport
