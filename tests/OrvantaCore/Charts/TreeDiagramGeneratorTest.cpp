// The tree chart: the relatives it reaches, its branches side by side
// without overlaps, and the numbered badges where a person is drawn twice.

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Charts/TreeDiagramBox.h"
#include "OrvantaCore/Charts/TreeDiagramBranchLinkNumberBadge.h"
#include "OrvantaCore/Charts/TreeDiagramGenerator.h"

#include <QMultiHash>

namespace TreeDiagramGeneratorTestFile {

using ChartTestSupport::kHead;

// INDI lines: xref, name, sex, then the FAMC/FAMS lines.
QByteArray person(const char* xref, const char* name, char sex, const QByteArray& links)
{
    // The caller passes links as whole lines, each with its own newline, because they are appended
    // as they stand; an empty array gives a person who belongs to no family. The slashes in name
    // mark the surname, as GEDCOM writes it.
    return QByteArray("0 @") + xref + "@ INDI\n1 NAME " + name + "\n1 SEX " + sex + "\n" + links;
}

// Families and persons point at each other, so a fixture has to keep these HUSB, WIFE and CHIL
// lines in step with the FAMS and FAMC lines it gives to person. A null husband or wife leaves
// that line out, as the one-parent families of the ring test need.
QByteArray family(const char* xref, const char* husband, const char* wife, const QList<const char*>& children)
{
    QByteArray g = QByteArray("0 @") + xref + "@ FAM\n";
    if (husband) g += QByteArray("1 HUSB @") + husband + "@\n";
    if (wife) g += QByteArray("1 WIFE @") + wife + "@\n";
    for (const char* child : children) g += QByteArray("1 CHIL @") + child + "@\n";
    return g;
}

// Cousins who married: G1 and G2 have A and B; A and Wa have X; B and Hb
// have Y; X and Y married and have Z.
QByteArray cousinMarriage()
{
    // The relations close into a circle: F1 leads through A and F2 to X and through B and F3 to Y,
    // and F4 joins X and Y again. One box per person cannot close that circle, which is why the
    // test expects ten boxes for these nine people.
    return kHead + person("G1", "Gustav /Berg/", 'M', "1 FAMS @F1@\n") + person("G2", "Greta /Lund/", 'F', "1 FAMS @F1@\n")
        + person("A", "Anton /Berg/", 'M', "1 FAMC @F1@\n1 FAMS @F2@\n") + person("B", "Berit /Berg/", 'F', "1 FAMC @F1@\n1 FAMS @F3@\n")
        + person("WA", "Wenche /Dahl/", 'F', "1 FAMS @F2@\n") + person("HB", "Harald /Moe/", 'M', "1 FAMS @F3@\n")
        + person("X", "Xaver /Berg/", 'M', "1 FAMC @F2@\n1 FAMS @F4@\n") + person("Y", "Yrsa /Moe/", 'F', "1 FAMC @F3@\n1 FAMS @F4@\n")
        + person("Z", "Zacharias /Berg/", 'M', "1 FAMC @F4@\n") + family("F1", "G1", "G2", {"A", "B"})
        + family("F2", "A", "WA", {"X"}) + family("F3", "HB", "B", {"Y"}) + family("F4", "X", "Y", {"Z"}) + "0 TRLR\n";
}

// Henry married three times, with children by each wife; his second wife
// Rose has parents and a brother of her own.
QByteArray severalPartnerFamilies()
{
    return kHead + person("H", "Henry /Cole/", 'M', "1 FAMS @F1@\n1 FAMS @F2@\n1 FAMS @F3@\n")
        + person("W1", "Jane /Price/", 'F', "1 FAMS @F1@\n") + person("W2", "Rose /Dale/", 'F', "1 FAMC @F9@\n1 FAMS @F2@\n")
        + person("W3", "Ellen /Shaw/", 'F', "1 FAMS @F3@\n") + person("C1", "Alice /Cole/", 'F', "1 FAMC @F1@\n")
        + person("C2", "Edward /Cole/", 'M', "1 FAMC @F1@\n") + person("C3", "Frank /Cole/", 'M', "1 FAMC @F2@\n")
        + person("C4", "Lily /Cole/", 'F', "1 FAMC @F3@\n") + person("RP", "Robert /Dale/", 'M', "1 FAMS @F9@\n")
        + person("RM", "Mary /Ash/", 'F', "1 FAMS @F9@\n") + person("RB", "Tom /Dale/", 'M', "1 FAMC @F9@\n")
        + family("F1", "H", "W1", {"C1", "C2"}) + family("F2", "H", "W2", {"C3"}) + family("F3", "H", "W3", {"C4"})
        + family("F9", "RP", "RM", {"RB", "W2"}) + "0 TRLR\n";
}

// Generations of couples whose children marry children of other couples,
// so that families join across many branches: persons in all.
QByteArray interwovenFamilies(int persons)
{
    // Numbers people from 1 upwards and marries neighbours within a generation, with up to three
    // children a couple. For 400 persons the generations hold 16, 24, 36, 54, 81, 120 and 69
    // people. A person's lines are gathered in links, since FAMC comes with birth and FAMS with
    // marriage one round later.
    QByteArray people, families;
    QHash<int, QByteArray> links;
    QList<int> generation;
    int next = 1;
    int familyNumber = 1;
    for (int i = 0; i < 16; ++i) generation.append(next++);
    while (next <= persons) {
        QList<int> children;
        // The bound i + 1 leaves the last one of an odd generation unmarried: 81 people make 40
        // couples. Both loops also test next, so the numbering stops exactly at persons, even in
        // the middle of a family.
        for (int i = 0; i + 1 < generation.size() && next <= persons; i += 2) {
            const QByteArray f = "@F" + QByteArray::number(familyNumber++) + "@";
            links[generation[i]] += "1 FAMS " + f + "\n";
            links[generation[i + 1]] += "1 FAMS " + f + "\n";
            families += "0 " + f + " FAM\n1 HUSB @I" + QByteArray::number(generation[i]) + "@\n1 WIFE @I"
                + QByteArray::number(generation[i + 1]) + "@\n";
            for (int k = 0; k < 3 && next <= persons; ++k) {
                families += "1 CHIL @I" + QByteArray::number(next) + "@\n";
                links[next] += "1 FAMC " + f + "\n";
                children.append(next++);
            }
        }
        // The next couples: children of different families, shuffled by a stride.
        QList<int> shuffled;
        // A step of 7 visits each index once as long as 7 does not divide the size. With 24
        // children the order starts 3, 10, 17, 0, 7, so neighbours, who become couples, come from
        // different sets of three siblings. For a multiple of 7 the step would repeat some
        // children and miss others, so the next line falls back to the plain order.
        for (int i = 0; i < children.size(); ++i) shuffled.append(children[(i * 7 + 3) % children.size()]);
        if (children.size() % 7 == 0) shuffled = children;
        generation = shuffled;
    }
    // People are written last because their links are complete only now; next is one past the
    // highest number given out. In the result they still stand before the families.
    for (int n = 1; n < next; ++n)
        people += "0 @I" + QByteArray::number(n) + "@ INDI\n1 NAME P" + QByteArray::number(n) + " /Web/\n" + links[n];
    return kHead + people + families + "0 TRLR\n";
}

// The result of one build. boxes and badges are plain pointers to objects in container, listed in
// the container's order, so they rely on the container being held; keep the Chart alive while
// using them.
struct Chart {
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    QList<TreeDiagramBox*> boxes;
    QList<TreeDiagramBranchLinkNumberBadge*> badges;
    Platform::Error error;

