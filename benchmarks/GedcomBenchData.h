/*
 * Builds GEDCOM text in memory and writes it out whenever the buffer passes about a million
 * characters. Names, dates, places and links come from the record's index by division and
 * remainder, with no random numbers. Persons are written first, then families, sources,
 * repositories and notes, so a person points at records that come later in the file. The person
 * and family loops work out the same child links from opposite ends, so their formulas must change
 * together.
 */
#pragma once

// A synthetic GEDCOM file of a large tree for the import benchmark: persons
// with names, sex, birth, christening, death, occupation and residence
// (places with coordinates, citations with pages), families with marriages
// and children, shared sources, repositories and notes. Deterministic, so
// that runs compare.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace GedcomBench {

// Writes the file and answers its size in bytes; -1 when it cannot be written.
// With picture files (names beside the GEDCOM file), one person in twenty
// has a portrait among them.
inline qint64 writeSyntheticFile(const QString& path, int persons, const QStringList& pictureFiles = {})
{
    QFile file(path);
    // Without the Text flag, line ends stay a single \n on every platform, and so does the size.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
    // The remainders below repeat the lengths of these arrays as plain numbers (20, 8, 12, 10);
    // shortening an array without its remainder reads past its end.
    static const char* const given[] = {"Anna", "Maria", "Johan", "Erik", "Karin", "Lars", "Ingrid", "Nils", "Kristina", "Per",
                                        "Elsa", "Olof", "Brita", "Anders", "Sigrid", "Gustav", "Märta", "Hans", "Greta", "Jöns"};
    static const char* const second[] = {"Elisabet", "Charlotta", "Fredrik", "Wilhelm", "Sofia", "August", "Lovisa", "Magnus"};
    static const char* const stems[] = {"Berg", "Lund", "Ström", "Holm", "Dahl", "Sjö", "Ek", "Lind", "Ny", "Sand", "Fors", "Ås"};
    static const char* const endings[] = {"man", "gren", "qvist", "ström", "berg", "dal", "lind", "er", "kvist", "blad"};
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    static const char* const occupations[] = {"Farmer", "Blacksmith", "Carpenter", "Maid", "Soldier", "Miller", "Teacher", "Sailor"};
    static const char* const regions[] = {"Uppland", "Småland", "Värmland", "Dalarna", "Skåne", "Halland", "Närke", "Gästrikland"};
    constexpr int places = 3000, sources = 600, notes = 4000;

    auto placeLine = [&](int i) {
        // p % 12 and p / 12 together give each of the 3000 places its own name. For p = 25:
        // Lund2by, Holmdal socken, Småland, N55.3075, E11.0776. The text starts at level 2, so it
        // must follow a level 1 event.
        const int p = i % places;
        return QStringLiteral("2 PLAC %1by, %2 socken, %3, Sweden\n3 MAP\n4 LATI N%4\n4 LONG E%5\n")
            .arg(QString::fromUtf8(stems[p % 12]) + QString::number(p / 12))
            .arg(QString::fromUtf8(stems[(p / 7) % 12]) + QString::fromUtf8(endings[p % 10]))
            .arg(QString::fromUtf8(regions[p % 8]))
            .arg(55.0 + (p % 1000) * 0.0123, 0, 'f', 4)
            .arg(11.0 + (p / 3) % 1000 * 0.0097, 0, 'f', 4);
    };
    auto date = [&](int year, int i) {
        // Days stop at 28, so the date exists in every month; year 1600 with i = 10 gives 11 APR
        // 1600.
        return QStringLiteral("%1 %2 %3").arg(1 + i % 28).arg(QLatin1String(months[(i / 3) % 12])).arg(year);
    };
    auto citation = [&](int i) {
        // The remainder keeps the number within the source records written below: i = 605 cites
        // @S6@, Vol. 6, p. 206, QUAY 1.
        return QStringLiteral("2 SOUR @S%1@\n3 PAGE Vol. %2, p. %3\n3 QUAY %4\n").arg(1 + i % sources).arg(1 + i % 40).arg(1 + i % 400).arg(i % 4);
    };

    QString out;
    out.reserve(1 << 20);
    auto flush = [&] {
        file.write(out.toUtf8());
        out.clear();
    };
    out += QStringLiteral("0 HEAD\n1 SOUR BENCH\n2 NAME Synthetic tree\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
                          "1 SUBM @U1@\n0 @U1@ SUBM\n1 NAME Bench\n");
    // Generation by generation: person i's parents are the family (i - 1) / 3
    // of the generation before; every third person opens a family of its own.
    const int families = persons / 3;
    for (int i = 0; i < persons; ++i) {
        const bool female = i % 2;
        const int year = 1600 + (i * 300) / persons;
        // Neighbours in pairs share a surname, and the ending changes every 24 persons: i = 50
        // gives Lund + qvist. The stems hold non-ASCII letters, hence fromUtf8.
        const QString surname = QString::fromUtf8(stems[(i / 2) % 12]) + QString::fromUtf8(endings[(i / 24) % 10]);
        const QString first = QString::fromUtf8(given[(i * 7) % 20]) + QLatin1Char(' ') + QString::fromUtf8(second[i % 8]);
        out += QStringLiteral("0 @I%1@ INDI\n1 NAME %2 /%3/\n2 GIVN %2\n2 SURN %3\n1 SEX %4\n").arg(i + 1).arg(first, surname).arg(female ? 'F' : 'M');
        out += QStringLiteral("1 BIRT\n2 DATE %1\n").arg(date(year, i)) + placeLine(i) + citation(i);
        if (i % 2 == 0) out += QStringLiteral("1 CHR\n2 DATE %1\n").arg(date(year, i + 3)) + placeLine(i + 1);
        // Four persons in five get a death, at 40 to 84 years by the difference of years.
        if (i % 5 != 0) out += QStringLiteral("1 DEAT\n2 DATE %1\n").arg(date(year + 40 + i % 45, i + 11)) + placeLine(i + 7) + citation(i + 5);
        if (i % 3 == 0) out += QStringLiteral("1 OCCU %1\n2 DATE ABT %2\n").arg(QLatin1String(occupations[i % 8])).arg(year + 25);
        if (i % 4 == 0) out += QStringLiteral("1 RESI\n2 DATE %1\n").arg(year + 30) + placeLine(i + 13);
        // The inverse of the CHIL lines below: i = 10 gives (10 - 3) / 3 + 1 = F3. The first three
        // persons have no parents.
        if (i >= 3) out += QStringLiteral("1 FAMC @F%1@\n").arg((i - 3) / 3 + 1);
        // With 10 persons there are 3 families, so i = 9 gets no link to an F4 that is never
        // written.
        if (i % 3 == 0 && i / 3 < families) out += QStringLiteral("1 FAMS @F%1@\n").arg(i / 3 + 1);
        if (i % 10 == 0) out += QStringLiteral("1 NOTE @N%1@\n").arg(1 + i % notes);
        // The emptiness test also guards the remainder against a division by zero. Portraits take
        // the files in turn and start over at the end of the list.
        if (!pictureFiles.isEmpty() && i % 20 == 0)
            out += QStringLiteral("1 OBJE\n2 FILE %1\n3 FORM jpg\n3 TITL Portrait of %2\n").arg(pictureFiles.at((i / 20) % pictureFiles.size()), first);
        if (i % 25 == 0) out += QStringLiteral("1 NOTE Remembered as a kind neighbour;\n2 CONT the parish book mentions %1 twice.\n").arg(first);
        // Checked between whole records, so the buffer can pass the limit by one record.
        if (out.size() > (1 << 20)) flush();
    }
    for (int f = 0; f < families; ++f) {
        const int partner = f * 3;
        out += QStringLiteral("0 @F%1@ FAM\n1 HUSB @I%2@\n").arg(f + 1).arg(partner + 1);
        if (partner + 2 <= persons) out += QStringLiteral("1 WIFE @I%1@\n").arg(partner + 2);
        for (int c = 0; c < 3; ++c) {
            // The last family may be cut short: with 10 persons, f = 2 would have children 9 to 11
            // but lists only 9, as @I10@.
            const int child = 3 * (f + 1) + c;
            if (child < persons) out += QStringLiteral("1 CHIL @I%1@\n").arg(child + 1);
        }
        // The same formula as the birth year, 25 years on, so the person in HUSB marries at 25.
        const int year = 1625 + (partner * 300) / persons;
        out += QStringLiteral("1 MARR\n2 DATE %1\n").arg(date(year, f)) + placeLine(f + 5) + citation(f);
        if (out.size() > (1 << 20)) flush();
    }
    // Titles repeat, only the ids are unique: s = 0 and s = 60 are both Bergman, volume 1.
    for (int s = 0; s < sources; ++s)
        out += QStringLiteral("0 @S%1@ SOUR\n1 TITL Parish register of %2, volume %3\n1 AUTH %2 parish\n1 PUBL Parish archive\n1 REPO @R%4@\n")
                   .arg(s + 1)
                   .arg(QString::fromUtf8(stems[s % 12]) + QString::fromUtf8(endings[s % 10]))
                   .arg(1 + s / 120)
                   .arg(1 + s % 20);
    for (int r = 0; r < 20; ++r) out += QStringLiteral("0 @R%1@ REPO\n1 NAME Regional archive %1\n1 ADDR Archive street %1\n").arg(r + 1);
    // CONC joins without a space, so the second space after the tag belongs to the text.
    for (int n = 0; n < notes; ++n)
        out += QStringLiteral("0 @N%1@ NOTE Research note %1: the household examination rolls give this family under two spellings,\n"
                              "1 CONC  which the clerk corrected in the margin.\n")
                   .arg(n + 1);
    out += QStringLiteral("0 TRLR\n");
    // Writes what is left below the limit; it must come before the size is read.
    flush();
    return file.size();
}

} // namespace GedcomBench
