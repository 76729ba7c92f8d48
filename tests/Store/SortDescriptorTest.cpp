/*
 * Checks how sort descriptors compare single values and how they order whole lists of objects or
 * plain values. The comparison table feeds pairs straight to compareValues in both directions. The
 * object test sorts seven hand-made rows by several descriptor lists, then sorts thousands of
 * copies and holds the result against std::stable_sort. The last test sorts bare variants, where a
 * key path starting at "self" stands for the value being sorted. The expected lists rest on the
 * sort being stable, so the order in which rows are added matters.
 */
#include "Platform/Store/SortDescriptor.h"

#include "Platform/Base/Object.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>

namespace SortDescriptorTests {

using namespace Platform;

namespace SortDescriptorTestFixture {

// The tag lies outside the key-value map, so a row can be told apart after a sort even when its
// keys all equal another's. A key missing from the map yields an invalid QVariant, which the
// descriptors treat as NULL.
class Row : public Object {
public:
    Row(int tag, QVariantMap values) : tag(tag), values_(std::move(values)) {}
    QVariant valueForKey(const QString& key) const override { return values_.value(key); }
    const int tag;

private:
    QVariantMap values_;
};

// The cast is unchecked: each object in the list must be a Row.
QList<int> tagsOf(const QList<Ref<Object>>& objects)
{
    QList<int> tags;
    for (const Ref<Object>& o : objects) tags.append(static_cast<Row*>(o.get())->tag);
    return tags;
}

// An invalid variant would otherwise print the same as an empty string, so it gets a marker of its
// own.
QStringList stringsOf(const QVariantList& values)
{
    QStringList out;
    for (const QVariant& v : values) out.append(v.isValid() ? v.toString() : QStringLiteral("<null>"));
    return out;
}

} // namespace SortDescriptorTestFixture

using namespace SortDescriptorTestFixture;

TEST(SortDescriptor, ComparesValuesByComparison)
{
    using C = SortDescriptor;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QDateTime early(QDate(1900, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime late(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    struct Case {
        QVariant a;
        QVariant b;
        C::Comparison comparison;
        int expected;
    };
    // Localized case: "Straße" and "strasse" fold to the same text, so the unfolded texts decide,
    // and S before s gives -1. Against "Strasse" the first difference is ß against s, which gives
    // 1. The largest quint64 against the largest qint64 shows that unsigned values must not be
    // squeezed into a signed type, and the long x numbers exceed 64 bits, so digit runs cannot be
    // compared by parsing them into an integer.
    const Case cases[] = {
        // Kinds, nulls first.
        {QVariant(), "a", C::Compare, -1},
        {QString(), "", C::Compare, -1},
        {QVariant(), QVariant(), C::Compare, 0},
        {qint64(5), "5", C::Compare, -1},          // numbers before strings
        {"z", early, C::Compare, -1},              // strings before dates
        {early, QVariant::fromValue(ObjectRef()), C::Compare, 1}, // a null object is NULL
        // Numbers across types.
        {qint64(2), 2.0, C::Compare, 0},
        {qint64(2), 2.5, C::Compare, -1},
        {true, qint64(1), C::Compare, 0},
        {false, 0.5, C::Compare, -1},
        {std::numeric_limits<quint64>::max(), std::numeric_limits<qint64>::max(), C::Compare, 1},
        {nan, 1.0e300, C::Compare, 1},             // NaN after every number
        {nan, nan, C::Compare, 0},
        // Dates.
        {early, late, C::Compare, -1},
        {QDate(1950, 6, 1), late, C::Compare, -1},
        // Strings.
        {"B", "a", C::Compare, -1},                // binary: upper case first
        {"B", "a", C::CaseInsensitiveCompare, 1},
        {"a", "A", C::CaseInsensitiveCompare, 0},
        {"Åsa", "Bob", C::Compare, 1},
        {"Åsa", "Bob", C::LocalizedCaseInsensitiveCompare, -1},
        {"Åsa", "asa", C::LocalizedCaseInsensitiveCompare, 1}, // equal folded, then unfolded
        {"asa", "Åsa", C::LocalizedCaseInsensitiveCompare, -1},
        {"Asa", "asa", C::LocalizedCaseInsensitiveCompare, -1},
        {"müller", "Muller", C::LocalizedCaseInsensitiveCompare, 1},
        {"Müller", "Mullers", C::LocalizedCaseInsensitiveCompare, -1},
        {"Åsa", "Asa", C::LocalizedCompare, 1},    // accent as the tie-break
        {"ásá", "Asa", C::LocalizedCompare, 1},    // accent before case
        {"Straße", "strasse", C::LocalizedCaseInsensitiveCompare, -1},
        {"Straße", "Strasse", C::LocalizedCaseInsensitiveCompare, 1},
        {"Item 2", "Item 10", C::Compare, 1},
        {"Item 2", "Item 10", C::LocalizedStandardCompare, -1},
        {"item 2", "Item 10", C::LocalizedStandardCompare, -1},
        {"Item 02", "Item 2", C::LocalizedStandardCompare, -1}, // equal numbers: then unfolded
        {"2", "10", C::NumericCompare, -1},
        {"10", "9", C::NumericCompare, 1},
        {"a2b", "a2a", C::NumericCompare, 1},
        {"x99999999999999999999999", "x100000000000000000000000", C::NumericCompare, -1},
        {"b", "A", C::NumericCompare, 1},          // numeric compare keeps case
    };
    for (const Case& c : cases) {
        // The result is compared for equality, not by sign, so compareValues has to return exactly
        // -1, 0 or 1.
        EXPECT_EQ(SortDescriptor::compareValues(c.a, c.b, c.comparison), c.expected)
            << c.a.toString().toStdString() << " vs " << c.b.toString().toStdString() << " comparison " << c.comparison;
        // Swapping the operands must flip the sign and leave 0 alone; a sort needs that symmetry.
        EXPECT_EQ(SortDescriptor::compareValues(c.b, c.a, c.comparison), -c.expected) << "reversed";
    }
}

TEST(SortDescriptor, SortsObjectsByDescriptorsInTurnStably)
{
    // Tags run from 1 in the order of adding, so the row with tag t sits at rows[t - 1]. The
    // lookups further down depend on this.
    QList<Ref<Object>> rows;
    auto add = [&](int tag, QVariant last, QVariant first, QVariant age) {
        rows.append(make<Row>(tag, QVariantMap{{"lastName", last}, {"firstName", first}, {"age", age}}));
    };
    add(1, "Müller", "Hans", 40);
    add(2, "muller", "anna", 30);
    add(3, "MULLER", "Anna", 50);
    add(4, "Åberg", "Zoë", QVariant());
    add(5, QVariant(), "Bob", 20);
    add(6, "Zander", "Åsa", 30.5);
    add(7, "muller", "anna", 30); // equal to 2 in every key: stays after it

    using C = SortDescriptor;
    struct Case {
        QList<SortDescriptor> descriptors;
        QList<int> expected;
    };
    // With last name alone, descending, rows 2 and 7 come before 1 because the unfolded "muller"
    // is greater than "Müller". With first name added, ascending, row 1 comes after them: the
    // folded last names tie, and Hans against anna is settled before any unfolded text is looked
    // at. Descending order is not the ascending list reversed, since 2 stays ahead of 7 either
    // way. Under CaseInsensitiveCompare 2, 3 and 7 are equal and keep the order of adding, and an
    // unknown key makes every row equal.
    const Case cases[] = {
        {{C("lastName", true, C::LocalizedCaseInsensitiveCompare), C("firstName", true, C::LocalizedCaseInsensitiveCompare)},
         {5, 4, 3, 2, 7, 1, 6}},
        {{C("lastName", false, C::LocalizedCaseInsensitiveCompare)}, {6, 2, 7, 1, 3, 4, 5}},
        {{C("lastName", true, C::Compare)}, {5, 3, 1, 6, 2, 7, 4}},
        {{C("age")}, {4, 5, 2, 7, 6, 1, 3}},
        {{C("age", false)}, {3, 1, 6, 2, 7, 5, 4}},
        {{C("lastName", true, C::CaseInsensitiveCompare)}, {5, 4, 2, 3, 7, 1, 6}},
        {{C("noSuchKey")}, {1, 2, 3, 4, 5, 6, 7}},
        {{}, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        QList<Ref<Object>> sorted = rows;
        sortObjects(sorted, c.descriptors);
        EXPECT_EQ(tagsOf(sorted), c.expected) << (c.descriptors.isEmpty() ? "" : c.descriptors.first().key().toStdString());

        // The same rows many times over in a scrambled order (large sorts
        // take another path): each copy goes where its original went, and
        // copies of rows equal in every key keep their order among them.
        const auto equalInEveryKey = [&](const Object* a, const Object* b) {
            // With no descriptors the loop has nothing to reject, so all rows count as equal and
            // the expected result is the input order.
            for (const SortDescriptor& d : c.descriptors)
                if (d.compareObjects(a, b) != 0) return false;
            return true;
        };
        QHash<int, int> placeOfOriginal; // tag → place of the first equal original in the expected order
        // Equal rows share one place. Sorting by age gives 4, 5, 2, 7, 6, 1, 3: row 2 gets place
        // 2, row 7 takes over that 2, and row 6 gets its own index 4.
        for (int i = 0; i < int(c.expected.size()); ++i) {
            const Object* row = rows[c.expected[i] - 1].get();
            int place = i;
            for (int k = 0; k < i; ++k)
                if (equalInEveryKey(rows[c.expected[k] - 1].get(), row)) {
                    place = placeOfOriginal.value(c.expected[k]);
                    break;
                }
            placeOfOriginal.insert(c.expected[i], place);
        }
        QList<Ref<Object>> many;
        QList<int> originals;
        quint32 state = 12345;
        for (int i = 0; i < 6000; ++i) {
            // Unsigned arithmetic wraps, so this generator yields the same sequence on each run.
            // The row is picked from the upper bits because the low bits of such a generator
            // repeat after short periods.
            state = state * 1103515245u + 12345u;
            const int original = int((state >> 16) % 7);
            const auto* row = static_cast<Row*>(rows[original].get());
            // The copy's tag is its position in the input, which makes the sorted tags directly
            // comparable with a permutation of 0 to 5999.
            many.append(make<Row>(i, QVariantMap{{"lastName", row->valueForKey("lastName")},
                                                  {"firstName", row->valueForKey("firstName")},
                                                  {"age", row->valueForKey("age")}}));
            originals.append(row->tag);
        }
        QList<int> expectedMany(6000);
        std::iota(expectedMany.begin(), expectedMany.end(), 0);
        // Comparing places only, and leaving ties to stable_sort, keeps copies of equal rows in
        // input order.
        std::stable_sort(expectedMany.begin(), expectedMany.end(), [&](int a, int b) {
            return placeOfOriginal.value(originals[a]) < placeOfOriginal.value(originals[b]);
        });
        sortObjects(many, c.descriptors);
        EXPECT_EQ(tagsOf(many), expectedMany);
    }

    // compareObjects orders as the sort does.
    const SortDescriptor byLast("lastName", true, C::LocalizedCaseInsensitiveCompare);
    // rows[4] is the row without a last name and rows[0] is Müller. Reversing the descriptor also
    // moves NULL to the end, and a null object pointer sorts like a missing value.
    EXPECT_LT(byLast.compareObjects(rows[4].get(), rows[0].get()), 0);             // NULL first
    EXPECT_GT(byLast.reversedSortDescriptor().compareObjects(rows[4].get(), rows[0].get()), 0);
    EXPECT_EQ(byLast.compareObjects(rows[1].get(), rows[6].get()), 0);
    EXPECT_LT(byLast.compareObjects(nullptr, rows[0].get()), 0);
    EXPECT_FALSE(byLast.reversedSortDescriptor().ascending());
    EXPECT_EQ(byLast.reversedSortDescriptor().reversedSortDescriptor(), byLast);
    EXPECT_EQ(SortDescriptor::sortDescriptorWithKey("age", false).key(), QStringLiteral("age"));
}

TEST(SortDescriptor, SortsPlainValuesBySelf)
{
    using C = SortDescriptor;
    struct Case {
        QVariantList values;
        QList<SortDescriptor> descriptors;
        QStringList expected;
    };
    // The conversions read a leading number: " 9" counts as 9 and "10 apples" as 10, while "abc"
    // and "x" sort below the positive numbers. Under lowercaseString "b" and "B" are equal, so
    // they keep their input order.
    const Case cases[] = {
        {{"Item 10", "Item 2", "item 1", "Item 2"}, {C("self", true, C::LocalizedStandardCompare)},
         {"item 1", "Item 2", "Item 2", "Item 10"}},
        {{"10", "9", "100", "abc"}, {C("self.intValue")}, {"abc", "9", "10", "100"}},
        {{" 9", "-3", "10 apples"}, {C("self.integerValue", false)}, {"10 apples", " 9", "-3"}},
        {{"1.5", "1.25", "x"}, {C("self.doubleValue")}, {"x", "1.25", "1.5"}},
        {{"b", "B", "a"}, {C("self.lowercaseString")}, {"a", "b", "B"}},
        {{"Öl", "Ober", "Zeh", QVariant()}, {C("self", true, C::LocalizedCaseInsensitiveCompare)},
         {"<null>", "Ober", "Öl", "Zeh"}},
        {{"Öl", "Ober", "Zeh", QVariant()}, {C("self", false, C::LocalizedCaseInsensitiveCompare)},
         {"Zeh", "Öl", "Ober", "<null>"}},
        {{QVariantMap{{"n", "b"}}, QVariantMap{{"n", "a"}}}, {C("n")}, {"", ""}},
    };
    for (const Case& c : cases) {
        QVariantList values = c.values;
        sortVariants(values, c.descriptors);
        // A map has no text form, so stringsOf could not show which one came first. This case
        // looks inside the first map instead, and its expected strings are not compared.
        if (c.values.first().metaType().id() == QMetaType::QVariantMap) {
            EXPECT_EQ(values.first().toMap().value("n").toString(), QStringLiteral("a"));
            continue;
        }
        EXPECT_EQ(stringsOf(values), c.expected) << c.descriptors.first().key().toStdString();
    }
}

} // namespace SortDescriptorTests
