/*
 * Creates persons in the fixture's context and checks what PersonDuplicateSearch says about them,
 * from the static name comparisons up to whole searches with match lists, exclusions, progress and
 * block limits. The fixture tests build their data with make(), then either ask scoreOf() for the
 * score of a single pair or run a search and pass its pairs to expectWellFormed(). Persons stay in
 * the context for the rest of a test, so scoreOf() has to exclude the ones made earlier. Scores
 * are compared with each other or with loose bounds, not with fixed numbers.
 */
#include "OrvantaCore/Gedcom/PersonDuplicateSearch.h"

#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include "../TreeFixture.h"

using namespace Platform;

namespace PersonDuplicateSearchTestSupport {

// The tests fill this by position, so the field order matters. {"Johann", "Maier", false, "1850",
// nullptr, nullptr, nullptr, "Trier"} skips death, middle and married name to reach the birth
// place. A null pointer means that the attribute is not set at all.
struct PersonSpec {
    const char* first;
    const char* last;
    bool female = false;
    const char* birth = nullptr;
    const char* death = nullptr;
    const char* middle = nullptr;
    const char* married = nullptr;
    const char* birthPlace = nullptr;
};

class PersonDuplicateSearchTest : public TreeFixture {
protected:
    // First name, last name and sex are set unconditionally, so a nameless person is asked for
    // with "" for both names. The other attributes are touched only when the spec has them.
    Ref<Person> make(const PersonSpec& s)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        EXPECT_TRUE(p);
        p->setFirstName(QString::fromUtf8(s.first));
        p->setLastName(QString::fromUtf8(s.last));
        p->setIsFemale(s.female);
        if (s.middle) p->setNameMiddle(QString::fromUtf8(s.middle));
        if (s.married) p->setMarriedName(QString::fromUtf8(s.married));
        // Dates go in as text through the same setter, whether they are a bare year such as "1850"
        // or a full date such as "3 MAR 1901".
        if (s.birth) PersonDates::setBirthDate(p.get(), QString::fromUtf8(s.birth));
        if (s.death) PersonDates::setDeathDate(p.get(), QString::fromUtf8(s.death));
        if (s.birthPlace) PersonDates::setBirthPlace(p.get(), QString::fromUtf8(s.birthPlace));
        return p;
    }

    // The score of a against b alone (every other person excluded); -1 when
    // they are no candidates.
    qint64 scoreOf(const Ref<Person>& a, const Ref<Person>& b)
    {
        // A new search for each call keeps lists set for one pair from leaking into the next.
        PersonDuplicateSearch search(*context);
        QList<ManagedObjectRef> others;
        // Only b is left out of the exclusions, so a itself is on the list too. That does no harm,
        // because the exclusion list limits who may be a candidate, not who is matched.
        for (const ManagedObjectRef& p : allPersons())
            if (p.get() != b.get()) others.append(p);
        search.setPersonsToMatch({ManagedObjectRef(a.get())});
        search.setPersonsToExcludeFromMatches(others);
        const QList<PersonDuplicatePair> pairs = search.search();
        // One matched person and one permitted candidate can give a single pair at the most. More
        // would mean that the exclusions are ignored or that a pair is reported twice.
        EXPECT_LE(pairs.size(), 1);
        // -1 cannot be mistaken for a real score, since expectWellFormed() requires scores of 0 or
        // more.
        return pairs.isEmpty() ? -1 : pairs.first().score;
    }

    QList<ManagedObjectRef> allPersons() { return ContextAdditions::allPersonsInContext(*context); }
};

using Pairs = QList<PersonDuplicatePair>;

// Gives a pair the same key whichever person is personA: object IDs 7 and 3 give "3-7", and so do
// 3 and 7.
QString pairKey(const PersonDuplicatePair& p)
{
    const qint64 a = p.personA->objectID(), b = p.personB->objectID();
    return QStringLiteral("%1-%2").arg(std::min(a, b)).arg(std::max(a, b));
}

