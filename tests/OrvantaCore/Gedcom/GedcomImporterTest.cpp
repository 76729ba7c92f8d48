#include "OrvantaCore/Gedcom/GedcomImporter.h"

#include "OrvantaCore/Gedcom/GedcomExporter.h"
#include "OrvantaCore/Model/Associate.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "Platform/Base/UndoManager.h"
#include "../HostileMediaFiles.h"
#include "../TreeFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QUrl>

#include <algorithm>
#include <set>

using Platform::ManagedObjectRef;
using Platform::Ref;

namespace GedcomImporterTestNs {

QString fixturesFolder()
{
    return QStringLiteral(ORVANTA_RESOURCES_DIR "/../tests/OrvantaCore/Gedcom/fixtures");
}

QString sampleTreePath()
{
    return QStringLiteral(ORVANTA_RESOURCES_DIR "/sample/Sample Tree.ged");
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// The 1-based number of the first line of text that equals line.
qint64 lineNumberOf(const QByteArray& text, const QByteArray& line)
{
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i) == line) return i + 1;
    return -1;
}

template <class T>
Ref<T> importerTestAs(const ManagedObjectRef& object)
{
    return Ref<T>(dynamic_cast<T*>(object.get()));
}

qint64 importerTestCount(Platform::ManagedObjectContext& context, const QString& entity)
{
    return context.countForFetchRequest(Platform::FetchRequest(entity));
}

Ref<Person> importerTestPerson(Platform::ManagedObjectContext& context, const QString& gedcomID)
{
    for (const ManagedObjectRef& object : context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))))
        if (object->valueForKey(QStringLiteral("gedcomID")).toString() == gedcomID) return importerTestAs<Person>(object);
    return {};
}

QStringList importerTestNoteTexts(const BaseObject* object)
{
    QStringList texts;
    for (const ManagedObjectRef& note : object->notes()) texts << note->valueForKey(QStringLiteral("text")).toString();
    texts.sort();
    return texts;
}

// The dropped line with that number, or null.
const GedcomDroppedLine* importerTestDroppedAt(const GedcomImporter& importer, qint64 lineNumber)
{
    for (const GedcomDroppedLine& line : importer.droppedLines())
        if (line.lineNumber == lineNumber) return &line;
    return nullptr;
}

// Another tree file in the test's folder.
std::unique_ptr<Platform::ManagedObjectContext> importerTestOpenTree(const QString& name)
{
    auto context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
    if (!context->openStore(QDir(Testing::testRoot()).filePath(name), Platform::ManagedObjectContext::OpenMode::CreateIfMissing))
        return nullptr;
    return context;
}

bool importerTestWritePicture(const QString& path, Qt::GlobalColor color)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

// Pictures under the names the sample tree's OBJE records give, in a folder
// of the test, for setPathToImportMedia; answers the folder.
QString importerTestSamplePictures()
{
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("pictures"));
    const QString text = QString::fromUtf8(readAll(sampleTreePath()));
    const QRegularExpression fileLine(QStringLiteral("^1 FILE (\\S+)$"), QRegularExpression::MultilineOption);
    for (auto it = fileLine.globalMatch(text); it.hasNext();)
        importerTestWritePicture(QDir(folder).filePath(it.next().captured(1)), Qt::green);
    return folder;
}

QStringList importerTestMediaFiles(Platform::ManagedObjectContext& context)
{
    return QDir(MediaStorage::mediaFolder(&context)).entryList(QDir::Files, QDir::Name);
}

// A small file whose two names need the character set read right.
QByteArray importerTestNamesFile(const QString& charset, const QString& lineEnd = QStringLiteral("\n"))
{
    QString text = QStringLiteral("0 HEAD\n1 CHAR %1\n0 @I1@ INDI\n1 NAME René /Dupont/\n0 @I2@ INDI\n1 NAME Jöns /Berg/\n0 TRLR\n").arg(charset);
    text.replace(QStringLiteral("\n"), lineEnd);
    return text.toUtf8();
}

QByteArray importerTestUtf16(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace GedcomImporterTestNs

using namespace GedcomImporterTestNs;

class GedcomImporterTest : public TreeFixture {};

// ---- character sets ------------------------------------------------------------------

TEST_F(GedcomImporterTest, CharacterSetsGiveTheRightNames)
{
    const QString unicodeText = QString::fromUtf8(importerTestNamesFile(QStringLiteral("UNICODE")));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QList<Case> cases = {
        // ANSEL writes the combining mark before its letter: acute 0xE2, umlaut 0xE8.
        {"ANSEL", QByteArray("0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Ren\xE2"
                             "e /Dupont/\n0 @I2@ INDI\n1 NAME J\xE8"
                             "ons /Berg/\n0 TRLR\n")},
        {"UTF-16 LE with BOM", QByteArray("\xFF\xFE", 2) + importerTestUtf16(unicodeText, QStringConverter::Utf16LE)},
        {"UTF-16 BE without BOM", importerTestUtf16(unicodeText, QStringConverter::Utf16BE)},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + importerTestNamesFile(QStringLiteral("UTF-8"))},
        {"Windows-1252", QByteArray("0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Ren\xE9 /Dupont/\n0 @I2@ INDI\n1 NAME J\xF6ns /Berg/\n0 TRLR\n")},
        {"CR line ends", importerTestNamesFile(QStringLiteral("UTF-8"), QStringLiteral("\r"))},
        {"ANSEL with CR line ends", QByteArray("0 HEAD\r1 CHAR ANSEL\r0 @I1@ INDI\r1 NAME Ren\xE2"
                                               "e /Dupont/\r0 @I2@ INDI\r1 NAME J\xE8"
                                               "ons /Berg/\r0 TRLR\r")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = importerTestOpenTree(QStringLiteral("charset%1.sqlite").arg(index++));
        ASSERT_TRUE(tree);
        GedcomImporter importer(*tree);
        const Platform::Error error = importer.importData(c.bytes);
        ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        EXPECT_TRUE(importer.droppedLines().isEmpty()) << importer.droppedLinesText().toStdString();
        EXPECT_EQ(importer.statistics().persons, 2);
        const Ref<Person> rene = importerTestPerson(*tree, QStringLiteral("I1"));
        const Ref<Person> jons = importerTestPerson(*tree, QStringLiteral("I2"));
        ASSERT_TRUE(rene && jons);
        EXPECT_EQ(rene->firstName(), QStringLiteral("René"));
        EXPECT_EQ(rene->lastName(), QStringLiteral("Dupont"));
        EXPECT_EQ(jons->firstName(), QStringLiteral("Jöns"));
        EXPECT_EQ(jons->lastName(), QStringLiteral("Berg"));
        // Composed, so that searches and comparisons find them.
        EXPECT_EQ(rene->firstName().size(), 4);
    }
}

// ---- mapping -------------------------------------------------------------------------

// The hand-written file with every structure, imported from a folder that
// also holds its pictures, then read back from the saved tree.
class GedcomImporterMappingTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("import"));
        ASSERT_TRUE(QDir().mkpath(folder));
        fileBytes = readAll(fixturesFolder() + QStringLiteral("/mapping.ged"));
        ASSERT_FALSE(fileBytes.isEmpty());
        const QString gedPath = QDir(folder).filePath(QStringLiteral("mapping.ged"));
        ASSERT_TRUE(QFile::copy(fixturesFolder() + QStringLiteral("/mapping.ged"), gedPath));
        ASSERT_TRUE(importerTestWritePicture(QDir(folder).filePath(QStringLiteral("portrait.png")), Qt::red));
        ASSERT_TRUE(importerTestWritePicture(QDir(folder).filePath(QStringLiteral("pictures/wedding.png")), Qt::blue));

        GedcomImporter importer(*context);
        const Platform::Error error = importer.importFileAtPath(gedPath);
        ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        dropped = importer.droppedLines();
        statistics = importer.statistics();
        reopen();
        for (const char* id : {"I1", "I2", "I3", "I4"}) {
            persons[QLatin1String(id)] = importerTestPerson(*context, QLatin1String(id));
            ASSERT_TRUE(persons[QLatin1String(id)]) << id;
        }
        const QList<ManagedObjectRef> families = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Family")));
        ASSERT_EQ(families.size(), 1);
        family = importerTestAs<Family>(families.first());
    }

    EventRef personEvent(const char* id, qint64 type) const
    {
        return PersonDates::firstEventOfType(persons.value(QLatin1String(id)).get(), type);
    }

    QByteArray fileBytes;
    QList<GedcomDroppedLine> dropped;
    GedcomImportStatistics statistics;
    QMap<QString, Ref<Person>> persons;
    Ref<Family> family;
};

