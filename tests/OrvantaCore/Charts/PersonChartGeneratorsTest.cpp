// The double ancestor, hourglass and fractal ancestor charts beyond their
// golden cases: errors, option limits, the shape each layout promises
// (sides, columns, the shared person box, the H-tree's turns) and
// no overlaps with boxes of uneven sizes.

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/DoubleAncestorDiagramGenerator.h"
#include "OrvantaCore/Charts/FractalAncestorDiagramGenerator.h"
#include "OrvantaCore/Charts/HourglassDiagramGenerator.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Charts/TidyTreeLayout.h"

#include <QHash>
#include <QMap>
#include <QRandomGenerator>

namespace PersonChartGeneratorsTestFile {

using ChartTestSupport::kHead;
using ChartTestSupport::lineOfGenerations;
using ChartTestSupport::boxesOf;
using ChartTestSupport::boxNames;
using ChartTestSupport::build;

// A full pedigree of generations rows: I<n> is Kekule number n, so I1's
// father is I2 and mother I3. Names grow with the number and every third
// person has birth and death, so boxes differ in width and height.
QByteArray pedigree(int generations)
{
    QByteArray g = kHead;
    const int persons = (1 << generations) - 1;
    for (int n = 1; n <= persons; ++n) {
        const QByteArray id = QByteArray::number(n);
        g += "0 @I" + id + "@ INDI\n1 NAME " + QByteArray(1 + n % 7, 'x') + "Given" + id + " /Family" + id + "/\n";
        g += n % 2 == 0 || n == 1 ? "1 SEX M\n" : "1 SEX F\n";
        if (n % 3 == 0) g += "1 BIRT\n2 DATE 12 MAR 1850\n2 PLAC Some Rather Long Place Name\n1 DEAT\n2 DATE 1901\n";
        if (2 * n <= persons) g += "1 FAMC @F" + id + "@\n";
        if (n > 1) g += "1 FAMS @F" + QByteArray::number(n / 2) + "@\n";
    }
    for (int n = 1; 2 * n <= persons; ++n) {
        g += "0 @F" + QByteArray::number(n) + "@ FAM\n1 HUSB @I" + QByteArray::number(2 * n) + "@\n1 WIFE @I"
            + QByteArray::number(2 * n + 1) + "@\n1 CHIL @I" + QByteArray::number(n) + "@\n";
    }
    return g + "0 TRLR\n";
}

// Boxes by their Kekule number (the number text's first number).
QHash<qint64, QRectF> framesByNumber(const DiagramObjectsContainer& container)
{
    QHash<qint64, QRectF> frames;
    for (DiagramPersonObject* box : boxesOf(container)) frames.insert(box->numberText().section(QLatin1Char(' '), 0, 0).toLongLong(), box->frame());
    return frames;
}

int generationOf(qint64 number)
{
    int g = 0;
    while (number > 1) {
        number /= 2;
        ++g;
    }
    return g;
}

// Whether number is on the father's side (its ancestry runs through 2).
bool paternal(qint64 number)
{
    while (number > 3) number /= 2;
    return number == 2;
}

qreal top(const QRectF& r)
{
    return r.y() + r.height();
}

class PersonChartGeneratorsTest : public TreeFixture {
protected:
    void import(const QByteArray& gedcom)
    {
        const QString error = ChartTestSupport::importGedcom(*context, gedcom);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    Platform::Ref<Person> person(const char* xref) { return ChartTestSupport::findPerson(*context, QLatin1String(xref)); }
};

TEST_F(PersonChartGeneratorsTest, GeneratorsAreRegisteredByTheirNames)
{
    registerOrvantaCoreChartsClasses();
    const DiagramGeneratorClass* doubleAncestor = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("DoubleAncestorDiagramGenerator"));
    const DiagramGeneratorClass* hourglass = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("HourglassDiagramGenerator"));
    const DiagramGeneratorClass* fractal = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("FractalAncestorDiagramGenerator"));
    ASSERT_NE(doubleAncestor, nullptr);
    ASSERT_NE(hourglass, nullptr);
    ASSERT_NE(fractal, nullptr);
    EXPECT_NE(dynamic_cast<DoubleAncestorDiagramGenerator*>(doubleAncestor->create().get()), nullptr);
    EXPECT_NE(dynamic_cast<HourglassDiagramGenerator*>(hourglass->create().get()), nullptr);
    EXPECT_NE(dynamic_cast<FractalAncestorDiagramGenerator*>(fractal->create().get()), nullptr);
}