// No self pairs, each unordered pair once, best first.
void expectWellFormed(const Pairs& pairs)
{
    QSet<QString> keys;
    // Starting at 100 makes the first comparison check the upper limit of the score as well. After
    // that each score may equal the one before but not exceed it: 90, 90, 70 passes, 70, 90 fails.
    qint64 previous = 100;
    for (const PersonDuplicatePair& p : pairs) {
        EXPECT_NE(p.personA.get(), p.personB.get());
        EXPECT_FALSE(keys.contains(pairKey(p))) << "pair twice: " << pairKey(p).toStdString();
        keys.insert(pairKey(p));
        EXPECT_LE(p.score, previous);
        EXPECT_GE(p.score, 0);
        // Each reported pair must say why it was found, even one with a low score.
        EXPECT_FALSE(p.reasons.isEmpty());
        previous = p.score;
    }
}

} // namespace PersonDuplicateSearchTestSupport

using namespace PersonDuplicateSearchTestSupport;

// Each name is compared with the first of its group, which is enough to prove the whole group
// equal. The groups cover case, umlauts written in different ways, interchangeable consonants and
// a name prefix such as "van der".
TEST(PersonDuplicateSearchCodes, SpellingsThatSoundAlikeShareACode)
{
    const QList<QStringList> alike{
        {"Meyer", "Maier", "Mayer", "Meier", "Mayr"},
        {"Schmidt", "Schmitt", "Smith", "Schmid"},
        {"Müller", "Mueller", "MÜLLER", "Muller"},
        {"Philipps", "Filips"},
        {"Katharina", "Catharina"},
        {"van der Berg", "Berg"},
    };
    for (const QStringList& group : alike)
        for (const QString& name : group)
            EXPECT_EQ(PersonDuplicateSearch::phoneticCode(name), PersonDuplicateSearch::phoneticCode(group.first()))
                << name.toStdString() << " vs " << group.first().toStdString();
    // These guard the other direction: a code so coarse that it joined nearly everything would
    // pass the groups above.
    EXPECT_NE(PersonDuplicateSearch::phoneticCode("Meyer"), PersonDuplicateSearch::phoneticCode("Miller"));
    EXPECT_NE(PersonDuplicateSearch::phoneticCode("Schmidt"), PersonDuplicateSearch::phoneticCode("Schneider"));
    // Text without a letter has no sound, so its code is empty.
    EXPECT_TRUE(PersonDuplicateSearch::phoneticCode(" - ").isEmpty());
}

// Checks the order of the similarity grades rather than their values, so the grades can be tuned
// as long as equal > variant > initial > 0.5 holds. Only the two ends, 1.0 and 0.0, are exact.
TEST(PersonDuplicateSearchCodes, GivenNamesToleranceRanks)
{
    using S = PersonDuplicateSearch;
    EXPECT_EQ(S::givenNameSimilarity("Johann", "johann"), 1.0);
    EXPECT_EQ(S::givenNameSimilarity("Zoë", "Zoe"), 1.0);
    // Diminutive by prefix, spelling variant, initial: all tolerated, less than equal.
    const double diminutive = S::givenNameSimilarity("Fred", "Frederick");
    const double variant = S::givenNameSimilarity("Jon", "John");
    const double initial = S::givenNameSimilarity("J", "Johann");
    EXPECT_GT(S::givenNameSimilarity("Johann", "John"), 0.5);
    EXPECT_LT(diminutive, 1.0);
    // A diminutive may rank a little below a spelling variant, but by less than 0.1: with a
    // variant at 0.8 it has to stay above 0.7.
    EXPECT_GT(diminutive, variant - 0.1);
    EXPECT_GT(variant, initial);
    EXPECT_GT(initial, 0.5);
    // An initial matches only names that begin with it, and an empty name matches nothing.
    EXPECT_EQ(S::givenNameSimilarity("J", "Karl"), 0.0);
    EXPECT_EQ(S::givenNameSimilarity("John", "Peter"), 0.0);
    EXPECT_EQ(S::givenNameSimilarity("", "Peter"), 0.0);
}

