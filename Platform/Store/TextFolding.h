#pragma once

#include <QString>

namespace Platform {

// The one text fold of the object store. Every comparison that ignores case or
// diacritics goes through it, in memory and in SQL alike:
//
//  - searchable text attributes keep foldString(value, FoldAll) in a side
//    column (NULL where the value is NULL), so that SQL compares folded text;
//  - predicate operators with [c], [d] or [cd] compare the folded forms of
//    both sides (constant operands are folded once, when the predicate is
//    parsed; the object's value once per evaluation);
//  - the "localized" sort comparisons order by the FoldAll form first and then,
//    so that the order is total and stable, by the unfolded strings.
//
// The fold is: compatibility decomposition (NFKD), then, with FoldDiacritics,
// every non-spacing mark (general category Mn) dropped, then, with FoldCase,
// Unicode case folding (QString::toCaseFolded, i.e. simple folding) plus the
// one full folding that matters for names: "ß" and "ẞ" become "ss", so that
// "Straße" and "STRASSE" compare equal ignoring case. Compatibility
// decomposition also turns ligatures ("ﬁ"), full-width forms and the like into
// their plain letters; it is applied whichever options are given, so even a
// case-only fold decomposes "é" into "e" + U+0301 (both sides alike).
enum FoldOption : unsigned { FoldCase = 1, FoldDiacritics = 2, FoldAll = 3 };

// The folded form of s. Options 0 gives s unchanged. ASCII text takes a fast
// path that returns s itself (no copy) when nothing changes.
QString foldString(const QString& s, unsigned options = FoldAll);

// Compares a and b after folding both: <0, 0 or >0, in binary (UTF-16 code
// unit) order of the folded forms; 0 means equal once folded (no tie-break).
// ASCII prefixes are compared without folding or allocating.
int compareFolded(const QString& a, const QString& b, unsigned options);

// True when every code unit of s is below 0x80.
bool isAsciiText(const QString& s);

} // namespace Platform