TEST_F(PersonChartGeneratorsTest, WithoutAPersonEachChartAnswersAnErrorAndBuildsNothing)
{
    import(lineOfGenerations(3));
    DoubleAncestorDiagramGenerator doubleAncestor;
    HourglassDiagramGenerator hourglass;
    FractalAncestorDiagramGenerator fractal;
    for (BaseDiagramGenerator* generator : {static_cast<BaseDiagramGenerator*>(&doubleAncestor), static_cast<BaseDiagramGenerator*>(&hourglass),
                                            static_cast<BaseDiagramGenerator*>(&fractal)}) {
        SCOPED_TRACE(generator->className().toStdString());
        generator->setPerson(person("I2").get());
        build(*generator);
        ASSERT_NE(generator->rootObject(), nullptr);
        EXPECT_EQ(generator->rootObject()->person(), person("I2").get());

        // A root from the earlier build must not outlive a failed one.
        generator->setPerson(nullptr);
        generator->setLocalizationIdentifier(QStringLiteral("fr"));
        Platform::Error error;
        Platform::Ref<DiagramObjectsContainer> container = build(*generator, &error);
        EXPECT_EQ(error.domain(), DiagramGeneratorErrorDomain);
        EXPECT_EQ(error.code(), DiagramGeneratorNoPersonError);
        EXPECT_TRUE(container->objects().isEmpty());
        EXPECT_EQ(generator->rootObject(), nullptr);
    }
}

TEST_F(PersonChartGeneratorsTest, GenerationOptionsTakeWholeNumbersFromOneToThirty)
{
    DoubleAncestorDiagramGenerator doubleAncestor;
    HourglassDiagramGenerator hourglass;
    FractalAncestorDiagramGenerator fractal;
    struct Option {
        BaseDiagramGenerator* generator;
        QString key;
        QVariant defaultValue;
    };
    const Option options[] = {
        {&doubleAncestor, QStringLiteral("numberOfGenerations"), 5},
        {&fractal, QStringLiteral("numberOfGenerations"), 5},
        {&hourglass, QStringLiteral("numberOfAncestorGenerations"), 4},
        {&hourglass, QStringLiteral("numberOfDescendantGenerations"), 3},
    };
    struct Case {
        QVariant value;
        int kept; // what the option reads afterwards, starting from 6
    };
    const Case cases[] = {
        {1, 1}, {30, 30}, {12.0, 12}, {0, 6}, {31, 6}, {-3, 6}, {2.5, 6}, {QStringLiteral("3"), 6}, {QVariant(), 6},
    };
    for (const Option& option : options) {
        EXPECT_TRUE(option.generator->optionKeys().contains(option.key));
        EXPECT_EQ(option.generator->valueForKey(option.key), option.defaultValue) << option.key.toStdString();
        for (const Case& c : cases) {
            SCOPED_TRACE(option.generator->className().toStdString() + " " + option.key.toStdString() + " "
                         + c.value.toString().toStdString());
            option.generator->setValueForKey(6, option.key);
            option.generator->setValueForKey(c.value, option.key);
            EXPECT_EQ(option.generator->valueForKey(option.key), QVariant(c.kept));
        }
    }
    // The hourglass counts generations, not rows: it has no single count.
    EXPECT_FALSE(hourglass.optionKeys().contains(QStringLiteral("numberOfGenerations")));
    EXPECT_TRUE(doubleAncestor.optionKeys().contains(QStringLiteral("showNumbers")));
    EXPECT_TRUE(fractal.optionKeys().contains(QStringLiteral("showNumbers")));
}