// Scores a set of typical pairs and checks their ranking. Changing a weight in the search can
// upset an order here even when each single score still looks reasonable.
TEST_F(PersonDuplicateSearchTest, PairsScoreRelativeToEachOther)
{
    struct Case {
        const char* label;
        PersonSpec a, b;
    };
    const Case cases[] = {
        {"exact", {"Johann", "Meyer", false, "1850"}, {"Johann", "Meyer", false, "1850"}},
        {"Meyer/Maier", {"Johann", "Meyer", false, "1850"}, {"Johann", "Maier", false, "1850"}},
        {"Maier/Mayer", {"Johann", "Maier", false, "1850", nullptr, nullptr, nullptr, "Trier"},
         {"Johann", "Mayer", false, "1850", nullptr, nullptr, nullptr, "Trier"}},
        {"Jon/John", {"Jon", "Brandt", false, "1850"}, {"John", "Brandt", false, "1850"}},
        {"Johann/John", {"Johann", "Kessler", false, "1850"}, {"John", "Kessler", false, "1850"}},
        {"swapped middle", {"Anna", "Vogt", true, "1850", nullptr, "Maria"}, {"Maria", "Vogt", true, "1850", nullptr, "Anna"}},
        {"married vs maiden", {"Clara", "Hofer", true, "1850", nullptr, nullptr, "Lindner"}, {"Clara", "Lindner", true, "1850"}},
        {"3 years apart", {"Paul", "Roth", false, "1850"}, {"Paul", "Roth", false, "1853"}},
    };
    QHash<QString, qint64> score;
    for (const Case& c : cases) {
        // The persons of earlier cases are still in the context, among them several named Meyer or
        // Maier. scoreOf() excludes them, so the cases do not influence each other.
        const Ref<Person> a = make(c.a), b = make(c.b);
        score.insert(QString::fromUtf8(c.label), scoreOf(a, b));
        // 40 is the floor for all of these pairs. It also catches a pair that was not found, since
        // that scores -1.
        EXPECT_GE(score.value(c.label), 40) << c.label;
    }
    EXPECT_GE(score["exact"], 75);
    // Spelling variants of last and given names score below the exact pair.
    for (const char* label : {"Meyer/Maier", "Jon/John", "Johann/John", "swapped middle", "married vs maiden", "3 years apart"})
        EXPECT_LT(score[label], score["exact"]) << label;
    // The same birth place makes a variant pair more alike.
    EXPECT_GT(score["Maier/Mayer"], score["Meyer/Maier"]);
    // Names in another order are closer than a spelling variant of the first name.
    EXPECT_GT(score["swapped middle"], score["Jon/John"]);
    // One woman's married name equals the other's last name, which has to count for more than two
    // last names that only sound alike.
    EXPECT_GT(score["married vs maiden"], score["Meyer/Maier"]);

    // An additional (maiden) name counts like the married name.
    const Ref<Person> wife = make({"Helene", "Sommer", true, "1850"});
    const Ref<AdditionalName> maiden = wife->addAdditionName(0);
    ASSERT_TRUE(maiden);
    // The value comes first and the key second: "Engel" is stored under "lastName".
    maiden->setValueForKey(QStringLiteral("Engel"), QStringLiteral("lastName"));
    const Ref<Person> girl = make({"Helene", "Engel", true, "1850"});
    // Equality is intended here. Both pairs are women with the same first name and birth year, and
    // each is joined only through a second last name, so a difference could come only from the
    // kind of that name.
    EXPECT_EQ(scoreOf(wife, girl), score["married vs maiden"]);
}

