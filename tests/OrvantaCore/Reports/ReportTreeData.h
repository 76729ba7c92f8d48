#pragma once

#include <QByteArray>

// A small family in GEDCOM for the generators' tests: Johann Meyer (I1)
// with his parents Heinrich (I5) and Gesche, who is private (I6); his wife
// Anna Schmidt (I2) and their children Karl (I3, himself married to Lotte
// Weber, I7) and Maria (I4); a cited source; a note; a private event; a
// second marriage of Anna (to Otto Berg, I8); an occupation.
namespace ReportTreeData {

inline QByteArray meyerFamily()
{
    return QByteArrayLiteral(R"(0 HEAD
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Johann /Meyer/
1 SEX M
1 BIRT
2 DATE 12 MAR 1850
2 PLAC Bremen
2 SOUR @S1@
3 PAGE p. 12
1 CHR
2 DATE 20 MAR 1850
2 PLAC Bremen
1 OCCU Carpenter
2 DATE 1875
2 PLAC Bremen
1 RESI
2 DATE 1880
2 PLAC Altona
2 RESN privacy
1 DEAT
2 DATE 3 MAY 1910
2 PLAC Hamburg
2 NOTE Died of pneumonia.
1 BURI
2 PLAC Hamburg
1 FAMC @F0@
1 FAMS @F1@
0 @I2@ INDI
1 NAME Anna /Schmidt/
1 SEX F
1 BIRT
2 DATE 1852
1 DEAT
2 DATE ABT 1920
1 FAMS @F1@
1 FAMS @F3@
0 @I3@ INDI
1 NAME Karl /Meyer/
1 SEX M
1 BIRT
2 DATE 2 MAY 1876
2 PLAC Bremen
2 SOUR @S1@
3 PAGE p. 12
1 FAMC @F1@
1 FAMS @F2@
0 @I4@ INDI
1 NAME Maria /Meyer/
1 SEX F
1 BIRT
2 DATE 1878
1 FAMC @F1@
0 @I5@ INDI
1 NAME Heinrich /Meyer/
1 SEX M
1 BIRT
2 DATE 1820
1 DEAT
2 DATE 1890
1 FAMS @F0@
0 @I6@ INDI
1 NAME Gesche /Brand/
1 SEX F
1 RESN privacy
1 BIRT
2 DATE 1825
1 FAMS @F0@
0 @I7@ INDI
1 NAME Lotte /Weber/
1 SEX F
1 FAMS @F2@
0 @I8@ INDI
1 NAME Otto /Berg/
1 SEX M
1 BIRT
2 DATE 1849
1 FAMS @F3@
0 @F0@ FAM
1 HUSB @I5@
1 WIFE @I6@
1 CHIL @I1@
0 @F1@ FAM
1 HUSB @I1@
1 WIFE @I2@
1 MARR
2 DATE 3 JUN 1875
2 PLAC Bremen
2 SOUR @S1@
3 PAGE p. 40
1 DIV
2 DATE 1890
1 CHIL @I3@
1 CHIL @I4@
1 NOTE They lived on the Weserstraße.
0 @F2@ FAM
1 HUSB @I3@
1 WIFE @I7@
1 MARR
2 DATE 1900
0 @F3@ FAM
1 HUSB @I8@
1 WIFE @I2@
0 @S1@ SOUR
1 TITL Parish Register of Bremen
1 AUTH St. Ansgarii
0 TRLR
)");
}


// The events and places of a couple, for the whole-tree reports: places of
// every depth (a town and its country, a region alone, a town of a region, a
// cemetery of a county, a place without a country); Johann's occupation has
// neither date nor place, his burial no date; Gesche is private, and so is Anna's
// residence; Anna's birth is a year and her death about a year.
inline QByteArray meyerEventsAndPlaces()
{
    return QByteArrayLiteral(R"(0 HEAD
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Johann /Meyer/
1 SEX M
1 BIRT
2 DATE 12 MAR 1850
2 PLAC Bremen, Germany
3 MAP
4 LATI N53.0793
4 LONG E8.8017
1 CHR
2 DATE 20 MAR 1850
2 PLAC Bremen, Germany
1 OCCU Carpenter
1 RESI
2 DATE 1870
2 PLAC , , Bavaria, Germany
1 RESI
2 DATE 1875
2 PLAC Munich, Bavaria, Germany
1 EMIG
2 DATE 4 APR 1881
2 PLAC Hamburg, Germany
1 IMMI
2 DATE 22 APR 1881
2 PLAC Ellis Island
1 DEAT
2 DATE 3 MAY 1910
2 PLAC Milwaukee, Wisconsin, USA
1 BURI
2 PLAC Forest Home Cemetery, Milwaukee, Wisconsin, USA
1 FAMS @F1@
0 @I2@ INDI
1 NAME Anna /Schmidt/
1 SEX F
1 BIRT
2 DATE 1852
2 PLAC Hamburg, Germany
1 RESI
2 DATE 1890
2 PLAC Munich, Bavaria, Germany
2 RESN privacy
1 DEAT
2 DATE ABT 1920
2 PLAC Milwaukee, Wisconsin, USA
1 FAMS @F1@
0 @I3@ INDI
1 NAME Gesche /Brand/
1 SEX F
1 RESN privacy
1 BIRT
2 DATE 1825
2 PLAC Bremen, Germany
0 @F1@ FAM
1 HUSB @I1@
1 WIFE @I2@
1 MARR
2 DATE 3 JUN 1875
2 PLAC Munich, Bavaria, Germany
0 TRLR
)");
}

} // namespace ReportTreeData
