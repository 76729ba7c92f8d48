// The statistics chart: every type counted on a small tree with known
// numbers (from unsaved objects and from the file alike), the type option's
// fallback, the drawn bars and slices, the archive of their kinds and the
// store's column read behind the counts.

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Charts/StatisticsChartObjects.h"
#include "OrvantaCore/Charts/StatisticsDiagramGenerator.h"
#include "Platform/Store/DistinctValues.h"

namespace StatisticsGeneratorTestFile {

using G = StatisticsDiagramGenerator;

// John and Mary Smith marry in 1875 and have Paul (1880) and Anna (Sep
// 1885, no day, no place); Karl Brown died on an unknown date and has a
// family of his own without wife, marriage or children; Anna Jones lives.
const QByteArray kTree = "0 HEAD\n1 CHAR UTF-8\n"
                         "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 BIRT\n2 DATE 12 MAY 1850\n2 PLAC Boston\n1 DEAT\n2 DATE 3 MAR 1920\n"
                         "0 @I2@ INDI\n1 NAME Mary Ann /Smith/\n1 SEX F\n1 BIRT\n2 DATE 1 FEB 1855\n2 PLAC Salem\n1 DEAT\n2 DATE 20 JUN 1940\n"
                         "0 @I3@ INDI\n1 NAME Paul /Smith/\n1 SEX M\n1 BIRT\n2 DATE 5 MAY 1880\n2 PLAC Boston\n1 DEAT\n2 DATE 1 JAN 1900\n"
                         "0 @I4@ INDI\n1 NAME Anna /Smith/\n1 SEX F\n1 BIRT\n2 DATE SEP 1885\n"
                         "0 @I5@ INDI\n1 NAME Karl /Brown/\n1 SEX M\n1 DEAT Y\n"
                         "0 @I6@ INDI\n1 NAME Anna /Jones/\n1 SEX F\n1 BIRT\n2 DATE 3 MAR 1890\n2 PLAC Boston\n"
                         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n1 MARR\n2 DATE 10 JUN 1875\n"
                         "0 @F2@ FAM\n1 HUSB @I5@\n"
                         "0 TRLR\n";

// "label:value/value" for every category with a value, "counted/not counted".
QString summary(const G::Statistic& statistic)
{
    // Turns a statistic into one line, so that a whole result can be compared and read in a
    // failure message.
    QStringList parts;
    for (const G::Category& category : statistic.categories) {
        bool any = false;
        QStringList values;
        // One value per series, so a category of men and women reads "1/0". The zero stays as long
        // as another series has a value there.
        for (double value : category.values) {
            any = any || value != 0;
            // QString::number() writes a whole double without decimals, so a mean of 44 reads
            // "44".
            values.append(QString::number(value));
        }
        // A category without any value is left out, so the empty age groups and decades between
        // filled ones need not appear in the expectations.
        if (any) parts.append(category.label + QLatin1Char(':') + values.join(QLatin1Char('/')));
    }
    // The two counts always follow, even when no category has a value, and tell left-out records
    // apart from ones that never applied.
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" | %1/%2").arg(statistic.counted).arg(statistic.notCounted);
}

// The bars and slices are plain pointers to objects that the container holds. They stay valid only
// as long as the container does, which is why it travels in the same struct.
struct Chart {
    Platform::Ref<DiagramObjectsContainer> container;
    QList<StatisticsBarObject*> bars;
    QList<StatisticsPieSliceObject*> slices;
    QStringList texts;
};

// Draws the generator's current type into a new container and sorts the objects by kind. The
// caller sets the context and the type beforehand.
Chart build(G& generator, Platform::Error* error = nullptr)
{
    Chart chart;
    chart.container = DiagramObjectsContainer::container();
    // The drawing is bracketed by beginChanges() and endChanges(), and the closing call is made
    // whether or not the build failed, so the pair stays balanced.
    chart.container->beginChanges();
    const Platform::Error result = generator.buildDiagramInObjectsContainer(chart.container.get());
    chart.container->endChanges();
    // Written on success too, so a caller that reuses one error variable never sees the result of
    // an earlier build.
    if (error) *error = result;
    // The lists keep the container's order. The tests rely on it when they take the first slice or
    // compare neighbouring bars.
    for (const Platform::Ref<BaseDiagramObject>& object : chart.container->objects()) {
        if (auto* bar = dynamic_cast<StatisticsBarObject*>(object.get())) chart.bars.append(bar);
        if (auto* slice = dynamic_cast<StatisticsPieSliceObject*>(object.get())) chart.slices.append(slice);
        if (auto* text = dynamic_cast<DiagramTextObject*>(object.get())) chart.texts.append(text->text());
    }
    return chart;
}

