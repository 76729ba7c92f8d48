#pragma once

#include <QString>

// The shape of a date text as the charts and reports phrase it: a range
// between two dates, a period from one date to another, an open period, or
// one date (with or without a qualifier). Each caller's own words come after.
struct DateTextShape {
    enum class Kind { Empty, Between, FromTo, From, To, Single };
    Kind kind = Kind::Empty;
    QString first;  // the one date, or the first of two
    QString second; // the second of two
    QString text;   // the whole text, simplified

    // "BET 1850 AND 1852", "between 1850 and 1852", "FROM 1850 TO 1852",
    // "FROM 1850", "TO 1852", anything else as Single. A From or To whose
    // rest is no date ("To be confirmed") is for the caller to tell.
    static DateTextShape of(const QString& dateText);
};