TEST_F(GedcomImporterMappingTest, NothingIsLostButTheMissingPicture)
{
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.first().lineNumber, lineNumberOf(fileBytes, "2 FILE missing.jpg"));
    EXPECT_EQ(dropped.first().reason, QStringLiteral("media file not found"));
    EXPECT_EQ(dropped.first().context(), QStringLiteral("OBJE (INDI)"));

    EXPECT_EQ(statistics.persons, 4);
    EXPECT_EQ(statistics.families, 1);
    EXPECT_EQ(statistics.sources, 2);
    EXPECT_EQ(statistics.repositories, 1);
    EXPECT_EQ(statistics.places, 2);
    EXPECT_EQ(statistics.media, 2);
    EXPECT_EQ(statistics.toDos, 1);
    EXPECT_EQ(statistics.invalidDates, 0);
}

TEST_F(GedcomImporterMappingTest, Names)
{
    const Ref<Person> johann = persons.value(QStringLiteral("I1"));
    EXPECT_EQ(johann->namePrefix(), QStringLiteral("Dr."));
    EXPECT_EQ(johann->firstName(), QStringLiteral("Johann"));
    EXPECT_EQ(johann->nameMiddle(), QStringLiteral("Georg"));
    EXPECT_EQ(johann->lastName(), QStringLiteral("von Schmidt"));
    EXPECT_EQ(johann->nameSuffix(), QStringLiteral("Jr."));
    EXPECT_FALSE(johann->isFemale());

    // The nickname and the "/Surname/ Given" aka name are additional names.
    QStringList additional;
    for (const ManagedObjectRef& object : johann->objectsForKey(QStringLiteral("additionalNames"))) {
        const Ref<AdditionalName> name = importerTestAs<AdditionalName>(object);
        additional << QStringLiteral("%1|%2|%3").arg(name->type()).arg(name->stringValue(QStringLiteral("firstName")),
                                                                          name->stringValue(QStringLiteral("lastName")));
    }
    additional.sort();
    EXPECT_EQ(additional, (QStringList{QStringLiteral("2|Hans|Schmidt"), QStringLiteral("7|Hansi|")}));

    const Ref<Person> maria = persons.value(QStringLiteral("I2"));
    EXPECT_EQ(maria->firstName(), QStringLiteral("Maria"));
    EXPECT_EQ(maria->lastName(), QStringLiteral("Weber"));
    EXPECT_EQ(maria->marriedName(), QStringLiteral("Schmidt"));
    EXPECT_TRUE(maria->isFemale());
    EXPECT_EQ(maria->countForKey(QStringLiteral("additionalNames")), 0);
}