// A line of 35 fathers and sons: each chart goes as deep as asked and no
// deeper, the limit included.
TEST_F(PersonChartGeneratorsTest, ChartsStopAtTheirGenerations)
{
    import(lineOfGenerations(35));
    struct Case {
        int generations;
        int ancestorBoxes;  // double and fractal: rows, the person's included
        int hourglassBoxes; // the person and generations each way
    };
    for (const Case c : {Case{1, 1, 3}, Case{2, 2, 5}, Case{30, 30, 61}}) {
        SCOPED_TRACE(c.generations);
        DoubleAncestorDiagramGenerator doubleAncestor;
        FractalAncestorDiagramGenerator fractal;
        for (BaseDiagramGenerator* generator : {static_cast<BaseDiagramGenerator*>(&doubleAncestor), static_cast<BaseDiagramGenerator*>(&fractal)}) {
            generator->setValueForKey(c.generations, QStringLiteral("numberOfGenerations"));
            generator->setPerson(person("I35").get());
            Platform::Ref<DiagramObjectsContainer> chart = build(*generator);
            EXPECT_EQ(boxesOf(*chart).size(), c.ancestorBoxes);
            EXPECT_EQ(boxNames(*chart).value(c.ancestorBoxes - 1), QStringLiteral("Son%1 Line").arg(36 - c.ancestorBoxes));
            EXPECT_EQ(ChartTestSupport::layoutFaults(*chart), QStringList());
        }
        // From the middle of the line, ancestors and descendants alike.
        HourglassDiagramGenerator hourglass;
        hourglass.setValueForKey(c.generations, QStringLiteral("numberOfAncestorGenerations"));
        hourglass.setValueForKey(c.generations, QStringLiteral("numberOfDescendantGenerations"));
        hourglass.setPerson(person("I31").get());
        Platform::Ref<DiagramObjectsContainer> chart = build(hourglass);
        const QStringList names = boxNames(*chart);
        EXPECT_EQ(names.size(), std::min(c.hourglassBoxes, 1 + 30 + 4));
        EXPECT_EQ(names.count(QStringLiteral("Son31 Line")), 1) << "the person's box is shared";
        EXPECT_TRUE(names.contains(QStringLiteral("Son%1 Line").arg(std::max(1, 31 - c.generations))));
        EXPECT_FALSE(names.contains(QStringLiteral("Son%1 Line").arg(31 - c.generations - 1)));
        EXPECT_TRUE(names.contains(QStringLiteral("Son%1 Line").arg(std::min(35, 31 + c.generations))));
        EXPECT_FALSE(names.contains(QStringLiteral("Son%1 Line").arg(31 + c.generations + 1)));
        EXPECT_EQ(ChartTestSupport::layoutFaults(*chart), QStringList());
    }
}

// Father's ancestors left of the person, mother's right; a column per
// generation, facing the person; each father above his wife.
TEST_F(PersonChartGeneratorsTest, DoubleAncestorChartSpreadsTheParentsSidesLeftAndRightInColumns)
{
    import(pedigree(6));
    DoubleAncestorDiagramGenerator generator;
    generator.setValueForKey(6, QStringLiteral("numberOfGenerations"));
    generator.setPerson(person("I1").get());
    Platform::Ref<DiagramObjectsContainer> chart = build(generator);
    ASSERT_EQ(ChartTestSupport::layoutFaults(*chart), QStringList());
    const QHash<qint64, QRectF> frames = framesByNumber(*chart);
    ASSERT_EQ(frames.size(), 63);
    const QRectF root = frames.value(1);
    EXPECT_EQ(generator.rootObject()->frame(), root);
    QHash<int, qreal> columnEdge; // per generation and side: the edge facing the person
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it) {
        const qint64 n = it.key();
        if (n == 1) continue;
        SCOPED_TRACE(n);
        const QRectF frame = it.value();
        const bool father = paternal(n);
        if (father)
            EXPECT_LE(frame.x() + frame.width(), root.x());
        else
            EXPECT_GE(frame.x(), root.x() + root.width());
        const qreal edge = father ? frame.x() + frame.width() : frame.x();
        const int column = generationOf(n) * (father ? -1 : 1);
        if (columnEdge.contains(column))
            EXPECT_NEAR(columnEdge.value(column), edge, 0.01);
        else
            columnEdge.insert(column, edge);
        if (n % 2 == 0 && n > 2) {
            EXPECT_GT(frame.center().y(), frames.value(n + 1).center().y()) << "father above mother";
        }
    }
    // The parents stand level with the person, nearer columns nearer.
    EXPECT_NEAR(frames.value(2).center().y(), root.center().y(), 0.01);
    EXPECT_NEAR(frames.value(3).center().y(), root.center().y(), 0.01);
    EXPECT_GT(columnEdge.value(-1), columnEdge.value(-2));
    EXPECT_LT(columnEdge.value(1), columnEdge.value(2));
}

