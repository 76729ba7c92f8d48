// The name distribution chart: counting the names of the whole tree (from
// unsaved persons and from the file alike), the order, the bars and the
// share of the rest, first names by gender, the empty tree and the archive.

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/NameDistributionBarObject.h"
#include "OrvantaCore/Charts/NameDistributionDiagramGenerator.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"

namespace NameDistributionGeneratorTestFile {

using ChartTestSupport::kHead;

// One GEDCOM person record. The name goes in as given, with the last name between slashes, and i
// becomes the record's identifier, so it must differ within a tree.
QByteArray person(int i, const char* name, const char* sex)
{
    return "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME " + name + "\n1 SEX " + sex + "\n";
}

// Smith 4 (one written with blanks around it), Brown 2, Jones 2, Adams 1,
// two persons without a last name.
QByteArray smallTree()
{
    // The men's first names are John 3, Paul 2 and Karl 1, the women's Mary 3 and Anna 2: 6 and 5
    // of the 11 persons. The tests below expect these numbers, so a person added here changes
    // them.
    return kHead + person(1, "John /Smith/", "M") + person(2, "Mary Ann /Smith/", "F") + person(3, "Anna /Smith/", "F")
        + person(4, "Paul / Smith /", "M") + person(5, "John Paul /Jones/", "M") + person(6, "Mary /Jones/", "F")
        + person(7, "Paul /Brown/", "M") + person(8, "Anna Lena /Brown/", "F") + person(9, "John /Adams/", "M")
        + person(10, "Karl //", "M") + person(11, "Mary", "F") + "0 TRLR\n";
}

// Joins name and count in the order given, so one comparison checks names, counts and ranking
// together.
QStringList namesAndCounts(const NameDistributionDiagramGenerator::Distribution& distribution)
{
    QStringList out;
    for (const auto& entry : distribution.names) out.append(entry.name + QLatin1Char(' ') + QString::number(entry.count));
    return out;
}

// The bars are plain pointers to objects the container holds. Keep the container as long as they
// are used.
struct Chart {
    Platform::Ref<DiagramObjectsContainer> container;
    QList<NameDistributionBarObject*> bars;
    QStringList texts;
};

// Builds into a fresh container and sorts out its bars and texts in the container's order, which
// the tests read as the ranking. endChanges runs even when the build fails, and error is always
// overwritten, so a null result clears an earlier failure.
Chart build(NameDistributionDiagramGenerator& generator, Platform::Error* error = nullptr)
{
    Chart chart;
    chart.container = DiagramObjectsContainer::container();
    chart.container->beginChanges();
    const Platform::Error result = generator.buildDiagramInObjectsContainer(chart.container.get());
    chart.container->endChanges();
    if (error) *error = result;
    for (const Platform::Ref<BaseDiagramObject>& object : chart.container->objects()) {
        if (auto* bar = dynamic_cast<NameDistributionBarObject*>(object.get())) chart.bars.append(bar);
        if (auto* text = dynamic_cast<DiagramTextObject*>(object.get())) chart.texts.append(text->text());
    }
    return chart;
}

class NameDistributionGeneratorTest : public TreeFixture {
protected:
    // A failed ASSERT_TRUE here leaves only this helper; the test that called it goes on with
    // whatever was imported.
    void import(const QByteArray& gedcom)
    {
        const QString error = ChartTestSupport::importGedcom(*context, gedcom);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
};

TEST_F(NameDistributionGeneratorTest, NamesAreCountedAlikeFromUnsavedPersonsAndFromTheFileMostFrequentFirst)
{
    import(smallTree());
    // Brown and Jones both have 2 and are expected in alphabetical order. Smith reaches 4 only if
    // the blanks in "/ Smith /" are trimmed.
    const QStringList expectedLast{"Smith 4", "Brown 2", "Jones 2", "Adams 1"};
    // The first of the given names counts: "Mary Ann" is a Mary.
    const QStringList expectedMen{"John 3", "Paul 2", "Karl 1"};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "unsaved" : "from the file");
        // Makes sure each pass tests what its name says: the first must still hold unsaved
        // changes, the second none after reopen().
        ASSERT_EQ(context->hasChanges(), pass == 0);
        // A new generator for each pass, because the last step sets nameType to 2 and the next
        // pass starts by counting last names with the default.
        NameDistributionDiagramGenerator generator;
        generator.setManagedObjectContext(context.get());
        NameDistributionDiagramGenerator::Distribution d = generator.nameDistribution();
        EXPECT_EQ(namesAndCounts(d), expectedLast);
        EXPECT_EQ(d.personsWithName, 9);
        EXPECT_EQ(d.personsWithoutName, 2);