// The two persons of each case agree except in the point named by the label, so that point alone
// must rule the pair out. Jakob and Julius share their first letter on purpose: a common initial
// is not enough when both names are written out.
TEST_F(PersonDuplicateSearchTest, ExclusionsMakeNoPair)
{
    struct Case {
        const char* label;
        PersonSpec a, b;
    };
    const Case cases[] = {
        {"different sex", {"Kim", "Weber", false, "1850"}, {"Kim", "Weber", true, "1850"}},
        {"births 20 years apart", {"Otto", "Krause", false, "1850"}, {"Otto", "Krause", false, "1870"}},
        {"died before the other was born", {"Emil", "Frank", false, nullptr, "1830"}, {"Emil", "Frank", false, "1840"}},
        {"deaths 30 years apart", {"Ida", "Lang", true, nullptr, "1850"}, {"Ida", "Lang", true, nullptr, "1880"}},
        {"other given name", {"Jakob", "Berger", false, "1850"}, {"Julius", "Berger", false, "1850"}},
        {"other last name", {"Hugo", "Wolf", false, "1850"}, {"Hugo", "Fuchs", false, "1850"}},
    };
    for (const Case& c : cases) {
        const Ref<Person> a = make(c.a), b = make(c.b);
        // -1 asks for no pair at all; a pair with a very low score would fail.
        EXPECT_EQ(scoreOf(a, b), -1) << c.label;
    }
}

TEST_F(PersonDuplicateSearchTest, MatchAndExcludeListsChooseThePairs)
{
    // A merge: the old persons are matched and excluded, so only old-new pairs come up.
    const Ref<Person> old1 = make({"Hans", "Keller", false, "1900"});
    const Ref<Person> old2 = make({"Hans", "Keller", false, "1900"});
    const Ref<Person> new1 = make({"Hans", "Keller", false, "1900"});
    const Ref<Person> new2 = make({"Hans", "Keller", false, "1900"});
    PersonDuplicateSearch search(*context);
    // The same list serves as matches and as exclusions. Being excluded keeps a person from being
    // a candidate but not from being matched.
    const QList<ManagedObjectRef> old{ManagedObjectRef(old1.get()), ManagedObjectRef(old2.get())};
    search.setPersonsToMatch(old);
    search.setPersonsToExcludeFromMatches(old);
    const Pairs pairs = search.search();
    expectWellFormed(pairs);
    // 2 old persons times 2 new ones give 4 pairs. old1-old2 is missing because neither may be a
    // candidate, and new1-new2 because neither is matched.
    ASSERT_EQ(pairs.size(), 4);
    // The sides have a meaning when a match list is set: personA comes from that list and personB
    // is the candidate.
    for (const PersonDuplicatePair& p : pairs) {
        EXPECT_TRUE(p.personA.get() == old1.get() || p.personA.get() == old2.get());
        EXPECT_TRUE(p.personB.get() == new1.get() || p.personB.get() == new2.get());
    }
    // generateResults() groups the same pairs by matched person, so the 4 pairs become 2 results
    // with 2 candidates each. old1 is expected first, as in the match list.
    const QList<PersonDuplicateSearchResult> results = search.generateResults();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].matchedPerson.get(), old1.get());
    EXPECT_EQ(results[0].candidates.size(), 2);

    // Everyone: all four as one group, each unordered pair once.
    PersonDuplicateSearch everyone(*context);
    const Pairs all = everyone.search();
    expectWellFormed(all);
    // Four persons form 4 * 3 / 2 = 6 unordered pairs.
    EXPECT_EQ(all.size(), 6);

    // An excluded person is never a candidate.
    PersonDuplicateSearch some(*context);
    some.setPersonsToMatch({ManagedObjectRef(old1.get())});
    some.setPersonsToExcludeFromMatches({ManagedObjectRef(new2.get())});
    const Pairs without = some.search();
    expectWellFormed(without);
    // old1 can meet old2 and new1; new2 is excluded.
    EXPECT_EQ(without.size(), 2);
    for (const PersonDuplicatePair& p : without) {
        EXPECT_NE(p.personA.get(), new2.get());
        EXPECT_NE(p.personB.get(), new2.get());
    }
}