// The H-tree: at the person's generation and every second one after it the
// parents stand left and right, level with the child; in between above and
// below, in line with it. Boxes of a generation are one size, strokes of a
// generation one length.
TEST_F(PersonChartGeneratorsTest, FractalChartTurnsAtEveryGenerationWithoutOverlaps)
{
    import(pedigree(7));
    FractalAncestorDiagramGenerator generator;
    generator.setValueForKey(7, QStringLiteral("numberOfGenerations"));
    generator.setPerson(person("I1").get());
    Platform::Ref<DiagramObjectsContainer> chart = build(generator);
    EXPECT_EQ(ChartTestSupport::layoutFaults(*chart), QStringList());
    const QHash<qint64, QRectF> frames = framesByNumber(*chart);
    ASSERT_EQ(frames.size(), 127);
    QHash<int, QSizeF> sizes;
    QHash<int, qreal> strokes;
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it) {
        const qint64 n = it.key();
        const int g = generationOf(n);
        SCOPED_TRACE(n);
        if (!sizes.contains(g)) sizes.insert(g, it.value().size());
        EXPECT_EQ(it.value().size(), sizes.value(g));
        if (n == 1) continue;
        const QPointF offset = it.value().center() - frames.value(n / 2).center();
        const bool father = n % 2 == 0;
        qreal length = 0;
        if ((g - 1) % 2 == 0) {
            EXPECT_NEAR(offset.y(), 0, 0.01);
            EXPECT_EQ(offset.x() < 0, father);
            length = std::abs(offset.x());
        } else {
            EXPECT_NEAR(offset.x(), 0, 0.01);
            EXPECT_EQ(offset.y() > 0, father);
            length = std::abs(offset.y());
        }
        if (!strokes.contains(g)) strokes.insert(g, length);
        EXPECT_NEAR(length, strokes.value(g), 0.01);
    }
    // Strokes shrink outwards along each axis.
    EXPECT_GT(strokes.value(1), strokes.value(3));
    EXPECT_GT(strokes.value(3), strokes.value(5));
    EXPECT_GT(strokes.value(2), strokes.value(4));
    EXPECT_GT(strokes.value(4), strokes.value(6));
    // The chart is centred on the person.
    const QRectF bounds = chart->boundsForAllObjects();
    EXPECT_NEAR(bounds.center().x(), frames.value(1).center().x(), 1);
    EXPECT_NEAR(bounds.center().y(), frames.value(1).center().y(), 1);
}

