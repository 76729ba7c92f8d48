/*
 * Builds a small family tree, exports it as GEDCOM and checks the output by reading it back with a
 * parser of its own. Document turns the text into a tree of Node objects with continuation lines
 * folded in, so tests can ask for a path such as BIRT/PLAC/MAP/LATI instead of a line position.
 * SetUp fills the tree with awkward data: clashing and invalid IDs, a private person, and notes
 * with blank lines and long runs. The line splitter and the small formatting functions are tested
 * without a tree.
 */
#include "OrvantaCore/Gedcom/GedcomExporter.h"

#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "../TreeFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>

using Platform::Ref;

namespace GedcomExporterTestNs {

// A parsed line with its substructures; CONT/CONC folded into the value.
struct Node {
    int level = 0;
    // Held without the @ signs, unlike a pointer in value, which keeps them; one side has to be
    // adapted before the two are compared.
    QString xref;
    QString tag;
    QString value;
    // Not owned; Document::storage keeps the nodes alive. The order is that of the file.
    QList<Node*> children;
    // Null for level 0 records.
    Node* parent = nullptr;

    // Follows the path one tag at a time, taking the first child with that tag, and gives null as
    // soon as a step is missing. It doesn't go back to try a later sibling: with several NAME
    // children, NAME/TYPE looks only inside the first one.
    Node* child(const QString& path) const
    {
        const Node* node = this;
        for (const QString& tag : path.split(QLatin1Char('/'))) {
            const Node* next = nullptr;
            for (Node* c : node->children)
                if (c->tag == tag) {
                    next = c;
                    break;
                }
            if (!next) return nullptr;
            node = next;
        }
        // The walk starts at this, which is const here, so the constness has to be cast away to
        // return the same pointer type as the child lists hold.
        return const_cast<Node*>(node);
    }
    // For tags that may repeat, such as CHIL; looks at direct children only and keeps their order.
    QStringList values(const QString& tag) const
    {
        QStringList list;
        for (Node* c : children)
            if (c->tag == tag) list << c->value;
        return list;
    }
};

struct Document {
    // Owns the nodes. Each is allocated on its own, so the raw pointers in records, children and
    // parent stay valid while the vector grows, and become invalid together with the Document.
    std::vector<std::unique_ptr<Node>> storage;
    QList<Node*> records;
    // The lines as exported, with continuations still separate, for checks on line length and on
    // the exact start and end.
    QStringList lines;

    // Reads lines of the form level, optional @xref@, tag, value. The stack holds the chain of
    // open ancestors, so the entry at index n has level n and a new line at level n belongs to
    // entry n-1. The text must be well formed: it has to start at level 0, and levels may rise by
    // only one at a time.
    explicit Document(const QString& text)
    {
        lines = text.split(QLatin1Char('\n'));
        // A closing line break leaves an empty last element, which would otherwise be read as a
        // level 0 record without a tag.
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        QList<Node*> stack;
        for (const QString& line : lines) {
            const int firstSpace = line.indexOf(QLatin1Char(' '));
            const int level = line.left(firstSpace).toInt();
            QString rest = line.mid(firstSpace + 1);
            QString xref;
            // An @ directly after the level starts an xref, while a pointer comes after the tag
            // and isn't reached here. For "@I7@ INDI" end is 3, so mid(1, 2) gives I7 and mid(5)
            // gives INDI.
            if (rest.startsWith(QLatin1Char('@'))) {
                const int end = rest.indexOf(QLatin1String("@ "), 1);
                xref = rest.mid(1, end - 1);
                rest = rest.mid(end + 2);
            }
            // Only one space after the tag is the separator. Further spaces belong to the value,
            // which the indented line in shortNote depends on.
            const int space = rest.indexOf(QLatin1Char(' '));
            const QString tag = space < 0 ? rest : rest.left(space);
            QString value = space < 0 ? QString() : rest.mid(space + 1);
            // A pointer such as @I7@ is left as it is; in other values the doubled signs of the
            // export become single again, so "Call @@home@@ now" reads "Call @home@ now". Doing
            // this line by line works only as long as no doubled pair is split between two lines.
            if (!value.startsWith(QLatin1Char('@')) || !value.endsWith(QLatin1Char('@')) || value.count(QLatin1Char('@')) != 2)
                value.replace(QLatin1String("@@"), QLatin1String("@"));
            while (stack.size() > level) stack.removeLast();
            // The stack has just been cut to the line's level, so its last entry is the owner of
            // the text: a level 2 CONC after "1 NOTE" finds NOTE on top. Continuations aren't
            // pushed, so several in a row reach the same owner.
            if (tag == QLatin1String("CONC")) {
                stack.last()->value += value;
                continue;
            }
            // CONT stands for a line break in the text and CONC for none, so an empty CONT
            // restores a blank line.
            if (tag == QLatin1String("CONT")) {
                stack.last()->value += QLatin1Char('\n') + value;
                continue;
            }
            storage.push_back(std::make_unique<Node>());
            Node* node = storage.back().get();
            node->level = level;
            node->xref = xref;
            node->tag = tag;
            node->value = value;
            if (level == 0) records << node;
            else {
                node->parent = stack.last();
                stack.last()->children << node;
            }
            stack << node;
        }
    }
    // Takes the ID without @ signs. An empty string would match the first record that has no xref,
    // so callers need a real ID.
    Node* record(const QString& xref) const
    {
        for (Node* r : records)
            if (r->xref == xref) return r;
        return nullptr;
    }
    // Gives the first match in file order. That is enough for FAM, SOUR, REPO and OBJE, as SetUp
    // creates one of each.
    Node* recordWithTag(const QString& tag) const
    {
        for (Node* r : records)
            if (r->tag == tag) return r;
        return nullptr;
    }
    // Nodes of every depth in file order; continuation lines have none of their own.
    QList<Node*> all() const
    {
        QList<Node*> list;
        for (const auto& n : storage) list << n.get();
        return list;
    }
};

// An object of another class gives a null pointer here instead of being used as the wrong type.
template <class T>
Ref<T> exporterTestAs(const Platform::ManagedObjectRef& o)
{
    return Ref<T>(dynamic_cast<T*>(o.get()));
}

} // namespace GedcomExporterTestNs

