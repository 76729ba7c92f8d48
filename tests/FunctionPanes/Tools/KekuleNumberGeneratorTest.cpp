/*
 * Builds small family trees in a test context, runs the generator on a person or a family and
 * compares the numbers left on the persons. A test states its tree as a list of families; persons
 * come into being at the first mention of their name, and the numbers are read back by the same
 * names. The expected values follow one rule: a father gets twice his child's number, a mother
 * twice plus one. Numbers set by hand before a run show whether persons outside the ancestry are
 * cleared.
 */
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/FunctionPanes/Tools/KekuleNumberGenerator.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/TreeFixture.h"

#include <QMap>

#include <limits>

using Platform::ManagedObjectRef;
using Platform::Ref;

namespace KekuleNumberGeneratorTestDetail {

// A small tree built by name: persons and the families joining them.
class KekuleTree : public TreeFixture {
protected:
    // Makes the person at the first mention of a name and answers the same object afterwards,
    // which is how one name links several families. A misspelt name therefore gives a new person
    // without a number, not an error.
    Person* person(const QString& name)
    {
        if (!persons_.contains(name)) {
            Ref<Person> made(dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get()));
            made->setFirstName(name);
            persons_.insert(name, made);
        }
        return persons_.value(name).get();
    }

    // A family of father and mother (either may be empty) with children.
    Family* family(const QString& father, const QString& mother, const QStringList& children)
    {
        Ref<Family> made(dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get()));
        // The check comes before person(), which would otherwise make a person for the empty name
        // as well.
        if (!father.isEmpty()) made->setMan(person(father));
        if (!mother.isEmpty()) made->setWoman(person(mother));
        for (const QString& child : children) made->addChildToFamily(person(child));
        // The list holds a Ref for the rest of the test, so the raw pointer answered does not
        // depend on made, which ends here.
        families_.append(made);
        return made.get();
    }

    // The number of a person; -1 for none.
    qint64 number(const QString& name)
    {
        const QVariant value = person(name)->kekule();
        // An invalid or null variant would turn into 0 through toLongLong(), so both are caught
        // first.
        return value.isValid() && !value.isNull() ? value.toLongLong() : -1;
    }

    // Comparing the whole map also catches numbers given to the wrong person, but the expected map
    // must then list each person the test has named. number() finds every key present, so persons_
    // does not change while it is walked.
    QMap<QString, qint64> numbers()
    {
        QMap<QString, qint64> all;
        for (auto it = persons_.cbegin(); it != persons_.cend(); ++it) all.insert(it.key(), number(it.key()));
        return all;
    }

    // Writes the value past the generator, and makes the person if need be, as for a stranger who
    // belongs to no family.
    void setNumber(const QString& name, qint64 value) { person(name)->setValueForKey(value, QStringLiteral("kekule")); }

    KekuleNumberGenerator generator() { return KekuleNumberGenerator(context.get()); }

    QMap<QString, Ref<Person>> persons_;
    QList<Ref<Family>> families_;
};

} // namespace KekuleNumberGeneratorTestDetail

using namespace KekuleNumberGeneratorTestDetail;

TEST_F(KekuleTree, NumbersGrandparentsFatherSideFirstAndClearsEveryoneElse)
{
    family(QStringLiteral("F"), QStringLiteral("M"), {QStringLiteral("Root")});
    family(QStringLiteral("FF"), QStringLiteral("FM"), {QStringLiteral("F")});
    family(QStringLiteral("MF"), QStringLiteral("MM"), {QStringLiteral("M")});
    family(QStringLiteral("Root"), QStringLiteral("Wife"), {QStringLiteral("Son")});
    setNumber(QStringLiteral("Son"), 77);
    // 5 is also the number due to FM, so a leftover here would look like a second mother of F.
    setNumber(QStringLiteral("Wife"), 5);

    generator().generateKekuleNumberForPerson(person(QStringLiteral("Root")));

    const QMap<QString, qint64> expected{
        {QStringLiteral("Root"), 1}, {QStringLiteral("F"), 2},   {QStringLiteral("M"), 3},
        {QStringLiteral("FF"), 4},   {QStringLiteral("FM"), 5},  {QStringLiteral("MF"), 6},
        {QStringLiteral("MM"), 7},   {QStringLiteral("Wife"), -1}, {QStringLiteral("Son"), -1},
    };
    EXPECT_EQ(numbers(), expected);
}