// Adds only the import to TreeFixture, from which the tests use the context and reopen().
class StatisticsGeneratorTest : public TreeFixture {
protected:
    // Reads GEDCOM text into the fixture's context and does not save: the counting test relies on
    // the context still having changes afterwards. An empty error text means success.
    void import(const QByteArray& gedcom)
    {
        const QString error = ChartTestSupport::importGedcom(*context, gedcom);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
};

TEST_F(StatisticsGeneratorTest, EveryTypeCountsTheKnownNumbersFromUnsavedObjectsAndFromTheFile)
{
    import(kTree);
    // Each text is in the form summary() gives, with men or fathers before the slash and women or
    // mothers after it. John was born on 12 May 1850 and died on 3 March 1920, before that year's
    // birthday, so he counts as 69. The men's mean life for the 1800s is (69 + 19) / 2 = 44. Karl
    // has an undated death but no birth at all, so the death decades report one record not counted
    // while the death months report none.
    const QList<QPair<int, QString>> expected{
        // Ages in full years: John 69, Mary 85, Paul 19; Karl's undated death is left out.
        {G::AgeAtDeath, "10–19:1/0 60–69:1/0 80–89:0/1 | 3/1"},
        {G::AgeAtFirstMarriage, "20–24:0/1 25–29:1/0 | 2/0"},
        // Paul: father 29, mother 25; Anna: father 35, mother 30.
        {G::ParentAgeAtChildBirth, "25–29:1/1 30–34:0/1 35–39:1/0 | 4/0"},
        {G::BirthsPerDecade, "1850:2 1880:2 1890:1 | 5/1"},
        {G::DeathsPerDecade, "1900:1 1920:1 1940:1 | 3/1"},
        {G::MarriagesPerDecade, "1870:1 | 1/1"},
        {G::LifespanByBirthCentury, "1800:44/85 | 3/1"},
        {G::ChildrenPerFamily, "0:1 2:1 | 2/0"},
        {G::FirstNames, "Anna:2 John:1 Karl:1 Mary:1 Paul:1 | 6/0"},
        {G::LastNames, "Smith:4 Brown:1 Jones:1 | 6/0"},
        {G::BirthPlaces, "Boston:3 Salem:1 | 4/1"},
        // Anna Smith's month has no day: left out, not taken for the first.
        {G::BirthMonths, "Feb:1 Mar:1 May:2 | 4/1"},
        {G::DeathMonths, "Jan:1 Mar:1 Jun:1 | 3/0"},
        {G::GenderRatio, "Men:3 Women:3 | 6/0"},
        {G::LivingAndDeceased, "No recorded death:2 Deceased:4 | 6/0"},
    };
    // Ties the table to the list of types: a new type fails here until it has a row of its own.
    ASSERT_EQ(expected.size(), G::allAvailableTypes().size());
    // The same expectations hold in both passes, so counting objects in memory and counting from
    // the file must agree.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "unsaved" : "from the file");
        // Proves that each pass tests what it claims: the first has unsaved changes, the second
        // has none.
        ASSERT_EQ(context->hasChanges(), pass == 0);
        G generator;
        // The context is fetched anew in each pass, because reopen() runs between them.
        generator.setManagedObjectContext(context.get());
        for (const auto& [type, text] : expected) {
            // The type is chosen by its key, as an option would be, and one generator goes through
            // all types, so nothing counted for one may leak into the next.
            generator.setValueForKey(type, QStringLiteral("type"));
            Platform::Error error;
            const G::Statistic statistic = generator.statistic(&error);
            // Records that cannot be counted are not an error; they only raise the second number
            // of the summary.
            EXPECT_TRUE(error.isNull());
            EXPECT_EQ(statistic.type, type);
            EXPECT_EQ(summary(statistic), text) << generator.nameOfStatisticType(type).toStdString();
        }
        // Only after the first pass, so that the unsaved state is counted before it goes to the
        // file.
        if (pass == 0) reopen();
    }
}