using namespace GedcomExporterTestNs;

// gtest makes a new fixture for each test, so changes to the tree or to the note texts don't carry
// over. Many values set here are repeated as literals in the tests, and both places must be
// changed together.
class GedcomExporterTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // Has to come first, because the next line already uses the context of the base fixture.
        TreeFixture::SetUp();
        auto& c = *context;
        john = exporterTestAs<Person>(ContextAdditions::createNewPerson(c));
        john->setNamePrefix(QStringLiteral("Dr."));
        john->setFirstName(QStringLiteral("John"));
        john->setNameMiddle(QStringLiteral("Paul"));
        john->setLastName(QStringLiteral("Smith"));
        john->setNameSuffix(QStringLiteral("Jr."));
        // Stored with its @ signs but expected as xref I7, so the signs must be stripped before
        // IDs are compared; only then does the clash with Anna's bare I7 show.
        john->setValueForKey(QStringLiteral("@I7@"), QStringLiteral("gedcomID"));
        john->setValueForKey(QStringLiteral("R-12"), QStringLiteral("referenceNumberID"));
        john->setValueForKey(QStringLiteral("AFN-9"), QStringLiteral("ancestralFileNumberID"));
        john->setValueForKey(QStringLiteral("LZX1-ABC"), QStringLiteral("familySearchID"));
        john->setIsBookmarked(true);
        john->addLabel(ContextAdditions::createNewLabel(c, QStringLiteral("Research")).get());
        auto toDo = exporterTestAs<ToDo>(ContextAdditions::createNewToDo(c));
        toDo->setTitle(QStringLiteral("Find baptism"));
        toDo->setDueDate(QStringLiteral("1 JAN 2030"));
        // Three different numbers, so that a mix-up between _PRIO, _STAT and TYPE in the output
        // would be noticed.
        toDo->setPriority(2);
        toDo->setStatus(1);
        toDo->setType(3);
        toDo->addObjectsToToDo({john});

        birth = PersonDates::createNewPersonEvent(john.get());
        birth->setType(0);
        birth->setDate(QStringLiteral("ABT 12 MAY 1900"));
        // Only the outer place parts are given. The export keeps the gap between them, "Berlin, ,
        // , Germany", so each part holds its position. The sign of a coordinate becomes a letter:
        // 52.52 gives N52.52 and -13.405 gives W13.405.
        birth->setPlaceComponentsDictionary({{QStringLiteral("place"), QStringLiteral("Berlin")},
                                             {QStringLiteral("country"), QStringLiteral("Germany")},
                                             {QStringLiteral("latitude"), 52.52},
                                             {QStringLiteral("longitude"), -13.405}});
        auto custom = PersonDates::createNewPersonEvent(john.get());
        // Expected as an EVEN structure whose TYPE is the user's description, Shipwreck.
        custom->setType(20);
        custom->setValueForKey(QStringLiteral("Shipwreck"), QStringLiteral("userDescription"));
        custom->setValueForKey(QStringLiteral("Storm"), QStringLiteral("cause"));
        // With nothing after the first part no commas are expected, just Hull.
        custom->setPlaceComponentsDictionary({{QStringLiteral("place"), QStringLiteral("Hull")}});

        mary = exporterTestAs<Person>(ContextAdditions::createNewPerson(c));
        mary->setFirstName(QStringLiteral("Mary"));
        mary->setLastName(QStringLiteral("Jones"));
        // Leads to a further NAME of type married, made of the first name and this surname: "Mary
        // /Smith/".
        mary->setMarriedName(QStringLiteral("Smith"));
        mary->setIsFemale(true);
        // Not usable as an xref, so the exporter has to make one up. The tests therefore find Mary
        // by her given name and not by ID.
        mary->setValueForKey(QStringLiteral("bad id!"), QStringLiteral("gedcomID"));
        auto maiden = mary->addAdditionName(0);
        maiden->setValueForKey(QStringLiteral("Brown"), QStringLiteral("lastName"));
        // Expected as NICK inside Mary's first NAME, while the addition above becomes a NAME of
        // its own with type birth.
        auto nick = mary->addAdditionName(7);
        nick->setValueForKey(QStringLiteral("Molly"), QStringLiteral("firstName"));

        anna = makePerson(QStringLiteral("Anna"), QStringLiteral("I7"));   // duplicate of John's ID
        // Valid and unused, so it must be kept, and the IDs generated for Mary, Anna and the
        // others have to steer clear of it.
        tom = makePerson(QStringLiteral("Tom"), QStringLiteral("I1"));
        secret = makePerson(QStringLiteral("Secret"), QString());
        secret->setIsPrivate(true);

        family = exporterTestAs<Family>(ContextAdditions::createNewFamily(c));
        family->setMan(john.get());
        family->setWoman(mary.get());
        // The order of these calls is the order expected for the CHIL lines. Each child has a
        // different relation, which must show up as PEDI under that child's FAMC: adopted, birth
        // and foster.
        family->addChildToFamily(tom.get(), ChildRelationTypeAdopted);
        family->addChildToFamily(anna.get(), ChildRelationTypeBiological);
        family->addChildToFamily(secret.get(), ChildRelationTypeFoster);
        auto marriage = FamilyDates::createNewFamilyEvent(family.get());
        marriage->setType(0);
        marriage->setDate(QStringLiteral("3 JUN 1925"));

        repository = exporterTestAs<SourceRepository>(ContextAdditions::createNewSourceRepository(c));
        repository->setName(QStringLiteral("City Archive"));
        // The line break has to be written as a CONT line under ADDR; a raw break would leave a
        // line without level and tag.
        repository->setAddress(QStringLiteral("1 Main Street\nSpringfield"));
        repository->setPhoneNumber(QStringLiteral("+1 555 0100"));
        repository->setEmail(QStringLiteral("desk@archive.example"));
        repository->setUrl(QStringLiteral("https://archive.example"));
        source = exporterTestAs<Source>(ContextAdditions::createNewSource(c));
        source->setTitle(QStringLiteral("Parish register"));
        source->setAuthor(QStringLiteral("St. Mary"));
        source->setAbbreviation(QStringLiteral("PR"));
        source->setSourceRepository(repository.get());
        auto citation = source->addObjectToSource(birth.get());
        citation->setPage(QStringLiteral("p. 12"));
        // Expected in the output as QUAY 3.
        citation->setQuality(0);
        auto maryCitation = source->addObjectToSource(mary.get());
        // With no quality set, QUAY has to come from the information value instead: 1 is expected
        // as QUAY 2.
        maryCitation->setQuality(QVariant());
        maryCitation->setInformation(1);

        // Combines what line-based output easily loses: a CRLF, single @ signs, a blank line and
        // leading spaces.
        shortNote = QStringLiteral("Line one\r\nCall @home@ now\n\n  indented");
        john->createEmptyNoteWithoutPlaceholder()->setValueForKey(shortNote, QStringLiteral("text"));
        // Gives 1023 code units without a line break, so the export needs several CONC lines. The
        // repeated part is 11 units long up to word9 and 12 from word10 on, which moves the emoji,
        // spaces and @ signs against the split points. The run of 300 x then leaves no space to
        // split at.
        for (int i = 0; i < 60; ++i) longNote += QStringLiteral("word%1 \U0001F600 @ ").arg(i);
        longNote += QString(300, QLatin1Char('x')) + QStringLiteral("   trailing  ");
        family->createEmptyNoteWithoutPlaceholder()->setValueForKey(longNote, QStringLiteral("text"));
        // Belongs to the private person alone, so it must disappear together with that person when
        // private records are left out.
        secret->createEmptyNoteWithoutPlaceholder()->setValueForKey(QStringLiteral("hidden note"), QStringLiteral("text"));

        const QString picture = QDir(Testing::testRoot()).filePath(QStringLiteral("portrait.png"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture));
        media = MediaContainer::createNewMediaWithPath(john.get(), picture);
        // A fatal failure ends SetUp, and gtest then doesn't run the test body, so tests can use
        // media without checking it.
        ASSERT_TRUE(media);
        media->setTitle(QStringLiteral("Portrait"));
        ASSERT_TRUE(context->save());
    }

    // An empty gedcomID is left unset, so the exporter has to generate an xref for that person.
    Ref<Person> makePerson(const QString& first, const QString& gedcomID)
    {
        auto p = exporterTestAs<Person>(ContextAdditions::createNewPerson(*context));
        p->setFirstName(first);
        p->setLastName(QStringLiteral("Smith"));
        if (!gedcomID.isEmpty()) p->setValueForKey(gedcomID, QStringLiteral("gedcomID"));
        return p;
    }

    // Overrides the export date with a fixed one, so the header can be compared literally. The
    // options are a copy, so the caller's own stay as they were. An error is recorded as a
    // failure, but the text is still returned.
    QString exportText(GedcomExporter::Options options = {})
    {
        options.exportDate = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        GedcomExporter exporter(*context, options);
        Platform::Error error;
        const QString text = exporter.exportToString(&error);
        EXPECT_TRUE(error.isNull()) << error.description().toStdString();
        return text;
    }

    // Compares only the start, because GIVN also contains the middle name: John is written as
    // "John Paul". NAME/GIVN is tested for null first, as child() may find nothing.
    static Node* personNamed(const Document& doc, const QString& given)
    {
        for (Node* r : doc.records)
            if (r->tag == QLatin1String("INDI") && r->child(QStringLiteral("NAME/GIVN")) &&
                r->child(QStringLiteral("NAME/GIVN"))->value.startsWith(given))
                return r;
        return nullptr;
    }

    Ref<Person> john, mary, anna, tom, secret;
    Ref<Family> family;
    EventRef birth;
    Ref<SourceRepository> repository;
    Ref<Source> source;
    BaseMediaRef media;
    // The texts as stored in the tree, before the export turns CRLF into a plain line break.
    QString shortNote, longNote;
};