TEST_F(KekuleTree, RootWithoutParentsIsTheOnlyNumberedPerson)
{
    family(QStringLiteral("Root"), QStringLiteral("Wife"), {QStringLiteral("Child")});
    // 2 is a father's number, yet Root has no father here: it has to go, not pass for a result.
    setNumber(QStringLiteral("Child"), 2);
    setNumber(QStringLiteral("Wife"), 9);
    generator().generateKekuleNumberForPerson(person(QStringLiteral("Root")));
    const QMap<QString, qint64> expected{
        {QStringLiteral("Root"), 1}, {QStringLiteral("Wife"), -1}, {QStringLiteral("Child"), -1}};
    EXPECT_EQ(numbers(), expected);
}

// G can be reached twice: as A's father with 2 × 4 = 8 and as B's father with 2 × 6 = 12. The
// father's side wins, and GG shows that the line above goes on from the number kept: 2 × 8 = 16,
// not 24.
TEST_F(KekuleTree, SharedAncestorOfCousinParentsKeepsTheFatherSideNumber)
{
    // Root's parents F and M are first cousins through their fathers A and B,
    // the sons of G.
    family(QStringLiteral("F"), QStringLiteral("M"), {QStringLiteral("Root")});
    family(QStringLiteral("A"), QStringLiteral("AW"), {QStringLiteral("F")});
    family(QStringLiteral("B"), QStringLiteral("BW"), {QStringLiteral("M")});
    family(QStringLiteral("G"), QStringLiteral("GW"), {QStringLiteral("A"), QStringLiteral("B")});
    family(QStringLiteral("GG"), QString(), {QStringLiteral("G")});

    generator().generateKekuleNumberForPerson(person(QStringLiteral("Root")));

    const QMap<QString, qint64> expected{
        {QStringLiteral("Root"), 1}, {QStringLiteral("F"), 2},  {QStringLiteral("M"), 3},
        {QStringLiteral("A"), 4},    {QStringLiteral("AW"), 5}, {QStringLiteral("B"), 6},
        {QStringLiteral("BW"), 7},   {QStringLiteral("G"), 8},  {QStringLiteral("GW"), 9},
        {QStringLiteral("GG"), 16},
    };
    EXPECT_EQ(numbers(), expected);
}

// Numbers are not unique: each set of parents counts from Root's 1 again, so both fathers get 2.
TEST_F(KekuleTree, SeveralSetsOfParentsShareTheNumbers)
{
    family(QStringLiteral("BirthFather"), QStringLiteral("BirthMother"), {QStringLiteral("Root")});
    family(QStringLiteral("AdoptiveFather"), QString(), {QStringLiteral("Root")});
    generator().generateKekuleNumberForPerson(person(QStringLiteral("Root")));
    EXPECT_EQ(number(QStringLiteral("BirthFather")), 2);
    EXPECT_EQ(number(QStringLiteral("BirthMother")), 3);
    EXPECT_EQ(number(QStringLiteral("AdoptiveFather")), 2);
}

// The children stand in Root's place, each with 1, and the partners are numbered as their parents.
// From there the usual rule goes on: the man's father is 2 × 2 = 4, the woman's mother 2 × 3 + 1 =
// 7.
TEST_F(KekuleTree, NumberingAFamilyGivesPartnersTwoAndThreeAndChildrenOne)
{
    Family* couple = family(QStringLiteral("Man"), QStringLiteral("Woman"),
                            {QStringLiteral("Child1"), QStringLiteral("Child2")});
    family(QStringLiteral("MansFather"), QString(), {QStringLiteral("Man")});
    family(QString(), QStringLiteral("WomansMother"), {QStringLiteral("Woman")});
    setNumber(QStringLiteral("Stranger"), 12);

    generator().generateKekuleNumberForFamily(couple);

    const QMap<QString, qint64> expected{
        {QStringLiteral("Man"), 2},        {QStringLiteral("Woman"), 3},        {QStringLiteral("Child1"), 1},
        {QStringLiteral("Child2"), 1},     {QStringLiteral("MansFather"), 4},   {QStringLiteral("WomansMother"), 7},
        {QStringLiteral("Stranger"), -1},
    };
    EXPECT_EQ(numbers(), expected);
}