        // With 1 the first names of the men are counted, with 2 further down those of the women.
        // Karl has no last name but still counts here, hence 6 persons.
        generator.setValueForKey(1, QStringLiteral("nameType"));
        d = generator.nameDistribution();
        EXPECT_EQ(namesAndCounts(d), expectedMen);
        EXPECT_EQ(d.personsWithName, 6);
        generator.setValueForKey(2, QStringLiteral("nameType"));
        d = generator.nameDistribution();
        EXPECT_EQ(namesAndCounts(d), (QStringList{"Mary 3", "Anna 2"}));
        EXPECT_EQ(d.personsWithName, 5);
        if (pass == 0) reopen();
    }
}

TEST_F(NameDistributionGeneratorTest, TheChartShowsTheLeadingNamesAsBarsAndTheRestAsOne)
{
    import(smallTree());
    reopen();
    NameDistributionDiagramGenerator generator;
    generator.setManagedObjectContext(context.get());
    // The default is checked before it is changed. At 30 all four names would fit and no bar for
    // the rest would appear.
    EXPECT_EQ(generator.valueForKey(QStringLiteral("numberOfNames")).toInt(), 30);
    generator.setValueForKey(2, QStringLiteral("numberOfNames"));
    Platform::Error error;
    Chart chart = build(generator, &error);
    ASSERT_TRUE(error.isNull());
    ASSERT_EQ(chart.bars.size(), 3);
    EXPECT_EQ(chart.bars[0]->name(), QStringLiteral("Smith"));
    EXPECT_EQ(chart.bars[0]->count(), 4);
    EXPECT_EQ(chart.bars[1]->name(), QStringLiteral("Brown"));
    EXPECT_TRUE(chart.bars[2]->isOther());
    EXPECT_EQ(chart.bars[2]->count(), 3); // Jones 2 and Adams 1
    // The number in brackets counts names, not persons: two names are left over, borne by the
    // three persons checked above.
    EXPECT_EQ(chart.bars[2]->name(), QStringLiteral("All other names (2)"));
    // Bars stand top down, start at one edge and are as long as their counts.
    for (int i = 1; i < chart.bars.size(); ++i) {
        // y grows upwards in the chart, so a lower bar has the smaller y.
        EXPECT_LT(chart.bars[i]->frame().y(), chart.bars[i - 1]->frame().y());
        EXPECT_EQ(chart.bars[i]->frame().x(), chart.bars[0]->frame().x());
        // Widths are compared as ratios to the first bar, so the scale doesn't matter: Brown is 2
        // / 4 = 0.5 of Smith, and the rest 3 / 4 = 0.75. The bar for the rest follows the same
        // scale as the others.
        EXPECT_NEAR(chart.bars[i]->frame().width() / chart.bars[0]->frame().width(),
                    double(chart.bars[i]->count()) / chart.bars[0]->count(), 1e-9);
    }
    EXPECT_TRUE(chart.texts.contains(QStringLiteral("Smith")));
    // Shares are taken of the 9 persons with a last name, not of all 11: 4 / 9 is 44 % and 2 / 9
    // is 22 %.
    EXPECT_TRUE(chart.texts.contains(QStringLiteral("4  (44 %)")));
    EXPECT_TRUE(chart.texts.contains(QStringLiteral("2  (22 %)")));
    // The summary counts all 4 names of the tree, though only two have a bar of their own.
    EXPECT_TRUE(chart.texts.contains(QStringLiteral("9 persons with a last name: 4 different names; 2 without one")))
        << chart.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ChartTestSupport::layoutFaults(*chart.container).isEmpty());
    // Labels, bars and counts of one row never overlap.
    const QList<Platform::Ref<BaseDiagramObject>> objects = chart.container->objects();
    for (int i = 0; i < objects.size(); ++i)
        for (int j = i + 1; j < objects.size(); ++j) {
            // Frames that don't meet intersect in an empty rectangle. An overlap counts only when
            // it exceeds half a unit both ways, so touching edges pass.
            const QRectF overlap = objects[i]->frame().intersected(objects[j]->frame());
            EXPECT_FALSE(overlap.width() > 0.5 && overlap.height() > 0.5) << i << " " << j;
        }

    // In the chart's language, numbers included.
    generator.setLocalizationIdentifier(QStringLiteral("de"));
    // The same generator builds again into a new container, so a changed language must take effect
    // without a new generator.
    chart = build(generator);
    EXPECT_TRUE(chart.texts.contains(QStringLiteral("9 Personen mit Nachnamen: 4 verschiedene Namen; 2 ohne")))
        << chart.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(chart.texts.contains(QStringLiteral("4  (44 %)")));
    EXPECT_TRUE(chart.texts.contains(QStringLiteral("Alle anderen Namen (2)")));
    EXPECT_EQ(generator.diagramName(), QStringLiteral("Namensverteilung"));
    generator.setLocalizationIdentifier(QStringLiteral("en"));

    // All names fit: no bar for the rest.
    generator.setValueForKey(4, QStringLiteral("numberOfNames"));
    // The limit equals the number of names, the edge case in which an empty bar for the rest could
    // slip in.
    chart = build(generator);
    ASSERT_EQ(chart.bars.size(), 4);
    EXPECT_FALSE(chart.bars.last()->isOther());
}