// All three persons share the same full birth date, so only their names can decide which pairs are
// left out.
TEST_F(PersonDuplicateSearchTest, PersonsWithoutNamesOnlyWhenIncluded)
{
    const Ref<Person> a = make({"", "", true, "3 MAR 1901"});
    const Ref<Person> b = make({"", "", true, "3 MAR 1901"});
    const Ref<Person> named = make({"Rosa", "Lehmann", true, "3 MAR 1901"});
    PersonDuplicateSearch search(*context);
    // Nameless persons are ignored by default. That leaves the named person alone, hence no pairs.
    EXPECT_FALSE(search.includeEmptyMatches());
    EXPECT_TRUE(search.search().isEmpty());

    // The same search object runs again, so search() must apply the changed setting and not return
    // its earlier result.
    search.setIncludeEmptyMatches(true);
    const Pairs pairs = search.search();
    expectWellFormed(pairs);
    ASSERT_EQ(pairs.size(), 1);
    // Compared as a set, because without a match list either person may be personA.
    const QSet<Platform::ManagedObject*> got{pairs[0].personA.get(), pairs[0].personB.get()};
    EXPECT_EQ(got, (QSet<Platform::ManagedObject*>{a.get(), b.get()}));
    (void)named;
}

TEST_F(PersonDuplicateSearchTest, ParentsNamesRaiseTheScore)
{
    // Builds a child with two parents and the family that links them. All children have identical
    // data of their own, and the parents differ only in their first names, so a difference in
    // score can come only from those.
    auto child = [&](const char* father, const char* mother) {
        const Ref<Person> c = make({"Lena", "Schubert", true, "1880"});
        const Ref<Person> f = make({father, "Schubert", false, "1850"});
        const Ref<Person> m = make({mother, "Wagner", true, "1855"});
        FamilyRef fam(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        fam->setMan(f.get());
        fam->setWoman(m.get());
        fam->addChildToFamily(c.get());
        return c;
    };
    const Ref<Person> a = child("Georg", "Berta");
    const Ref<Person> sameParents = child("Georg", "Berta");
    const Ref<Person> otherParents = child("Ulrich", "Frieda");
    EXPECT_GT(scoreOf(a, sameParents), scoreOf(a, otherParents));
}

TEST_F(PersonDuplicateSearchTest, ProgressWindowAndCancel)
{
    // 200 equal persons have 19,900 possible pairs, enough work for progress to be reported more
    // than once.
    for (int i = 0; i < 200; ++i) make({"Max", "Winter", false, "1900"});
    RecordingProgressWindow window;
    PersonDuplicateSearch search(*context);
    const auto results = search.generateResults(&window);
    EXPECT_FALSE(results.isEmpty());
    const QStringList names = window.callNames();
    EXPECT_TRUE(names.contains("open"));
    // Closing has to be the very last call, so no progress may be sent to a window that is already
    // closed.
    EXPECT_EQ(names.last(), "close");
    const QList<float> progress = window.progressValues();
    // With fewer than two values the check for rising progress would prove nothing.
    ASSERT_GE(progress.size(), 2);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.last(), 100.0f);
    EXPECT_FALSE(window.isOpen());

    // Pressing cancel half-way stops the search with no results.
    RecordingProgressWindow cancelling;
    // The callback cancels as soon as progress rises above 0, when the search has certainly
    // started. The name is tested first, so the value is read as a number only for progress calls.
    cancelling.onCall = [&](const RecordingProgressWindow::Call& call) {
        if (call.name == "setProgress" && call.value.toFloat() > 0) cancelling.pressCancel();
    };
    EXPECT_TRUE(search.generateResults(&cancelling).isEmpty());
    // An empty result alone could also mean that there are no duplicates; wasCancelled() tells the
    // two apart.
    EXPECT_TRUE(search.wasCancelled());
    // The window has to be closed on the cancelled path as well.
    EXPECT_FALSE(cancelling.isOpen());
}