TEST_F(KekuleTree, ResetClearsEveryNumberWhoeverSetIt)
{
    family(QStringLiteral("F"), QStringLiteral("M"), {QStringLiteral("Root")});
    generator().generateKekuleNumberForPerson(person(QStringLiteral("Root")));
    setNumber(QStringLiteral("Other"), 40);
    // Saved before the reset, so the reset has stored numbers to clear and not just pending edits.
    ASSERT_TRUE(context->save());

    generator().resetKekuleNumbers();
    for (const QString& name : {QStringLiteral("Root"), QStringLiteral("F"), QStringLiteral("M"), QStringLiteral("Other")})
        EXPECT_EQ(number(name), -1) << name.toStdString();
    // The change is an ordinary edit of the tree: it survives saving.
    reopen();
    // Asks the reopened tree itself, as persons_ still holds the objects from before.
    Platform::FetchRequest numbered(QStringLiteral("Person"),
                                    Platform::Predicate::predicateWithFormat(QStringLiteral("kekule != NULL")));
    EXPECT_EQ(context->countForFetchRequest(numbered), 0);
}

// Followed round the loop, P would come up again as Q's father with 4. The first number stays, and
// the walk has to stop there for the call to return.
TEST_F(KekuleTree, ALoopInTheDataEnds)
{
    // P is Q's father and Q is P's father: broken data, met in real files.
    family(QStringLiteral("Q"), QString(), {QStringLiteral("P")});
    family(QStringLiteral("P"), QString(), {QStringLiteral("Q")});
    generator().generateKekuleNumberForPerson(person(QStringLiteral("P")));
    EXPECT_EQ(number(QStringLiteral("P")), 1);
    EXPECT_EQ(number(QStringLiteral("Q")), 2);
}

TEST_F(KekuleTree, NumbersStopWhereTheyWouldLeaveSixtyFourBits)
{
    // Seventy generations of fathers and, separately, of mothers above Root.
    constexpr int generations = 70;
    auto name = [](const char* side, int generation) { return QStringLiteral("%1%2").arg(QLatin1String(side)).arg(generation); };
    family(name("F", 1), name("M", 1), {QStringLiteral("Root")});
    for (int g = 1; g < generations; ++g) {
        family(name("F", g + 1), QString(), {name("F", g)});
        family(QString(), name("M", g + 1), {name("M", g)});
    }

    generator().generateKekuleNumberForPerson(person(QStringLiteral("Root")));

    const qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(number(name("F", 1)), 2);
    EXPECT_EQ(number(name("M", 1)), 3);
    EXPECT_EQ(number(name("F", 62)), qint64(1) << 62);
    EXPECT_EQ(number(name("M", 62)), max);                 // 2^63 - 1, the largest number given
    EXPECT_EQ(number(name("M", 61)), (max - 1) / 2);
    // Checked up to the last generation, since a number that had wrapped round could look valid
    // again further up.
    for (int g = 63; g <= generations; ++g) {
        EXPECT_EQ(number(name("F", g)), -1) << g;
        EXPECT_EQ(number(name("M", g)), -1) << g;
    }
}

TEST_F(KekuleTree, TheShellReachesTheGeneratorByClassName)
{
    // The classes are registered before the lookup by name. From there on the test works through
    // the interface alone.
    registerClassesToolsClasses();
    const auto* cls = Platform::ClassRegistry::shared().classNamed<KekuleNumberGeneratorClass>(
        QStringLiteral("KekuleNumberGenerator"));
    ASSERT_NE(cls, nullptr);
    family(QStringLiteral("F"), QString(), {QStringLiteral("Root")});
    std::unique_ptr<KekuleNumberGeneratorInterface> made = cls->createWithManagedObjectContext(context.get());
    made->generateKekuleNumberForPerson(person(QStringLiteral("Root")));
    EXPECT_EQ(number(QStringLiteral("F")), 2);
    made->resetKekuleNumbers();
    EXPECT_EQ(number(QStringLiteral("F")), -1);
}
