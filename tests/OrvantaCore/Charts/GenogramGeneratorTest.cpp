// The genogram: each person's symbol by gender and death, the index
// person's double outline, the families around the index person in their
// places, the marks of separation and divorce, and no symbol run over.

#include "ChartTestSupport.h"
#include "../TreeFixture.h"

#include "OrvantaCore/Charts/GenogramDiagramGenerator.h"
#include "OrvantaCore/Charts/GenogramSymbolObject.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"

namespace GenogramGeneratorTestFile {

using ChartTestSupport::kHead;

// Gives one person record. The rest is appended as it stands, so it must consist of whole GEDCOM
// lines, each with its own line end; an empty rest leaves just name and sex.
QByteArray person(const char* xref, const char* name, char sex, const QByteArray& rest)
{
    return QByteArray("0 @") + xref + "@ INDI\n1 NAME " + name + "\n1 SEX " + sex + "\n" + rest;
}

// Gives one family record. A null husband or wife leaves that line out, which makes a family with
// one known parent. Children keep the order given here, and the events follow them as whole lines.
QByteArray family(const char* xref, const char* husband, const char* wife, const QList<const char*>& children,
                  const QByteArray& events = {})
{
    QByteArray g = QByteArray("0 @") + xref + "@ FAM\n";
    if (husband) g += QByteArray("1 HUSB @") + husband + "@\n";
    if (wife) g += QByteArray("1 WIFE @") + wife + "@\n";
    for (const char* child : children) g += QByteArray("1 CHIL @") + child + "@\n";
    return g + events;
}

// Ida, the index person, between both grandparents' families: her father
// Paul has a brother, her mother Mona two sisters; Ida has a brother, was
// divorced from Dag (a son) and separated from Sven (a daughter, who has a
// son of her own).
QByteArray threeGenerations()
{
    // Each link is written on both sides, as FAMS or FAMC with the person and as HUSB, WIFE or
    // CHIL with the family. Ida is the wife in both F4, which has a DIV event, and F5, which has
    // only a DIVF; these two events lead to the different marks. F6 has no father, so Siri stands
    // there as a single parent.
    return kHead + person("PGF", "Per /Aas/", 'M', "1 FAMS @F1@\n") + person("PGM", "Pia /Berg/", 'F', "1 FAMS @F1@\n")
        + person("MGF", "Mats /Dal/", 'M', "1 FAMS @F2@\n") + person("MGM", "Maja /Eng/", 'F', "1 FAMS @F2@\n")
        + person("P", "Paul /Aas/", 'M', "1 FAMC @F1@\n1 FAMS @F3@\n") + person("PB", "Peder /Aas/", 'M', "1 FAMC @F1@\n")
        + person("M", "Mona /Dal/", 'F', "1 FAMC @F2@\n1 FAMS @F3@\n") + person("MS1", "Mia /Dal/", 'F', "1 FAMC @F2@\n")
        + person("MS2", "Mette /Dal/", 'F', "1 FAMC @F2@\n") + person("I", "Ida /Aas/", 'F', "1 FAMC @F3@\n1 FAMS @F4@\n1 FAMS @F5@\n")
        + person("IB", "Ivar /Aas/", 'M', "1 FAMC @F3@\n") + person("D", "Dag /Fjell/", 'M', "1 FAMS @F4@\n")
        + person("S", "Sven /Gran/", 'M', "1 FAMS @F5@\n") + person("C1", "Dan /Fjell/", 'M', "1 FAMC @F4@\n")
        + person("C2", "Siri /Gran/", 'F', "1 FAMC @F5@\n1 FAMS @F6@\n") + person("GC", "Odd /Gran/", 'M', "1 FAMC @F6@\n")
        + family("F1", "PGF", "PGM", {"PB", "P"}) + family("F2", "MGF", "MGM", {"M", "MS1", "MS2"})
        + family("F3", "P", "M", {"IB", "I"}) + family("F4", "D", "I", {"C1"}, "1 MARR\n2 DATE 1990\n1 DIV\n2 DATE 1995\n")
        + family("F5", "S", "I", {"C2"}, "1 MARR\n2 DATE 1997\n1 DIVF\n2 DATE 2005\n") + family("F6", nullptr, "C2", {"GC"})
        + "0 TRLR\n";
}

// What one build produced. The symbols and lines are plain pointers to objects the container
// holds, so they are valid only as long as the container is; copies of a Chart share it.
struct Chart {
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    QList<GenogramSymbolObject*> symbols;
    QList<DiagramLineObject*> lines;
    Platform::Error error;
    // Stays null when the build fails; otherwise it is the index person's symbol, one of those in
    // the container.
    BaseDiagramObject* root = nullptr;

