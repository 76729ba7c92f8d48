/*
 * Pins down how text is folded for searching and sorting, through foldString and compareFolded.
 * Tables of literal cases fix the results for chosen scripts and options, a sweep over the low
 * characters checks the fast paths against a plain normalisation, and pointer comparisons show
 * when no copy is made. The options are bit flags, with 0 meaning no folding. The tests share no
 * state and can run in any order.
 */
#include "Platform/Store/TextFolding.h"

#include <gtest/gtest.h>

namespace TextFoldingTests {

using namespace Platform;

TEST(TextFolding, FoldsByOption)
{
    // The narrow literals become QString through UTF-8, so this source has to stay saved as UTF-8.
    struct Case {
        QString text;
        unsigned options;
        QString folded;
    };
    const Case cases[] = {
        {"Müller", FoldAll, "muller"},
        {"MULLER", FoldAll, "muller"},
        {"muller", FoldAll, "muller"},
        {"Müller", FoldCase, QStringLiteral("mu\u0308ller")},   // decomposed, the mark kept
        {"Müller", FoldDiacritics, "Muller"},
        {"Müller", 0, "Müller"},
        {"Åsa", FoldAll, "asa"},
        {QStringLiteral("A\u030Asa"), FoldAll, "asa"},           // already decomposed input
        {"Straße", FoldAll, "strasse"},
        {"STRASSE", FoldAll, "strasse"},
        {QStringLiteral("\u1E9E"), FoldCase, "ss"},                // capital sharp s
        {"Straße", FoldDiacritics, "Straße"},                    // no case folding asked: ß stays
        {"Zoë", FoldAll, "zoe"},
        {"Ørsted", FoldAll, QStringLiteral("\u00F8rsted")},      // ø has no decomposition
        {"Łukasz", FoldAll, QStringLiteral("\u0142ukasz")},
        {"ﬁne", FoldAll, "fine"},                                // compatibility ligature
        {"Ｆｕｌｌ", FoldAll, "full"},                             // full-width letters
        {"Ǆemal", FoldAll, QStringLiteral("dzemal")},
        {"ΣΊΣΥΦΟΣ", FoldAll, QStringLiteral("σισυφοσ")},
        {"İstanbul", FoldAll, "istanbul"},
        {"Nguyễn", FoldAll, "nguyen"},
        {"Dvořák", FoldAll, "dvorak"},
        {"Ærø", FoldAll, QStringLiteral("\u00E6r\u00F8")},
        {"", FoldAll, ""},
        {"plain ascii 123", FoldAll, "plain ascii 123"},
        {"MiXeD 123", FoldCase, "mixed 123"},
        {"MiXeD", FoldDiacritics, "MiXeD"},
        {QStringLiteral("\U0001D400"), FoldAll, "a"},            // mathematical bold A
        {QStringLiteral("Smile \U0001F600"), FoldAll, QStringLiteral("smile \U0001F600")},
    };
    for (const Case& c : cases) {
        const QString folded = foldString(c.text, c.options);
        EXPECT_EQ(folded, c.folded) << c.text.toStdString() << " options " << c.options;
        // Folding is stable: the folded form folds to itself.
        EXPECT_EQ(foldString(folded, c.options), folded) << c.text.toStdString();
    }
}

// Rebuilds the expected value step by step with Qt's own functions, for 591 characters under three
// option sets, 1773 comparisons in all. The loop starts at 1, which leaves out the null character.
TEST(TextFolding, AsciiFastPathAgreesWithTheFullFold)
{
    // Every character below U+0250 (the fast paths) folds as through normalisation.
    for (char16_t c = 1; c < 0x250; ++c) {
        // The capital Z after the character gives FoldCase something to change in every string, so
        // a fast path also has to carry on correctly past the character under test.
        const QString s = QStringLiteral("a") + QChar(c) + QStringLiteral("Z");
        for (unsigned options : {unsigned(FoldCase), unsigned(FoldDiacritics), unsigned(FoldAll)}) {
            // Decomposition comes first, whatever the options: é becomes e plus U+0301, and only
            // then can the mark be dropped on its own. With FoldCase alone the mark stays in the
            // expected text.
            QString expected = s.normalized(QString::NormalizationForm_KD);
            if (options & FoldDiacritics) {
                QString kept;
                // as_const keeps the range-for from detaching the string.
                for (QChar ch : std::as_const(expected))
                    if (ch.category() != QChar::Mark_NonSpacing) kept.append(ch);
                expected = kept;
            }
            // Any ß left after toCaseFolded becomes "ss", in line with the "Straße" row of the
            // table above.
            if (options & FoldCase) expected = expected.toCaseFolded().replace(QChar(0xDF), QLatin1String("ss"));
            // An ASSERT, so the first mismatch ends the test instead of flooding the log; the code
            // point is printed in hex.
            ASSERT_EQ(foldString(s, options), expected) << "U+" << std::hex << int(c) << " options " << options;
        }
    }
}

// Equal constData pointers mean that both strings share one buffer, which implicit sharing allows
// only if foldString returned its input unchanged. Reading through constData does not detach.
TEST(TextFolding, AlreadyFoldedAsciiIsNotCopied)
{
    const QString folded = QString::fromLatin1("already folded");
    EXPECT_EQ(foldString(folded, FoldAll).constData(), folded.constData());
    const QString upper = QString::fromLatin1("Upper");
    // A capital has to be lowered, so the result needs its own buffer. The source string is still
    // alive here, so the addresses cannot match by reuse.
    EXPECT_NE(foldString(upper, FoldAll).constData(), upper.constData());
    // The same text is shared again without FoldCase: ASCII has no marks to remove.
    EXPECT_EQ(foldString(upper, FoldDiacritics).constData(), upper.constData());
}

TEST(TextFolding, CompareFolded)
{
    // expected is exactly -1, 0 or 1, so compareFolded has to return these values and not just a
    // number of the right sign.
    struct Case {
        QString a;
        QString b;
        unsigned options;
        int expected;
    };
    const Case cases[] = {
        {"Müller", "MULLER", FoldAll, 0},
        {"Müller", "muller", FoldAll, 0},
        {"Müller", "MULLER", FoldCase, 1},       // "mu\u0308ller" after "muller"
        {"Müller", "Muller", FoldDiacritics, 0},
        {"Straße", "STRASSE", FoldCase, 0},
        {"Åsa", "asa", FoldAll, 0},
        {"Åsa", "Bob", FoldAll, -1},             // among the A's
        {"Åsa", "Bob", 0, 1},                    // binary: Å after B
        {"abc", "ABD", FoldAll, -1},
        {"abc", "ab", FoldAll, 1},
        {"ab", "abc", FoldAll, -1},
        {"", "", FoldAll, 0},
        {"", "a", FoldAll, -1},
        {QStringLiteral("abc\u0301"), "ABC", FoldAll, 0},   // a trailing mark folds away
        {"ABC", QStringLiteral("abc\u0301"), FoldAll, 0},
        {QStringLiteral("abc\u0301"), "ABC", FoldCase, 1},
        {"abcé", "ABCE", FoldAll, 0},
        {"x", "X", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareFolded(c.a, c.b, c.options), c.expected)
            << c.a.toStdString() << " vs " << c.b.toStdString() << " options " << c.options;
        // The shortcut agrees with comparing the folded strings.
        const int full = QString::compare(foldString(c.a, c.options), foldString(c.b, c.options));
        // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1
        // before the comparison.
        EXPECT_EQ(compareFolded(c.a, c.b, c.options), full < 0 ? -1 : (full > 0 ? 1 : 0));
    }
}

} // namespace TextFoldingTests