TEST_F(GedcomImporterMappingTest, EventsPlacesAndCoordinates)
{
    const EventRef birth = personEvent("I1", 0);
    ASSERT_TRUE(birth);
    EXPECT_EQ(birth->date(), QStringLiteral("12 MAR 1850"));
    const Ref<Place> oberdorf = birth->assignedPlace();
    ASSERT_TRUE(oberdorf);
    EXPECT_EQ(oberdorf->place(), QStringLiteral("Oberdorf"));
    EXPECT_EQ(oberdorf->county(), QStringLiteral("Kreis Nord"));
    EXPECT_EQ(oberdorf->state(), QStringLiteral("Bayern"));
    EXPECT_EQ(oberdorf->country(), QStringLiteral("Germany"));
    ASSERT_TRUE(oberdorf->hasCoordinate());
    EXPECT_DOUBLE_EQ(oberdorf->coordinate()->latitude(), 48.15);
    EXPECT_DOUBLE_EQ(oberdorf->coordinate()->longitude(), -11.58);

    // The same place text twice is one place.
    const EventRef baptism = personEvent("I1", 2);
    ASSERT_TRUE(baptism);
    EXPECT_EQ(baptism->assignedPlace().get(), oberdorf.get());

    const EventRef residence = personEvent("I1", 19);
    const EventRef death = personEvent("I1", 3);
    const EventRef marriage = FamilyDates::firstEventOfType(family.get(), 0);
    ASSERT_TRUE(residence && death && marriage);
    const Ref<Place> paris = residence->assignedPlace();
    ASSERT_TRUE(paris);
    EXPECT_EQ(paris->place(), QStringLiteral("Paris"));
    EXPECT_EQ(paris->county(), QString());
    EXPECT_EQ(paris->state(), QString());
    EXPECT_EQ(paris->country(), QStringLiteral("France"));
    EXPECT_FALSE(paris->hasCoordinate());
    EXPECT_EQ(death->assignedPlace().get(), paris.get());
    EXPECT_EQ(marriage->assignedPlace().get(), paris.get());
    EXPECT_EQ(importerTestCount(*context, QStringLiteral("Place")), 2);

    EXPECT_EQ(residence->stringValue(QStringLiteral("address")), QStringLiteral("Rue Lepic 12\n75018 Paris"));
    EXPECT_EQ(death->date(), QStringLiteral("3 APR 1910"));
    EXPECT_EQ(death->stringValue(QStringLiteral("cause")), QStringLiteral("Pneumonia"));
    EXPECT_EQ(importerTestNoteTexts(death.get()), QStringList{QStringLiteral("Age: 60y")});

    const EventRef occupation = personEvent("I1", 18);
    ASSERT_TRUE(occupation);
    EXPECT_EQ(occupation->stringValue(QStringLiteral("userDescription")), QStringLiteral("Blacksmith"));
    EXPECT_EQ(occupation->date(), QStringLiteral("1880"));

    const EventRef custom = personEvent("I1", 20);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->stringValue(QStringLiteral("userDescription")), QStringLiteral("Apprenticeship: Apprentice at the Mueller forge"));
    EXPECT_EQ(custom->date(), QStringLiteral("1864"));

    // A fact has no date of its own: it stays with the fact as a note.
    const QList<ManagedObjectRef> facts = persons.value(QStringLiteral("I1"))->objectsForKey(QStringLiteral("facts"));
    ASSERT_EQ(facts.size(), 1);
    const Ref<PersonFact> religion = importerTestAs<PersonFact>(facts.first());
    EXPECT_EQ(religion->type(), EventCatalogue::factTypeForGedcomTag(QStringLiteral("RELI")));
    EXPECT_EQ(religion->value(), QStringLiteral("Catholic"));
    EXPECT_EQ(importerTestNoteTexts(religion.get()), QStringList{QStringLiteral("Date: 1870")});
}

TEST_F(GedcomImporterMappingTest, FamilyPartnersChildrenInOrderAndPedigree)
{
    EXPECT_EQ(family->man().get(), persons.value(QStringLiteral("I1")).get());
    EXPECT_EQ(family->woman().get(), persons.value(QStringLiteral("I2")).get());
    const QList<ManagedObjectRef> relations = family->childRelations();
    ASSERT_EQ(relations.size(), 2);
    const Ref<ChildRelation> first = importerTestAs<ChildRelation>(relations.at(0));
    const Ref<ChildRelation> second = importerTestAs<ChildRelation>(relations.at(1));
    EXPECT_EQ(first->child().get(), persons.value(QStringLiteral("I4")).get());
    EXPECT_EQ(first->type(), ChildRelationTypeBiological);
    EXPECT_EQ(second->child().get(), persons.value(QStringLiteral("I3")).get());
    EXPECT_EQ(second->type(), ChildRelationTypeAdopted);

    const EventRef marriage = FamilyDates::firstEventOfType(family.get(), 0);
    const EventRef engagement = FamilyDates::firstEventOfType(family.get(), 5);
    ASSERT_TRUE(marriage && engagement);
    EXPECT_EQ(marriage->date(), QStringLiteral("5 JUN 1875"));
    EXPECT_EQ(engagement->date(), QStringLiteral("1874"));
    EXPECT_EQ(FamilyDates::events(family.get()).size(), 2);
}

TEST_F(GedcomImporterMappingTest, SourcesRepositoriesAndCitations)
{
    const EventRef birth = personEvent("I1", 0);
    ASSERT_TRUE(birth);
    const QList<ManagedObjectRef> citations = birth->objectsForKey(QStringLiteral("sourceRelations"));
    ASSERT_EQ(citations.size(), 1);
    const Ref<SourceRelation> citation = importerTestAs<SourceRelation>(citations.first());
    EXPECT_EQ(citation->page(), QStringLiteral("Baptisms 1850, p. 12"));
    EXPECT_EQ(citation->quality(), QVariant(qint64(0))); // QUAY 3: an original
    const Ref<Source> register_ = importerTestAs<Source>(citation->source());
    ASSERT_TRUE(register_);
    EXPECT_EQ(register_->title(), QStringLiteral("Parish register of Oberdorf"));
    EXPECT_EQ(register_->author(), QStringLiteral("Parish of Oberdorf"));
    EXPECT_EQ(register_->referenceNumber(), QStringLiteral("KB 12"));
    const Ref<SourceRepository> archive = importerTestAs<SourceRepository>(register_->sourceRepository());
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->name(), QStringLiteral("State Archive Munich"));

    // An inline citation makes a source of its own text.
    const QList<ManagedObjectRef> marias = persons.value(QStringLiteral("I2"))->objectsForKey(QStringLiteral("sourceRelations"));
    ASSERT_EQ(marias.size(), 1);
    const Ref<SourceRelation> bible = importerTestAs<SourceRelation>(marias.first());
    EXPECT_EQ(bible->page(), QStringLiteral("Flyleaf"));
    const Ref<Source> bibleSource = importerTestAs<Source>(bible->source());
    ASSERT_TRUE(bibleSource);
    EXPECT_EQ(bibleSource->title(), QStringLiteral("Family bible of the Schmidts"));
    EXPECT_EQ(importerTestCount(*context, QStringLiteral("Source")), 2);
    EXPECT_EQ(importerTestCount(*context, QStringLiteral("SourceRelation")), 2);
}