// Ancestors above the person's top edge, descendants (with partners) below
// the bottom, and only one box for the person, whose top edge the lines of
// the ancestor half reach.
TEST_F(PersonChartGeneratorsTest, HourglassPutsAncestorsAboveAndDescendantsBelowOneSharedBox)
{
    QByteArray g = pedigree(3);
    g.replace("0 TRLR\n", "");
    // I1 has children by two wives.
    g.replace("0 @I2@ INDI", "1 FAMS @F10@\n1 FAMS @F11@\n0 @I2@ INDI");
    g += "0 @I20@ INDI\n1 NAME Wife /One/\n1 SEX F\n1 FAMS @F10@\n"
         "0 @I21@ INDI\n1 NAME Wife /Two/\n1 SEX F\n1 FAMS @F11@\n"
         "0 @I22@ INDI\n1 NAME Child /One/\n1 SEX F\n1 FAMC @F10@\n"
         "0 @I23@ INDI\n1 NAME Child /Two/\n1 SEX M\n1 FAMC @F11@\n"
         "0 @I24@ INDI\n1 NAME Grandchild /Two/\n1 SEX M\n1 FAMC @F12@\n"
         "0 @F10@ FAM\n1 HUSB @I1@\n1 WIFE @I20@\n1 CHIL @I22@\n1 MARR\n2 DATE 1900\n"
         "0 @F11@ FAM\n1 HUSB @I1@\n1 WIFE @I21@\n1 CHIL @I23@\n"
         "0 @F12@ FAM\n1 HUSB @I23@\n1 CHIL @I24@\n0 TRLR\n";
    import(g);
    const Platform::Ref<Person> subject = person("I1");
    HourglassDiagramGenerator generator;
    generator.setValueForKey(2, QStringLiteral("numberOfAncestorGenerations"));
    generator.setValueForKey(1, QStringLiteral("numberOfDescendantGenerations"));
    generator.setPerson(subject.get());
    Platform::Ref<DiagramObjectsContainer> chart = build(generator);
    EXPECT_EQ(ChartTestSupport::layoutFaults(*chart), QStringList());
    ASSERT_NE(generator.rootObject(), nullptr);
    const QRectF root = generator.rootObject()->frame();

    QStringList above, below, level;
    int subjectBoxes = 0;
    for (DiagramPersonObject* box : boxesOf(*chart)) {
        if (box->person() == subject.get()) ++subjectBoxes;
        if (box->frame().y() >= top(root) - 0.01)
            above.append(box->name());
        else if (top(box->frame()) <= root.y() + 0.01)
            below.append(box->name());
        else
            level.append(box->name());
    }
    EXPECT_EQ(subjectBoxes, 1);
    above.sort();
    below.sort();
    level.sort();
    // Two generations of ancestors (numbered), one of descendants (the
    // grandchild is one too far); the partners stand beside the person.
    EXPECT_EQ(above.size(), 6);
    EXPECT_EQ(below, (QStringList{QStringLiteral("Child One"), QStringLiteral("Child Two")}));
    EXPECT_EQ(level.size(), 3);
    EXPECT_TRUE(level.contains(QStringLiteral("Wife One")));
    EXPECT_TRUE(level.contains(QStringLiteral("Wife Two")));

    // The father's and mother's lines end on the person's top edge.
    int linesIntoTheTop = 0;
    for (const Platform::Ref<BaseDiagramObject>& object : chart->objects()) {
        auto* line = dynamic_cast<DiagramLineObject*>(object.get());
        if (!line) continue;
        for (const QPointF& p : line->points()) {
            if (std::abs(p.y() - top(root)) < 0.01 && p.x() > root.x() && p.x() < root.x() + root.width()) ++linesIntoTheTop;
        }
    }
    EXPECT_EQ(linesIntoTheTop, 2);
    // The halves' numbers: the parents are 2 and 3.
    const QHash<qint64, QRectF> frames = framesByNumber(*chart);
    EXPECT_TRUE(frames.contains(2) && frames.contains(3) && frames.contains(7));
}

// Damaged data: two men each recorded as the other's father.
TEST_F(PersonChartGeneratorsTest, APersonWhoIsTheirOwnAncestorNeverMakesAChartLoop)
{
    import(kHead
           + "0 @I1@ INDI\n1 NAME Adam /Loop/\n1 SEX M\n1 FAMC @F1@\n1 FAMS @F2@\n"
             "0 @I2@ INDI\n1 NAME Bert /Loop/\n1 SEX M\n1 FAMC @F2@\n1 FAMS @F1@\n"
             "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n"
             "0 @F2@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n0 TRLR\n");
    DoubleAncestorDiagramGenerator doubleAncestor;
    FractalAncestorDiagramGenerator fractal;
    for (BaseDiagramGenerator* generator : {static_cast<BaseDiagramGenerator*>(&doubleAncestor), static_cast<BaseDiagramGenerator*>(&fractal)}) {
        SCOPED_TRACE(generator->className().toStdString());
        generator->setValueForKey(30, QStringLiteral("numberOfGenerations"));
        generator->setPerson(person("I1").get());
        Platform::Ref<DiagramObjectsContainer> chart = build(*generator);
        EXPECT_EQ(boxNames(*chart), (QStringList{QStringLiteral("Adam Loop"), QStringLiteral("Bert Loop"), QStringLiteral("Adam Loop")}));
        EXPECT_EQ(boxesOf(*chart).value(2)->numberText(), QStringLiteral("4 = 1"));
        EXPECT_EQ(ChartTestSupport::layoutFaults(*chart), QStringList());
    }
    HourglassDiagramGenerator hourglass;
    hourglass.setValueForKey(30, QStringLiteral("numberOfAncestorGenerations"));
    hourglass.setValueForKey(30, QStringLiteral("numberOfDescendantGenerations"));
    hourglass.setPerson(person("I1").get());
    Platform::Ref<DiagramObjectsContainer> chart = build(hourglass);
    EXPECT_EQ(boxNames(*chart).size(), 5); // Bert and Adam again above, Bert and Adam again below
    EXPECT_EQ(ChartTestSupport::layoutFaults(*chart), QStringList());
}