TEST_F(StatisticsGeneratorTest, EveryTypeHasItsOwnNameAndDescriptionAndAnUnknownTypeFallsBackToTheFirst)
{
    G generator;
    QStringList names;
    for (int type : G::allAvailableTypes()) {
        const QString name = generator.nameOfStatisticType(type);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(generator.longDescriptionOfStatisticType(type).isEmpty());
        // Compared with the names collected so far, so two types that share a name fail at the
        // second of them.
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.append(name);
    }
    // A number that is no type gives an empty name rather than the first type's: the fallback
    // belongs to the option, not to this lookup.
    EXPECT_TRUE(generator.nameOfStatisticType(99).isEmpty());
    const int first = G::allAvailableTypes().first();
    // Too large, negative, fractional, a digit given as text, and no value at all. The text "3" is
    // refused although it could be converted to a number.
    for (const QVariant& wrong : {QVariant(99), QVariant(-1), QVariant(2.5), QVariant(QStringLiteral("3")), QVariant()}) {
        // Sets a valid type first, so that the fallback can be seen: if the wrong value were
        // merely ignored, LastNames would still be there.
        generator.setValueForKey(G::LastNames, QStringLiteral("type"));
        generator.setValueForKey(wrong, QStringLiteral("type"));
        EXPECT_EQ(generator.valueForKey(QStringLiteral("type")).toInt(), first) << wrong.toString().toStdString();
    }
    // A valid value has to be kept as it is, and the diagram's name has to follow it.
    generator.setValueForKey(G::GenderRatio, QStringLiteral("type"));
    EXPECT_EQ(generator.valueForKey(QStringLiteral("type")).toInt(), int(G::GenderRatio));
    EXPECT_EQ(generator.diagramName(), generator.nameOfStatisticType(G::GenderRatio));
}

TEST_F(StatisticsGeneratorTest, BarsStandOnTheAxisAsHighAsTheirValuesAndPiesCloseTheCircle)
{
    import(kTree);
    reopen();
    // One generator draws all types in turn, each into its own container, so a chart must not
    // depend on the one drawn before.
    G generator;
    generator.setManagedObjectContext(context.get());
    for (int type : G::allAvailableTypes()) {
        SCOPED_TRACE(generator.nameOfStatisticType(type).toStdString());
        generator.setValueForKey(type, QStringLiteral("type"));
        // The counted numbers are fetched separately and serve as the measure for what is drawn.
        const G::Statistic statistic = generator.statistic();
        Platform::Error error;
        const Chart chart = build(generator, &error);
        ASSERT_TRUE(error.isNull());
        EXPECT_NE(generator.rootObject(), nullptr);
        EXPECT_TRUE(ChartTestSupport::layoutFaults(*chart.container).isEmpty());
        // The legend names every series (or every slice).
        const QStringList legend = statistic.isPie ? QStringList{statistic.categories[0].label, statistic.categories[1].label} : statistic.seriesNames;
        // startsWith() leaves room for more text after the name in a legend entry.
        for (const QString& name : legend)
            EXPECT_TRUE(std::any_of(chart.texts.begin(), chart.texts.end(), [&](const QString& t) { return t.startsWith(name); }))
                << name.toStdString();
        if (statistic.isPie) {
            // ASSERT, because the checks below index both slices.
            ASSERT_EQ(chart.slices.size(), 2);
            // The spans add up to the full circle, and the second slice begins where the first
            // ends, so there is neither a gap nor an overlap.
            EXPECT_NEAR(chart.slices[0]->spanAngle() + chart.slices[1]->spanAngle(), 360, 1e-9);
            EXPECT_NEAR(chart.slices[1]->startAngle(), chart.slices[0]->startAngle() + chart.slices[0]->spanAngle(), 1e-9);
            // A slice's share of the circle is its value's share of the records counted: 2 of 6
            // people make 120 degrees.
            EXPECT_NEAR(chart.slices[0]->spanAngle() / 360, chart.slices[0]->value() / statistic.counted, 1e-9);
            // A pie has no bars to measure, so the rest of the loop is for the other types.
            continue;
        }
        // Bars with a value (legend swatches have none) are proportional to it.
        QList<StatisticsBarObject*> bars;
        for (StatisticsBarObject* bar : chart.bars)
            if (bar->value() > 0) bars.append(bar);
        // The first bar is the measure for all the others, so there has to be one.
        ASSERT_FALSE(bars.isEmpty());
        // Rankings lie on their side and grow in width; the other bars stand and grow in height.
        const auto length = [&](const StatisticsBarObject* bar) { return statistic.isRanking ? bar->frame().width() : bar->frame().height(); };
        for (const StatisticsBarObject* bar : bars) {
            // Compares ratios, so the chart's scale does not matter: next to a first bar of 4, a
            // bar of 1 has to be a quarter as long. The tolerance is 0.02 of the first bar's
            // length.
            EXPECT_NEAR(length(bar) / length(bars[0]), bar->value() / bars[0]->value(), 0.02);
            if (!statistic.isRanking) EXPECT_EQ(bar->frame().y(), 0);
        }
        // Here y grows upwards, so each following bar must lie at a smaller y. The comparison is
        // strict, so two bars with equal counts still need places of their own.
        if (statistic.isRanking) {
            // Most frequent on top.
            for (int i = 1; i < bars.size(); ++i) EXPECT_LT(bars[i]->frame().y(), bars[i - 1]->frame().y());
            EXPECT_TRUE(chart.texts.contains(statistic.categories[0].label));
        }
    }
}

