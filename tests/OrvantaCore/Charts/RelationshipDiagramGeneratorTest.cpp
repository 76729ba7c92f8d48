// The relationship chart: the shortest chain between two persons, the
// relationship named in the chart's language, the chain drawn generation by
// generation, and the errors for a missing person and for no relation.

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Charts/RelationshipDiagramGenerator.h"

namespace RelationshipDiagramGeneratorTestFile {

using ChartTestSupport::kHead;

// Gives one complete INDI record ending in a newline, so records can simply be added together.
// Callers pass the bare xref and this adds the @ signs; the surname goes between slashes in the
// name. Family links belong in the FAM records from family(), and the people in fourLines() carry
// none of their own.
QByteArray person(const char* xref, const char* name, char sex, const QByteArray& rest = {})
{
    return QByteArray("0 @") + xref + "@ INDI\n1 NAME " + name + "\n1 SEX " + sex + "\n" + rest;
}

// Makes a FAM record, the only place where fourLines() links people. A null husband or wife leaves
// that line out: F9 has a HUSB line for KAS, two CHIL lines and no WIFE, so Kurt and Karla have
// one recorded parent. An empty child list records just the couple, as F8 and F12 do.
QByteArray family(const char* xref, const char* husband, const char* wife, const QList<const char*>& children)
{
    QByteArray g = QByteArray("0 @") + xref + "@ FAM\n";
    if (husband) g += QByteArray("1 HUSB @") + husband + "@\n";
    if (wife) g += QByteArray("1 WIFE @") + wife + "@\n";
    for (const char* child : children) g += QByteArray("1 CHIL @") + child + "@\n";
    return g;
}

// Gustav and Greta's sons Albert and Bruno head two lines: Albert's
// children Carl and Clara, Carl's son Erik (by Cora) and Hans (by Hanna);
// Bruno's son Dieter, his daughter Emma and her son Fritz. Clara married
// Kurt, whose sister is Karla. Olaf married Rita, the mother of his son
// Per's son Sam. Zoe belongs to no one.
QByteArray fourLines()
{
    // Many expected names hang on single links here. F4 and F5 share only CAR, which makes Erik
    // and Hans half-brothers and Cora Hans's stepmother. F10, F11 and F12 give Olaf two routes of
    // equal length to Sam, one through Per and one through Rita. Changing a family means checking
    // the tables and the drawn chain below again.
    return kHead + person("GUS", "Gustav /Lind/", 'M') + person("GRE", "Greta /Moe/", 'F')
        + person("ALB", "Albert /Lind/", 'M') + person("ALM", "Alma /Ness/", 'F') + person("BRU", "Bruno /Lind/", 'M')
        + person("BER", "Berta /Ohm/", 'F') + person("CAR", "Carl /Lind/", 'M') + person("CLA", "Clara /Lind/", 'F')
        + person("COR", "Cora /Pahl/", 'F') + person("HAN", "Hanna /Quist/", 'F') + person("ERI", "Erik /Lind/", 'M')
        + person("HNS", "Hans /Lind/", 'M') + person("DIE", "Dieter /Lind/", 'M') + person("DOR", "Doris /Rahn/", 'F')
        + person("EMM", "Emma /Lind/", 'F') + person("EGO", "Egon /Sahl/", 'M') + person("FRI", "Fritz /Sahl/", 'M')
        + person("KAS", "Kaspar /Tamm/", 'M') + person("KUR", "Kurt /Tamm/", 'M') + person("KAR", "Karla /Tamm/", 'F')
        + person("ZOE", "Zoe /Ulm/", 'F') + person("OLA", "Olaf /Vik/", 'M') + person("PER", "Per /Vik/", 'M')
        + person("RIT", "Rita /Wahl/", 'F') + person("SAM", "Sam /Vik/", 'M')
        + family("F1", "GUS", "GRE", {"ALB", "BRU"}) + family("F2", "ALB", "ALM", {"CAR", "CLA"})
        + family("F3", "BRU", "BER", {"DIE"}) + family("F4", "CAR", "COR", {"ERI"}) + family("F5", "CAR", "HAN", {"HNS"})
        + family("F6", "DIE", "DOR", {"EMM"}) + family("F7", "EGO", "EMM", {"FRI"}) + family("F8", "KUR", "CLA", {})
        + family("F9", "KAS", nullptr, {"KUR", "KAR"}) + family("F10", "OLA", nullptr, {"PER"})
        + family("F11", "PER", "RIT", {"SAM"}) + family("F12", "OLA", "RIT", {}) + "0 TRLR\n";
}

// What the chart writes under a box: the chain's kinship named.
QString nameOfPath(const RelationshipPath& path, const QString& language)
{
    // Naming takes two stages: the steps are first reduced to a kinship that knows no language,
    // and the namer then words it in the requested one.
    return RelationshipNamer(language).name(RelationshipNamer::kinshipForPath(path));
}

// GoogleTest makes a new fixture for each test, so every TEST_F below starts from its own import
// of fourLines().
class RelationshipDiagramGeneratorTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerOrvantaCoreChartsClasses();
        const QString error = ChartTestSupport::importGedcom(*context, fourLines());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a failed import shows
        // up as itself and not as a string of wrong names.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    Platform::Ref<Person> find(const char* xref) { return ChartTestSupport::findPerson(*context, QString::fromLatin1(xref)); }