TEST_F(GedcomExporterTest, HeaderAndTrailerFrameTheFile)
{
    const QString text = exportText();
    // A byte order mark would become part of the first line, in front of its level number.
    ASSERT_FALSE(text.startsWith(QChar(0xFEFF)));
    const Document doc(text);
    const QStringList expected = {QStringLiteral("0 HEAD"), QStringLiteral("1 SOUR ORVANTA"), QStringLiteral("2 NAME Orvanta")};
    // Compared as raw lines because their order matters; the rest of the header is looked up by
    // path.
    EXPECT_EQ(doc.lines.mid(0, 3), expected);
    Node* head = doc.records.first();
    EXPECT_EQ(head->child(QStringLiteral("GEDC/VERS"))->value, QStringLiteral("5.5.1"));
    EXPECT_EQ(head->child(QStringLiteral("GEDC/FORM"))->value, QStringLiteral("LINEAGE-LINKED"));
    EXPECT_EQ(head->child(QStringLiteral("CHAR"))->value, QStringLiteral("UTF-8"));
    EXPECT_EQ(head->child(QStringLiteral("DATE"))->value, QStringLiteral("4 MAR 2026"));
    EXPECT_EQ(head->child(QStringLiteral("DATE/TIME"))->value, QStringLiteral("05:06:07"));
    ASSERT_TRUE(head->child(QStringLiteral("SUBM")));
    // record() wants the bare ID. remove() strips the signs from the node's own value, which this
    // test doesn't read again.
    Node* subm = doc.record(head->child(QStringLiteral("SUBM"))->value.remove(QLatin1Char('@')));
    ASSERT_TRUE(subm);
    EXPECT_EQ(subm->tag, QStringLiteral("SUBM"));
    EXPECT_EQ(doc.lines.last(), QStringLiteral("0 TRLR"));
}