TEST_F(StatisticsGeneratorTest, ATreeWithoutTheNumbersSaysSoAndNoTreeIsAnError)
{
    import("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Karl\n1 SEX M\n0 TRLR\n");
    G generator;
    generator.setManagedObjectContext(context.get());
    // The tree's one person has neither birth nor death, so there is no age at death to count.
    generator.setValueForKey(G::AgeAtDeath, QStringLiteral("type"));
    Platform::Error error;
    Chart chart = build(generator, &error);
    // A tree with nothing to count is a valid chart without bars, not an error.
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(chart.bars.isEmpty());
    // Compares the whole list of texts, so neither axis labels nor a legend may stand beside the
    // sentence, which names the chosen statistic.
    EXPECT_EQ(chart.texts, QStringList{QStringLiteral("The tree holds nothing to count for “Age at Death”.")});

    // Without a context the build has to fail with its own code and leave the container empty,
    // without even the sentence drawn above.
    generator.setManagedObjectContext(nullptr);
    chart = build(generator, &error);
    EXPECT_EQ(error.code(), DiagramGeneratorNoTreeError);
    EXPECT_TRUE(chart.container->objects().isEmpty());
}

TEST_F(StatisticsGeneratorTest, BarsAndSlicesSurviveTheArchiveAndDamagedOnesAreRefused)
{
    import(kTree);
    // Called before the generator class is looked up by name and before any container is read back
    // from its data.
    registerOrvantaCoreChartsClasses();
    EXPECT_TRUE(BaseDiagramGenerator::generatorClassNamed(QStringLiteral("StatisticsDiagramGenerator")));
    G generator;
    generator.setManagedObjectContext(context.get());
    QStringList drawn, read;
    // One pie and one ranking, so that both slices and bars pass through the archive.
    for (int type : {int(G::GenderRatio), int(G::LastNames)}) {
        generator.setValueForKey(type, QStringLiteral("type"));
        const Chart chart = build(generator);
        Platform::Error error;
        // Writes the container to data and reads a second one from it, which shares no objects
        // with the first.
        Platform::Ref<DiagramObjectsContainer> copy = DiagramObjectsContainer::containerFromData(chart.container->data(), &error);
        // ASSERT, because the copy is dereferenced below.
        ASSERT_TRUE(copy) << error.localizedDescription().toStdString();
        // Describes each bar and slice as text with its colour, including alpha, its value and its
        // geometry. The order of the objects is part of the comparison too.
        const auto describe = [](DiagramObjectsContainer& container, QStringList* out) {
            for (const Platform::Ref<BaseDiagramObject>& object : container.objects()) {
                if (auto* bar = dynamic_cast<StatisticsBarObject*>(object.get()))
                    out->append(QStringLiteral("bar %1 %2 %3").arg(bar->color().name(QColor::HexArgb)).arg(bar->value()).arg(ChartTestSupport::rectText(bar->frame())));
                if (auto* slice = dynamic_cast<StatisticsPieSliceObject*>(object.get()))
                    out->append(QStringLiteral("slice %1 %2 %3 %4").arg(slice->color().name(QColor::HexArgb)).arg(slice->value()).arg(slice->startAngle()).arg(slice->spanAngle()));
            }
        };
        describe(*chart.container, &drawn);
        describe(*copy, &read);
    }
    // Two empty lists would be equal as well, so this makes sure that something was drawn.
    EXPECT_FALSE(drawn.isEmpty());
    EXPECT_EQ(read, drawn);

    // A map with valid values throughout. Each damage replaces a single one of them, so a refusal
    // can only be due to that one.
    const QVariantMap good{{"color", "#5b8fc7ff"}, {"value", 2}, {"startAngle", 90}, {"spanAngle", 45}};
    // The colour must be text with eight hex digits, so a number, six digits and letters beyond f
    // are refused. The value must be a number and not negative, so the text "2" fails as well. A
    // span of 400 exceeds the circle, and a start angle without a value is refused too.
    const QList<QPair<QString, QVariant>> damages{{"color", 0xff}, {"color", "#5b8fc7"}, {"color", "#zzzzzzzz"}, {"value", -1},
                                                  {"value", "2"}, {"spanAngle", 400}, {"startAngle", QVariant()}};
    for (const auto& [key, value] : damages) {
        QVariantMap damaged = good;
        damaged.insert(key, value);
        Platform::Error error;
        // A new slice for each damage, so its span is still the initial 0 when the reading starts.
        Platform::Ref<StatisticsPieSliceObject> slice = StatisticsPieSliceObject::sliceObject();
        EXPECT_FALSE(slice->readArchiveProperties(damaged, &error)) << key.toStdString();
        EXPECT_EQ(error.code(), DiagramArchiveDamagedError);
        // Where the colour or the value is damaged, the map still offers a valid span of 45. The 0
        // shows that a refused reading leaves the slice as it was.
        EXPECT_EQ(slice->spanAngle(), 0);
        // Bars are tried only with damage to the colour and the value, since the angles describe
        // slices.
        if (key == QLatin1String("color") || key == QLatin1String("value")) {
            Platform::Ref<StatisticsBarObject> bar = StatisticsBarObject::barObject();
            EXPECT_FALSE(bar->readArchiveProperties(damaged, &error)) << key.toStdString();
            EXPECT_EQ(bar->value(), 0);
        }
    }
}