TEST_F(GedcomImporterMappingTest, NotesToDosLabelsAndFlags)
{
    // A shared note record becomes a note of each record that names it.
    const QString shared = QStringLiteral("The Schmidt family kept the forge\nfor three generations.");
    const BaseObject* johann = persons.value(QStringLiteral("I1")).get();
    const BaseObject* maria = persons.value(QStringLiteral("I2")).get();
    EXPECT_EQ(importerTestNoteTexts(johann), QStringList{shared});
    EXPECT_EQ(importerTestNoteTexts(maria), QStringList{shared});
    EXPECT_NE(johann->notes().first().get(), maria->notes().first().get());
    EXPECT_EQ(importerTestNoteTexts(persons.value(QStringLiteral("I3")).get()),
              QStringList{QStringLiteral("First line of the story\nsecond line of the story")});

    // The same to-do under two records is one to-do of both.
    const QList<ManagedObjectRef> toDos = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("ToDo")));
    ASSERT_EQ(toDos.size(), 1);
    const Ref<ToDo> toDo = importerTestAs<ToDo>(toDos.first());
    EXPECT_EQ(toDo->title(), QStringLiteral("Find the baptism record"));
    EXPECT_EQ(toDo->dueDate(), QStringLiteral("1 JAN 2030"));
    EXPECT_EQ(toDo->priority(), 2);
    EXPECT_EQ(toDo->status(), ToDo::StatusWaiting);
    QList<const Platform::ManagedObject*> holders;
    for (const ManagedObjectRef& object : toDo->objects()) holders << object.get();
    EXPECT_EQ(holders.size(), 2);
    EXPECT_TRUE(holders.contains(johann));
    EXPECT_TRUE(holders.contains(family.get()));

    const QList<ManagedObjectRef> labels = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Label")));
    ASSERT_EQ(labels.size(), 1);
    const Ref<Label> research = importerTestAs<Label>(labels.first());
    EXPECT_EQ(research->title(), QStringLiteral("Research"));
    EXPECT_EQ(research->numberOfObjects(), 2);

    struct Flags {
        const char* id;
        bool bookmarked;
        bool isPrivate;
    };
    for (const Flags& f : {Flags{"I1", true, false}, Flags{"I2", false, false}, Flags{"I3", false, false}, Flags{"I4", false, true}}) {
        SCOPED_TRACE(f.id);
        EXPECT_EQ(persons.value(QLatin1String(f.id))->isBookmarked(), f.bookmarked);
        EXPECT_EQ(persons.value(QLatin1String(f.id))->isPrivate(), f.isPrivate);
    }
}

TEST_F(GedcomImporterMappingTest, IdentifiersAndAssociates)
{
    const Ref<Person> johann = persons.value(QStringLiteral("I1"));
    EXPECT_EQ(johann->stringValue(QStringLiteral("referenceNumberID")), QStringLiteral("R-17"));
    EXPECT_EQ(johann->stringValue(QStringLiteral("ancestralFileNumberID")), QStringLiteral("1ABC-23"));
    EXPECT_EQ(johann->familySearchID(), QStringLiteral("LZX1-ABC"));

    const QList<ManagedObjectRef> associates = persons.value(QStringLiteral("I3"))->objectsForKey(QStringLiteral("associateRelations"));
    ASSERT_EQ(associates.size(), 1);
    const Ref<AssociateRelation> godparent = importerTestAs<AssociateRelation>(associates.first());
    EXPECT_EQ(godparent->associatedPerson().get(), johann.get());
    EXPECT_EQ(AssociateRelation::localizedAssociateRelationType(godparent->type()), QStringLiteral("Godparent"));
    EXPECT_TRUE(importerTestNoteTexts(godparent.get()).isEmpty());
}

TEST_F(GedcomImporterMappingTest, MediaAreCopiedIntoTheTree)
{
    struct Expected {
        const char* id;
        const char* title;
        const char* originalFileName;
    };
    for (const Expected& e : {Expected{"I1", "Portrait of Johann", "portrait.png"}, Expected{"I2", "Wedding", "wedding.png"}}) {
        SCOPED_TRACE(e.id);
        const QList<BaseMediaRef> media = MediaContainer::allMedia(persons.value(QLatin1String(e.id)).get());
        ASSERT_EQ(media.size(), 1);
        EXPECT_TRUE(dynamic_cast<MediaPicture*>(media.first().get()));
        EXPECT_EQ(media.first()->title(), QLatin1String(e.title));
        EXPECT_EQ(media.first()->originalFileName(), QLatin1String(e.originalFileName));
        const QString stored = media.first()->filePath();
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_TRUE(stored.startsWith(MediaStorage::mediaFolder(context.get())));
        EXPECT_FALSE(QImage(stored).isNull());
    }
    EXPECT_TRUE(MediaContainer::allMedia(persons.value(QStringLiteral("I3")).get()).isEmpty());
    EXPECT_EQ(importerTestCount(*context, QStringLiteral("MediaRelation")), 2);
}

// Addresses given in parts read in postal order, with a repository's phone,
// e-mail and web address taken from under its address; a person without a
// cross-reference keeps its links to the records after it.
TEST_F(GedcomImporterTest, AddressPartsAndRecordsWithoutCrossReference)
{
    const QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Kari /Brekke/\n1 RESI\n2 ADDR\n3 ADR1 Storgata 4\n"
                             "3 CTRY Norway\n3 CITY Oslo\n3 POST 0150\n3 STAE Oslo fylke\n"
                             "0 INDI\n1 NAME Nils /Unnamed/\n1 FAMC @F1@\n0 @F1@ FAM\n1 WIFE @I1@\n"
                             "0 @R1@ REPO\n1 NAME Archive\n1 ADDR Main street 1\n2 PHON 555-0100\n2 EMAIL info@example.org\n0 TRLR\n";
    GedcomImporter importer(*context);
    ASSERT_TRUE(importer.importData(bytes).isNull());
    const QList<Platform::ManagedObjectRef> events = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("PersonEvent")));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first()->valueForKey(QStringLiteral("address")).toString(),
              QStringLiteral("Storgata 4\n0150 Oslo\nOslo fylke\nNorway"));
    const QList<Platform::ManagedObjectRef> repositories = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("SourceRepository")));
    ASSERT_EQ(repositories.size(), 1);
    EXPECT_EQ(repositories.first()->valueForKey(QStringLiteral("address")).toString(), QStringLiteral("Main street 1"));
    EXPECT_EQ(repositories.first()->valueForKey(QStringLiteral("phoneNumber")).toString(), QStringLiteral("555-0100"));
    EXPECT_EQ(repositories.first()->valueForKey(QStringLiteral("email")).toString(), QStringLiteral("info@example.org"));
    // A person record without a cross-reference still reaches the records after it.
    EXPECT_EQ(context->countForFetchRequest(Platform::FetchRequest(QStringLiteral("ChildRelation"))), 1);
    EXPECT_TRUE(importer.droppedLines().isEmpty());
}

