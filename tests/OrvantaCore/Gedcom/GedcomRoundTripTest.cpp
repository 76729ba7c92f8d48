#include "OrvantaCore/Gedcom/GedcomExporter.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "RealGedcomFiles.h"
#include "../TreeFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRegularExpression>

using Platform::ManagedObjectRef;
using Platform::Ref;

namespace GedcomRoundTripTestNs {

template <class T>
Ref<T> roundTripAs(const ManagedObjectRef& object)
{
    return Ref<T>(dynamic_cast<T*>(object.get()));
}

qint64 roundTripCount(Platform::ManagedObjectContext& context, const QString& entity)
{
    return context.countForFetchRequest(Platform::FetchRequest(entity));
}

std::unique_ptr<Platform::ManagedObjectContext> roundTripOpenTree(const QString& name)
{
    auto context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
    if (!context->openStore(QDir(Testing::testRoot()).filePath(name), Platform::ManagedObjectContext::OpenMode::CreateIfMissing))
        return nullptr;
    return context;
}

QString roundTripGedcomID(const Platform::ManagedObject* person)
{
    return person ? person->valueForKey(QStringLiteral("gedcomID")).toString() : QString();
}

// Everything about a person that a trip through GEDCOM must keep, one text
// per person, keyed by the person's GEDCOM ID.
QMap<QString, QString> roundTripPersons(Platform::ManagedObjectContext& context)
{
    QMap<QString, QString> result;
    for (const ManagedObjectRef& object : context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")))) {
        const Ref<Person> person = roundTripAs<Person>(object);
        QStringList parts;
        parts << QStringLiteral("name: %1|%2|%3|%4|%5 married: %6 female: %7")
                     .arg(person->namePrefix(), person->firstName(), person->nameMiddle(), person->lastName(), person->nameSuffix(),
                          person->marriedName())
                     .arg(person->isFemale());
        parts << QStringLiteral("private: %1 bookmarked: %2").arg(person->isPrivate()).arg(person->isBookmarked());

        QStringList names;
        for (const ManagedObjectRef& n : person->objectsForKey(QStringLiteral("additionalNames")))
            names << QStringLiteral("%1 %2|%3|%4")
                         .arg(n->valueForKey(QStringLiteral("type")).toLongLong())
                         .arg(n->valueForKey(QStringLiteral("firstName")).toString(), n->valueForKey(QStringLiteral("nameMiddle")).toString(),
                              n->valueForKey(QStringLiteral("lastName")).toString());
        names.sort();
        parts << QStringLiteral("additional names: ") + names.join(QStringLiteral("; "));

        QStringList events;
        for (const EventRef& event : PersonDates::events(person.get())) {
            const Ref<Place> place = event->assignedPlace();
            QString where;
            if (place) {
                where = QStringList{place->place(), place->county(), place->state(), place->country()}.join(QLatin1Char(','));
                if (place->hasCoordinate())
                    where += QStringLiteral(" @%1,%2").arg(place->coordinate()->latitude(), 0, 'f', 4).arg(place->coordinate()->longitude(), 0, 'f', 4);
            }
            QStringList citations;
            for (const ManagedObjectRef& c : event->objectsForKey(QStringLiteral("sourceRelations")))
                citations << c->valueForKey(QStringLiteral("page")).toString() + QLatin1Char('/')
                                 + c->valueForKey(QStringLiteral("quality")).toString();
            citations.sort();
            events << QStringLiteral("%1 '%2' '%3' %4 cited: %5")
                          .arg(event->type())
                          .arg(event->date(), event->stringValue(QStringLiteral("userDescription")), where, citations.join(QLatin1Char(',')));
        }
        events.sort();
        parts << QStringLiteral("events: ") + events.join(QStringLiteral("; "));

        // Pedigrees, named by the parents of each family.
        QStringList pedigrees;
        for (const ManagedObjectRef& r : person->objectsForKey(QStringLiteral("childRelations"))) {
            const Ref<ChildRelation> relation = roundTripAs<ChildRelation>(r);
            const Ref<Family> family = roundTripAs<Family>(relation->family());
            pedigrees << QStringLiteral("%1+%2:%3")
                             .arg(roundTripGedcomID(family ? family->man().get() : nullptr), roundTripGedcomID(family ? family->woman().get() : nullptr))
                             .arg(relation->type());
        }
        pedigrees.sort();
        parts << QStringLiteral("child of: ") + pedigrees.join(QStringLiteral("; "));

        QStringList labels;
        for (const ManagedObjectRef& label : person->labels()) labels << label->valueForKey(QStringLiteral("title")).toString();
        labels.sort();
        parts << QStringLiteral("labels: ") + labels.join(QStringLiteral("; "));
        parts << QStringLiteral("notes: %1 citations: %2 media: %3")
                     .arg(person->notes().size())
                     .arg(person->countForKey(QStringLiteral("sourceRelations")))
                     .arg(person->countForKey(QStringLiteral("mediaRelations")));
        result.insert(roundTripGedcomID(person.get()), parts.join(QLatin1Char('\n')));
    }
    return result;
}

QMap<QString, qint64> roundTripCounts(Platform::ManagedObjectContext& context)
{
    QMap<QString, qint64> counts;
    for (const char* entity : {"Person", "Family", "ChildRelation", "Event", "PersonFact", "AdditionalName", "Place", "Coordinate",
                               "Source", "SourceRelation", "SourceRepository", "Note", "BaseMedia", "MediaRelation", "ToDo", "Label"})
        counts.insert(QLatin1String(entity), roundTripCount(context, QLatin1String(entity)));
    // Label objects: how many records carry each label.
    for (const ManagedObjectRef& label : context.executeFetchRequest(Platform::FetchRequest(QStringLiteral("Label"))))
        counts.insert(QStringLiteral("label ") + roundTripAs<Label>(label)->title(), roundTripAs<Label>(label)->numberOfObjects());
    return counts;
}

// Lines of a file whose record is of the tag: "0 @X@ INDI".
qint64 roundTripRecordCount(const QByteArray& bytes, const QString& tag)
{
    const QRegularExpression record(QStringLiteral("^\\s*0\\s+@[^@]+@\\s+%1\\s*$").arg(tag));
    qint64 count = 0;
    const QString text = QString::fromLatin1(bytes);
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r"))))
        if (record.match(line).hasMatch()) ++count;
    return count;
}

} // namespace GedcomRoundTripTestNs

