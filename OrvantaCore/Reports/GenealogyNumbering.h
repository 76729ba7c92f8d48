#pragma once

#include <QList>
#include <QString>

// The numbering systems of the genealogical reports (docs/report-generators.md).
//
// Ancestors: the Sosa-Stradonitz (Ahnentafel) numbers, where the person is 1,
// the father of n is 2n and the mother 2n + 1, so that a number alone tells
// the line: its generation is the count of its binary digits.
//
// Descendants: a descendant is named by the path from the person down to
// them, the position of each child among its parent's children (1 for the
// first born), so the person's second child's third child has the path
// {2, 3}. The systems write that path differently:
// - generation levels: the generation only (the person 1, children 2, ...);
// - d'Aboville: positions joined by full stops after the person's 1 ("1.2.3");
// - Henry: the positions as digits after the person's 1 ("123"); a tenth
//   child is X, later ones A, B, C... (X left out); past the letters, and in
//   the modified form for every position from ten on, the number in
//   brackets ("12(10)").
namespace GenealogyNumbering {

// --- Sosa-Stradonitz

// The father's and mother's numbers of n; 0 when they would not fit (n is
// beyond a 62-generation line) or n is no ancestor number.
qint64 sosaFather(qint64 n);
qint64 sosaMother(qint64 n);
// The child's number of an ancestor (n / 2); 0 for the person and invalid numbers.
qint64 sosaChild(qint64 n);
// The generation of a number: 1 for the person, 2 for the parents, ...;
// 0 for invalid numbers (below 1).
int sosaGeneration(qint64 n);
// Whether n is on the father's side of the person's line (its second
// binary digit from the top is 0): 2, 4, 5, 8...; false for the person.
bool sosaIsPaternal(qint64 n);

// --- descendants

enum class DescendantSystem {
    GenerationLevels = 0,
    DAboville = 1,
    Henry = 2,
    HenryModified = 3,
};
constexpr int DescendantSystemCount = 4;

// The number of the descendant at path (child positions from 1; empty for
// the person themself). Positions below 1 are written as they stand.
QString descendantNumber(const QList<int>& path, DescendantSystem system);
// One position as Henry numbering writes it ("7", "X", "A", "(10)").
QString henryDigit(int position, bool modified);

} // namespace GenealogyNumbering