TEST_F(GedcomExporterTest, RecordsCarryTheirStructures)
{
    const Document doc(exportText());
    // Finding John under I7 already shows that his stored ID was kept.
    Node* johnNode = doc.record(QStringLiteral("I7"));
    ASSERT_TRUE(johnNode);
    Node* maryNode = personNamed(doc, QStringLiteral("Mary"));
    ASSERT_TRUE(maryNode);
    Node* famNode = doc.recordWithTag(QStringLiteral("FAM"));
    Node* sourNode = doc.recordWithTag(QStringLiteral("SOUR"));
    Node* repoNode = doc.recordWithTag(QStringLiteral("REPO"));
    Node* objeNode = doc.recordWithTag(QStringLiteral("OBJE"));
    // Checked before the table is built, since its rows read the xref of these nodes.
    ASSERT_TRUE(famNode && sourNode && repoNode && objeNode);

    struct Row {
        Node* record;
        const char* path;
        QString value;
    };
    // Pointers are compared with the xref that the target record really received, because
    // generated IDs aren't fixed. HUSB can be a literal, as John keeps I7. Since child() takes the
    // first match, each path tests the first structure with that tag.
    const Row rows[] = {
        {johnNode, "NAME", QStringLiteral("John Paul /Smith/ Jr.")},
        {johnNode, "NAME/NPFX", QStringLiteral("Dr.")},
        {johnNode, "NAME/GIVN", QStringLiteral("John Paul")},
        {johnNode, "NAME/SURN", QStringLiteral("Smith")},
        {johnNode, "NAME/NSFX", QStringLiteral("Jr.")},
        {johnNode, "SEX", QStringLiteral("M")},
        {johnNode, "BIRT/DATE", QStringLiteral("ABT 12 MAY 1900")},
        {johnNode, "BIRT/PLAC", QStringLiteral("Berlin, , , Germany")},
        {johnNode, "BIRT/PLAC/MAP/LATI", QStringLiteral("N52.52")},
        {johnNode, "BIRT/PLAC/MAP/LONG", QStringLiteral("W13.405")},
        {johnNode, "BIRT/SOUR", QLatin1Char('@') + sourNode->xref + QLatin1Char('@')},
        {johnNode, "BIRT/SOUR/PAGE", QStringLiteral("p. 12")},
        {johnNode, "BIRT/SOUR/QUAY", QStringLiteral("3")},
        {johnNode, "EVEN/TYPE", QStringLiteral("Shipwreck")},
        {johnNode, "EVEN/PLAC", QStringLiteral("Hull")},
        {johnNode, "EVEN/CAUS", QStringLiteral("Storm")},
        {johnNode, "FAMS", QLatin1Char('@') + famNode->xref + QLatin1Char('@')},
        {johnNode, "REFN", QStringLiteral("R-12")},
        {johnNode, "AFN", QStringLiteral("AFN-9")},
        {johnNode, "_FSFTID", QStringLiteral("LZX1-ABC")},
        {johnNode, "_BOOKMARK", QStringLiteral("Y")},
        {johnNode, "_LABEL", QStringLiteral("Research")},
        {johnNode, "_TODO/TITL", QStringLiteral("Find baptism")},
        {johnNode, "_TODO/DATE", QStringLiteral("1 JAN 2030")},
        {johnNode, "_TODO/_PRIO", QStringLiteral("2")},
        {johnNode, "_TODO/_STAT", QStringLiteral("1")},
        {johnNode, "_TODO/TYPE", QStringLiteral("3")},
        {johnNode, "OBJE", QLatin1Char('@') + objeNode->xref + QLatin1Char('@')},
        {maryNode, "SEX", QStringLiteral("F")},
        {maryNode, "NAME/NICK", QStringLiteral("Molly")},
        {maryNode, "SOUR/QUAY", QStringLiteral("2")},
        {famNode, "HUSB", QStringLiteral("@I7@")},
        {famNode, "WIFE", QLatin1Char('@') + maryNode->xref + QLatin1Char('@')},
        {famNode, "MARR/DATE", QStringLiteral("3 JUN 1925")},
        {sourNode, "TITL", QStringLiteral("Parish register")},
        {sourNode, "AUTH", QStringLiteral("St. Mary")},
        {sourNode, "ABBR", QStringLiteral("PR")},
        {sourNode, "REPO", QLatin1Char('@') + repoNode->xref + QLatin1Char('@')},
        {repoNode, "NAME", QStringLiteral("City Archive")},
        {repoNode, "ADDR", QStringLiteral("1 Main Street\nSpringfield")},
        {repoNode, "PHON", QStringLiteral("+1 555 0100")},
        {repoNode, "EMAIL", QStringLiteral("desk@archive.example")},
        {repoNode, "WWW", QStringLiteral("https://archive.example")},
        {objeNode, "FILE", QStringLiteral("media/") + media->fileIdentifier()},
        {objeNode, "FILE/FORM", QStringLiteral("png")},
        {objeNode, "FILE/TITL", QStringLiteral("Portrait")},
    };
    for (const Row& row : rows) {
        Node* node = row.record->child(QString::fromLatin1(row.path));
        // Fatal because the next line uses the node; the path in the message tells which row
        // failed.
        ASSERT_TRUE(node) << row.path;
        EXPECT_EQ(node->value, row.value) << row.path;
    }

    // Further names with their types.
    QStringList types;
    // Goes through the children directly, since child() would see only the first NAME. Names
    // without a TYPE are passed over, which leaves the married name and the birth name.
    for (Node* c : maryNode->children)
        if (c->tag == QLatin1String("NAME") && c->child(QStringLiteral("TYPE")))
            types << c->child(QStringLiteral("TYPE"))->value + QLatin1Char('=') + c->value;
    EXPECT_EQ(types, (QStringList{QStringLiteral("married=Mary /Smith/"), QStringLiteral("birth=/Brown/")}));

    // Children in the user's order, each with the family as FAMC and its pedigree.
    const QStringList children = famNode->values(QStringLiteral("CHIL"));
    // Fatal, as the at() calls below need three entries.
    ASSERT_EQ(children.size(), 3);
    // Removes the @ at both ends, so @I1@ becomes I1.
    Node* tomNode = doc.record(children.at(0).mid(1).chopped(1));
    Node* annaNode = doc.record(children.at(1).mid(1).chopped(1));
    Node* secretNode = doc.record(children.at(2).mid(1).chopped(1));
    ASSERT_TRUE(tomNode && annaNode && secretNode);
    EXPECT_EQ(tomNode->child(QStringLiteral("NAME/GIVN"))->value, QStringLiteral("Tom"));
    EXPECT_EQ(tomNode->child(QStringLiteral("FAMC/PEDI"))->value, QStringLiteral("adopted"));
    EXPECT_EQ(annaNode->child(QStringLiteral("FAMC/PEDI"))->value, QStringLiteral("birth"));
    EXPECT_EQ(secretNode->child(QStringLiteral("FAMC/PEDI"))->value, QStringLiteral("foster"));
    // By default the private person is still exported and only marked with RESN.
    EXPECT_EQ(secretNode->child(QStringLiteral("RESN"))->value, QStringLiteral("privacy"));
    // Stored IDs are kept where valid and unique.
    EXPECT_EQ(tomNode->xref, QStringLiteral("I1"));
    // Two people have I7 stored and John holds it, so Anna must have been given another.
    EXPECT_NE(annaNode->xref, QStringLiteral("I7"));
}