    // A person drawn twice gives two boxes here, in container order, and an unknown name gives an
    // empty list, so first() on the result needs a name that is known to be drawn.
    QList<TreeDiagramBox*> boxesNamed(const QString& name) const
    {
        QList<TreeDiagramBox*> found;
        for (TreeDiagramBox* box : boxes) {
            if (box->name() == name) found.append(box);
        }
        return found;
    }
    // Names are compared, not persons, so a fixture has to give its people different names for the
    // count to mean people. The result is sorted, and expected lists have to be written in the
    // same order.
    QStringList distinctNames() const
    {
        QStringList names;
        for (TreeDiagramBox* box : boxes) {
            if (!names.contains(box->name())) names.append(box->name());
        }
        names.sort();
        return names;
    }
};

class TreeDiagramGeneratorTest : public TreeFixture {
protected:
    // Builds a chart around the person with the xref subject, or around no person when subject is
    // empty. Options are set before the build so that they take effect in it. The layout check at
    // the end runs for each chart made here. As the function returns a value it can use only
    // EXPECT; the ASSERT macros need a void function.
    Chart build(const QString& subject, const QVariantMap& options = {})
    {
        TreeDiagramGenerator generator;
        for (auto it = options.constBegin(); it != options.constEnd(); ++it) generator.setValueForKey(it.value(), it.key());
        const Platform::Ref<Person> p = subject.isEmpty() ? Platform::Ref<Person>() : ChartTestSupport::findPerson(*context, subject);
        generator.setPerson(p.get());
        Chart chart;
        chart.container->beginChanges();
        chart.error = generator.buildDiagramInObjectsContainer(chart.container.get());
        chart.container->endChanges();
        for (const Platform::Ref<BaseDiagramObject>& object : chart.container->objects()) {
            if (auto* box = dynamic_cast<TreeDiagramBox*>(object.get())) chart.boxes.append(box);
            if (auto* badge = dynamic_cast<TreeDiagramBranchLinkNumberBadge*>(object.get())) chart.badges.append(badge);
        }
        // The generator goes out of scope at the end of this function, so its root object has to
        // be checked here. Without a person, or after an error, the root is not looked at.
        if (p && chart.error.isNull()) {
            EXPECT_NE(generator.rootObject(), nullptr);
            if (generator.rootObject()) EXPECT_EQ(generator.rootObject()->person(), p.get());
        }
        const QStringList faults = ChartTestSupport::layoutFaults(*chart.container);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        return chart;
    }
    void load(const QByteArray& gedcom)
    {
        const QString error = ChartTestSupport::importGedcom(*context, gedcom);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
};

// Every badge is one of a pair: the same number on two boxes of one
// person, each naming the other box; a box lists exactly the badges on it.
void expectBadgesPairedAcrossBoxesOfOnePerson(const Chart& chart)
{
    // Follows each badge to its box and its partner, and from the partner back again: the partner
    // has to point at this badge's owner and show the same number. The ASSERTs guard the pointers
    // that the lines after them use.
    for (TreeDiagramBranchLinkNumberBadge* badge : chart.badges) {
        TreeDiagramBox* owner = badge->ownerBox();
        ASSERT_NE(owner, nullptr);
        EXPECT_TRUE(owner->separateBranchesLinkNumberBadges().contains(badge));
        TreeDiagramBox* target = badge->nextBoxToFocus();
        ASSERT_NE(target, nullptr) << "badge " << badge->numberText().toStdString() << " names no box";
        EXPECT_NE(target, owner);
        EXPECT_EQ(target->person(), owner->person());
        TreeDiagramBranchLinkNumberBadge* other = badge->pairedBadge();
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->nextBoxToFocus(), owner);
        EXPECT_EQ(other->numberText(), badge->numberText());
        EXPECT_EQ(badge->zPosition(), 20);
        // On its box's corner, above the box.
        EXPECT_TRUE(badge->frame().intersects(owner->frame()));
        EXPECT_GT(badge->zPosition(), owner->zPosition());
    }
    // The reverse direction: a badge listed on a box but owned by another box, or absent from the
    // container, would go unnoticed in the loop above.
    for (TreeDiagramBox* box : chart.boxes) {
        for (TreeDiagramBranchLinkNumberBadge* badge : box->separateBranchesLinkNumberBadges()) {
            EXPECT_EQ(badge->ownerBox(), box);
            EXPECT_TRUE(chart.badges.contains(badge));
        }
    }
}

TEST_F(TreeDiagramGeneratorTest, WithoutAPersonTheChartAnswersTheNoPersonErrorAndBuildsNothing)
{
    load(cousinMarriage());
    const Chart chart = build(QString());
    EXPECT_EQ(chart.error.domain(), DiagramGeneratorErrorDomain);
    EXPECT_EQ(chart.error.code(), DiagramGeneratorNoPersonError);
    EXPECT_TRUE(chart.container->objects().isEmpty());
}

TEST_F(TreeDiagramGeneratorTest, APersonWithoutRelativesIsOneBoxWithoutLinesOrBadges)
{
    load(kHead + person("S", "Solveig /Alone/", 'F', "") + "0 TRLR\n");
    const Chart chart = build(QStringLiteral("S"));
    ASSERT_TRUE(chart.error.isNull());
    ASSERT_EQ(chart.boxes.size(), 1);
    EXPECT_EQ(chart.boxes.first()->name(), QStringLiteral("Solveig Alone"));
    EXPECT_EQ(chart.container->objects().size(), 1);
}

TEST_F(TreeDiagramGeneratorTest, ALineOfGenerationsStandsOneBoxPerRowFromTheEldestDown)
{
    load(ChartTestSupport::lineOfGenerations(4, "L"));
    const Chart chart = build(QStringLiteral("L3"));
    ASSERT_EQ(chart.boxes.size(), 4);
    EXPECT_TRUE(chart.badges.isEmpty());
    // The eldest on top; each son's box below his father's, joined by a line.
    for (int i = 1; i < 4; ++i) {
        const QRectF father = chart.boxesNamed(QStringLiteral("Son%1 Line").arg(i)).value(0)->frame();
        const QRectF son = chart.boxesNamed(QStringLiteral("Son%1 Line").arg(i + 1)).value(0)->frame();
        // The chart's y axis points up: the son's upper edge, y plus height, has to lie under the
        // father's y, which is the lower edge of his box.
        EXPECT_LT(son.y() + son.height(), father.y()) << i;
    }
}

// Son4 is the subject in both charts. One generation each way gives Son3 and Son5; a limit of
// three persons counts the subject himself and leaves room for the same two neighbours.
TEST_F(TreeDiagramGeneratorTest, NumberOfGenerationsAndMaximumPersonsLimitTheRelativesTheNearestFirst)
{
    load(ChartTestSupport::lineOfGenerations(7, "L"));
    const Chart oneEachWay = build(QStringLiteral("L4"), {{QStringLiteral("numberOfGenerations"), 1}});
    EXPECT_EQ(oneEachWay.distinctNames(), (QStringList{"Son3 Line", "Son4 Line", "Son5 Line"}));
    const Chart three = build(QStringLiteral("L4"), {{QStringLiteral("maximumPersons"), 3}});
    EXPECT_EQ(three.distinctNames(), (QStringList{"Son3 Line", "Son4 Line", "Son5 Line"}));

    // Wrong values are refused and the last good value kept.
    TreeDiagramGenerator generator;
    // Zero and 201 fall outside the accepted range, 2.5 is not whole and the text is not a number.
    // This generator was given no value before, so the last good value is its starting value, 30
    // here and 25000 for the persons below.
    for (const QVariant& wrong : {QVariant(0), QVariant(201), QVariant(2.5), QVariant(QStringLiteral("ten"))}) {
        generator.setValueForKey(wrong, QStringLiteral("numberOfGenerations"));
        EXPECT_EQ(generator.valueForKey(QStringLiteral("numberOfGenerations")), QVariant(30)) << wrong.toString().toStdString();
    }
    generator.setValueForKey(0, QStringLiteral("maximumPersons"));
    generator.setValueForKey(40001, QStringLiteral("maximumPersons"));
    EXPECT_EQ(generator.valueForKey(QStringLiteral("maximumPersons")), QVariant(25000));
}

TEST_F(TreeDiagramGeneratorTest, CousinsWhoMarriedGiveABadgePairWhoseBadgesPointAtEachOther)
{
    load(cousinMarriage());
    // The four subjects stand at different places of the circle: the child of the cousins, a
    // common grandparent, one of the cousins and a parent who married in.
    for (const char* subject : {"Z", "G1", "Y", "HB"}) {
        SCOPED_TRACE(subject);
        const Chart chart = build(QString::fromLatin1(subject));
        // Everyone is drawn; exactly one cousin twice (as a child of their
        // parents and as a partner), the pair sharing one number.
        EXPECT_EQ(chart.distinctNames(), (QStringList{"Anton Berg", "Berit Berg", "Greta Lund", "Gustav Berg", "Harald Moe",
                                                      "Wenche Dahl", "Xaver Berg", "Yrsa Moe", "Zacharias Berg"}));
        ASSERT_EQ(chart.boxes.size(), 10) << ChartTestSupport::chartText(*chart.container, nullptr).toStdString();
        ASSERT_EQ(chart.badges.size(), 2);
        EXPECT_EQ(chart.badges[0]->numberText(), QStringLiteral("1"));
        EXPECT_EQ(chart.badges[0]->ownerBox()->person(), chart.badges[1]->ownerBox()->person());
        const QString twice = chart.badges[0]->ownerBox()->name();
        EXPECT_TRUE(twice == QStringLiteral("Xaver Berg") || twice == QStringLiteral("Yrsa Moe")) << twice.toStdString();
        EXPECT_EQ(chart.boxesNamed(twice).size(), 2);
        expectBadgesPairedAcrossBoxesOfOnePerson(chart);
        // Zacharias appears once: the family of the cousins is drawn once.
        EXPECT_EQ(chart.boxesNamed(QStringLiteral("Zacharias Berg")).size(), 1);
    }
}

TEST_F(TreeDiagramGeneratorTest, APartnerWithParentsOfTheirOwnOpensASecondBranchBesideTheFirst)
{
    load(severalPartnerFamilies());
    const Chart chart = build(QStringLiteral("H"));
    EXPECT_EQ(chart.distinctNames(), (QStringList{"Alice Cole", "Edward Cole", "Ellen Shaw", "Frank Cole", "Henry Cole",
                                                  "Jane Price", "Lily Cole", "Mary Ash", "Robert Dale", "Rose Dale", "Tom Dale"}));
    // Rose stands beside Henry and again as her parents' daughter.
    const QList<TreeDiagramBox*> roses = chart.boxesNamed(QStringLiteral("Rose Dale"));
    ASSERT_EQ(roses.size(), 2);
    ASSERT_EQ(chart.badges.size(), 2);
    expectBadgesPairedAcrossBoxesOfOnePerson(chart);
    EXPECT_EQ(roses[0]->separateBranchesLinkNumberBadges().size(), 1);
    EXPECT_EQ(roses[1]->separateBranchesLinkNumberBadges().size(), 1);
    // Henry's three wives stand in his row, his four children in the next
    // one; Rose's parents in the row above hers, as her brother stands in hers.
    const qreal henryTop = chart.boxesNamed(QStringLiteral("Henry Cole")).first()->frame().bottom();
    for (const char* wife : {"Jane Price", "Rose Dale", "Ellen Shaw"})
        EXPECT_EQ(chart.boxesNamed(QString::fromLatin1(wife)).first()->frame().bottom(), henryTop) << wife;
    // Taken from Tom's box, as the two Rose boxes share a name and first() does not tell which one
    // is the daughter.
    const qreal roseAsDaughter = chart.boxesNamed(QStringLiteral("Tom Dale")).first()->frame().bottom();
    EXPECT_EQ(roseAsDaughter, henryTop);
    EXPECT_GT(chart.boxesNamed(QStringLiteral("Robert Dale")).first()->frame().y(), henryTop);
    for (const char* child : {"Alice Cole", "Edward Cole", "Frank Cole", "Lily Cole"})
        EXPECT_LT(chart.boxesNamed(QString::fromLatin1(child)).first()->frame().bottom(), chart.boxesNamed(QStringLiteral("Henry Cole")).first()->frame().y()) << child;
}

TEST_F(TreeDiagramGeneratorTest, APersonWhoIsTheirOwnAncestorNeverMakesTheChartLoop)
{
    // Damaged data: A is B's father, B is C's father and C is A's father.
    load(kHead + person("A", "Arne /Ring/", 'M', "1 FAMC @F3@\n1 FAMS @F1@\n") + person("B", "Bent /Ring/", 'M', "1 FAMC @F1@\n1 FAMS @F2@\n")
         + person("C", "Carl /Ring/", 'M', "1 FAMC @F2@\n1 FAMS @F3@\n") + family("F1", "A", nullptr, {"B"})
         + family("F2", "B", nullptr, {"C"}) + family("F3", "C", nullptr, {"A"}) + "0 TRLR\n");
    // From A the way down runs A, B, C and back to A, whose second box ends it: three people, four
    // boxes and one badge pair. Each of the three is tried as the start, since a circle has no
    // natural beginning.
    for (const char* subject : {"A", "B", "C"}) {
        SCOPED_TRACE(subject);
        const Chart chart = build(QString::fromLatin1(subject));
        ASSERT_TRUE(chart.error.isNull());
        EXPECT_EQ(chart.distinctNames(), (QStringList{"Arne Ring", "Bent Ring", "Carl Ring"}));
        // Each family once: the circle closes on a second box of its first person.
        EXPECT_EQ(chart.boxes.size(), 4);
        EXPECT_EQ(chart.badges.size(), 2);
        expectBadgesPairedAcrossBoxesOfOnePerson(chart);
    }
}

TEST_F(TreeDiagramGeneratorTest, InterwovenFamiliesMakeManyBranchesThatNeverOverlap)
{
    load(interwovenFamilies(400));
    for (const char* subject : {"I1", "I100", "I380"}) {
        SCOPED_TRACE(subject);
        const Chart chart = build(QString::fromLatin1(subject)); // build checks overlaps and lines through boxes
        EXPECT_EQ(chart.distinctNames().size(), 400);
        EXPECT_FALSE(chart.badges.isEmpty());
        expectBadgesPairedAcrossBoxesOfOnePerson(chart);
        // A person drawn n times carries n - 1 badges on their first box
        // and one on every other.
        QHash<Person*, QList<TreeDiagramBox*>> byPerson;
        for (TreeDiagramBox* box : chart.boxes) byPerson[box->person()].append(box);
        for (const QList<TreeDiagramBox*>& boxes : std::as_const(byPerson)) {
            qsizetype badges = 0;
            for (TreeDiagramBox* box : boxes) badges += box->separateBranchesLinkNumberBadges().size();
            // The first box has n - 1 badges and the other n - 1 boxes one each, together 2 * (n -
            // 1): three boxes carry 2 + 1 + 1 = 4, a single box none. Only the sum is checked, not
            // how it is spread.
            EXPECT_EQ(badges, 2 * (boxes.size() - 1));
        }
    }
}

TEST_F(TreeDiagramGeneratorTest, BadgesSurviveTheArchiveAsNumberedBadgesAndADamagedNumberIsRefused)
{
    registerOrvantaCoreChartsClasses();
    load(cousinMarriage());
    const Chart chart = build(QStringLiteral("Z"));
    Platform::Error error;
    const Platform::Ref<DiagramObjectsContainer> copy = DiagramObjectsContainer::containerFromData(chart.container->data(), &error);
    ASSERT_NE(copy, nullptr) << error.description().toStdString();
    QStringList numbers;
    for (const Platform::Ref<BaseDiagramObject>& object : copy->objects()) {
        if (auto* badge = dynamic_cast<TreeDiagramBranchLinkNumberBadge*>(object.get())) {
            numbers.append(badge->numberText());
            EXPECT_EQ(badge->zPosition(), 20);
        }
    }
    EXPECT_EQ(numbers, (QStringList{"1", "1"}));

    // The number is stored as text: the integer 7 is refused with an error, while the text "12" is
    // taken over.
    Platform::Ref<TreeDiagramBranchLinkNumberBadge> badge = TreeDiagramBranchLinkNumberBadge::badge();
    EXPECT_FALSE(badge->readArchiveProperties({{QStringLiteral("number"), 7}}, &error));
    EXPECT_EQ(error.code(), 3);
    EXPECT_TRUE(badge->readArchiveProperties({{QStringLiteral("number"), QStringLiteral("12")}}, &error));
    EXPECT_EQ(badge->numberText(), QStringLiteral("12"));
}

TEST_F(TreeDiagramGeneratorTest, ABadgeWhoseOtherEndIsGoneNamesNoBox)
{
    Platform::Ref<TreeDiagramBranchLinkNumberBadge> kept = TreeDiagramBranchLinkNumberBadge::badge();
    Platform::Ref<TreeDiagramBox> keptBox = TreeDiagramBox::treeBox();
    keptBox->addSeparateBranchesLinkNumberBadge(kept.get());
    {
        // A pair link does not keep the other end alive. When this inner block ends, its box and
        // badge lose their last references, and kept has to answer null instead of a pointer to
        // the destroyed objects.
        Platform::Ref<TreeDiagramBox> goneBox = TreeDiagramBox::treeBox();
        Platform::Ref<TreeDiagramBranchLinkNumberBadge> gone = TreeDiagramBranchLinkNumberBadge::badge();
        goneBox->addSeparateBranchesLinkNumberBadge(gone.get());
        TreeDiagramBranchLinkNumberBadge::pair(kept.get(), gone.get());
        EXPECT_EQ(kept->nextBoxToFocus(), goneBox.get());
        EXPECT_EQ(gone->nextBoxToFocus(), keptBox.get());
    }
    EXPECT_EQ(kept->nextBoxToFocus(), nullptr);
    EXPECT_EQ(kept->pairedBadge(), nullptr);
}

} // namespace TreeDiagramGeneratorTestFile