TEST_F(NameDistributionGeneratorTest, AnEmptyTreeSaysSoAndNoTreeIsAnError)
{
    import(kHead + person(1, "Karl", "M") + "0 TRLR\n");
    NameDistributionDiagramGenerator generator;
    generator.setManagedObjectContext(context.get());
    Platform::Error error;
    Chart chart = build(generator, &error);
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(chart.bars.isEmpty());
    // The whole list is compared, so the message must be the only text in the chart. The one
    // person, Karl, has no last name: a tree with persons can still have nothing to count.
    EXPECT_EQ(chart.texts, QStringList{QStringLiteral("The tree holds no last names to count.")});
    EXPECT_NE(generator.rootObject(), nullptr);

    // Without a context the build must fail, unlike the tree without last names, which is a valid
    // chart.
    generator.setManagedObjectContext(nullptr);
    chart = build(generator, &error);
    EXPECT_EQ(error.domain(), DiagramGeneratorErrorDomain);
    EXPECT_EQ(error.code(), DiagramGeneratorNoTreeError);
    EXPECT_TRUE(chart.container->objects().isEmpty());
    // The build before left a root object, so this also checks that a failed build doesn't keep
    // the old one.
    EXPECT_EQ(generator.rootObject(), nullptr);
}

TEST_F(NameDistributionGeneratorTest, BarsSurviveTheArchiveAndDamagedOnesAreRefused)
{
    import(smallTree());
    registerOrvantaCoreChartsClasses();
    EXPECT_TRUE(BaseDiagramGenerator::generatorClassNamed(QStringLiteral("NameDistributionDiagramGenerator")));
    NameDistributionDiagramGenerator generator;
    generator.setManagedObjectContext(context.get());
    // With room for one name, Brown 2, Jones 2 and Adams 1 merge into a rest of 3 names and 5
    // persons.
    generator.setValueForKey(1, QStringLiteral("numberOfNames"));
    Chart chart = build(generator);
    Platform::Error error;
    Platform::Ref<DiagramObjectsContainer> copy = DiagramObjectsContainer::containerFromData(chart.container->data(), &error);
    ASSERT_TRUE(copy) << error.localizedDescription().toStdString();
    QStringList bars;
    for (const Platform::Ref<BaseDiagramObject>& object : copy->objects())
        if (auto* bar = dynamic_cast<NameDistributionBarObject*>(object.get()))
            bars.append(QStringLiteral("%1 %2 %3").arg(bar->name()).arg(bar->count()).arg(bar->isOther()));
    // The last figure is isOther written as 0 or 1, so the copy must also still know which bar
    // stands for the rest.
    EXPECT_EQ(bars, (QStringList{"Smith 4 0", "All other names (3) 5 1"}));

    // Each map breaks one property: a name that is a number, a negative count, a fractional count,
    // and an isOther that is a number instead of a bool.
    for (const QVariantMap& damaged : {QVariantMap{{"name", 1}, {"count", 1}}, QVariantMap{{"name", "A"}, {"count", -1}},
                                       QVariantMap{{"name", "A"}, {"count", 1.5}}, QVariantMap{{"name", "A"}, {"count", 1}, {"isOther", 1}}}) {
        Platform::Ref<NameDistributionBarObject> bar = NameDistributionBarObject::barObject();
        Platform::Error readError;
        EXPECT_FALSE(bar->readArchiveProperties(damaged, &readError));
        EXPECT_EQ(readError.code(), DiagramArchiveDamagedError);
        // In three of the maps the name itself is valid, so an empty name shows that a refused
        // read leaves the bar without half of its values.
        EXPECT_TRUE(bar->name().isEmpty());
    }
}

} // namespace NameDistributionGeneratorTestFile