// Numbers off: no box carries one, a repeated ancestor included.
TEST_F(PersonChartGeneratorsTest, NumbersCanBeTurnedOff)
{
    import(pedigree(3));
    DoubleAncestorDiagramGenerator doubleAncestor;
    FractalAncestorDiagramGenerator fractal;
    for (BaseDiagramGenerator* generator : {static_cast<BaseDiagramGenerator*>(&doubleAncestor), static_cast<BaseDiagramGenerator*>(&fractal)}) {
        SCOPED_TRACE(generator->className().toStdString());
        generator->setValueForKey(false, QStringLiteral("showNumbers"));
        generator->setPerson(person("I1").get());
        Platform::Ref<DiagramObjectsContainer> chart = build(*generator);
        ASSERT_EQ(boxesOf(*chart).size(), 7);
        for (DiagramPersonObject* box : boxesOf(*chart)) EXPECT_TRUE(box->numberText().isEmpty()) << box->name().toStdString();
    }
}

// The hourglass's halves are built by charts of their own: each must take
// the hourglass's language, date reformatting, events and styles.
TEST_F(PersonChartGeneratorsTest, BothHourglassHalvesTakeTheChartsLanguageEventsAndStyles)
{
    QByteArray g = kHead;
    g += "0 @I1@ INDI\n1 NAME Kind /Eins/\n1 SEX M\n1 BIRT\n2 DATE 12 MAR 1850\n1 DEAT\n2 DATE 1900\n1 FAMC @F1@\n1 FAMS @F2@\n"
         "0 @I2@ INDI\n1 NAME Vater /Eins/\n1 SEX M\n1 BIRT\n2 DATE 1820\n1 DEAT\n2 DATE 1880\n1 FAMS @F1@\n"
         "0 @I3@ INDI\n1 NAME Frau /Zwei/\n1 SEX F\n1 BIRT\n2 DATE MAR 1852\n1 FAMS @F2@\n"
         "0 @I4@ INDI\n1 NAME Enkel /Eins/\n1 SEX M\n1 BIRT\n2 DATE ABT 1880\n1 DEAT\n2 DATE 1950\n1 FAMC @F2@\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n"
         "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I3@\n1 CHIL @I4@\n1 MARR\n2 DATE 1875\n0 TRLR\n";
    import(g);
    HourglassDiagramGenerator generator;
    generator.setLocalizationIdentifier(QStringLiteral("de"));
    generator.setShouldReformatAllDatesToLocalized(true);
    generator.setValueForKey(QStringList{QStringLiteral("_PersonEvent_Birth")}, QStringLiteral("enabledEventIdentifiers"));
    generator.setDiagramObjectConfigurationDictionaries(
        {{QStringLiteral("diagramPersonObject"), QVariantMap{{QStringLiteral("maleFillColor"), QStringLiteral("#123456")}}},
         {QStringLiteral("diagramLineObject"), QVariantMap{{QStringLiteral("lineColor"), QStringLiteral("#654321")}}}});
    generator.setPerson(person("I1").get());
    Platform::Ref<DiagramObjectsContainer> chart = build(generator);

    QMap<QString, QStringList> events;
    for (DiagramPersonObject* box : boxesOf(*chart)) {
        QStringList lines;
        for (const QVariant& entry : box->eventInfoDictionaries()) {
            const QVariantMap info = entry.toMap();
            lines.append(info.value(QStringLiteral("localizedEventTypeString")).toString() + QLatin1Char(' ')
                         + info.value(QStringLiteral("text")).toString());
        }
        events.insert(box->name(), lines);
        EXPECT_EQ(box->style().value(QStringLiteral("maleFillColor")).toString(), QStringLiteral("#123456")) << box->name().toStdString();
    }
    EXPECT_EQ(events.value(QStringLiteral("Vater Eins")), QStringList{QStringLiteral("geb. 1820")});
    EXPECT_EQ(events.value(QStringLiteral("Kind Eins")), QStringList{QStringLiteral("geb. 12. März 1850")});
    EXPECT_EQ(events.value(QStringLiteral("Frau Zwei")), QStringList{QStringLiteral("geb. März 1852")});
    EXPECT_EQ(events.value(QStringLiteral("Enkel Eins")), QStringList{QStringLiteral("geb. um 1880")});
    int lines = 0;
    for (const Platform::Ref<BaseDiagramObject>& object : chart->objects()) {
        if (!dynamic_cast<DiagramLineObject*>(object.get())) continue;
        ++lines;
        EXPECT_EQ(object->style().value(QStringLiteral("lineColor")).toString(), QStringLiteral("#654321"));
    }
    EXPECT_GE(lines, 2); // up to the father, down to the grandson
}