using namespace GedcomRoundTripTestNs;

class GedcomRoundTripTest : public TreeFixture {};

TEST_F(GedcomRoundTripTest, SampleTreeSurvivesExportAndImport)
{
    // The sample tree with its pictures beside it, where its OBJE records look.
    const QString inFolder = QDir(Testing::testRoot()).filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(inFolder + QStringLiteral("/media")));
    const QString samplePath = QDir(inFolder).filePath(QStringLiteral("Sample Tree.ged"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANTA_RESOURCES_DIR "/sample/Sample Tree.ged"), samplePath));
    QFile sample(samplePath);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QString sampleText = QString::fromUtf8(sample.readAll());
    int pictures = 0;
    const QRegularExpression fileLine(QStringLiteral("^1 FILE (media/\\S+)$"), QRegularExpression::MultilineOption);
    for (auto it = fileLine.globalMatch(sampleText); it.hasNext();) {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(pictures * 60, 200, 200));
        ASSERT_TRUE(image.save(QDir(inFolder).filePath(it.next().captured(1)), "PNG"));
        ++pictures;
    }
    ASSERT_GT(pictures, 0);

    GedcomImporter first(*context);
    Platform::Error error = first.importFileAtPath(samplePath);
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    ASSERT_TRUE(context->save());

    GedcomExporter::Options options;
    options.copyMediaFiles = true;
    GedcomExporter exporter(*context, options);
    const QString exportPath = QDir(Testing::testRoot()).filePath(QStringLiteral("out/Exported.ged"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(exportPath).absolutePath()));
    ASSERT_TRUE(exporter.exportToPath(exportPath, &error)) << error.localizedDescription().toStdString();

    auto second = roundTripOpenTree(QStringLiteral("second.sqlite"));
    ASSERT_TRUE(second);
    GedcomImporter again(*second);
    error = again.importFileAtPath(exportPath);
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    ASSERT_TRUE(second->save());

    const QMap<QString, qint64> before = roundTripCounts(*context);
    EXPECT_EQ(before.value(QStringLiteral("Person")), 60);
    EXPECT_EQ(before.value(QStringLiteral("Family")), 19);
    EXPECT_EQ(before.value(QStringLiteral("MediaRelation")), 6);
    EXPECT_GT(before.value(QStringLiteral("ToDo")), 0);
    EXPECT_GT(before.value(QStringLiteral("Label")), 0);
    EXPECT_EQ(roundTripCounts(*second), before);
    EXPECT_EQ(again.statistics().invalidDates, first.statistics().invalidDates);

    const QMap<QString, QString> original = roundTripPersons(*context);
    const QMap<QString, QString> reread = roundTripPersons(*second);
    EXPECT_EQ(original.keys(), reread.keys());
    for (auto it = original.cbegin(); it != original.cend(); ++it) EXPECT_EQ(reread.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(GedcomRoundTripTest, RealFilesImportWithAllTheirRecords)
{
    const auto files = RealGedcomFiles::all();
    if (files.isEmpty()) GTEST_SKIP() << "no GEDCOM files of other programs in " << RealGedcomFiles::folder().toStdString();
    int index = 0;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        auto tree = roundTripOpenTree(QStringLiteral("real%1.sqlite").arg(index++));
        ASSERT_TRUE(tree);
        GedcomImporter importer(*tree);
        const Platform::Error error = importer.importData(bytes, RealGedcomFiles::folder());
        ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
        const qint64 persons = roundTripRecordCount(bytes, QStringLiteral("INDI"));
        const qint64 families = roundTripRecordCount(bytes, QStringLiteral("FAM"));
        EXPECT_GT(persons, 0);
        EXPECT_EQ(importer.statistics().persons, persons);
        EXPECT_EQ(importer.statistics().families, families);
        EXPECT_EQ(roundTripCount(*tree, QStringLiteral("Person")), persons);
        EXPECT_EQ(roundTripCount(*tree, QStringLiteral("Family")), families);
        for (const GedcomDroppedLine& line : importer.droppedLines()) {
            EXPECT_GT(line.lineNumber, 0) << line.text.toStdString();
            EXPECT_FALSE(line.reason.trimmed().isEmpty()) << line.lineNumber;
        }
        EXPECT_TRUE(tree->save());
    }
}
