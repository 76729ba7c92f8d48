// The ancestor and descendant generators beyond their layouts (which the
// golden cases show): errors, option limits and checks, damaged data that
// loops, the boxes' texts in each language, pictures and the title.

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/AncestorDiagramGenerator.h"
#include "OrvantaCore/Charts/DescendantDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Services/BaseOptionsController.h"

#include <QBuffer>
#include <QImage>

namespace GeneratorTestFile {

using ChartTestSupport::kHead;
using ChartTestSupport::lineOfGenerations;
using ChartTestSupport::boxesOf;
using ChartTestSupport::boxNames;
using ChartTestSupport::build;

// Counts the container's objects whose dynamic type is a line object. The cast gives null for
// every other kind, and the comparison then adds 0.
int lineCount(const DiagramObjectsContainer& container)
{
    int lines = 0;
    for (const Platform::Ref<BaseDiagramObject>& object : container.objects())
        lines += dynamic_cast<DiagramLineObject*>(object.get()) != nullptr;
    return lines;
}

// The box's event lines as "label text".
QStringList eventLines(const DiagramPersonObject* box)
{
    // A key missing from a dictionary reads as an empty string, so an incomplete entry still gives
    // a line, one that starts or ends with the joining space. It then fails the comparison with
    // the expected lines instead of being skipped.
    QStringList lines;
    for (const QVariant& entry : box->eventInfoDictionaries()) {
        const QVariantMap info = entry.toMap();
        lines.append(info.value(QStringLiteral("localizedEventTypeString")).toString() + QLatin1Char(' ')
                     + info.value(QStringLiteral("text")).toString());
    }
    return lines;
}

// Keeps option values as a pane's settings would.
class StoredOptions : public QObject, public OptionsSavingDelegateProtocol {
public:
    QVariantMap values;
    // A key that was never stored gives an invalid QVariant, which is how "nothing saved" looks to
    // the caller.
    QVariant loadValueForKey(const QString& key) override { return values.value(key); }
    void saveValue(const QVariant& value, const QString& key) override { values.insert(key, value); }
};


// The tests fill the fixture's tree context through import() and then fetch their subjects from it
// with person(). Generators are made within each test, so options set in one test do not reach the
// next.
class GeneratorTest : public TreeFixture {
protected:
    // A failed ASSERT returns only from this helper, not from the test that called it. The failure
    // is recorded with the importer's message, but the test goes on with its next statement.
    void import(const QByteArray& gedcom)
    {
        const QString error = ChartTestSupport::importGedcom(*context, gedcom);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // Takes the record's identifier without the at signs, so "I1" stands for the record written as
    // @I1@.
    Platform::Ref<Person> person(const char* xref) { return ChartTestSupport::findPerson(*context, QLatin1String(xref)); }
};

TEST_F(GeneratorTest, WithoutAPersonBothChartsAnswerAnErrorInTheirLanguageAndBuildNothing)
{
    import(lineOfGenerations(2));
    AncestorDiagramGenerator ancestors;
    DescendantDiagramGenerator descendants;
    // The casts give both entries the same pointer type. A braced list of two different generator
    // pointers would have no common type for the loop to deduce.
    for (BaseDiagramGenerator* generator : {static_cast<BaseDiagramGenerator*>(&ancestors), static_cast<BaseDiagramGenerator*>(&descendants)}) {
        SCOPED_TRACE(generator->className().toStdString());
        // A root from an earlier build must not outlive a failed one.
        generator->setPerson(person("I1").get());
        // This build must succeed first. Only then does a null root further down prove that the
        // failed build cleared it, and not that it had never been set.
        build(*generator);
        ASSERT_NE(generator->rootObject(), nullptr);

        generator->setPerson(nullptr);
        // The language changes after a successful build on the same generator, so the message must
        // be worded at the time of the failing build.
        generator->setLocalizationIdentifier(QStringLiteral("de"));
        Platform::Error error;
        // The build hands back a container even when it fails. The error tells the outcome, and
        // the container just has to be empty.
        Platform::Ref<DiagramObjectsContainer> container = build(*generator, &error);
        EXPECT_EQ(error.domain(), DiagramGeneratorErrorDomain);
        EXPECT_EQ(error.code(), DiagramGeneratorNoPersonError);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Für das Diagramm wurde keine Person gewählt."));
        EXPECT_TRUE(container->objects().isEmpty());
        EXPECT_EQ(generator->rootObject(), nullptr);
    }
}

TEST_F(GeneratorTest, NumberOfGenerationsTakesWholeNumbersFromOneToThirty)
{
    AncestorDiagramGenerator ancestors;
    DescendantDiagramGenerator descendants;
    // The two charts start from different defaults, five generations upwards and four downwards,
    // both read here before any value is set.
    EXPECT_EQ(ancestors.valueForKey(QStringLiteral("numberOfGenerations")).toInt(), 5);
    EXPECT_EQ(descendants.valueForKey(QStringLiteral("numberOfGenerations")).toInt(), 4);

    struct Case {
        QVariant value;
        int kept; // what the option reads afterwards, starting from 6
    };
    // 1 and 30 are the ends of the range, with 0 and 31 just outside. A double counts when it is
    // whole, so 12.0 reads back as 12 while 2.5 is refused. The text "3" is refused although it
    // could be converted, and so is an invalid QVariant.
    const Case cases[] = {
        {1, 1}, {30, 30}, {12.0, 12}, {0, 6}, {31, 6}, {-3, 6}, {2.5, 6}, {QStringLiteral("3"), 6}, {QVariant(), 6},
    };
    for (BaseDiagramGenerator* generator : {static_cast<BaseDiagramGenerator*>(&ancestors), static_cast<BaseDiagramGenerator*>(&descendants)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(generator->className().toStdString() + " " + c.value.toString().toStdString());
            // Each case starts again from 6, so a refused value shows as an unchanged 6. Without
            // this, the 0 that follows 12.0 would leave 12 behind and not the expected 6.
            generator->setValueForKey(6, QStringLiteral("numberOfGenerations"));
            generator->setValueForKey(c.value, QStringLiteral("numberOfGenerations"));
            EXPECT_EQ(generator->valueForKey(QStringLiteral("numberOfGenerations")), QVariant(c.kept));
        }
    }
}

TEST_F(GeneratorTest, ChartsStopAtTheirNumberOfGenerations)
{
    import(lineOfGenerations(35));
    // The imported line has 35 generations, more than the largest limit tried, so a chart of 30
    // boxes ends because of the option and not because the data runs out.
    struct Case {
        int generations;
        int boxes;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{30, 30}}) {
        SCOPED_TRACE(c.generations);
        AncestorDiagramGenerator ancestors;
        ancestors.setValueForKey(c.generations, QStringLiteral("numberOfGenerations"));
        // The ancestor chart starts from the youngest person, I35, and the descendant chart from
        // the oldest, I1, so that both have the whole line ahead of them.
        ancestors.setPerson(person("I35").get());
        Platform::Ref<DiagramObjectsContainer> up = build(ancestors);
        EXPECT_EQ(boxesOf(*up).size(), c.boxes);
        // Each box but the root hangs on one line, so 30 boxes need 29 lines and a single box
        // needs none.
        EXPECT_EQ(lineCount(*up), c.boxes - 1);
        // Counting up from Son35, the last of 30 boxes is Son6, as 36 - 30 = 6, and with one box
        // it is Son35 himself. value() gives an empty string when the list is too short, so a
        // missing box fails the comparison without reading past the end.
        EXPECT_EQ(boxNames(*up).value(c.boxes - 1), QStringLiteral("Son%1 Line").arg(36 - c.boxes));

        DescendantDiagramGenerator descendants;
        descendants.setValueForKey(c.generations, QStringLiteral("numberOfGenerations"));
        descendants.setPerson(person("I1").get());
        Platform::Ref<DiagramObjectsContainer> down = build(descendants);
        EXPECT_EQ(boxesOf(*down).size(), c.boxes);
        // Downwards the numbers simply rise from Son1, so the last of 30 boxes is Son30.
        EXPECT_EQ(boxNames(*down).value(c.boxes - 1), QStringLiteral("Son%1 Line").arg(c.boxes));
        EXPECT_TRUE(ChartTestSupport::layoutFaults(*down).isEmpty());
    }
}

// Damaged data: two men each recorded as the other's father.
TEST_F(GeneratorTest, APersonWhoIsTheirOwnAncestorNeverMakesAChartLoop)
{
    import(kHead
           + "0 @I1@ INDI\n1 NAME Adam /Loop/\n1 SEX M\n1 FAMC @F1@\n1 FAMS @F2@\n"
             "0 @I2@ INDI\n1 NAME Bert /Loop/\n1 SEX M\n1 FAMC @F2@\n1 FAMS @F1@\n"
             "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n"
             "0 @F2@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n0 TRLR\n");

    AncestorDiagramGenerator ancestors;
    // With 30 generations allowed, a chart limited only by this option would go on alternating
    // between Adam and Bert for 30 boxes. Three boxes therefore show that the repeated person is
    // what ends the branch.
    ancestors.setValueForKey(30, QStringLiteral("numberOfGenerations"));
    ancestors.setPerson(person("I1").get());
    Platform::Ref<DiagramObjectsContainer> up = build(ancestors);
    // Adam, his father Bert, and Adam again as Bert's father, not followed.
    EXPECT_EQ(boxNames(*up), (QStringList{QStringLiteral("Adam Loop"), QStringLiteral("Bert Loop"), QStringLiteral("Adam Loop")}));
    // A father's number is twice his child's: Adam is 1, Bert 2 and Bert's father 4. As that
    // father is Adam again, his box also names the number under which he first stood.
    EXPECT_EQ(boxesOf(*up).value(2)->numberText(), QStringLiteral("4 = 1"));

    DescendantDiagramGenerator descendants;
    descendants.setValueForKey(30, QStringLiteral("numberOfGenerations"));
    descendants.setPerson(person("I1").get());
    Platform::Ref<DiagramObjectsContainer> down = build(descendants);
    // Downwards the circle gives the same three names: Adam's child in F2 is Bert, and Bert's
    // child in F1 is Adam, whose second box ends the branch.
    EXPECT_EQ(boxNames(*down), (QStringList{QStringLiteral("Adam Loop"), QStringLiteral("Bert Loop"), QStringLiteral("Adam Loop")}));
    EXPECT_TRUE(ChartTestSupport::layoutFaults(*down).isEmpty());
}

TEST_F(GeneratorTest, BoxesShowTheChosenEventsInTheChartsLanguage)
{
    import(kHead
           + "0 @I1@ INDI\n1 NAME Karl /Brandt/\n1 SEX M\n"
             "1 BIRT\n2 DATE 12 MAR 1850\n2 PLAC Köln\n1 DEAT\n2 DATE ABT 1900\n1 OCCU\n2 DATE 1880\n2 PLAC Bonn\n"
             "1 FAMS @F1@\n"
             "0 @I2@ INDI\n1 NAME Anna /Roth/\n1 SEX F\n1 FAMS @F1@\n"
             "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE MAY 1875\n0 TRLR\n");
    // One language and date setting, with the event lines expected in Karl's box.
    struct Case {
        const char* language;
        bool reformat;
        QStringList lines;
    };
    // The lines follow the order in which the events are enabled below, not that of the record.
    // The marriage comes last and is read from the family record, as Karl's own record holds only
    // birth, death and occupation. Places are never translated, and a date without a day, such as
    // MAY 1875, stays without one.
    const Case cases[] = {
        {"en", true, {"b. 12 March 1850, Köln", "d. abt. 1900", "Occupation 1880, Bonn", "m. May 1875"}},
        {"de", true, {"geb. 12. März 1850, Köln", "gest. um 1900", "Beruf 1880, Bonn", "verh. Mai 1875"}},
        {"fr", true, {"n. 12 mars 1850, Köln", "déc. vers 1900", "Profession 1880, Bonn", "mar. mai 1875"}},
        {"es", true, {"n. 12 de marzo de 1850, Köln", "f. hacia 1900", "Ocupación 1880, Bonn", "matr. mayo de 1875"}},
        // Without reformatting the dates stay as typed; the labels follow the language.
        {"de", false, {"geb. 12 MAR 1850, Köln", "gest. ABT 1900", "Beruf 1880, Bonn", "verh. MAY 1875"}},
        // An unknown language draws in English.
        {"xx", true, {"b. 12 March 1850, Köln", "d. abt. 1900", "Occupation 1880, Bonn", "m. May 1875"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.reformat ? " reformatted" : " as typed"));
        // Each case has a new generator, so neither language nor date setting carries over from
        // the case before.
        AncestorDiagramGenerator generator;
        generator.setLocalizationIdentifier(QLatin1String(c.language));
        generator.setShouldReformatAllDatesToLocalized(c.reformat);
        // In this order, burial (which Karl lacks) giving no line.
        generator.setValueForKey(QStringList{QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Death"),
                                             QStringLiteral("_PersonEvent_Burial"), QStringLiteral("_PersonEvent_Occupation"),
                                             QStringLiteral("_FamilyEvent_Marriage")},
                                 QStringLiteral("enabledEventIdentifiers"));
        generator.setPerson(person("I1").get());
        Platform::Ref<DiagramObjectsContainer> container = build(generator);
        ASSERT_FALSE(boxesOf(*container).isEmpty());
        // Karl has no parents recorded, and an ancestor chart leaves out his wife, so the first
        // box is his.
        EXPECT_EQ(eventLines(boxesOf(*container).first()), c.lines);
    }

    // The chart's name depends only on the language: it is asked for here without a person or a
    // build.
    AncestorDiagramGenerator german;
    german.setLocalizationIdentifier(QStringLiteral("de"));
    EXPECT_EQ(german.diagramName(), QStringLiteral("Vorfahrendiagramm"));
    DescendantDiagramGenerator spanish;
    spanish.setLocalizationIdentifier(QStringLiteral("es"));
    EXPECT_EQ(spanish.diagramName(), QStringLiteral("Árbol de descendientes"));
}

TEST_F(GeneratorTest, OptionsComeFromTheOptionsControllerAndWrongValuesAreIgnored)
{
    import(lineOfGenerations(4));
    AncestorDiagramGenerator generator;
    StoredOptions stored;
    // Stands for settings saved earlier, some of them usable and some not. They reach the
    // generator through the controller, which is given this object as its delegate.
    stored.values = {
        {QStringLiteral("numberOfGenerations"), 2},
        {QStringLiteral("showNumbers"), QStringLiteral("no")}, // not a flag: the default stays
        {QStringLiteral("enabledEventIdentifiers"),
         QVariantList{QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Nonsense"), 5, QStringLiteral("_PersonEvent_Death")}},
        {QStringLiteral("diagramObjectConfigurationDictionaries"),
         QVariantMap{{QStringLiteral("diagramLineObject"), QVariantMap{{QStringLiteral("lineWidth"), 3.0}}}}},
    };
    // The controller is declared last and so destroyed first, while the generator and the stored
    // options, whose addresses it was given, still exist.
    BaseOptionsController controller(QVariant::fromValue<QObject*>(&generator));
    // The delegate has to be in place before the generator is configured, because the stored
    // values are picked up during that call.
    controller.setOptionsSavingDelegate(&stored);
    generator.configureWithOptionsController(&controller);

    EXPECT_EQ(generator.valueForKey(QStringLiteral("numberOfGenerations")).toInt(), 2);
    EXPECT_EQ(generator.valueForKey(QStringLiteral("showNumbers")), QVariant(true));
    // Four stored entries shrink to one: the unknown identifier and the number 5 are dropped, and
    // the second mention of the death event is not repeated.
    EXPECT_EQ(generator.valueForKey(QStringLiteral("enabledEventIdentifiers")).toStringList(),
              QStringList{QStringLiteral("_PersonEvent_Death")});
    // Configured values overlay the defaults; every kind stays complete.
    const QVariantMap lineStyle = generator.styleForKind(QStringLiteral("diagramLineObject"));
    EXPECT_EQ(lineStyle.value(QStringLiteral("lineWidth")).toDouble(), 3.0);
    // The stored style named only the line width, so the colour must still be the one from the
    // default style.
    EXPECT_EQ(lineStyle.value(QStringLiteral("lineColor")),
              DiagramStyles::defaultStyleForKind(QStringLiteral("diagramLineObject")).value(QStringLiteral("lineColor")));
    // The stored dictionary had an entry for lines only, yet the person boxes' entry is there as
    // well.
    EXPECT_TRUE(generator.diagramObjectConfigurationDictionaries().contains(QStringLiteral("diagramPersonObject")));

    generator.setPerson(person("I4").get());
    Platform::Ref<DiagramObjectsContainer> container = build(generator);
    // The stored limit of 2 now governs a real build: of the four generations only Son4 and his
    // father Son3 are drawn.
    EXPECT_EQ(boxNames(*container), (QStringList{QStringLiteral("Son4 Line"), QStringLiteral("Son3 Line")}));
    // The configured width must also arrive at the drawn lines, not just at the generator's style
    // table. Objects of other kinds are passed over, since the width was set for lines alone.
    for (const Platform::Ref<BaseDiagramObject>& object : container->objects()) {
        if (dynamic_cast<DiagramLineObject*>(object.get()))
            EXPECT_EQ(object->style().value(QStringLiteral("lineWidth")).toDouble(), 3.0);
    }
}

TEST_F(GeneratorTest, GeneratorClassesAreRegisteredByNameOnce)
{
    // Lookup by name finds registered classes only, so this call comes before the first lookup.
    registerOrvantaCoreChartsClasses();
    const DiagramGeneratorClass* ancestors = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("AncestorDiagramGenerator"));
    const DiagramGeneratorClass* descendants = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("DescendantDiagramGenerator"));
    ASSERT_NE(ancestors, nullptr);
    ASSERT_NE(descendants, nullptr);
    // The pointers fetched above are compared with a new lookup after this second call, which
    // shows that the very same class objects stay in use.
    registerOrvantaCoreChartsClasses();
    // Panes keep the class objects: registering again must not replace them.
    EXPECT_EQ(BaseDiagramGenerator::generatorClassNamed(QStringLiteral("AncestorDiagramGenerator")), ancestors);
    // The class object creates a generator of its own concrete type. The temporary reference lives
    // until the end of the statement, long enough for the cast to look at its object.
    EXPECT_NE(dynamic_cast<AncestorDiagramGenerator*>(ancestors->create().get()), nullptr);
    EXPECT_NE(dynamic_cast<DescendantDiagramGenerator*>(descendants->create().get()), nullptr);
    EXPECT_EQ(BaseDiagramGenerator::generatorClassNamed(QStringLiteral("NoSuchDiagramGenerator")), nullptr);
}

TEST_F(GeneratorTest, TheTitleStandsCentredAboveTheChartAndAnEmptyOneAddsNothing)
{
    import(lineOfGenerations(3));
    DescendantDiagramGenerator generator;
    generator.setPerson(person("I1").get());
    Platform::Ref<DiagramObjectsContainer> container = build(generator);
    // Bounds and object count are taken before any title exists, as the title would extend the
    // bounds and could then not be compared with the chart alone.
    const QRectF chart = container->boundsForAllObjects();
    const qsizetype objects = container->objects().size();

    generator.setHeaderTitle(QString());
    // Adding the title is a step of its own after the build; the build itself does not change when
    // a title is set later.
    generator.addTitleToDiagramObjectsContainer(container.get());
    EXPECT_EQ(container->objects().size(), objects);

    generator.setHeaderTitle(QStringLiteral("Descendants of Son1 Line"));
    generator.addTitleToDiagramObjectsContainer(container.get());
    // Exactly one object may be added, and it goes to the end of the list, where the next line
    // fetches it.
    ASSERT_EQ(container->objects().size(), objects + 1);
    auto* title = dynamic_cast<DiagramTextObject*>(container->objects().last().get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Descendants of Son1 Line"));
    EXPECT_NEAR(title->frame().center().x(), chart.center().x(), 0.5);
    EXPECT_GT(title->frame().y(), chart.y() + chart.height()); // above the chart's top (y up)
    EXPECT_GT(title->frame().height(), 0);
}

TEST_F(GeneratorTest, APersonsPictureIsShownSmallUnlessTheStyleHidesPictures)
{
    import(lineOfGenerations(1));
    const Platform::Ref<Person> subject = person("I1");
    // 600 by 400 pixels gives a ratio of 1.5 that has to survive the shrinking.
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes straight into png and must be open for writing before the image is saved
    // to it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    Platform::Ref<MediaPicture> picture = MediaContainer::createNewMediaPicture(subject.get());
    ASSERT_TRUE(picture);
    picture->setPictureData(png);

    AncestorDiagramGenerator generator;
    generator.setPerson(subject.get());
    Platform::Ref<DiagramObjectsContainer> shown = build(generator);
    QImage drawn;
    ASSERT_TRUE(drawn.loadFromData(boxesOf(*shown).first()->pictureData()));
    // The longer side may have at most two pixels for each unit of the style's picture size, so a
    // size of 40 would allow 80.
    EXPECT_LE(std::max(drawn.width(), drawn.height()), 2 * generator.styleForKind(QStringLiteral("diagramPersonObject")).value(QStringLiteral("pictureSize")).toInt());
    // The cast matters: dividing the whole numbers 600 and 400 would give 1. The tolerance covers
    // sides rounded to whole pixels.
    EXPECT_NEAR(double(drawn.width()) / drawn.height(), 1.5, 0.05);

    generator.setDiagramObjectConfigurationDictionaries(
        {{QStringLiteral("diagramPersonObject"), QVariantMap{{QStringLiteral("showPictures"), false}}}});
    // The same generator builds again for the same person, so the changed style is the only
    // difference between the two charts.
    Platform::Ref<DiagramObjectsContainer> hidden = build(generator);
    EXPECT_TRUE(boxesOf(*hidden).first()->pictureData().isEmpty());
}

// An adopted child's chart goes up through the birth family even when the
// adoptive family was recorded first; with only the adoptive family known,
// that family's parents are shown.
TEST_F(GeneratorTest, AncestorsFollowTheBirthFamilyBeforeAnAdoptiveOne)
{
    import(kHead
           + "0 @I1@ INDI\n1 NAME Rosa /Kern/\n1 SEX F\n1 FAMC @F1@\n2 PEDI adopted\n1 FAMC @F2@\n2 PEDI birth\n"
             "0 @I2@ INDI\n1 NAME Jakob /Kern/\n1 SEX M\n1 FAMS @F2@\n"
             "0 @I3@ INDI\n1 NAME Otto /Wirt/\n1 SEX M\n1 FAMS @F1@\n"
             "0 @I4@ INDI\n1 NAME Lotte /Kern/\n1 SEX F\n1 FAMC @F3@\n2 PEDI adopted\n"
             "0 @F1@ FAM\n1 HUSB @I3@\n1 CHIL @I1@\n"
             "0 @F2@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n"
             "0 @F3@ FAM\n1 HUSB @I3@\n1 CHIL @I4@\n0 TRLR\n");
    AncestorDiagramGenerator generator;
    generator.setPerson(person("I1").get());
    // Rosa's record names the adoptive family F1 before the birth family F2, so taking the first
    // family would show Otto here. Each family records only a father, which leaves one ancestor
    // box.
    EXPECT_EQ(boxNames(*build(generator)), (QStringList{QStringLiteral("Rosa Kern"), QStringLiteral("Jakob Kern")}));
    generator.setPerson(person("I4").get());
    EXPECT_EQ(boxNames(*build(generator)), (QStringList{QStringLiteral("Lotte Kern"), QStringLiteral("Otto Wirt")}));
}

// A chart covering much of a tree read afresh from its file is read in bulk;
// it must come out exactly as the chart of the same tree already in memory.
TEST_F(GeneratorTest, AChartReadInBulkFromTheFileEqualsTheChartInMemory)
{
    // Three children per parent for five generations, the children's order
    // not that of their records, and a wife with dated events for each father.
    QByteArray g = kHead;
    // Family records are collected apart and appended after all the persons. They alone carry the
    // family links, since the person records have no FAMS or FAMC lines.
    QByteArray families;
    // The highest record number given out so far; number 1 is the root.
    int made = 1;
    QList<int> generation{1};
    g += "0 @I1@ INDI\n1 NAME Root /Tree/\n1 SEX M\n1 BIRT\n2 DATE 1700\n";
    // Five rounds add 3, 9, 27, 81 and 243 children, 363 in all, and 121 wives, one for each
    // father.
    for (int level = 1; level < 6; ++level) {
        QList<int> next;
        for (int parent : generation) {
            // The wife takes her number before the children do: the root's wife is 2 and his
            // children are 3, 4 and 5. The family takes the father's number, so his is F1.
            const int wife = ++made;
            g += "0 @I" + QByteArray::number(wife) + "@ INDI\n1 NAME Wife" + QByteArray::number(wife)
                + " /Tree/\n1 SEX F\n1 DEAT\n2 DATE " + QByteArray::number(1750 + level * 20) + "\n";
            families += "0 @F" + QByteArray::number(parent) + "@ FAM\n1 HUSB @I" + QByteArray::number(parent) + "@\n1 WIFE @I"
                + QByteArray::number(wife) + "@\n1 MARR\n2 DATE " + QByteArray::number(1720 + level * 20) + "\n";
            QList<int> children;
            for (int k = 0; k < 3; ++k) children.append(++made);
            // Children are listed from the highest number down, 5, 4, 3 for the root, so a reader
            // that sorted them by record would change the chart.
            for (int k = 2; k >= 0; --k) families += "1 CHIL @I" + QByteArray::number(children[k]) + "@\n";
            for (int child : children)
                g += "0 @I" + QByteArray::number(child) + "@ INDI\n1 NAME Child" + QByteArray::number(child)
                    + " /Tree/\n1 SEX M\n1 BIRT\n2 DATE " + QByteArray::number(1740 + level * 20) + "\n";
            next += children;
        }
        generation = next;
    }
    import(g + families + "0 TRLR\n");

    // Each call uses its own generator and returns plain text, so nothing from the first chart is
    // left to help the second. The limit of 6 covers the root and his five generations; the
    // default of 4 would cut the chart short.
    auto chart = [](Person* subject) {
        DescendantDiagramGenerator generator;
        generator.setValueForKey(6, QStringLiteral("numberOfGenerations"));
        generator.setPerson(subject);
        Platform::Ref<DiagramObjectsContainer> container = build(generator);
        return ChartTestSupport::chartText(*container, generator.rootObject());
    };
    const QString inMemory = chart(person("I1").get());
    // Guards against comparing two charts that are equal only because they are nearly empty: 363
    // children should be named.
    ASSERT_GT(inMemory.count(QStringLiteral("Child")), 300);
    // The subject is looked up again after reopening, so the second chart starts from the tree as
    // read from the file and not from a person held in memory.
    reopen();
    EXPECT_EQ(chart(person("I1").get()).toStdString(), inMemory.toStdString());
}

} // namespace GeneratorTestFile