// ---- bad input -------------------------------------------------------------------------

TEST_F(GedcomImporterTest, DamagedFileKeepsWhatItCanAndListsTheRest)
{
    const QByteArray bytes = readAll(fixturesFolder() + QStringLiteral("/damaged.ged"));
    ASSERT_FALSE(bytes.isEmpty());
    GedcomImporter importer(*context);
    const Platform::Error error = importer.importData(bytes);
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();

    struct Expected {
        QByteArray line;
        QString reason;
    };
    const QList<Expected> expected = {
        {"3 DATE 1 JAN 1900", QStringLiteral("level jumps from 1 to 3")},
        {"1 FAMC @F9@", QStringLiteral("the family it names is not in the file")},
        {"1 FAMS @F1", QStringLiteral("the family it names is not in the file")},
        {"0 @I1@ INDI\n1 NAME Dup /Licate/", QStringLiteral("duplicate cross-reference @I1@, first at line 3")},
        {"1 NAME Dup /Licate/", QStringLiteral("under a dropped line")},
        {"0 @I2 INDI", QStringLiteral("unterminated cross-reference")},
        {"1 NAME Lost /Person/", QStringLiteral("under a dropped line")},
        {"1 ASSO @I7@", QStringLiteral("the person it names is not in the file")},
        {"2 RELA Friend", QStringLiteral("the person it names is not in the file")},
        {"1 CHIL @I99@", QStringLiteral("the person it names is not in the file")},
        {"2 PL", QStringLiteral("not imported")}, // the file ends in the middle of this record
    };
    for (const Expected& e : expected) {
        // A line that occurs twice is named with the line after it.
        const QByteArray first = e.line.split('\n').first();
        const qint64 number = e.line.contains('\n') ? bytes.left(bytes.indexOf(e.line)).count('\n') + 1 : lineNumberOf(bytes, first);
        SCOPED_TRACE(first.toStdString());
        ASSERT_GT(number, 0);
        const GedcomDroppedLine* line = importerTestDroppedAt(importer, number);
        ASSERT_TRUE(line) << importer.droppedLinesText().toStdString();
        EXPECT_EQ(line->reason, e.reason);
        EXPECT_EQ(line->text.trimmed(), QString::fromLatin1(first));
    }
    EXPECT_EQ(importer.droppedLines().size(), expected.size()) << importer.droppedLinesText().toStdString();
    for (const GedcomDroppedLine& line : importer.droppedLines()) {
        EXPECT_GT(line.lineNumber, 0);
        EXPECT_FALSE(line.reason.isEmpty());
    }

    ASSERT_EQ(importer.invalidDates().size(), 1);
    EXPECT_EQ(importer.invalidDates().first().date, QStringLiteral("32 FOO 99999"));
    EXPECT_EQ(importer.invalidDates().first().lineNumber, lineNumberOf(bytes, "1 DEAT"));
    EXPECT_EQ(importer.statistics().invalidDates, 1);

    // The first of two records with one ID is kept, not overwritten.
    EXPECT_EQ(importer.statistics().persons, 3);
    EXPECT_EQ(importerTestCount(*context, QStringLiteral("Person")), 3);
    const Ref<Person> eva = importerTestPerson(*context, QStringLiteral("I1"));
    ASSERT_TRUE(eva);
    EXPECT_EQ(eva->firstName(), QStringLiteral("Eva"));
    EXPECT_EQ(PersonDates::deathDate(eva.get()), QStringLiteral("32 FOO 99999"));
    ASSERT_TRUE(importerTestPerson(*context, QStringLiteral("I4")));
    EXPECT_EQ(importerTestPerson(*context, QStringLiteral("I4"))->lastName(), QStringLiteral("Off"));

    // Ivar is his own father: kept as written, and the tree still saves and exports.
    const Ref<Person> ivar = importerTestPerson(*context, QStringLiteral("I3"));
    ASSERT_TRUE(ivar);
    const QList<FamilyRef> asChild = PersonRelatives::familiesWithPersonAsChild(ivar.get());
    ASSERT_EQ(asChild.size(), 1);
    EXPECT_EQ(asChild.first()->man().get(), ivar.get());
    EXPECT_EQ(asChild.first()->woman().get(), eva.get());
    EXPECT_EQ(asChild.first()->childRelations().size(), 1);
    EXPECT_TRUE(context->save());
    GedcomExporter exporter(*context);
    Platform::Error exportError;
    EXPECT_FALSE(exporter.exportToString(&exportError).isEmpty());
    EXPECT_TRUE(exportError.isNull());
}