TEST_F(PersonDuplicateSearchTest, LargeTreeComparesFarFewerThanAllPairs)
{
    // A few thousand persons from common names, with some planted duplicates.
    const char* firsts[] = {"Johann", "Maria", "Anna", "Karl", "Peter", "Elisabeth", "Heinrich", "Margarethe",
                            "Friedrich", "Katharina", "Wilhelm", "Sophie", "Georg", "Luise", "August", "Emma"};
    const char* lasts[] = {"Meyer",  "Schmidt", "Fischer", "Weber", "Wagner", "Becker",  "Hoffmann", "Koch",
                           "Richter", "Klein",  "Wolf",    "Neumann", "Schwarz", "Zimmermann", "Braun", "Hartmann",
                           "Lange",  "Krause",  "Werner",  "Lehmann", "Walter", "Peters", "Kaiser", "Fuchs"};
    // The fixed seed gives the same tree on each run, so a failure can be repeated.
    QRandomGenerator random(42);
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        const int f = int(random.bounded(16));
        // Years run from 1600 to 1999. The byte array has to stay alive until make() has copied
        // the text, since the spec holds only a pointer into it.
        const QByteArray birth = QByteArray::number(1600 + int(random.bounded(400)));
        // Sex depends only on the index of the first name, so persons with the same first name
        // never differ in sex. 16 first and 24 last names give 384 combinations, about 8 persons
        // for each.
        make({firsts[f], lasts[random.bounded(24)], f % 2 == 1 || f == 2, birth.constData()});
    }
    // Duplicates spelt differently must still meet in a block.
    const Ref<Person> planted = make({"Bertold", "Meyer", false, "1777", nullptr, nullptr, nullptr, "Emden"});
    // First and last name are both spelt differently here, so an index on exact spelling would not
    // bring these two together.
    const Ref<Person> twin = make({"Berthold", "Maier", false, "1777", nullptr, nullptr, nullptr, "Emden"});

    PersonDuplicateSearch search(*context);
    EXPECT_FALSE(search.takesLongerThanFewSeconds());
    // No cap: the blocking alone must keep the work small.
    search.setMaximumBlockSize(1 << 20);
    const Pairs pairs = search.search();
    expectWellFormed(pairs);
    // 3000 * 3000 / 2 is 4,500,000 pairs, so the search has to manage with fewer than 450,000
    // comparisons.
    const double allPairs = double(n) * double(n) / 2.0;
    // Without this, a search that compares nothing would meet the limit below.
    EXPECT_GT(search.numberOfComparisons(), 0);
    EXPECT_LT(double(search.numberOfComparisons()), allPairs / 10.0);
    bool foundPlanted = false;
    for (const PersonDuplicatePair& p : pairs)
        if ((p.personA.get() == planted.get() && p.personB.get() == twin.get())
            || (p.personA.get() == twin.get() && p.personB.get() == planted.get()))
            foundPlanted = true;
    EXPECT_TRUE(foundPlanted);
}

TEST_F(PersonDuplicateSearchTest, OversizedBlocksAreCapped)
{
    // One name for everyone: a single block, compared only with near birth years.
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        // i / 2 puts two persons in each year from 1500 to 1999, so everyone has exactly one
        // partner of the same age.
        const QByteArray birth = QByteArray::number(1500 + i / 2);
        make({"Hans", "Müller", false, birth.constData()});
    }
    PersonDuplicateSearch search(*context);
    search.setMaximumBlockSize(40);
    const Pairs pairs = search.search();
    expectWellFormed(pairs);
    // At most 40 comparisons per person make 40,000, against 499,500 possible pairs.
    EXPECT_LE(search.numberOfComparisons(), qint64(n) * 40);
    // Persons born in the same year are still found.
    ASSERT_FALSE(pairs.isEmpty());
    // Two persons with equal names and years must reach the 75 that the exact pair gets, so the
    // cap may not drop the best partners.
    EXPECT_GE(pairs.first().score, 75);
}