    // Runs the steps without drawing: look up both people, find the chain of persons, turn it into
    // relationship steps, name those. The answer says what the target is to the start, so swapping
    // the arguments changes it: CLA to ERI is "nephew", ERI to CLA is "aunt".
    QString nameOf(const char* start, const char* target, const QString& language = QStringLiteral("en"))
    {
        const Platform::Ref<Person> a = find(start);
        const Platform::Ref<Person> b = find(target);
        const QList<Person*> path = RelationshipDiagramGenerator::shortestPath(a.get(), b.get());
        // An empty list means that no chain exists. A person paired with themselves must therefore
        // give a list that is not empty, or ERI to ERI would end here instead of reading "the same
        // person".
        if (path.isEmpty()) return QStringLiteral("<no path>");
        return nameOfPath(RelationshipDiagramGenerator::relationshipPathForPersons(path), language);
    }
};

TEST_F(RelationshipDiagramGeneratorTest, NamesWhatTheTargetIsToTheStartPerson)
{
    struct Case {
        const char* start;
        const char* target;
        const char* name;
    };
    // For blood kin, count the steps up to the shared ancestor and down again. ERI to EMM is three
    // up (Carl, Albert, Gustav) and three down (Bruno, Dieter, Emma); the smaller count less one
    // gives second cousin. FRI is one step further down, and the difference of one adds "once
    // removed". CAR to FRI is two up and four down: first cousin, twice removed. CAR to KAR goes
    // up, down, across to a partner, up and down, so blood steps lie on both sides of the marriage
    // and only the general term fits.
    const Case cases[] = {
        {"ERI", "CAR", "father"},
        {"ERI", "COR", "mother"}, // the mother, not the father's wife
        {"CAR", "ERI", "son"},
        {"CAR", "CLA", "sister"},
        {"ERI", "HNS", "half-brother"},
        {"ERI", "ALB", "grandfather"},
        {"ERI", "GUS", "great-grandfather"},
        {"FRI", "GRE", "great-great-grandmother"},
        {"GUS", "EMM", "great-granddaughter"},
        {"ERI", "CLA", "aunt"},
        {"CLA", "ERI", "nephew"},
        {"ERI", "BRU", "great-uncle"},
        {"BRU", "ERI", "great-nephew"},
        {"CAR", "DIE", "first cousin"},
        {"ERI", "EMM", "second cousin"},
        {"ERI", "DIE", "first cousin once removed"},
        {"DIE", "ERI", "first cousin once removed"},
        {"ERI", "FRI", "second cousin once removed"},
        {"CAR", "FRI", "first cousin twice removed"},
        {"CAR", "COR", "wife"},
        {"CAR", "KUR", "brother-in-law"},
        {"KUR", "CAR", "brother-in-law"},
        {"KAR", "CLA", "sister-in-law"},
        {"KUR", "ALB", "father-in-law"},
        {"ALM", "KUR", "son-in-law"},
        {"HNS", "COR", "stepmother"},
        {"COR", "HNS", "stepson"},
        // One marriage from kin further off: in-laws and relatives by marriage.
        {"ERI", "KUR", "uncle by marriage"},
        {"KUR", "GUS", "grandfather-in-law"},
        {"KUR", "ERI", "nephew-in-law"},
        {"CAR", "KAR", "related by marriage"},
        {"OLA", "SAM", "grandson"}, // as near as the stepson: blood wins
        {"ERI", "ERI", "the same person"},
        {"ERI", "ZOE", "<no path>"},
    };
    for (const Case& c : cases) EXPECT_EQ(nameOf(c.start, c.target).toStdString(), c.name) << c.start << " -> " << c.target;
}

