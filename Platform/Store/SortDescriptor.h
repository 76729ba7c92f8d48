#pragma once

#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace Platform {

class KeyValueCoding;

// Orders objects by the value of a key path.
//
// Values of unlike types order by kind: NULL first, then numbers (booleans as
// 0/1, integers and doubles numerically, NaN after every other number), then
// strings, then dates (chronologically; a QDate counts from its start in UTC),
// then everything else (objects, lists, data), which compare equal. Descending
// reverses the whole order, so NULL comes last.
//
// Strings, by comparison:
//  - Compare: binary order of the UTF-16 code units.
//  - CaseInsensitiveCompare: binary order of foldString(s, FoldCase); strings
//    that differ only in case are equal (a stable sort keeps their order).
//  - LocalizedCaseInsensitiveCompare: foldString(s, FoldAll) first, so "Åsa"
//    sorts among the A's and "müller" next to "Muller"; ties by the unfolded
//    strings, so that the order is total.
//  - LocalizedCompare: as LocalizedCaseInsensitiveCompare, but ties are broken
//    first by the case-folded strings with their diacritics (unaccented before
//    accented), then by the unfolded strings.
//  - LocalizedStandardCompare: the FoldAll forms with runs of ASCII digits
//    compared by their numeric value ("Item 2" < "Item 10"), ties by the
//    unfolded strings.
//  - NumericCompare: the unfolded strings with digit runs compared numerically.
// The folding is the store's one fold (TextFolding.h), so these orders agree
// with [cd] comparisons and the folded SQL columns; they are not a locale's
// collation.
//
// With several descriptors, the tie-breaks come last: rows are ordered by every
// descriptor's folded comparison first, and only rows equal in all of them by
// the tie-breaks, descriptor by descriptor. So "MULLER, Anna" sorts before
// "muller, Hans" by last and first name, and the order is still total.
class SortDescriptor {
public:
    enum Comparison {
        Compare,
        CaseInsensitiveCompare,
        LocalizedCompare,
        LocalizedCaseInsensitiveCompare,
        LocalizedStandardCompare,
        NumericCompare,
    };

    SortDescriptor() = default;
    SortDescriptor(QString key, bool ascending = true, Comparison comparison = Compare);
    static SortDescriptor sortDescriptorWithKey(const QString& key, bool ascending = true, Comparison comparison = Compare);

    const QString& key() const { return key_; }
    bool ascending() const { return ascending_; }
    Comparison comparison() const { return comparison_; }

    SortDescriptor reversedSortDescriptor() const;

    // <0 when a sorts before b under this descriptor (ascending or not), 0, >0.
    // A null object has NULL values. The key "self" names the object itself;
    // "self.x" is "x".
    int compareObjects(const KeyValueCoding* a, const KeyValueCoding* b) const;
    // Ascending order of two values: -1, 0 or 1.
    static int compareValues(const QVariant& a, const QVariant& b, Comparison comparison);

    bool operator==(const SortDescriptor& other) const
    {
        return key_ == other.key_ && ascending_ == other.ascending_ && comparison_ == other.comparison_;
    }

private:
    QString key_;
    bool ascending_ = true;
    Comparison comparison_ = Compare;
};

// Sorts objects, stably, by the descriptors in turn. Each object's values are
// read and folded once before sorting.
void sortObjects(QList<Ref<Object>>& objects, const QList<SortDescriptor>& descriptors);

// Sorts plain values (or objects in QVariants), stably. The key "self" (or an
// empty key) is the value itself; "self.intValue", "self.doubleValue",
// "self.boolValue", "self.stringValue", "self.lowercaseString",
// "self.uppercaseString" and "self.length" convert it first (a string's
// intValue reads its leading number, as Cocoa does); other keys are read from
// objects through key-value coding and from maps by key.
//
// Strings that a comparison calls equal but that differ ("Anna", "anna") are
// ordered by a tie-break. The store's order applies every descriptor's first
// comparison and then the tie-breaks; `eachDescriptorSettlesTies` applies each
// descriptor's tie-break before the next descriptor, which is the order of
// comparing two objects descriptor by descriptor (as the array controller does).
void sortVariants(QVariantList& values, const QList<SortDescriptor>& descriptors, bool eachDescriptorSettlesTies = false);

} // namespace Platform
