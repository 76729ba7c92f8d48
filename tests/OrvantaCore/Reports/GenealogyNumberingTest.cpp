// The numbering systems of the genealogical reports, as tables of numbers
// and the texts they give.

#include "OrvantaCore/Reports/GenealogyNumbering.h"

#include <gtest/gtest.h>

#include <QSet>

#include <limits>

namespace GenealogyNumberingTestFile {

using namespace GenealogyNumbering;

TEST(GenealogyNumberingTest, SosaNumbersFollowTheLines)
{
    struct Case {
        qint64 n;
        qint64 father, mother, child;
        int generation;
        bool paternal;
    };
    const Case cases[] = {
        {1, 2, 3, 0, 1, false},        // the person
        {2, 4, 5, 1, 2, true},         // father
        {3, 6, 7, 1, 2, false},        // mother
        {5, 10, 11, 2, 3, true},       // father's mother
        {6, 12, 13, 3, 3, false},      // mother's father
        {7, 14, 15, 3, 3, false},
        {8, 16, 17, 4, 4, true},
        {15, 30, 31, 7, 4, false},     // mother's mother's mother
        {16, 32, 33, 8, 5, true},
        {qint64(1) << 29, qint64(1) << 30, (qint64(1) << 30) + 1, qint64(1) << 28, 30, true},
        {(qint64(1) << 30) - 1, (qint64(1) << 31) - 2, (qint64(1) << 31) - 1, (qint64(1) << 29) - 1, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(sosaFather(c.n), c.father);
        EXPECT_EQ(sosaMother(c.n), c.mother);
        EXPECT_EQ(sosaChild(c.n), c.child);
        EXPECT_EQ(sosaGeneration(c.n), c.generation);
        EXPECT_EQ(sosaIsPaternal(c.n), c.paternal);
        if (c.n > 1) {
            EXPECT_EQ(sosaChild(sosaFather(c.n)), c.n);
            EXPECT_EQ(sosaChild(sosaMother(c.n)), c.n);
        }
    }
}

TEST(GenealogyNumberingTest, NumbersOutsideTheLineAnswerNothing)
{
    for (qint64 n : {qint64(0), qint64(-1), qint64(-8), std::numeric_limits<qint64>::min()}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(sosaFather(n), 0);
        EXPECT_EQ(sosaMother(n), 0);
        EXPECT_EQ(sosaChild(n), 0);
        EXPECT_EQ(sosaGeneration(n), 0);
        EXPECT_FALSE(sosaIsPaternal(n));
    }
    // Parents that would not fit in the number: none, rather than a wrapped
    // (negative) number that names someone else.
    const qint64 last = std::numeric_limits<qint64>::max() / 2;
    EXPECT_EQ(sosaFather(last), 2 * last);
    EXPECT_EQ(sosaMother(last), std::numeric_limits<qint64>::max());
    EXPECT_EQ(sosaFather(last + 1), 0);
    EXPECT_EQ(sosaGeneration(std::numeric_limits<qint64>::max()), 63);
}

TEST(GenealogyNumberingTest, DescendantNumbersInEachSystem)
{
    struct Case {
        QList<int> path;
        const char* generation;
        const char* daboville;
        const char* henry;
        const char* modified;
    };
    const Case cases[] = {
        {{}, "1", "1", "1", "1"},
        {{1}, "2", "1.1", "11", "11"},
        {{2, 3}, "3", "1.2.3", "123", "123"},
        {{9, 1}, "3", "1.9.1", "191", "191"},
        {{10}, "2", "1.10", "1X", "1(10)"},
        {{11}, "2", "1.11", "1A", "1(11)"},
        {{2, 12, 1}, "4", "1.2.12.1", "12B1", "12(12)1"},
        {{23}, "2", "1.23", "1M", "1(23)"},
        {{33}, "2", "1.33", "1W", "1(33)"},
        {{34}, "2", "1.34", "1Y", "1(34)"},    // X is the tenth child, so the letters skip it
        {{35}, "2", "1.35", "1Z", "1(35)"},
        {{36, 2}, "3", "1.36.2", "1(36)2", "1(36)2"}, // past the letters: brackets
        {{1, 1, 1, 1, 1}, "6", "1.1.1.1.1.1", "111111", "111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromLatin1(c.daboville).toStdString());
        EXPECT_EQ(descendantNumber(c.path, DescendantSystem::GenerationLevels), QLatin1String(c.generation));
        EXPECT_EQ(descendantNumber(c.path, DescendantSystem::DAboville), QLatin1String(c.daboville));
        EXPECT_EQ(descendantNumber(c.path, DescendantSystem::Henry), QLatin1String(c.henry));
        EXPECT_EQ(descendantNumber(c.path, DescendantSystem::HenryModified), QLatin1String(c.modified));
    }
}

TEST(GenealogyNumberingTest, HenryDigitsAreOneCharacterUpToThirtyFive)
{
    // Every position up to 35 is one character and no two are alike, so a
    // Henry number reads back unambiguously.
    QSet<QString> seen;
    for (int position = 1; position <= 35; ++position) {
        const QString digit = henryDigit(position, false);
        EXPECT_EQ(digit.size(), 1) << position;
        EXPECT_FALSE(seen.contains(digit)) << position << " repeats " << digit.toStdString();
        seen.insert(digit);
    }
}

} // namespace GenealogyNumberingTestFile