TEST_F(RelationshipDiagramGeneratorTest, NamesTheRelationshipInEachChartLanguage)
{
    struct Case {
        const char* start;
        const char* target;
        const char* de;
        const char* fr;
        const char* es;
    };
    // The expected words are narrow literals compared with toStdString(), which gives UTF-8, so
    // this source must be compiled with UTF-8 as its execution character set or every accented row
    // fails.
    const Case cases[] = {
        {"ERI", "GUS", "Urgroßvater", "arrière-grand-père", "bisabuelo"},
        {"ERI", "HNS", "Halbbruder", "demi-frère", "medio hermano"},
        {"ERI", "CLA", "Tante", "tante", "tía"},
        {"ERI", "EMM", "Cousine 2. Grades", "cousine issue de germain", "prima segunda"},
        {"ERI", "DIE", "Cousin, eine Generation versetzt", "cousin germain, à une génération d’écart",
         "primo hermano, con una generación de diferencia"},
        {"KAR", "CLA", "Schwägerin", "belle-sœur", "cuñada"},
        {"ALM", "KUR", "Schwiegersohn", "gendre", "yerno"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameOf(c.start, c.target, QStringLiteral("de")).toStdString(), c.de) << c.start << " -> " << c.target;
        EXPECT_EQ(nameOf(c.start, c.target, QStringLiteral("fr")).toStdString(), c.fr) << c.start << " -> " << c.target;
        EXPECT_EQ(nameOf(c.start, c.target, QStringLiteral("es")).toStdString(), c.es) << c.start << " -> " << c.target;
    }
}

// Counts beyond the words a language has take its counted form.
TEST(RelationshipNaming, CountsBeyondTheLanguagesWordsTakeTheCountedForm)
{
    using S = RelationshipPath::Step;
    // Builds a path from step counts alone, without persons or an import, which lets the cases go
    // deeper than the family tree does. The steps up come first, as in a real chain through a
    // shared ancestor, and the target's sex picks the gendered word.
    const auto path = [](int up, int down, bool female) {
        RelationshipPath p;
        for (int i = 0; i < up; ++i) p.steps.append(S::ToParent);
        for (int i = 0; i < down; ++i) p.steps.append(S::ToChild);
        p.targetIsFemale = female;
        return p;
    };
    const QString en = QStringLiteral("en");
    // The first two of six steps up make a grandfather and the other four are the counted greats.
    // Likewise five down leaves three, and an aunt is two up and one down, so five up and one down
    // is the 3rd great-aunt.
    EXPECT_EQ(nameOfPath(path(6, 0, false), en), QStringLiteral("4th great-grandfather"));
    EXPECT_EQ(nameOfPath(path(0, 5, true), en), QStringLiteral("3rd great-granddaughter"));
    EXPECT_EQ(nameOfPath(path(5, 1, true), en), QStringLiteral("3rd great-aunt"));
    // The smaller count, four, less one gives third cousin; seven less four gives three times
    // removed.
    EXPECT_EQ(nameOfPath(path(4, 7, false), en), QStringLiteral("third cousin 3 times removed"));
    EXPECT_EQ(nameOfPath(path(6, 6, false), en), QStringLiteral("5th cousin"));
    EXPECT_EQ(nameOfPath(path(6, 6, true), QStringLiteral("de")), QStringLiteral("Cousine 5. Grades"));
    EXPECT_EQ(nameOfPath(path(6, 0, false), QStringLiteral("de")), QStringLiteral("4. Urgroßvater"));
    // Two marriages away, or a partner between blood steps: by marriage.
    RelationshipPath twoMarriages;
    // This is a partner's sibling's partner. With a single marriage, at either end, the same
    // sibling steps would make a brother- or sister-in-law.
    twoMarriages.steps = {S::ToPartner, S::ToParent, S::ToChild, S::ToPartner};
    EXPECT_EQ(nameOfPath(twoMarriages, en), QStringLiteral("related by marriage"));
}

