// The fan chart: how its rings and sectors share the fan, where the text
// stands, pedigree collapse, the generation limit, options and the archive.

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/FanDiagramGenerator.h"
#include "OrvantaCore/Charts/FanDiagramPersonObject.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"

#include <QCborMap>
#include <QCborValue>
#include <QHash>

#include <cmath>

namespace FanDiagramGeneratorTestFile {

using ChartTestSupport::kHead;
using ChartTestSupport::build;

// A complete pedigree of generations rows: person n's parents are 2n and
// 2n + 1 (as Kekule numbers), each named "P<n> /Fam<n>/".
QByteArray fullPedigree(int generations)
{
    QByteArray g = kHead;
    // A full tree of g rows has 2^g - 1 persons: 3 rows give 7.
    const int persons = (1 << generations) - 1;
    for (int n = 1; n <= persons; ++n) {
        // Fathers have even numbers and mothers odd ones, so the sex follows from the number, with
        // person 1 set to male. The birth years fall with the number, from 1975 for 1 to 425 for
        // 63, and so remain valid years for six rows.
        g += "0 @I" + QByteArray::number(n) + "@ INDI\n1 NAME P" + QByteArray::number(n) + " /Fam" + QByteArray::number(n)
            + "/\n1 SEX " + (n % 2 == 0 || n == 1 ? "M" : "F") + "\n1 BIRT\n2 DATE " + QByteArray::number(2000 - 25 * n) + "\n";
        // Family n is the one in which person n is the child. It is named only if both parents
        // exist: with 7 persons, 1 to 3 have one and the last row has none.
        if (2 * n + 1 <= persons) g += "1 FAMC @F" + QByteArray::number(n) + "@\n";
    }
    // The same condition as above, so each FAMC has its family record.
    for (int n = 1; 2 * n + 1 <= persons; ++n)
        g += "0 @F" + QByteArray::number(n) + "@ FAM\n1 HUSB @I" + QByteArray::number(2 * n) + "@\n1 WIFE @I"
            + QByteArray::number(2 * n + 1) + "@\n1 CHIL @I" + QByteArray::number(n) + "@\n";
    return g + "0 TRLR\n";
}

// The persons' sectors, or the empty ones of unknown parents.
QList<FanDiagramPersonObject*> sectorsOf(const DiagramObjectsContainer& container, bool placeholders = false)
{
    // The pointers are borrowed from the container and kept in its order, which the archive test
    // uses to pair sectors by index.
    QList<FanDiagramPersonObject*> sectors;
    for (const Platform::Ref<BaseDiagramObject>& object : container.objects())
        if (auto* sector = dynamic_cast<FanDiagramPersonObject*>(object.get()); sector && sector->isPlaceholder() == placeholders)
            sectors.append(sector);
    return sectors;
}

// Keeps the container's order, so comparing with a list checks the order as well as the numbers.
QStringList placeholderNumbers(const DiagramObjectsContainer& container)
{
    QStringList numbers;
    for (FanDiagramPersonObject* sector : sectorsOf(container, true)) numbers.append(sector->numberText());
    return numbers;
}

// Looks for the whole label, persons before empty sectors. An ancestor shown again is therefore
// found as "6 = 4", not as "6". Answers nullptr if there is none.
FanDiagramPersonObject* sectorNamed(const DiagramObjectsContainer& container, const QString& number)
{
    for (FanDiagramPersonObject* sector : sectorsOf(container) + sectorsOf(container, true))
        if (sector->numberText() == number) return sector;
    return nullptr;
}

// Degrees run counterclockwise from the right with y up: 90 points straight up, and polar(10, 150)
// is about (-8.66, 5), up and to the left.
QPointF polar(qreal radius, qreal degrees)
{
    const qreal a = degrees * M_PI / 180;
    return QPointF(radius * std::cos(a), radius * std::sin(a));
}

class FanDiagramGeneratorTest : public TreeFixture {
protected:
    // Returns void because ASSERT_TRUE can be used only in such a function.
    void import(const QByteArray& gedcom)
    {
        const QString error = ChartTestSupport::importGedcom(*context, gedcom);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    Platform::Ref<Person> person(const char* xref) { return ChartTestSupport::findPerson(*context, QLatin1String(xref)); }
};

// Runs the same pedigree of six rows through three fan angles. Each ring must cover the fan
// exactly, and each sector is then checked for its place above the child, its frame, its hit area
// and the direction of its text.
TEST_F(FanDiagramGeneratorTest, EachRingIsSharedOutWithoutGapsOrOverlapsAndTheTextStandsUpright)
{
    import(fullPedigree(6));
    for (int angle : {180, 270, 360}) {
        SCOPED_TRACE(angle);
        FanDiagramGenerator generator;
        generator.setPerson(person("I1").get());
        generator.setValueForKey(angle, QStringLiteral("fanAngle"));
        // The default of 5 would leave out the sixth row.
        generator.setValueForKey(6, QStringLiteral("numberOfGenerations"));
        Platform::Ref<DiagramObjectsContainer> container = build(generator);
        const QList<FanDiagramPersonObject*> sectors = sectorsOf(*container);
        ASSERT_EQ(sectors.size(), 63);
        // The persons of the sixth ring have no known parents, but nothing is kept free beyond the
        // last ring.
        EXPECT_TRUE(placeholderNumbers(*container).isEmpty());
        ASSERT_EQ(generator.rootObject(), sectorNamed(*container, QStringLiteral("1")));

        QHash<int, QList<FanDiagramPersonObject*>> rings;
        for (FanDiagramPersonObject* sector : sectors) rings[sector->generation()].append(sector);
        for (int g = 0; g < 6; ++g) {
            SCOPED_TRACE(g);
            QList<FanDiagramPersonObject*> ring = rings.value(g);
            ASSERT_EQ(ring.size(), 1 << g);
            // Clockwise from the left end: the sector of number 2^g + k is
            // the k-th, and together they cover the fan exactly once.
            std::sort(ring.begin(), ring.end(), [](auto* a, auto* b) { return a->startAngle() > b->startAngle(); });
            // The fan is centred on straight up, so its left end is at 90 plus half the angle: 180
            // for a half circle, 225 for 270 degrees and 270 for a full circle.
            qreal edge = 90 + angle / 2.0;
            for (int k = 0; k < ring.size(); ++k) {
                EXPECT_EQ(ring[k]->numberText(), QString::number((1 << g) + k));
                // Angles grow counterclockwise while the ring is walked clockwise, so a sector's
                // endAngle is its left side. It must meet the startAngle of the sector before it;
                // a gap or an overlap breaks the chain here.
                EXPECT_NEAR(ring[k]->endAngle(), edge, 1e-9);
                // For the centre this asks for ringRadius(-1), which has to be 0 for its sector to
                // be a disc.
                EXPECT_NEAR(ring[k]->innerRadius(), FanDiagramGenerator::ringRadius(g - 1), 1e-9);
                EXPECT_NEAR(ring[k]->outerRadius(), FanDiagramGenerator::ringRadius(g), 1e-9);
                edge = ring[k]->startAngle();
            }
            // The right end is 0, -45 or -90 for the three angles: angles below zero are kept and
            // not turned into 270 to 360.
            EXPECT_NEAR(edge, 90 - angle / 2.0, 1e-9);
        }

        for (FanDiagramPersonObject* sector : sectors) {
            SCOPED_TRACE(sector->numberText().toStdString());
            // Parents stand within their child's angle.
            const int n = sector->numberText().toInt();
            if (n > 1) {
                // Whole division finds the child for both parents: 12 and 13 both give 6.
                FanDiagramPersonObject* child = sectorNamed(*container, QString::number(n / 2));
                ASSERT_TRUE(child);
                EXPECT_GE(sector->startAngle(), child->startAngle() - 1e-9);
                EXPECT_LE(sector->endAngle(), child->endAngle() + 1e-9);
            }
            // The frame holds the whole sector, and the sector's middle is on
            // it and on no other.
            const qreal mid = (sector->startAngle() + sector->endAngle()) / 2;
            // polar() is used without adding center(), as the fan's centre lies at the origin in a
            // container just built.
            const QPointF middle = polar((sector->innerRadius() + sector->outerRadius()) / 2, mid);
            EXPECT_TRUE(sector->containsPointInObjectSpace(middle));
            for (FanDiagramPersonObject* other : sectors)
                if (other != sector) EXPECT_FALSE(other->containsPointInObjectSpace(middle)) << other->numberText().toStdString();
            // The middle angle is tried besides the corners because the outer arc bulges out
            // beyond the line between them.
            for (qreal a : {sector->startAngle(), mid, sector->endAngle()})
                for (qreal r : {sector->innerRadius(), sector->outerRadius()})
                    EXPECT_TRUE(sector->frame().adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(polar(r, a)));
            // Never upside down: the baseline runs left to right, along the
            // radius or along the arc.
            const qreal rotation = sector->textRotation();
            EXPECT_GE(rotation, -90 - 1e-9);
            EXPECT_LE(rotation, 90 + 1e-9);
            // The centre has no ring direction to follow, so only the limits above hold for it.
            if (sector->generation() > 0) {
                // Text along the radius is turned by mid or by mid and half a turn, so the cosine
                // is 1 or -1; text along the arc is at a right angle and gives 0. For mid = 135, a
                // rotation of -45 is radial and one of 45 follows the arc.
                const qreal alongRadius = std::abs(std::cos((rotation - mid) * M_PI / 180));
                EXPECT_NEAR(alongRadius, sector->textIsRadial() ? 1 : 0, 1e-9);
            }
        }
        // The wide inner sectors read along the arc; the narrow outer ones of
        // a half circle along the radius (a full circle's are wide enough
        // for these short names).
        EXPECT_FALSE(sectorNamed(*container, QStringLiteral("2"))->textIsRadial());
        // The 32 sectors of ring 5 have 5.625 degrees each on average in a half circle but 8.4 and
        // 11.25 in the wider fans, which leaves room along the arc.
        EXPECT_EQ(sectorNamed(*container, QStringLiteral("32"))->textIsRadial(), angle == 180);
    }
}

TEST_F(FanDiagramGeneratorTest, AClickFindsTheSectorUnderItNotMerelyAFrameAroundIt)
{
    import(fullPedigree(3));
    FanDiagramGenerator generator;
    generator.setPerson(person("I1").get());
    Platform::Ref<DiagramObjectsContainer> container = build(generator);
    FanDiagramPersonObject* centre = sectorNamed(*container, QStringLiteral("1"));
    FanDiagramPersonObject* father = sectorNamed(*container, QStringLiteral("2"));
    ASSERT_TRUE(centre && father);
    // Near the centre, up and to the left: inside the father's frame (a
    // quarter ring's box) but on the person's own half disc.
    const QPointF point = centre->center() + polar(FanDiagramGenerator::ringRadius(0) / 2, 150);
    // Makes sure of the premise: if the point lay outside the father's frame, the missed hit below
    // would prove nothing.
    ASSERT_TRUE(father->frame().contains(point));
    // The same direction, but halfway through the first ring, so that only the distance from the
    // centre decides between the two sectors.
    const QPointF onFather = centre->center() + polar((FanDiagramGenerator::ringRadius(0) + FanDiagramGenerator::ringRadius(1)) / 2, 150);
    // Layers work in zoomed coordinates, so the points are multiplied by the same factor; the
    // sector's shape has to grow with them.
    for (double zoom : {1.0, 2.5}) {
        SCOPED_TRACE(zoom);
        BaseDiagramObjectLayer* fatherLayer = father->layerForZoomFactor(zoom);
        BaseDiagramObjectLayer* centreLayer = centre->layerForZoomFactor(zoom);
        // A hit answers the layer itself and a miss nullptr, even inside the layer's frame.
        EXPECT_EQ(fatherLayer->hitTest(point * zoom), nullptr);
        EXPECT_EQ(centreLayer->hitTest(point * zoom), centreLayer);
        EXPECT_EQ(fatherLayer->hitTest(onFather * zoom), fatherLayer);
        EXPECT_EQ(centreLayer->hitTest(onFather * zoom), nullptr);
    }
}

TEST_F(FanDiagramGeneratorTest, SectorsShowNameAndYearsAndAPersonWithoutParentsFillsTheCentreAlone)
{
    import(kHead + "0 @I1@ INDI\n1 NAME Anna Maria /Berg/\n1 SEX F\n1 BIRT\n2 DATE 3 MAR 1901\n1 DEAT\n2 DATE 1980\n"
           "0 @I2@ INDI\n1 SEX M\n0 TRLR\n");
    // One generator serves each of the builds below, so a result left over from an earlier build
    // would show.
    FanDiagramGenerator generator;
    generator.setPerson(person("I1").get());
    for (int angle : {180, 360}) {
        generator.setValueForKey(angle, QStringLiteral("fanAngle"));
        Platform::Ref<DiagramObjectsContainer> container = build(generator);
        const QList<FanDiagramPersonObject*> sectors = sectorsOf(*container);
        ASSERT_EQ(sectors.size(), 1);
        // Given names, surname and years have a line each, and of the full birth date only the
        // year is shown.
        EXPECT_EQ(sectors[0]->textLines(), (QStringList{QStringLiteral("Anna Maria"), QStringLiteral("Berg"), QStringLiteral("1901–1980")}));
        EXPECT_EQ(sectors[0]->gender(), 1);
        EXPECT_EQ(sectors[0]->person(), person("I1").get());
        EXPECT_NEAR(sectors[0]->endAngle() - sectors[0]->startAngle(), angle, 1e-9);
        EXPECT_EQ(sectors[0]->innerRadius(), 0);
        // The unknown parents' places are kept, empty and deaf to clicks.
        EXPECT_EQ(placeholderNumbers(*container), (QStringList{"2", "3"}));
        FanDiagramPersonObject* father = sectorNamed(*container, QStringLiteral("2"));
        EXPECT_EQ(father->person(), nullptr);
        // The middle of a person's own sector would count as a hit; the empty sector has to refuse
        // it although it has the same kind of shape.
        EXPECT_FALSE(father->containsPointInObjectSpace(
            father->center() + polar((father->innerRadius() + father->outerRadius()) / 2, (father->startAngle() + father->endAngle()) / 2)));
    }
    // Nameless and dateless: "Unknown", no years line.
    generator.setPerson(person("I2").get());
    Platform::Ref<DiagramObjectsContainer> container = build(generator);
    ASSERT_EQ(sectorsOf(*container).size(), 1);
    // The surname's line stays as an empty text, while the line for the years is left out
    // altogether.
    EXPECT_EQ(sectorsOf(*container)[0]->textLines(), (QStringList{QStringLiteral("Unknown"), QString()}));

    // Without a person the build still answers a container, an empty one, and reports the reason
    // in the error. The root object of the build before must be gone.
    generator.setPerson(nullptr);
    Platform::Error error;
    container = build(generator, &error);
    EXPECT_EQ(error.code(), DiagramGeneratorNoPersonError);
    EXPECT_TRUE(container->objects().isEmpty());
    EXPECT_EQ(generator.rootObject(), nullptr);
}

// Sectors are numbered as in a pedigree, where n's parents are 2n and 2n + 1. Above 7 the empty
// places are 14 and 15, and above 8 they are 16 and 17. An empty sector gets no empty ones above
// it: 5 is there, but 10 and 11 are not.
TEST_F(FanDiagramGeneratorTest, AnAncestorOnTwoLinesContinuesAboveTheFirstSectorOnly)
{
    // Child C's parents are half-siblings by G, so G is both 4 (father's
    // father) and 6 (mother's father); G's father GG stands above 4 alone.
    // A missing mother of F leaves her sector empty.
    import(kHead + "0 @C@ INDI\n1 NAME Child /Kin/\n1 FAMC @F1@\n"
           "0 @F@ INDI\n1 NAME Father /Kin/\n1 SEX M\n1 FAMC @F2@\n1 FAMS @F1@\n"
           "0 @M@ INDI\n1 NAME Mother /Kin/\n1 SEX F\n1 FAMC @F3@\n1 FAMS @F1@\n"
           "0 @G@ INDI\n1 NAME Grand /Kin/\n1 SEX M\n1 FAMC @F4@\n1 FAMS @F2@\n1 FAMS @F3@\n"
           "0 @W@ INDI\n1 NAME Wife /Other/\n1 SEX F\n1 FAMS @F3@\n"
           "0 @GG@ INDI\n1 NAME Great /Kin/\n1 SEX M\n1 FAMS @F4@\n"
           "0 @F1@ FAM\n1 HUSB @F@\n1 WIFE @M@\n1 CHIL @C@\n"
           "0 @F2@ FAM\n1 HUSB @G@\n1 CHIL @F@\n"
           "0 @F3@ FAM\n1 HUSB @G@\n1 WIFE @W@\n1 CHIL @M@\n"
           "0 @F4@ FAM\n1 HUSB @GG@\n1 CHIL @G@\n0 TRLR\n");
    FanDiagramGenerator generator;
    generator.setPerson(person("C").get());
    Platform::Ref<DiagramObjectsContainer> container = build(generator);
    QStringList numbers;
    for (FanDiagramPersonObject* sector : sectorsOf(*container)) numbers.append(sector->numberText() + QLatin1Char(' ') + sector->name());
    // Sorted because this check is about which sectors exist, not about their order in the
    // container.
    numbers.sort();
    // Six persons fill seven sectors, since G stands in two of them; GG appears once, as 8, and
    // not again as 12.
    EXPECT_EQ(numbers, (QStringList{"1 Child Kin", "2 Father Kin", "3 Mother Kin", "4 Grand Kin", "6 = 4 Grand Kin",
                                    "7 Wife Other", "8 Great Kin"}));
    // The label gives the sector's own number and then the one where the line goes on; the text
    // repeats only the second part.
    EXPECT_EQ(sectorNamed(*container, QStringLiteral("6 = 4"))->textLines().last(), QStringLiteral("= 4"));
    // Unknown parents of those whose line goes on here; none above the
    // repeated 6, whose line continues at 4, nor beyond the last ring.
    EXPECT_EQ(placeholderNumbers(*container), (QStringList{"5", "9", "14", "15", "16", "17"}));
}

TEST_F(FanDiagramGeneratorTest, TheChartStopsAtItsGenerationsAndOptionsKeepTheirRanges)
{
    import(fullPedigree(5));
    FanDiagramGenerator generator;
    generator.setPerson(person("I1").get());
    EXPECT_EQ(generator.valueForKey(QStringLiteral("fanAngle")).toInt(), 180);
    EXPECT_EQ(generator.valueForKey(QStringLiteral("numberOfGenerations")).toInt(), 5);
    // Five full generations make 2^5 - 1 = 31 sectors. Only their number is used, as the container
    // is gone after this statement.
    EXPECT_EQ(sectorsOf(*build(generator)).size(), 31);

    struct Case {
        const char* key;
        QVariant value;
        int expected;
    };
    // The order of the rows matters, because a refused value leaves the last accepted one: 0 and
    // 16 leave the 3 set before them, and 2.5 and "x" leave the 15. That row also shows 15 to be
    // the highest number of generations allowed.
    const Case cases[] = {
        {"numberOfGenerations", 3, 3},      {"numberOfGenerations", 0, 3}, {"numberOfGenerations", 16, 3},
        {"numberOfGenerations", 15, 15},    {"numberOfGenerations", 2.5, 15}, {"numberOfGenerations", QStringLiteral("x"), 15},
        {"fanAngle", 360, 360},             {"fanAngle", 361, 360},        {"fanAngle", 89, 360},
        {"fanAngle", 270, 270},             {"colorMode", 1, 1},           {"colorMode", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.toString().toStdString());
        generator.setValueForKey(c.value, QLatin1String(c.key));
        EXPECT_EQ(generator.valueForKey(QLatin1String(c.key)).toInt(), c.expected);
    }
    // Takes back the 15 left by the table. The tree has five generations, so the limit and not the
    // data now ends the chart at 7 sectors.
    generator.setValueForKey(3, QStringLiteral("numberOfGenerations"));
    // The container owns the sectors, so it stays for as long as they are read.
    const Platform::Ref<DiagramObjectsContainer> container = build(generator);
    const QList<FanDiagramPersonObject*> sectors = sectorsOf(*container);
    ASSERT_EQ(sectors.size(), 7);
    for (FanDiagramPersonObject* sector : sectors) {
        EXPECT_LE(sector->generation(), 2);
        // The colorMode of 1 accepted last in the table has to be passed on to each sector.
        EXPECT_EQ(sector->colorMode(), int(FanDiagramPersonObject::ColorByGender));
    }
}

TEST_F(FanDiagramGeneratorTest, SectorsSurviveTheArchiveAndDamagedOnesAreRefused)
{
    import(fullPedigree(3));
    // Done before containerFromData(), which has to make the sectors again from the bytes alone.
    registerOrvantaCoreChartsClasses();
    FanDiagramGenerator generator;
    generator.setPerson(person("I1").get());
    generator.setValueForKey(270, QStringLiteral("fanAngle"));
    Platform::Ref<DiagramObjectsContainer> container = build(generator);
    container->moveAllObjectsToBottomLeft();
    const QByteArray data = container->data();

    Platform::Error error;
    Platform::Ref<DiagramObjectsContainer> copy = DiagramObjectsContainer::containerFromData(data, &error);
    ASSERT_TRUE(copy) << error.localizedDescription().toStdString();
    const QList<FanDiagramPersonObject*> before = sectorsOf(*container);
    const QList<FanDiagramPersonObject*> after = sectorsOf(*copy);
    // The loop below reads both lists by index, so equal lengths are a condition for going on.
    // Pairing by index also requires the archive to keep the order.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i]->frame(), before[i]->frame());
        EXPECT_EQ(after[i]->center(), before[i]->center());
        // Angles and radii are compared exactly, without a tolerance, so the archive must not
        // round them.
        EXPECT_EQ(after[i]->startAngle(), before[i]->startAngle());
        EXPECT_EQ(after[i]->endAngle(), before[i]->endAngle());
        EXPECT_EQ(after[i]->innerRadius(), before[i]->innerRadius());
        EXPECT_EQ(after[i]->outerRadius(), before[i]->outerRadius());
        EXPECT_EQ(after[i]->textLines(), before[i]->textLines());
        EXPECT_EQ(after[i]->numberText(), before[i]->numberText());
        EXPECT_EQ(after[i]->personIdentifier(), before[i]->personIdentifier());
    }
    // Moving a sector moves its centre with it.
    const QPointF centre = after[0]->center();
    // The centre is kept apart from the frame; if a move changed only the frame, the sector would
    // be drawn and hit around the old centre.
    after[0]->moveBy(10, -5);
    EXPECT_EQ(after[0]->center(), centre + QPointF(10, -5));

    // One property is spoilt at a time: a negative radius, an inner radius beyond the outer one, a
    // text in place of a number, an angle far beyond a full turn, a point with one coordinate, a
    // line that is no text and an unknown colour mode.
    struct Damage {
        const char* key;
        QVariant value;
    };
    const Damage damages[] = {
        {"outerRadius", -1.0}, {"innerRadius", 1e9}, {"startAngle", QStringLiteral("0")}, {"endAngle", 1000.0},
        {"center", QVariantList{1.0}}, {"textLines", QVariantList{1.0}}, {"colorMode", 3},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.key);
        // A new sector for each case starts without text lines, so lines found after the refusal
        // could come only from the damaged archive.
        Platform::Ref<FanDiagramPersonObject> sector = FanDiagramPersonObject::fanPersonObject();
        QVariantMap properties = before[1]->archiveProperties();
        properties.insert(QLatin1String(damage.key), damage.value);
        Platform::Error readError;
        EXPECT_FALSE(sector->readArchiveProperties(properties, &readError));
        EXPECT_EQ(readError.code(), DiagramArchiveDamagedError);
        EXPECT_TRUE(sector->textLines().isEmpty()); // nothing half read
    }
}

} // namespace FanDiagramGeneratorTestFile
