/*
 * Does integer arithmetic on ancestor numbers and writes paths of child positions as strings. The
 * functions keep no state and build on each other: mother on father, line side on generation,
 * Henry numbers on single digits.
 */
#include "OrvantaCore/Reports/GenealogyNumbering.h"

#include <bit>
#include <limits>

namespace GenealogyNumbering {

qint64 sosaFather(qint64 n)
{
    // The limit is 2^62 - 1, so that 2n + 1 still fits as well: sosaMother adds its 1 without a
    // range test of its own.
    if (n < 1 || n > (std::numeric_limits<qint64>::max() - 1) / 2) return 0;
    return 2 * n;
}

qint64 sosaMother(qint64 n)
{
    const qint64 father = sosaFather(n);
    return father ? father + 1 : 0;
}

qint64 sosaChild(qint64 n)
{
    return n >= 2 ? n / 2 : 0;
}

int sosaGeneration(qint64 n)
{
    if (n < 1) return 0;
    return int(std::bit_width(quint64(n)));
}

bool sosaIsPaternal(qint64 n)
{
    const int generation = sosaGeneration(n);
    if (generation < 2) return false;
    // Brings the second highest bit down to the lowest place: 5 is 101 in generation 3, shifted by
    // 1 it ends in 0, so paternal; 6 is 110 and ends in 1, so maternal.
    return ((quint64(n) >> (generation - 2)) & 1) == 0;
}

QString henryDigit(int position, bool modified)
{
    if (position >= 1 && position <= 9) return QString::number(position);
    if (!modified && position == 10) return QStringLiteral("X");
    // A to Z without X, which stands for the tenth child.
    if (!modified && position >= 11 && position <= 35) {
        int letter = position - 11;  // 0 = A
        // Position 33 gives 22, a W; position 34 gives 23, which would be X, and moves on to Y.
        if (letter >= 'X' - 'A') ++letter;
        return QString(QChar(char16_t('A' + letter)));
    }
    return QLatin1Char('(') + QString::number(position) + QLatin1Char(')');
}

QString descendantNumber(const QList<int>& path, DescendantSystem system)
{
    switch (system) {
    case DescendantSystem::GenerationLevels:
        return QString::number(path.size() + 1);
    case DescendantSystem::DAboville: {
        QString number = QStringLiteral("1");
        for (int position : path) number += QLatin1Char('.') + QString::number(position);
        return number;
    }
    case DescendantSystem::Henry:
    case DescendantSystem::HenryModified: {
        QString number = QStringLiteral("1");
        for (int position : path) number += henryDigit(position, system == DescendantSystem::HenryModified);
        return number;
    }
    }
    return QString();
}

} // namespace GenealogyNumbering