TEST_F(RelationshipDiagramGeneratorTest, DrawsTheChainGenerationByGeneration)
{
    RelationshipDiagramGenerator generator;
    const Platform::Ref<Person> erik = find("ERI");
    const Platform::Ref<Person> fritz = find("FRI");
    generator.setStartPerson(erik.get());
    generator.setTargetPerson(fritz.get());
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    // A null error is how the build reports success.
    ASSERT_TRUE(generator.buildDiagramInObjectsContainer(container.get()).isNull());

    QList<DiagramPersonObject*> boxes;
    QStringList texts;
    int lines = 0;
    // Objects are sorted out by their dynamic type. The raw box pointers stay valid because the
    // container holds the references for the rest of the test.
    for (const Platform::Ref<BaseDiagramObject>& object : container->objects()) {
        if (auto* box = dynamic_cast<DiagramPersonObject*>(object.get())) boxes.append(box);
        if (auto* text = dynamic_cast<DiagramTextObject*>(object.get())) texts.append(text->text());
        if (dynamic_cast<DiagramLineObject*>(object.get())) ++lines;
    }
    // The chain is drawn from left to right, so sorting by x recovers its order without relying on
    // the order in which objects were added.
    std::sort(boxes.begin(), boxes.end(), [](auto* a, auto* b) { return a->frame().x() < b->frame().x(); });
    QStringList names;
    for (DiagramPersonObject* box : boxes) names.append(box->name());
    EXPECT_EQ(names.join(QStringLiteral(", ")), QStringLiteral("Erik Lind, Carl Lind, Albert Lind, Gustav Lind, Bruno Lind, Dieter Lind, "
                                                               "Emma Lind, Fritz Sahl"));
    EXPECT_EQ(generator.rootObject(), boxes.first());
    // One line joins each pair of neighbours: eight boxes, seven lines.
    EXPECT_EQ(lines, boxes.size() - 1);
    // Up three rows to the shared ancestor, then down four (y up).
    const QList<int> rows{0, 1, 2, 3, 2, 1, 0, -1};
    // QRectF::bottom() is y plus height, which is the upper edge here because y grows upwards.
    // Taking the row distance from the first link keeps the test free of the layout's actual
    // spacing.
    const qreal step = boxes[1]->frame().bottom() - boxes[0]->frame().bottom();
    // A step greater than the box height shows that the second row lies above the first and clear
    // of it.
    ASSERT_GT(step, boxes[0]->frame().height());
    for (int i = 0; i < boxes.size(); ++i) {
        const qreal top = boxes[i]->frame().y() + boxes[i]->frame().height();
        const qreal firstTop = boxes[0]->frame().y() + boxes[0]->frame().height();
        // Rows are compared by their top edges, so boxes of different heights may share one.
        // Fritz, at row -1, must stand one step below Erik.
        EXPECT_NEAR(top - firstTop, rows[i] * step, 0.5) << names[i].toStdString();
    }
    // What each person is to Erik, and the whole relationship in a sentence.
    for (const char* label : {"father", "grandfather", "great-grandfather", "great-uncle", "first cousin once removed",
                              "second cousin", "second cousin once removed"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(label))) << label;
    // The sentence names the target first and the start person last, the same direction as the
    // labels under the boxes.
    EXPECT_TRUE(texts.contains(QStringLiteral("Fritz Sahl is the second cousin once removed of Erik Lind")));
    EXPECT_TRUE(ChartTestSupport::layoutFaults(*container).isEmpty()) << ChartTestSupport::layoutFaults(*container).join('\n').toStdString();
}

TEST_F(RelationshipDiagramGeneratorTest, MissingPersonOrNoRelationIsAClearErrorAndDrawsNothing)
{
    RelationshipDiagramGenerator generator;
    generator.setLocalizationIdentifier(QStringLiteral("de"));
    const Platform::Ref<Person> erik = find("ERI");
    const Platform::Ref<Person> zoe = find("ZOE");
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();

    // Only the start person is set at this point; the target follows after the first build, so
    // that build meets the missing person and the second the missing relation.
    generator.setStartPerson(erik.get());
    Platform::Error error = generator.buildDiagramInObjectsContainer(container.get());
    EXPECT_EQ(error.code(), DiagramGeneratorNoPersonError);

    generator.setTargetPerson(zoe.get());
    error = generator.buildDiagramInObjectsContainer(container.get());
    EXPECT_EQ(error.domain(), DiagramGeneratorErrorDomain);
    EXPECT_EQ(error.code(), DiagramGeneratorNoRelationError);
    // The message must follow the generator's language, set above, and name both people.
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("Zwischen Erik Lind und Zoe Ulm wurde keine Verwandtschaft gefunden."));
    // Checked after both failed builds, so neither may leave an object behind. It also means that
    // the box count at the end comes from the last build alone.
    EXPECT_TRUE(container->objects().isEmpty());
    EXPECT_EQ(generator.rootObject(), nullptr);

    // The same person at both ends is one box.
    generator.setTargetPerson(erik.get());
    // The same generator and container are used again, so an earlier error must not stop a later
    // build with valid people.
    ASSERT_TRUE(generator.buildDiagramInObjectsContainer(container.get()).isNull());
    int boxes = 0;
    for (const Platform::Ref<BaseDiagramObject>& object : container->objects()) boxes += dynamic_cast<DiagramPersonObject*>(object.get()) ? 1 : 0;
    EXPECT_EQ(boxes, 1);
}

} // namespace RelationshipDiagramGeneratorTestFile