TEST_F(GedcomExporterTest, LinesStayShortAndContinuationsRestoreTheTexts)
{
    const Document doc(exportText());
    // Measures the whole line, level and tag included, in UTF-16 code units.
    for (const QString& line : doc.lines) EXPECT_LE(line.size(), 255) << line.toStdString();
    QStringList notes;
    for (Node* r : doc.records)
        if (r->tag == QLatin1String("NOTE")) notes << r->value;
    // replace() changes shortNote itself, so the last check of this test also compares with the
    // converted text. Swapping the two checks would compare against the CRLF.
    EXPECT_TRUE(notes.contains(shortNote.replace(QLatin1String("\r\n"), QLatin1String("\n"))));
    EXPECT_TRUE(notes.contains(longNote));
    // The note pointers of John and the family resolve to those texts.
    Node* johnNode = doc.record(QStringLiteral("I7"));
    EXPECT_EQ(doc.record(johnNode->child(QStringLiteral("NOTE"))->value.mid(1).chopped(1))->value, shortNote);
}

// Splits texts with a very small limit, joins the pieces again as a reader would and expects the
// original text back, apart from the kind of line break.
TEST(GedcomExporterLines, SplitsSafelyAndRejoinsExactly)
{
    const QString smile = QStringLiteral("\U0001F600");
    struct Case {
        const char* name;
        QString text;
        // Limit for the value alone, without level and tag. A doubled @ counts as two, since the
        // length is checked before undoubling.
        int max;
    };
    // For the surrogate row, abc fills three of four units and the fourth would be the first half
    // of the emoji, so the piece has to end before it.
    const Case cases[] = {
        {"plain", QStringLiteral("abcdefghij"), 4},
        {"surrogate at the boundary", QStringLiteral("abc") + smile + smile + QStringLiteral("def"), 4},
        {"spaces at the boundary", QStringLiteral("abc def  ghi   jkl"), 4},
        {"only spaces", QStringLiteral("          "), 4},
        {"at signs", QStringLiteral("a@@b@c@d@@@e"), 4},
        {"line breaks", QStringLiteral("one\n\ntwo three four\r\nfive\rsix"), 5},
        {"empty", QString(), 4},
    };
    for (const Case& c : cases) {
        const QStringList lines = GedcomExporter::linesForValue(1, QStringLiteral("NOTE"), c.text, c.max);
        QString joined;
        for (const QString& line : lines) {
            QString value;
            QString tag;
            // The parts serve to find the tag. The value is cut from the line itself, which keeps
            // leading and repeated spaces as they are.
            const QStringList parts = line.split(QLatin1Char(' '));
            tag = parts.at(1);
            value = line.section(QLatin1Char(' '), 2);
            // The value begins after level, tag and two separators: in "1 NOTE abcd" that is 1 + 4
            // + 2 = 7.
            if (parts.size() > 2) value = line.mid(parts.at(0).size() + tag.size() + 2);
            EXPECT_LE(value.size(), c.max) << c.name << ": " << line.toStdString();
            // U+D83D is the first half of the emoji; a piece ending in it would have torn the pair
            // apart.
            EXPECT_FALSE(value.endsWith(QChar(0xD83D))) << c.name;
            value.replace(QLatin1String("@@"), QLatin1String("@"));
            if (tag == QLatin1String("CONC")) {
                // Readers may drop spaces at the start of a CONC value, so a split must not fall
                // right before one. A text of nothing but spaces leaves no other choice and is
                // exempt.
                if (c.text.trimmed().size() > 0) {
                    EXPECT_FALSE(value.startsWith(QLatin1Char(' '))) << c.name << ": " << line.toStdString();
                }
                joined += value;
            } else if (tag == QLatin1String("CONT")) {
                joined += QLatin1Char('\n') + value;
            } else {
                EXPECT_EQ(line.left(6), QStringLiteral("1 NOTE")) << c.name;
                joined += value;
            }
        }
        QString expected = c.text;
        // CRLF has to be replaced first; otherwise its CR would become a second line break.
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_EQ(joined, expected) << c.name;
    }
    // Doubled at signs are never torn apart.
    for (const QString& line : GedcomExporter::linesForValue(0, QStringLiteral("NOTE"), QStringLiteral("@@@@@@@"), 3))
        EXPECT_EQ(line.section(QLatin1Char(' '), 2).count(QLatin1Char('@')) % 2, 0) << line.toStdString();
}