TEST_F(GedcomImporterTest, GarbageIsRefusedAndLosesNothingStored)
{
    const Ref<Person> kept = importerTestAs<Person>(ContextAdditions::createNewPerson(*context));
    kept->setFirstName(QStringLiteral("Kept"));
    ASSERT_TRUE(context->save());
    const QMap<QString, qint64> before = treeCensus(*context);

    QByteArray noise;
    QRandomGenerator generator(20240611);
    for (int i = 0; i < 4096; ++i) noise.append(char(generator.bounded(256)));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QList<Case> cases = {
        {"random bytes", noise},
        {"random bytes after a header", QByteArray("0 HEAD\n1 CHAR UTF-8\n") + noise},
        {"empty", QByteArray()},
        {"a record without level numbers", QByteArray("HEAD\n@I1@ INDI\nNAME Nobody\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GedcomImporter importer(*context);
        const Platform::Error error = importer.importData(c.bytes);
        EXPECT_EQ(error.domain(), GedcomImportErrorDomain);
        EXPECT_EQ(error.code(), GedcomImportNoDataError);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        EXPECT_FALSE(importer.anyDataImported());
        for (const GedcomDroppedLine& line : importer.droppedLines()) {
            EXPECT_GT(line.lineNumber, 0);
            EXPECT_FALSE(line.reason.isEmpty());
        }
        EXPECT_EQ(treeCensus(*context), before);
        EXPECT_EQ(kept->firstName(), QStringLiteral("Kept"));
    }
}

TEST_F(GedcomImporterTest, BinaryLineAmongGoodRecordsIsDroppedAlone)
{
    const QByteArray bytes = QByteArray("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Lund/\n1 NOTE ")
                             + QByteArray("\x01\x02\x03\x7f\x1f\x80\xff", 7)
                             + QByteArray("\n1 SEX F\n0 TRLR\n");
    GedcomImporter importer(*context);
    ASSERT_TRUE(importer.importData(bytes).isNull());
    ASSERT_EQ(importer.droppedLines().size(), 1) << importer.droppedLinesText().toStdString();
    EXPECT_EQ(importer.droppedLines().first().lineNumber, 5);
    EXPECT_EQ(importer.droppedLines().first().reason, QStringLiteral("control characters in the line"));
    const Ref<Person> ada = importerTestPerson(*context, QStringLiteral("I1"));
    ASSERT_TRUE(ada);
    EXPECT_EQ(ada->firstName(), QStringLiteral("Ada"));
    EXPECT_TRUE(ada->isFemale());
    EXPECT_TRUE(ada->notes().isEmpty());
}

TEST_F(GedcomImporterTest, HeaderOnlyAndMissingFilesAreErrors)
{
    const QMap<QString, qint64> before = treeCensus(*context);
    struct Case {
        const char* name;
        QString path;
        int code;
    };
    const QList<Case> cases = {
        {"header only", fixturesFolder() + QStringLiteral("/header-only.ged"), GedcomImportNoDataError},
        {"missing file", QDir(Testing::testRoot()).filePath(QStringLiteral("no such file.ged")), GedcomImportReadError},
        {"a folder", Testing::testRoot(), GedcomImportReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GedcomImporter importer(*context);
        const Platform::Error error = importer.importFileAtPath(c.path);
        EXPECT_EQ(error.domain(), GedcomImportErrorDomain);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        EXPECT_FALSE(importer.anyDataImported());
        EXPECT_EQ(treeCensus(*context), before);
        EXPECT_FALSE(context->hasChanges());
    }
}

// ---- threads, undo, cancel ---------------------------------------------------------------

TEST_F(GedcomImporterTest, NewTreeIsFilledOnAWorkerAndSaved)
{
    RecordingProgressWindow window;
    GedcomImporter importer(*context);
    importer.setSaveWhileImporting(true);
    importer.setProgressWindow(&window);
    const Platform::Error error = importer.importFileAtPath(sampleTreePath());
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    EXPECT_EQ(importer.statistics().persons, 60);

    // The worker's own context did the work: nothing was made in ours.
    EXPECT_EQ(context->registeredObjectCount(), 0);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(importerTestCount(*context, QStringLiteral("Person")), 60);

    // Saved: a second context on the same file sees the tree.
    Platform::ManagedObjectContext second(orvantaModel());
    ASSERT_TRUE(second.openStore(path(), Platform::ManagedObjectContext::OpenMode::OpenExisting));
    EXPECT_EQ(importerTestCount(second, QStringLiteral("Person")), 60);
    EXPECT_EQ(importerTestCount(second, QStringLiteral("Family")), 19);
    const Ref<Person> ole = importerTestPerson(second, QStringLiteral("I1"));
    ASSERT_TRUE(ole);
    EXPECT_EQ(ole->lastName(), QStringLiteral("Brekke"));

    // The worker reached the window only through the main thread.
    QCoreApplication::processEvents();
    for (const RecordingProgressWindow::Call& call : window.calls()) EXPECT_TRUE(call.onMainThread) << call.name.toStdString();
    QStringList names = window.callNames();
    names.removeAll(QStringLiteral("setCancelAction"));
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.first(), QStringLiteral("open"));
    EXPECT_EQ(names.last(), QStringLiteral("close"));
    const QList<float> values = window.progressValues();
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    ASSERT_FALSE(values.isEmpty());
    EXPECT_FLOAT_EQ(values.last(), 100.0f);
    EXPECT_FALSE(window.isOpen());
}

TEST_F(GedcomImporterTest, OpenTreeImportIsOneUndoStep)
{
    Platform::UndoManager undo;
    context->setUndoManager(&undo);
    const Ref<Person> existing = importerTestAs<Person>(ContextAdditions::createNewPerson(*context));
    existing->setFirstName(QStringLiteral("Existing"));
    ASSERT_TRUE(context->save());
    Testing::advance(0);
    undo.removeAllActions();
    const QMap<QString, qint64> before = treeCensus(*context);

    GedcomImporter importer(*context);
    importer.setChunkSize(7);
    ASSERT_TRUE(importer.importFileAtPath(sampleTreePath()).isNull());
    Testing::advance(0);
    const QMap<QString, qint64> after = treeCensus(*context);
    EXPECT_EQ(after.value(QStringLiteral("Person")), 61);
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(undo.groupingLevel(), 0);

    undo.undo();
    context->processPendingChanges();
    EXPECT_EQ(treeCensus(*context), before);
    EXPECT_EQ(existing->firstName(), QStringLiteral("Existing"));
    EXPECT_FALSE(importerTestPerson(*context, QStringLiteral("I1")));

    undo.redo();
    context->processPendingChanges();
    EXPECT_EQ(treeCensus(*context), after);
    const Ref<Person> ole = importerTestPerson(*context, QStringLiteral("I1"));
    ASSERT_TRUE(ole);
    EXPECT_EQ(ole->firstName(), QStringLiteral("Ole"));
    EXPECT_EQ(PersonDates::birthDate(ole.get()), QStringLiteral("14 MAR 1821"));
    EXPECT_TRUE(context->save());
}

TEST_F(GedcomImporterTest, ChunkSizeDoesNotChangeTheResult)
{
    // Everything a person's lists show, in a comparable form.
    auto fingerprints = [](Platform::ManagedObjectContext& tree) {
        QStringList list;
        for (const ManagedObjectRef& object : tree.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")))) {
            const Ref<Person> person = importerTestAs<Person>(object);
            QStringList events;
            for (const EventRef& event : PersonDates::events(person.get())) {
                const Ref<Place> place = event->assignedPlace();
                events << QStringLiteral("%1 %2 %3").arg(event->type()).arg(event->date(), place ? place->locationString() : QString());
            }
            events.sort();
            list << QStringLiteral("%1 %2 [%3] notes %4 families %5")
                        .arg(person->stringValue(QStringLiteral("gedcomID")), person->fullName(), events.join(QStringLiteral("; ")))
                        .arg(person->notes().size())
                        .arg(PersonRelatives::familiesWithPerson(person.get()).size());
        }
        list.sort();
        return list;
    };

    GedcomImporter oneByOne(*context);
    oneByOne.setChunkSize(1);
    ASSERT_TRUE(oneByOne.importFileAtPath(sampleTreePath()).isNull());
    auto whole = importerTestOpenTree(QStringLiteral("whole.sqlite"));
    ASSERT_TRUE(whole);
    GedcomImporter atOnce(*whole);
    atOnce.setChunkSize(1000000);
    ASSERT_TRUE(atOnce.importFileAtPath(sampleTreePath()).isNull());

    EXPECT_EQ(treeCensus(*context), treeCensus(*whole));
    EXPECT_EQ(fingerprints(*context), fingerprints(*whole));
    EXPECT_EQ(oneByOne.droppedLinesText(), atOnce.droppedLinesText());
    EXPECT_EQ(oneByOne.statistics().events, atOnce.statistics().events);
}

TEST_F(GedcomImporterTest, CancelLeavesTheTreeAsItWas)
{
    Platform::UndoManager undo;
    context->setUndoManager(&undo);
    // One saved and one unsaved person with a place and a label: the import
    // would reuse the place and the label, and must not take them away.
    const Ref<Person> saved = importerTestAs<Person>(ContextAdditions::createNewPerson(*context));
    saved->setFirstName(QStringLiteral("Saved"));
    saved->addLabel(ContextAdditions::createNewLabel(*context, QStringLiteral("Farm heirs")).get());
    PersonDates::setBirthPlace(saved.get(), QStringLiteral("Gol, Buskerud, Norway"));
    ASSERT_TRUE(context->save());
    const Ref<Person> unsaved = importerTestAs<Person>(ContextAdditions::createNewPerson(*context));
    unsaved->setFirstName(QStringLiteral("Unsaved"));
    context->processPendingChanges();
    Testing::advance(0);
    undo.removeAllActions();
    const QMap<QString, qint64> before = treeCensus(*context);

    RecordingProgressWindow window;
    bool pressed = false;
    window.onCall = [&](const RecordingProgressWindow::Call& call) {
        if (!pressed && call.name == QLatin1String("setProgress") && call.value.toFloat() >= 60) {
            pressed = true;
            window.pressCancel();
        }
    };
    const QStringList filesBefore = importerTestMediaFiles(*context);
    GedcomImporter importer(*context);
    importer.setChunkSize(3);
    importer.setProgressWindow(&window);
    importer.setPathToImportMedia(importerTestSamplePictures());
    const Platform::Error error = importer.importFileAtPath(sampleTreePath());
    EXPECT_TRUE(pressed);
    // The pictures it had copied into the tree are gone again.
    EXPECT_EQ(importerTestMediaFiles(*context), filesBefore);
    EXPECT_EQ(error.domain(), GedcomImportErrorDomain);
    EXPECT_EQ(error.code(), GedcomImportCancelledError);
    EXPECT_FALSE(importer.anyDataImported());

    context->processPendingChanges();
    EXPECT_EQ(treeCensus(*context), before);
    EXPECT_EQ(saved->firstName(), QStringLiteral("Saved"));
    EXPECT_EQ(PersonDates::birthPlace(saved.get()), QStringLiteral("Gol, Buskerud, Norway"));
    ASSERT_EQ(saved->labels().size(), 1);
    EXPECT_EQ(importerTestAs<Label>(saved->labels().first())->numberOfObjects(), 1);
    EXPECT_FALSE(unsaved->isDeleted());
    EXPECT_EQ(unsaved->firstName(), QStringLiteral("Unsaved"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isOpen());

    // Nothing of the cancelled import comes back through undo either.
    Testing::advance(0);
    while (undo.canUndo()) {
        undo.undo();
        context->processPendingChanges();
        EXPECT_EQ(treeCensus(*context), before);
    }
    EXPECT_EQ(unsaved->firstName(), QStringLiteral("Unsaved"));
    ASSERT_TRUE(context->save());
}

TEST_F(GedcomImporterTest, CancelledNewTreeStaysEmpty)
{
    // Cancels on the worker itself at a set progress, so that the worker
    // cannot run on past that point before it hears of it.
    class CancellingProxy : public ProgressWindowProxy {
    public:
        using ProgressWindowProxy::ProgressWindowProxy;
        void setProgress(float progress) override
        {
            ProgressWindowProxy::setProgress(progress);
            if (progress >= 60 && !isCancelled()) cancel();
        }
    };
    RecordingProgressWindow window;
    CancellingProxy proxy(&window);
    GedcomImporter importer(*context);
    importer.setSaveWhileImporting(true);
    importer.setChunkSize(1);
    importer.setProgressWindow(&proxy);
    importer.setPathToImportMedia(importerTestSamplePictures());
    const Platform::Error error = importer.importFileAtPath(sampleTreePath());
    EXPECT_TRUE(proxy.isCancelled());
    EXPECT_TRUE(importerTestMediaFiles(*context).isEmpty());
    EXPECT_EQ(error.code(), GedcomImportCancelledError);
    EXPECT_FALSE(importer.anyDataImported());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(importerTestCount(*context, QStringLiteral("Person")), 0);

    // Nothing of it was saved either, however far the worker had come.
    Platform::ManagedObjectContext second(orvantaModel());
    ASSERT_TRUE(second.openStore(path(), Platform::ManagedObjectContext::OpenMode::OpenExisting));
    const QMap<QString, qint64> census = treeCensus(second);
    for (auto it = census.cbegin(); it != census.cend(); ++it) EXPECT_EQ(it.value(), 0) << it.key().toStdString();
}

TEST_F(GedcomImporterTest, SecondImportReusesThePlacesAndLabelsOfTheTree)
{
    GedcomImporter first(*context);
    ASSERT_TRUE(first.importFileAtPath(sampleTreePath()).isNull());
    ASSERT_TRUE(context->save());
    const QMap<QString, qint64> once = treeCensus(*context);
    ASSERT_GT(once.value(QStringLiteral("Place")), 0);
    ASSERT_GT(once.value(QStringLiteral("Label")), 0);

    GedcomImporter second(*context);
    ASSERT_TRUE(second.importFileAtPath(sampleTreePath()).isNull());
    EXPECT_EQ(second.statistics().places, 0);
    const QMap<QString, qint64> twice = treeCensus(*context);
    EXPECT_EQ(twice.value(QStringLiteral("Person")), 2 * once.value(QStringLiteral("Person")));
    EXPECT_EQ(twice.value(QStringLiteral("PersonEvent")), 2 * once.value(QStringLiteral("PersonEvent")));
    EXPECT_EQ(twice.value(QStringLiteral("Place")), once.value(QStringLiteral("Place")));
    EXPECT_EQ(twice.value(QStringLiteral("Coordinate")), once.value(QStringLiteral("Coordinate")));
    EXPECT_EQ(twice.value(QStringLiteral("Label")), once.value(QStringLiteral("Label")));
    for (const ManagedObjectRef& label : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Label"))))
        EXPECT_EQ(importerTestAs<Label>(label)->numberOfObjects() % 2, 0) << importerTestAs<Label>(label)->title().toStdString();
    EXPECT_TRUE(context->save());
}

TEST_F(GedcomImporterTest, ProgressWindowSeesOpenRisingValuesAndClose)
{
    RecordingProgressWindow window;
    GedcomImporter importer(*context);
    importer.setChunkSize(5);
    importer.setProgressWindow(&window);
    ASSERT_TRUE(importer.importFileAtPath(sampleTreePath()).isNull());
    QCoreApplication::processEvents();

    // The window offers cancel from the start; then open, progress, close.
    EXPECT_TRUE(window.hasCancelAction());
    QStringList names = window.callNames();
    names.removeAll(QStringLiteral("setCancelAction"));
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.first(), QStringLiteral("open"));
    EXPECT_EQ(names.last(), QStringLiteral("close"));
    EXPECT_EQ(names.count(QStringLiteral("open")), 1);
    EXPECT_EQ(names.count(QStringLiteral("close")), 1);
    const QList<float> values = window.progressValues();
    ASSERT_GE(values.size(), 3);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_GE(values.first(), 0.0f);
    EXPECT_FLOAT_EQ(values.last(), 100.0f);
    EXPECT_GT(std::set<float>(values.begin(), values.end()).size(), size_t(2));
    for (const RecordingProgressWindow::Call& call : window.calls()) EXPECT_TRUE(call.onMainThread) << call.name.toStdString();
    EXPECT_FALSE(window.isOpen());
}

// ---- media from strangers ------------------------------------------------------------

// A medium's file comes in only when its content is of its kind; a file from
// elsewhere on the disk (an absolute path, a "file:" address, a "../" chain,
// a link beside the GEDCOM leading away) comes in only so too, and is named
// with its real path for the warnings. A link named face.jpg to a secret key
// brings nothing of the key in.
TEST_F(GedcomImporterTest, MediaFilesAreTakenByContentAndOutsideOnesAreListed)
{
    const QDir root(Testing::testRoot());
    const QString folder = root.filePath(QStringLiteral("stranger/gedcom"));
    const QList<HostileMediaFiles::File> files = HostileMediaFiles::make(folder);
    const QString elsewhere = root.filePath(QStringLiteral("stranger/elsewhere"));
    for (const char* name : {"far.png", "near.png", "address.png", "target.png"})
        ASSERT_TRUE(importerTestWritePicture(QDir(elsewhere).filePath(QLatin1String(name)), Qt::yellow));
    ASSERT_TRUE(QFile::link(QDir(elsewhere).filePath(QStringLiteral("target.png")), QDir(folder).filePath(QStringLiteral("away.png"))));
    ASSERT_TRUE(HostileMediaFiles::writeBytes(QDir(elsewhere).filePath(QStringLiteral("far.jpg")), HostileMediaFiles::secretBytes));

    QString text = QStringLiteral("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ola /Stranger/\n");
    for (const HostileMediaFiles::File& f : files) text += QStringLiteral("1 OBJE\n2 FILE %1\n").arg(QLatin1String(f.name));
    const QStringList outside{QDir(elsewhere).filePath(QStringLiteral("far.png")), QStringLiteral("../elsewhere/near.png"),
                              QUrl::fromLocalFile(QDir(elsewhere).filePath(QStringLiteral("address.png"))).toString(),
                              QStringLiteral("away.png"), QDir(elsewhere).filePath(QStringLiteral("far.jpg"))};
    for (const QString& file : outside) text += QStringLiteral("1 OBJE\n2 FILE %1\n").arg(file);
    text += QStringLiteral("0 TRLR\n");
    const QString gedPath = QDir(folder).filePath(QStringLiteral("tree.ged"));
    ASSERT_TRUE(HostileMediaFiles::writeBytes(gedPath, text.toUtf8()));

    GedcomImporter importer(*context);
    const Platform::Error error = importer.importFileAtPath(gedPath);
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();

    QMap<QString, QString> reasons; // the FILE value → why it was dropped
    for (const GedcomDroppedLine& line : importer.droppedLines())
        reasons.insert(line.text.section(QLatin1Char(' '), 2), line.reason);
    qint64 taken = 0;
    for (const HostileMediaFiles::File& f : files) {
        SCOPED_TRACE(f.name);
        const QString name = QLatin1String(f.name);
        EXPECT_EQ(!reasons.contains(name), f.taken) << reasons.value(name).toStdString();
        if (f.taken) ++taken;
        else EXPECT_TRUE(reasons.value(name).contains(QLatin1String(f.reason))) << reasons.value(name).toStdString();
    }
    EXPECT_TRUE(reasons.value(outside.last()).contains(QStringLiteral("not a picture"))) << reasons.value(outside.last()).toStdString();
    EXPECT_EQ(importer.statistics().media, taken + 4);

    // Only the four good files from elsewhere are listed, by their real paths.
    const QString real = QFileInfo(elsewhere).canonicalFilePath();
    QStringList expected;
    for (const char* name : {"far.png", "near.png", "address.png", "target.png"}) expected << real + QLatin1Char('/') + QLatin1String(name);
    EXPECT_EQ(importer.mediaFilesFromOutside(), expected);
    EXPECT_FALSE(HostileMediaFiles::anyFileHoldsTheSecret(MediaStorage::mediaFolder(context.get())));
    EXPECT_EQ(importerTestMediaFiles(*context).size(), taken + 4);
}
