// The timeline chart: which lives it shows and how they end (known, living,
// estimated), their order, the grid of years and the year under a point of
// it, the empty tree and the archive.

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramGridObject.h"
#include "OrvantaCore/Charts/NameDistributionDiagramGenerator.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Charts/TimelineDiagramGenerator.h"
#include "OrvantaCore/Model/Event.h"

#include <QDate>

namespace TimelineDiagramGeneratorTestFile {

using EndKind = TimelineDiagramPersonObject::EndKind;

// Builds one INDI record under the number i; the caller adds HEAD before the first record and TRLR
// after the last. An empty birth or death leaves out the whole BIRT or DEAT event, not just its
// date, so a person without a death looks the same as one nobody recorded a death for. Dates go in
// as given, which allows a full day ("15 JUN 1920") as well as a bare year ("1873").
QByteArray person(int i, const char* name, const char* sex, const QByteArray& birth, const QByteArray& death = {})
{
    QByteArray out = "0 @I" + QByteArray::number(i) + "@ INDI\n1 NAME " + name + "\n1 SEX " + sex + "\n";
    if (!birth.isEmpty()) out += "1 BIRT\n2 DATE " + birth + "\n";
    if (!death.isEmpty()) out += "1 DEAT\n2 DATE " + death + "\n";
    return out;
}

// Listed out of birth order: a known life, a living one (born ten years ago),
// one without a death (so estimated), two born the same day (ordered by
// name), and one without a birth date.
QByteArray smallTree()
{
    // Counted back from today, because a fixed year would one day make this person too old to pass
    // as living.
    const QByteArray tenYearsAgo = QByteArray::number(QDate::currentDate().year() - 10);
    return "0 HEAD\n1 CHAR UTF-8\n" + person(1, "Carl /Young/", "M", "3 MAR " + tenYearsAgo)
        + person(2, "Anna /Old/", "F", "1 JAN 1851", "15 JUN 1920") + person(3, "Emil /Lost/", "M", "1873")
        + person(4, "Zoe /Twin/", "F", "2 FEB 1900", "1980") + person(5, "Adam /Twin/", "M", "2 FEB 1900", "1975")
        + person(6, "Nobody /Undated/", "M", {}) + "0 TRLR\n";
}

// What a build left in the container, sorted by kind. The plain pointers refer to objects held by
// container, so they may be used only as long as it lives. grid stays null when the build made
// none.
struct Chart {
    Platform::Ref<DiagramObjectsContainer> container;
    DiagramGridObject* grid = nullptr;
    QList<TimelineDiagramPersonObject*> lives;
    QStringList texts;
};

// Runs the generator on a new container and gathers the objects it made. error, if given, is
// overwritten on success too, so a caller can test it for null either way.
Chart build(TimelineDiagramGenerator& generator, Platform::Error* error = nullptr)
{
    Chart chart;
    chart.container = DiagramObjectsContainer::container();
    chart.container->beginChanges();
    // The result is kept instead of returned at once, so that endChanges() matches beginChanges()
    // after a failed build as well.
    const Platform::Error result = generator.buildDiagramInObjectsContainer(chart.container.get());
    chart.container->endChanges();
    if (error) *error = result;
    for (const Platform::Ref<BaseDiagramObject>& object : chart.container->objects()) {
        if (auto* grid = dynamic_cast<DiagramGridObject*>(object.get())) chart.grid = grid;
        if (auto* life = dynamic_cast<TimelineDiagramPersonObject*>(object.get())) chart.lives.append(life);
        if (auto* text = dynamic_cast<DiagramTextObject*>(object.get())) chart.texts.append(text->text());
    }
    // Top row first (y up).
    std::sort(chart.lives.begin(), chart.lives.end(),
              [](auto* a, auto* b) { return a->frame().y() > b->frame().y(); });
    return chart;
}

class TimelineDiagramGeneratorTest : public TreeFixture {
protected:
    // An ASSERT leaves only the function it stands in: after a failed import the test is marked as
    // failed, but its body still runs on.
    void import(const QByteArray& gedcom)
    {
        const QString error = ChartTestSupport::importGedcom(*context, gedcom);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
};

TEST_F(TimelineDiagramGeneratorTest, LivesAreSortedByBirthAndEndAtDeathTodayOrAnEstimate)
{
    import(smallTree());
    TimelineDiagramGenerator generator;
    generator.setManagedObjectContext(context.get());
    // Starts at a value no count can have, so the 1 expected below proves that lives() wrote it.
    qint64 unplaced = -1;
    const QList<TimelineDiagramGenerator::Life> lives = generator.lives(&unplaced);
    EXPECT_EQ(unplaced, 1);
    QStringList order;
    for (const auto& life : lives) order.append(life.name);
    // Births run 1851, 1873, 2 February 1900 twice, then ten years ago. Zoe is listed before Adam
    // in the file, so their places here come from the name alone. The undated person is missing
    // and counted in unplaced instead.
    EXPECT_EQ(order, (QStringList{"Anna Old", "Emil Lost", "Adam Twin", "Zoe Twin", "Carl Young"}));
    ASSERT_EQ(lives.size(), 5);
    EXPECT_EQ(lives[0].endKind, EndKind::Known);
    EXPECT_EQ(lives[0].end.date(), QDate(1920, 6, 15));
    EXPECT_TRUE(lives[0].isFemale);
    // No death, born too long ago to be living: the end is estimated.
    EXPECT_EQ(lives[1].endKind, EndKind::Estimated);
    EXPECT_EQ(Event::yearOfDate(lives[1].end), 1873 + int(PersonDates::maxPersonAge()));
    EXPECT_EQ(lives[4].endKind, EndKind::Living);
    // The end of a living person is today in UTC, so the expected day has to be taken in UTC too.
    EXPECT_EQ(lives[4].end.date(), QDateTime::currentDateTimeUtc().date());

    // Before a build the span is read from the tree; after it, as built.
    EXPECT_EQ(generator.startingDateOfPersons().date(), QDate(1851, 1, 1));
    EXPECT_EQ(generator.endingDateOfPersons().date(), QDateTime::currentDateTimeUtc().date());
    // The chart is dropped at once; the checks after it ask only the generator for its span.
    build(generator);
    EXPECT_EQ(generator.startingDateOfPersons().date(), QDate(1851, 1, 1));
    EXPECT_EQ(generator.endingDateOfPersons().date(), QDateTime::currentDateTimeUtc().date());
}

TEST_F(TimelineDiagramGeneratorTest, BarsStandOnTheGridAtTheirYearsWithTheirEndsMarked)
{
    import(smallTree());
    TimelineDiagramGenerator generator;
    generator.setManagedObjectContext(context.get());
    Platform::Error error;
    Chart chart = build(generator, &error);
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    ASSERT_NE(chart.grid, nullptr);
    EXPECT_EQ(chart.grid, generator.gridObject());
    const int thisYear = QDate::currentDate().year();
    // The birth of 1851 is rounded down to the start of its decade.
    EXPECT_EQ(chart.grid->firstYear(), 1850);
    // The decade after the current one: 2024 gives 2030, and 2030 gives 2040. The last year is an
    // outer edge without a column of its own, so this year has a column even when it ends in 0.
    EXPECT_EQ(chart.grid->lastYear(), thisYear / 10 * 10 + 10);
    EXPECT_EQ(chart.grid->currentYear(), thisYear);
    EXPECT_GE(chart.grid->leftSpaceForLabels(), 120);
    EXPECT_DOUBLE_EQ(chart.grid->frame().width(), chart.grid->requiredWidth());

    ASSERT_EQ(chart.lives.size(), 5);
    QStringList rows;
    for (TimelineDiagramPersonObject* life : chart.lives) rows.append(life->name() + QLatin1Char(' ') + life->yearsText());
    // The en dash between the years. A known end follows it as a year, an estimated one as "?",
    // and a living person has nothing after it.
    const QString dash(QChar(0x2013));
    EXPECT_EQ(rows, (QStringList{"Anna Old 1851" + dash + "1920", "Emil Lost 1873" + dash + "?", "Adam Twin 1900" + dash + "1975",
                                 "Zoe Twin 1900" + dash + "1980", "Carl Young " + QString::number(thisYear - 10) + dash}));
    // Each row carries its person (for the person bubble).
    for (TimelineDiagramPersonObject* life : chart.lives)
        EXPECT_EQ(life->person(), ChartTestSupport::findPerson(*context, life->name()).get()) << life->name().toStdString();
    EXPECT_EQ(chart.lives[1]->endKind(), EndKind::Estimated);
    EXPECT_EQ(chart.lives[4]->endKind(), EndKind::Living);

    // A bar starts in its birth year's column and ends in its end year's,
    // rows stack downwards inside the grid.
    for (TimelineDiagramPersonObject* life : chart.lives) {
        // The first four characters are the birth year, which holds because every birth in this
        // tree has four digits.
        EXPECT_EQ(chart.grid->yearAtX(life->barStart()), life->yearsText().left(4).toInt()) << life->name().toStdString();
        EXPECT_TRUE(chart.grid->frame().contains(life->frame())) << life->name().toStdString();
    }
    // A column's right edge already belongs to the next year, so the point is taken just inside
    // the bar.
    EXPECT_EQ(chart.grid->yearAtX(chart.lives[0]->frame().right() - 0.01), 1920);
    // Born on 1 January, Anna starts exactly on the left edge of her year's column.
    EXPECT_EQ(chart.lives[0]->barStart(), chart.grid->xForYear(1851));
    // y grows upwards, so the row above has the larger y and the difference is positive.
    for (int i = 1; i < chart.lives.size(); ++i)
        EXPECT_DOUBLE_EQ(chart.lives[i - 1]->frame().y() - chart.lives[i]->frame().y(), TimelineDiagramGenerator::rowPitch);
    ASSERT_FALSE(chart.texts.isEmpty());
    EXPECT_TRUE(chart.texts.first().contains(QStringLiteral("not shown for want of a birth date: 1"))) << chart.texts.first().toStdString();
}

TEST_F(TimelineDiagramGeneratorTest, TheYearUnderAPointIsTheColumnItLiesIn)
{
    DiagramGridObject grid;
    grid.setYears(1850, 1950);
    grid.setPointsPerYear(8);
    grid.setLeftSpaceForLabels(100);
    struct Case {
        qreal x;
        std::optional<int> year;
    };
    // A column covers its left edge but not its right one. With 8 points a year after a margin of
    // 100, x = 504 lies 50.5 columns in, which is 1900; the grid ends at 100 + 100 * 8 = 900,
    // where there is no year any more. NaN needs its own case because every ordering comparison
    // with it is false.
    const Case cases[] = {
        {0, std::nullopt},        // the name margin
        {99.9, std::nullopt},     // its last point
        {100, 1850},              // the first year's left edge
        {107.9, 1850},            // still inside it
        {108, 1851},              // the next column starts
        {100 + 50 * 8 + 4, 1900}, // the middle
        {100 + 99 * 8, 1949},     // the last year
        {100 + 100 * 8 - 0.01, 1949},
        {100 + 100 * 8, std::nullopt}, // past the grid
        {std::numeric_limits<qreal>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(grid.yearAtX(c.x), c.year) << "x = " << c.x;
    // Years before the common era work the same.
    grid.setYears(-30, 20);
    EXPECT_EQ(grid.yearAtX(100 + 4), -30);
    // Year 0 counts like any other, 30 columns after -30. Margin and scale stay as set before
    // setYears().
    EXPECT_EQ(grid.xForYear(0), 100 + 30 * 8);
    // The last year is never before the first.
    grid.setYears(1900, 1800);
    // The first year is kept and the last moved to one after it, so at least one column remains.
    EXPECT_EQ(grid.lastYear(), 1901);
}

TEST_F(TimelineDiagramGeneratorTest, ATreeWithoutBirthDatesSaysSoAndNoTreeIsAnError)
{
    import("0 HEAD\n1 CHAR UTF-8\n" + person(1, "Nobody /Undated/", "M", {}) + "0 TRLR\n");
    TimelineDiagramGenerator generator;
    generator.setManagedObjectContext(context.get());
    Chart chart = build(generator);
    EXPECT_EQ(chart.grid, nullptr);
    EXPECT_TRUE(chart.lives.isEmpty());
    ASSERT_EQ(chart.texts.size(), 1);
    // The lone text still leaves the generator with a root object, though there is neither grid
    // nor life.
    EXPECT_NE(generator.rootObject(), nullptr);
    EXPECT_FALSE(generator.startingDateOfPersons().isValid());

    // No context is set here, unlike above, where a tree exists but holds no dates. This is an
    // error, and the container must stay empty.
    TimelineDiagramGenerator noTree;
    Platform::Error error;
    chart = build(noTree, &error);
    EXPECT_EQ(error.domain(), DiagramGeneratorErrorDomain);
    EXPECT_EQ(error.code(), DiagramGeneratorNoTreeError);
    EXPECT_TRUE(chart.container->objects().isEmpty());
}

TEST_F(TimelineDiagramGeneratorTest, TheGridAndTheLivesSurviveTheArchiveAndDamagedOnesAreRefused)
{
    import(smallTree());
    registerOrvantaCoreChartsClasses();
    ASSERT_TRUE(BaseDiagramGenerator::generatorClassNamed(QStringLiteral("TimelineDiagramGenerator")));
    TimelineDiagramGenerator generator;
    generator.setManagedObjectContext(context.get());
    Chart chart = build(generator);
    Platform::Error error;
    Platform::Ref<DiagramObjectsContainer> copy = DiagramObjectsContainer::containerFromData(chart.container->data(), &error);
    ASSERT_TRUE(copy) << error.localizedDescription().toStdString();
    DiagramGridObject* grid = nullptr;
    QStringList lives;
    for (const Platform::Ref<BaseDiagramObject>& object : copy->objects()) {
        if (auto* g = dynamic_cast<DiagramGridObject*>(object.get())) grid = g;
        if (auto* life = dynamic_cast<TimelineDiagramPersonObject*>(object.get()))
            lives.append(QStringLiteral("%1 %2 %3 %4").arg(life->name(), life->yearsText()).arg(int(life->endKind())).arg(life->barStart()));
    }
    ASSERT_NE(grid, nullptr);
    // Comparing the archived properties covers every value the grid stores in one step.
    EXPECT_EQ(grid->archiveProperties(), chart.grid->archiveProperties());
    QStringList original;
    for (TimelineDiagramPersonObject* life : chart.lives)
        original.append(QStringLiteral("%1 %2 %3 %4").arg(life->name(), life->yearsText()).arg(int(life->endKind())).arg(life->barStart()));
    // The copy's lives come in container order and the chart's from top to bottom, so both lists
    // are sorted before comparing.
    lives.sort();
    original.sort();
    EXPECT_EQ(lives, original);

    const QVariantMap goodGrid = chart.grid->archiveProperties();
    // Takes the map by value, so the good one stays intact and each damaged map differs from it in
    // a single key.
    const auto with = [](QVariantMap map, const QString& key, const QVariant& value) {
        map.insert(key, value);
        return map;
    };
    // A last year before the first, a fractional year, columns without width, a negative margin
    // and text for a number. Reading is stricter than setYears(), which corrects a reversed span
    // instead of refusing it.
    for (const QVariantMap& damaged : {with(goodGrid, "lastYear", 1800), with(goodGrid, "firstYear", 1850.5),
                                       with(goodGrid, "pointsPerYear", 0), with(goodGrid, "leftSpaceForLabels", -1),
                                       with(goodGrid, "currentYear", "now")}) {
        Platform::Ref<DiagramGridObject> fresh = DiagramGridObject::gridObject();
        const QVariantMap before = fresh->archiveProperties();
        Platform::Error readError;
        EXPECT_FALSE(fresh->readArchiveProperties(damaged, &readError));
        EXPECT_EQ(readError.code(), DiagramArchiveDamagedError);
        // A refused read must change nothing, not even the properties that were in order.
        EXPECT_EQ(fresh->archiveProperties(), before);
    }
    const QVariantMap goodLife = chart.lives.first()->archiveProperties();
    // QVariant would readily turn the number 1 into a string or a bool, so the wrong types for
    // name and isFemale are caught only if the reader checks the stored type.
    for (const QVariantMap& damaged : {with(goodLife, "name", 1), with(goodLife, "endKind", 3), with(goodLife, "endKind", 1.5),
                                       with(goodLife, "labelWidth", -2), with(goodLife, "isFemale", 1)}) {
        Platform::Ref<TimelineDiagramPersonObject> fresh = TimelineDiagramPersonObject::personObject();
        Platform::Error readError;
        EXPECT_FALSE(fresh->readArchiveProperties(damaged, &readError));
        EXPECT_EQ(readError.code(), DiagramArchiveDamagedError);
        // Apart from the first case the map carries a good name, so an empty one shows that
        // nothing was taken over before the damage was found.
        EXPECT_TRUE(fresh->name().isEmpty());
    }
}

} // namespace TimelineDiagramGeneratorTestFile