TEST(GedcomExporterLines, CoordinatesAndXrefs)
{
    EXPECT_EQ(GedcomExporter::latitudeString(52.516667), QStringLiteral("N52.516667"));
    EXPECT_EQ(GedcomExporter::latitudeString(-33.5), QStringLiteral("S33.5"));
    EXPECT_EQ(GedcomExporter::longitudeString(-0.1275), QStringLiteral("W0.1275"));
    // Zero counts as east and is written without decimals.
    EXPECT_EQ(GedcomExporter::longitudeString(0), QStringLiteral("E0"));
    EXPECT_EQ(GedcomExporter::validXrefBody(QStringLiteral("@I12@")), QStringLiteral("I12"));
    EXPECT_EQ(GedcomExporter::validXrefBody(QStringLiteral("P_3")), QStringLiteral("P_3"));
    // An empty result means the ID was refused: empty, only one @, a space, nothing between the
    // signs, a forbidden character, or too long with 22 letters.
    for (const char* bad : {"", "@I1", "a b", "@@", "I#1", "ABCDEFGHIJKLMNOPQRSTUV"})
        EXPECT_TRUE(GedcomExporter::validXrefBody(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST_F(GedcomExporterTest, XrefsAreUniqueAndEveryPointerResolves)
{
    const Document doc(exportText());
    QSet<QString> xrefs;
    for (Node* r : doc.records) {
        // Records without an ID, such as HEAD and TRLR, would otherwise be reported as duplicates
        // of each other.
        if (r->xref.isEmpty()) continue;
        EXPECT_FALSE(xrefs.contains(r->xref)) << r->xref.toStdString();
        xrefs.insert(r->xref);
    }
    int pointers = 0;
    for (Node* n : doc.all()) {
        // A pointer has one @ at each end and none between; the size check keeps out a value of
        // just two signs.
        if (n->value.size() > 2 && n->value.startsWith(QLatin1Char('@')) && n->value.endsWith(QLatin1Char('@')) &&
            !n->value.mid(1).chopped(1).contains(QLatin1Char('@'))) {
            ++pointers;
            EXPECT_TRUE(xrefs.contains(n->value.mid(1).chopped(1))) << n->tag.toStdString() << " " << n->value.toStdString();
        }
    }
    // Without this the test would also pass if the loop recognised no pointers.
    EXPECT_GT(pointers, 15);
}

TEST_F(GedcomExporterTest, PrivateRecordsAreLeftOutWhenAsked)
{
    // The default export shows that these texts normally appear; otherwise their absence further
    // down would prove nothing.
    const QString all = exportText();
    EXPECT_TRUE(all.contains(QStringLiteral("Secret")));
    EXPECT_TRUE(all.contains(QStringLiteral("hidden note")));

    GedcomExporter::Options options;
    options.includePrivateRecords = false;
    const QString text = exportText(options);
    EXPECT_FALSE(text.contains(QStringLiteral("Secret")));
    EXPECT_FALSE(text.contains(QStringLiteral("hidden note")));
    EXPECT_FALSE(text.contains(QStringLiteral("RESN")));
    const Document doc(text);
    Node* famNode = doc.recordWithTag(QStringLiteral("FAM"));
    // The family's pointer to the omitted child must go too, or it would lead nowhere: of three
    // children two remain.
    EXPECT_EQ(famNode->values(QStringLiteral("CHIL")).size(), 2);
}

TEST_F(GedcomExporterTest, WritesAFileWithItsMediaAndCancelLeavesNoFile)
{
    QDir folder(Testing::testRoot());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("out")));
    const QString path = folder.filePath(QStringLiteral("out/tree.ged"));

    GedcomExporter::Options options;
    options.copyMediaFiles = true;
    GedcomExporter exporter(*context, options);
    RecordingProgressWindow window;
    // Passed as a raw pointer, so the window has to live as long as the exporter may report to it.
    exporter.setProgressWindow(&window);
    Platform::Error error;
    ASSERT_TRUE(exporter.exportToPath(path, &error)) << error.description().toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("out/media/")) + media->fileIdentifier()));
    EXPECT_EQ(window.progressValues().last(), 100.0f);
    EXPECT_FALSE(window.isOpen());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Kept to compare with the file after the cancelled export.
    const QByteArray bytes = written.readAll();
    // The same QFile is opened again below, and open() fails on a file that is already open.
    written.close();
    EXPECT_TRUE(bytes.startsWith("0 HEAD\n"));
    // The header gives the bare file name without its folder.
    EXPECT_TRUE(bytes.contains("1 FILE tree.ged\n"));

    // Cancelled half-way: the old file stays as it was, copied media are gone.
    QFile::remove(folder.filePath(QStringLiteral("out/media/")) + media->fileIdentifier());
    RecordingProgressWindow cancelling;
    // Presses cancel from inside the progress report, at the first value above zero, so the export
    // stops after it has begun and not before.
    cancelling.onCall = [&cancelling](const RecordingProgressWindow::Call& call) {
        if (call.name == QLatin1String("setProgress") && call.value.toFloat() > 0) cancelling.pressCancel();
    };
    exporter.setProgressWindow(&cancelling);
    EXPECT_FALSE(exporter.exportToPath(path, &error));
    EXPECT_EQ(error.domain(), GedcomExportErrorDomain);
    EXPECT_EQ(error.code(), GedcomExportCancelledError);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    // The copy from the first export was deleted above, so a file found here would come from the
    // cancelled run.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("out/media/")) + media->fileIdentifier()));

    // The same cancelling window is still set. With no earlier file at this path, a cancelled
    // export must not leave one behind.
    const QString fresh = folder.filePath(QStringLiteral("out/new.ged"));
    EXPECT_FALSE(exporter.exportToPath(fresh, &error));
    EXPECT_FALSE(QFile::exists(fresh));
}