    // Gives the first symbol with the name, or null if there is none. A person drawn more than
    // once has several symbols, of which only the first is found.
    GenogramSymbolObject* symbol(const QString& name) const
    {
        for (GenogramSymbolObject* s : symbols) {
            if (s->name() == name) return s;
        }
        return nullptr;
    }
    // Sorted, so tests need not know the drawing order. Repeated names are kept, so a person drawn
    // twice shows up in a comparison.
    QStringList names() const
    {
        QStringList out;
        for (GenogramSymbolObject* s : symbols) out.append(s->name());
        out.sort();
        return out;
    }
    // Short slanted strokes (the separation marks) between two symbols at the height of their bar.
    int slashesBetween(const QString& a, const QString& b) const
    {
        // The gap runs from the smaller right edge to the larger left edge, whichever symbol is
        // named first. With symbols at 0 to 40 and 100 to 140, it is 40 to 100 either way round.
        const QRectF left = symbol(a)->symbolRect();
        const QRectF right = symbol(b)->symbolRect();
        const qreal from = std::min(left.right(), right.right());
        const qreal to = std::max(left.x(), right.x());
        int count = 0;
        for (DiagramLineObject* line : lines) {
            const QList<QPointF> points = line->points();
            // A separation mark is a single stroke with two points, so lines with corners are no
            // candidates.
            if (points.size() != 2) continue;
            const QPointF d = points[1] - points[0];
            // Level and upright strokes are passed over, which leaves out the bar that joins the
            // couple.
            if (qFuzzyIsNull(d.x()) || qFuzzyIsNull(d.y())) continue;
            const QPointF middle = (points[0] + points[1]) / 2;
            // The stroke's middle must lie inside the gap and within 2 units of the first symbol's
            // mid-height. This presumes that both symbols stand in the same row.
            if (middle.x() > from && middle.x() < to && std::abs(middle.y() - left.center().y()) < 2) ++count;
        }
        return count;
    }
};

class GenogramGeneratorTest : public TreeFixture {
protected:
    // Builds a chart and checks its layout at once, so each test that calls this also tests for
    // overlaps. The checks only record failures, and the chart is returned in any case.
    Chart build(const QString& subject, const QVariantMap& options = {})
    {
        GenogramDiagramGenerator generator;
        for (auto it = options.constBegin(); it != options.constEnd(); ++it) generator.setValueForKey(it.value(), it.key());
        // An empty subject means building without a person. The reference stays in scope until the
        // build is over.
        const Platform::Ref<Person> p = subject.isEmpty() ? Platform::Ref<Person>() : ChartTestSupport::findPerson(*context, subject);
        generator.setPerson(p.get());
        Chart chart;
        // The build adds its objects between beginChanges and endChanges, so the container takes
        // them as one group of changes.
        chart.container->beginChanges();
        chart.error = generator.buildDiagramInObjectsContainer(chart.container.get());
        chart.container->endChanges();
        chart.root = generator.rootObject();
        for (const Platform::Ref<BaseDiagramObject>& object : chart.container->objects()) {
            if (auto* s = dynamic_cast<GenogramSymbolObject*>(object.get())) chart.symbols.append(s);
            if (auto* line = dynamic_cast<DiagramLineObject*>(object.get())) chart.lines.append(line);
        }
        // No symbol (with its name) over another, and no line through a symbol.
        for (int i = 0; i < chart.symbols.size(); ++i) {
            // Starting behind i compares each pair once and never a symbol with itself.
            for (int j = i + 1; j < chart.symbols.size(); ++j) {
                // Symbols that merely touch, or overlap by no more than 0.01 in one direction,
                // pass. Rectangles apart from each other intersect in an empty one and pass too.
                const QRectF overlap = chart.symbols[i]->frame().intersected(chart.symbols[j]->frame());
                EXPECT_FALSE(overlap.width() > 0.01 && overlap.height() > 0.01)
                    << chart.symbols[i]->name().toStdString() << " over " << chart.symbols[j]->name().toStdString();
            }
        }
        for (DiagramLineObject* line : chart.lines) {
            const QList<QPointF> points = line->points();
            // A line of n points has n - 1 segments, each tested on its own, so a line with
            // corners is followed along its real course and not just from end to end.
            for (int k = 1; k < points.size(); ++k) {
                // Lines are tested against the symbol's shape, without the name that the frame
                // includes in the check above.
                for (GenogramSymbolObject* s : chart.symbols)
                    EXPECT_FALSE(ChartTestSupport::segmentEntersRect(points[k - 1], points[k], s->symbolRect()))
                        << "a line runs through " << s->name().toStdString();
            }
        }
        return chart;
    }
    // Stops at a failed import, but only here: the calling test records the failure and carries
    // on.
    void load(const QByteArray& gedcom)
    {
        const QString error = ChartTestSupport::importGedcom(*context, gedcom);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
};

TEST_F(GenogramGeneratorTest, EachPersonsSymbolShowsGenderDeathAndYears)
{
    // Parents and four siblings cover what can be known of a life: both years, only a birth, only
    // a death, a burial without a date, or nothing at all. The index person is the one about whom
    // nothing is known.
    load(kHead + person("F", "Far /Lie/", 'M', "1 FAMS @F1@\n1 BIRT\n2 DATE 1850\n1 DEAT\n2 DATE 1912\n")
         + person("M", "Mor /Lie/", 'F', "1 FAMS @F1@\n1 BIRT\n2 DATE 1990\n")
         + person("A", "Old /Lie/", 'M', "1 FAMC @F1@\n1 BIRT\n2 DATE 1700\n")
         + person("B", "Gone /Lie/", 'F', "1 FAMC @F1@\n1 DEAT\n2 DATE 1950\n")
         + person("C", "Quiet /Lie/", 'M', "1 FAMC @F1@\n")
         + person("D", "Buried /Lie/", 'F', "1 FAMC @F1@\n1 BURI\n")
         + family("F1", "F", "M", {"A", "B", "C", "D"}) + "0 TRLR\n");
    const Chart chart = build(QStringLiteral("C"));
    ASSERT_TRUE(chart.error.isNull());
    // The expected gender is 0 for a man and 1 for a woman, and an empty years text means that no
    // year is shown.
    struct Case {
        const char* name;
        int gender;
        bool deceased;
        const char* years;
    };
    // Death need not be recorded as such: a birth in 1700 or a bare burial is enough to mark a
    // person as deceased. With neither dates nor events, as for Quiet, the person counts as
    // living.
    const Case cases[] = {
        {"Far Lie", 0, true, "1850\u20131912"},
        {"Mor Lie", 1, false, "b. 1990"},
        {"Old Lie", 0, true, "b. 1700"}, // born longer ago than anyone lives
        {"Gone Lie", 1, true, "d. 1950"},
        {"Quiet Lie", 0, false, ""},
        {"Buried Lie", 1, true, ""}, // a burial without a date
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GenogramSymbolObject* s = chart.symbol(QString::fromUtf8(c.name));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->gender(), c.gender);
        EXPECT_EQ(s->isDeceased(), c.deceased);
        EXPECT_EQ(s->yearsText(), QString::fromUtf8(c.years));
        EXPECT_EQ(s->isIndexPerson(), s->name() == QStringLiteral("Quiet Lie"));
    }
    // Compares pointers: the root must be the very symbol drawn in the chart, not an equal one.
    EXPECT_EQ(chart.root, chart.symbol(QStringLiteral("Quiet Lie")));
}

TEST_F(GenogramGeneratorTest, FamiliesStandAroundTheIndexPersonWithTheirSeparationMarks)
{
    load(threeGenerations());
    const Chart chart = build(QStringLiteral("I"));
    // All sixteen persons of the tree appear, each once, since a second symbol would add its name
    // to the list.
    EXPECT_EQ(chart.names(), (QStringList{"Dag Fjell", "Dan Fjell", "Ida Aas", "Ivar Aas", "Maja Eng", "Mats Dal", "Mette Dal",
                                          "Mia Dal", "Mona Dal", "Odd Gran", "Paul Aas", "Peder Aas", "Per Aas", "Pia Berg",
                                          "Siri Gran", "Sven Gran"}));
    // Both helpers use the symbol without a null check, so they may be given only names that are
    // on the chart.
    const auto x = [&](const char* name) { return chart.symbol(QString::fromUtf8(name))->symbolRect().center().x(); };
    const auto y = [&](const char* name) { return chart.symbol(QString::fromUtf8(name))->symbolRect().center().y(); };
    // One row per generation.
    EXPECT_EQ(y("Per Aas"), y("Maja Eng"));
    // Partners and siblings share the row: Paul with his wife Mona and his brother Peder, and Mona
    // with her sister Mia.
    EXPECT_EQ(y("Paul Aas"), y("Mona Dal"));
    EXPECT_EQ(y("Paul Aas"), y("Peder Aas"));
    EXPECT_EQ(y("Mia Dal"), y("Mona Dal"));
    EXPECT_EQ(y("Ida Aas"), y("Dag Fjell"));
    EXPECT_EQ(y("Ida Aas"), y("Ivar Aas"));
    // The y axis points up, so the older generation has the greater y.
    EXPECT_GT(y("Per Aas"), y("Paul Aas"));
    EXPECT_GT(y("Paul Aas"), y("Ida Aas"));
    EXPECT_GT(y("Ida Aas"), y("Siri Gran"));
    EXPECT_GT(y("Siri Gran"), y("Odd Gran"));
    // The father's family to the left, the mother's to the right.
    EXPECT_LT(x("Peder Aas"), x("Paul Aas"));
    EXPECT_LT(x("Paul Aas"), x("Mona Dal"));
    EXPECT_LT(x("Mona Dal"), x("Mia Dal"));
    EXPECT_LT(x("Mona Dal"), x("Mette Dal"));
    EXPECT_LT(x("Pia Berg"), x("Mats Dal"));
    // Divorce two strokes, separation one, a marriage none.
    EXPECT_EQ(chart.slashesBetween(QStringLiteral("Ida Aas"), QStringLiteral("Dag Fjell")), 2);
    EXPECT_EQ(chart.slashesBetween(QStringLiteral("Ida Aas"), QStringLiteral("Sven Gran")), 1);
    EXPECT_EQ(chart.slashesBetween(QStringLiteral("Paul Aas"), QStringLiteral("Mona Dal")), 0);
    // Every child's line ends on top of the child's symbol.
    for (const char* child : {"Peder Aas", "Paul Aas", "Mona Dal", "Mia Dal", "Ivar Aas", "Ida Aas", "Dan Fjell", "Siri Gran", "Odd Gran"}) {
        const QRectF r = chart.symbol(QString::fromUtf8(child))->symbolRect();
        bool reached = false;
        // Lines run from the parents to the child, so the last point is the one that counts. With
        // y pointing up, the middle of the symbol's top is at y plus height. One matching line is
        // enough.
        for (DiagramLineObject* line : chart.lines)
            reached |= line->points().last() == QPointF(r.center().x(), r.y() + r.height());
        EXPECT_TRUE(reached) << child;
    }
}

TEST_F(GenogramGeneratorTest, GenerationOptionsChooseHowFarUpAndDownTheGenogramReaches)
{
    load(threeGenerations());
    struct Case {
        int up;
        int down;
        QStringList names;
    };
    // Partners are shown even with no generations up or down. Siblings come with their parents:
    // one generation up brings in Ivar, and the second brings Peder, Mia and Mette together with
    // the grandparents. One generation down reaches Dan and Siri but not Siri's son Odd.
    const Case cases[] = {
        {0, 0, {"Dag Fjell", "Ida Aas", "Sven Gran"}},
        {1, 1, {"Dag Fjell", "Dan Fjell", "Ida Aas", "Ivar Aas", "Mona Dal", "Paul Aas", "Siri Gran", "Sven Gran"}},
        {2, 0, {"Dag Fjell", "Ida Aas", "Ivar Aas", "Maja Eng", "Mats Dal", "Mette Dal", "Mia Dal", "Mona Dal", "Paul Aas",
                "Peder Aas", "Per Aas", "Pia Berg", "Sven Gran"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.up << " up, " << c.down << " down");
        const Chart chart = build(QStringLiteral("I"), {{QStringLiteral("numberOfAncestorGenerations"), c.up},
                                                        {QStringLiteral("numberOfDescendantGenerations"), c.down}});
        EXPECT_EQ(chart.names(), c.names);
    }
    // Values out of range are refused, not moved to the nearest allowed one: -1 leaves the default
    // 2 and does not become 0. For ancestors, 3 is already too many.
    GenogramDiagramGenerator generator;
    generator.setValueForKey(3, QStringLiteral("numberOfAncestorGenerations"));
    generator.setValueForKey(-1, QStringLiteral("numberOfDescendantGenerations"));
    EXPECT_EQ(generator.valueForKey(QStringLiteral("numberOfAncestorGenerations")), QVariant(2));
    EXPECT_EQ(generator.valueForKey(QStringLiteral("numberOfDescendantGenerations")), QVariant(2));
}

TEST_F(GenogramGeneratorTest, WithoutAPersonTheGenogramAnswersTheNoPersonError)
{
    load(threeGenerations());
    // The layout checks inside build() have nothing to go through here, as a failed build leaves
    // the container empty.
    const Chart chart = build(QString());
    EXPECT_EQ(chart.error.code(), DiagramGeneratorNoPersonError);
    EXPECT_TRUE(chart.container->objects().isEmpty());
    EXPECT_EQ(chart.root, nullptr);
}

TEST_F(GenogramGeneratorTest, APersonWhoIsTheirOwnAncestorNeverMakesTheGenogramLoop)
{
    // Damaged data: A is B's father, B is C's father and C is A's father.
    load(kHead + person("A", "Arne /Ring/", 'M', "1 FAMC @F3@\n1 FAMS @F1@\n") + person("B", "Bent /Ring/", 'M', "1 FAMC @F1@\n1 FAMS @F2@\n")
         + person("C", "Carl /Ring/", 'M', "1 FAMC @F2@\n1 FAMS @F3@\n") + family("F1", "A", nullptr, {"B"})
         + family("F2", "B", nullptr, {"C"}) + family("F3", "C", nullptr, {"A"}) + "0 TRLR\n");
    // The index person is in the middle of the circle: upwards Bent leads to Arne and Carl,
    // downwards to Carl, Arne and Bent himself. Ten generations down would go round it more than
    // three times.
    const Chart chart = build(QStringLiteral("B"), {{QStringLiteral("numberOfDescendantGenerations"), 10}});
    ASSERT_TRUE(chart.error.isNull());
    EXPECT_EQ(chart.root, chart.symbol(QStringLiteral("Bent Ring")));
    QStringList names = chart.names();
    // A person may be drawn again where the circle closes, so only who appears is compared, not
    // how often.
    names.removeDuplicates();
    EXPECT_EQ(names, (QStringList{"Arne Ring", "Bent Ring", "Carl Ring"}));
}

TEST_F(GenogramGeneratorTest, YearsTextTakesWhatIsKnown)
{
    // The generators serve only as the source of the language; yearsText is static and needs
    // neither person nor build.
    GenogramDiagramGenerator english;
    GenogramDiagramGenerator german;
    german.setLocalizationIdentifier(QStringLiteral("de"));
    // The first number is the birth year and the second the death year, with 0 for unknown. Both
    // known gives a range, one gives the year with its abbreviation, and none gives an empty text.
    EXPECT_EQ(GenogramDiagramGenerator::yearsText(1850, 1912, english), QStringLiteral("1850\u20131912"));
    EXPECT_EQ(GenogramDiagramGenerator::yearsText(1850, 0, english), QStringLiteral("b. 1850"));
    EXPECT_EQ(GenogramDiagramGenerator::yearsText(0, 1912, english), QStringLiteral("d. 1912"));
    EXPECT_EQ(GenogramDiagramGenerator::yearsText(0, 0, english), QString());
    // The expected text takes the abbreviation from the generator's own translation, so a changed
    // German wording does not break the test, while a missing translation step would.
    EXPECT_EQ(GenogramDiagramGenerator::yearsText(1850, 0, german),
              german.localizedString(QStringLiteral("b.")) + QStringLiteral(" 1850"));
}

TEST_F(GenogramGeneratorTest, SymbolsSurviveTheArchiveAndWrongValuesAreRefused)
{
    // The test registers the chart classes itself and so does not depend on another test having
    // run before it in the same process.
    registerOrvantaCoreChartsClasses();
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    Platform::Ref<GenogramSymbolObject> symbol = GenogramSymbolObject::symbol();
    // The values set here differ from one another in kind, so each property is seen to make the
    // way through the archive by itself.
    symbol->setName(QStringLiteral("Ida Aas"));
    symbol->setYearsText(QStringLiteral("b. 1960"));
    symbol->setGender(1);
    symbol->setDeceased(true);
    symbol->setIndexPerson(true);
    container->addDiagramObject(symbol.get());
    Platform::Error error;
    const Platform::Ref<DiagramObjectsContainer> copy = DiagramObjectsContainer::containerFromData(container->data(), &error);
    ASSERT_NE(copy, nullptr) << error.description().toStdString();
    ASSERT_EQ(copy->objects().size(), 1);
    // The object must come back as a genogram symbol and not just as some diagram object, or its
    // properties could not be read below.
    auto* read = dynamic_cast<GenogramSymbolObject*>(copy->objects().first().get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name(), QStringLiteral("Ida Aas"));
    EXPECT_EQ(read->yearsText(), QStringLiteral("b. 1960"));
    EXPECT_EQ(read->gender(), 1);
    EXPECT_TRUE(read->isDeceased());
    EXPECT_TRUE(read->isIndexPerson());
    // The copy must take up the same place and size as the original, not only carry the same texts
    // and flags.
    EXPECT_EQ(read->frame(), symbol->frame());

    // A gender beyond the three becomes unknown (the diamond).
    symbol->setGender(7);
    // The setter turns a number it does not know into 2, whereas reading from an archive, tested
    // next, refuses it.
    EXPECT_EQ(symbol->gender(), 2);
    // Each entry has a single fault: a gender out of range, a number for the name, a text for a
    // flag and a fraction for a flag.
    const QList<QVariantMap> wrong = {{{QStringLiteral("gender"), 5}},
                                      {{QStringLiteral("name"), 12}},
                                      {{QStringLiteral("deceased"), QStringLiteral("yes")}},
                                      {{QStringLiteral("indexPerson"), 1.5}}};
    for (const QVariantMap& properties : wrong) {
        Platform::Ref<GenogramSymbolObject> target = GenogramSymbolObject::symbol();
        // A refused read must leave the symbol as it was, so each case starts with a new symbol
        // whose name would show a change.
        target->setName(QStringLiteral("kept"));
        EXPECT_FALSE(target->readArchiveProperties(properties, &error)) << properties.firstKey().toStdString();
        EXPECT_EQ(error.code(), 3);
        EXPECT_EQ(target->name(), QStringLiteral("kept"));
    }
}

} // namespace GenogramGeneratorTestFile