// The layout on its side is the upright layout turned: on random trees of
// boxes of random sizes, Right places each box where Up places the box of
// swapped width and height, turned a quarter (x = Up's y, first child
// highest), and Left likewise from Down. The rows' edges become the
// columns'.
TEST(SidewaysTidyTreeLayout, IsTheUprightLayoutTurned)
{
    struct Turn {
        TidyTreeLayout::Direction sideways;
        TidyTreeLayout::Direction upright;
    };
    for (const Turn turn : {Turn{TidyTreeLayout::Direction::Right, TidyTreeLayout::Direction::Up},
                            Turn{TidyTreeLayout::Direction::Left, TidyTreeLayout::Direction::Down}}) {
        for (quint32 seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(seed);
            TidyTreeLayout::Options options;
            options.siblingGap = 10;
            options.subtreeGap = 20;
            options.levelGap = 40;
            options.direction = turn.sideways;
            TidyTreeLayout sideways(options);
            options.direction = turn.upright;
            TidyTreeLayout upright(options);
            QRandomGenerator random(seed);
            const int count = 1 + int(random.bounded(120));
            for (int i = 0; i < count; ++i) {
                const qreal width = 40 + random.bounded(160);
                const qreal height = 20 + random.bounded(70);
                const int parent = i == 0 ? -1 : int(random.bounded(i));
                const int group = int(random.bounded(2));
                sideways.addNode(width, height, parent, group);
                upright.addNode(height, width, parent, group);
            }
            sideways.layout();
            upright.layout();
            for (int i = 0; i < count; ++i) {
                const QRectF up = upright.frameOfNode(i);
                const QRectF side = sideways.frameOfNode(i);
                const QRectF turned(up.y(), -up.x() - up.width(), up.height(), up.width());
                EXPECT_NEAR(side.x(), turned.x(), 1e-6) << i;
                EXPECT_NEAR(side.y(), turned.y(), 1e-6) << i;
                EXPECT_NEAR(side.width(), turned.width(), 1e-6) << i;
                EXPECT_NEAR(side.height(), turned.height(), 1e-6) << i;
            }
            ASSERT_EQ(sideways.rowCount(), upright.rowCount());
            for (int r = 0; r < sideways.rowCount(); ++r) {
                EXPECT_NEAR(sideways.rowTop(r), upright.rowTop(r), 1e-6);
                EXPECT_NEAR(sideways.rowBottom(r), upright.rowBottom(r), 1e-6);
            }
            // The root's column faces x = 0 from its side, centred on y = 0.
            const QRectF root = sideways.frameOfNode(0);
            EXPECT_NEAR(turn.sideways == TidyTreeLayout::Direction::Right ? root.x() : root.x() + root.width(), 0, 1e-6);
            EXPECT_NEAR(root.center().y(), 0, 1e-6);
        }
    }
}

} // namespace PersonChartGeneratorsTestFile