TEST_F(StatisticsGeneratorTest, TheStoreReadsColumnsOfTheModelOnlyAndFiltersByABoundValue)
{
    import(kTree);
    // The rows are read from the store, so the imported tree has to be there and not only in
    // memory.
    reopen();
    QStringList places;
    // A value that looks like SQL is only ever compared.
    Platform::Error error;
    // Asks for two columns of the events whose type is 0. Each row has three values: the requested
    // ones follow a leading one, so the place is row[1] and the person row[2].
    ASSERT_TRUE(Platform::readColumnsInStore(*context, {QStringLiteral("PersonEvent"), {QStringLiteral("place"), QStringLiteral("person")},
                                                       QStringLiteral("type"), 0},
                                             [&](const QVariantList& row) {
                                                 EXPECT_EQ(row.size(), 3);
                                                 EXPECT_GT(row[2].toLongLong(), 0);
                                                 places.append(row[1].toString());
                                             }, &error));
    // Sorted because the test does not depend on the order in which the store returns rows.
    places.sort();
    // Five births, one of them Anna Smith's without a place: it comes back as an empty text and is
    // not skipped. Karl has no birth and so no row.
    EXPECT_EQ(places, (QStringList{"", "Boston", "Boston", "Boston", "Salem"}));
    // Counts rows over all the queries below, so a single row from any of them is noticed.
    int visits = 0;
    // Each query has one name that must be refused: an entity in the first two, a column in the
    // next two, one of them with SQL text inside it, and the filter column in the last, where the
    // requested column itself is valid.
    for (const Platform::ColumnReadQuery& wrong :
         {Platform::ColumnReadQuery{QStringLiteral("Event"), {QStringLiteral("place")}, {}, 0},
          Platform::ColumnReadQuery{QStringLiteral("Nobody"), {}, {}, 0},
          Platform::ColumnReadQuery{QStringLiteral("Person"), {QStringLiteral("events")}, {}, 0},
          Platform::ColumnReadQuery{QStringLiteral("Person"), {QStringLiteral("lastName\" FROM e_Person; --")}, {}, 0},
          Platform::ColumnReadQuery{QStringLiteral("Person"), {QStringLiteral("lastName")}, QStringLiteral("man"), 0}}) {
        // A new error for each query, so that an earlier refusal cannot pass for this one.
        Platform::Error refused;
        EXPECT_FALSE(Platform::readColumnsInStore(*context, wrong, [&](const QVariantList&) { ++visits; }, &refused));
        EXPECT_FALSE(refused.isNull());
    }
    // Refusal has to come before any row is delivered, not after part of the result.
    EXPECT_EQ(visits, 0);
}

} // namespace StatisticsGeneratorTestFile
