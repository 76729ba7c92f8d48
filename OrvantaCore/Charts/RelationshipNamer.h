#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One way from a person to a relative: the steps taken (to a parent, to a
// child, to a partner) and what the naming needs to know about the persons.
struct RelationshipPath {
    enum Step { ToParent, ToChild, ToPartner };
    QList<Step> steps;
    bool targetIsFemale = false;
    // Brothers and sisters on the path share one parent only.
    bool halfBlood = false;
};

// How a relative is related to a person: through the nearest common
// ancestor (up generations from the person, down to the relative), through
// a partner, or both.
struct Kinship {
    enum class Sex { Male, Female, Unknown };
    enum class Via {
        Blood,            // up to the common ancestor, down to the relative
        Partner,          // the person's own partner (up and down unused)
        PartnersRelative, // a blood relative (up, down) of the person's partner
        RelativesPartner, // the partner of a blood relative (up, down)
        Other,            // any longer chain of marriages
    };
    Via via = Via::Blood;
    int up = 0;
    int down = 0;
    // Brothers and sisters at the top of the two lines share one parent only.
    bool half = false;
    // For a partner: a marriage is recorded.
    bool married = true;
    Sex sex = Sex::Unknown;

    static Kinship blood(int up, int down, Sex sex, bool half = false)
    {
        Kinship k;
        k.up = up;
        k.down = down;
        k.sex = sex;
        k.half = half;
        return k;
    }
    static Kinship through(Via via, int up, int down, Sex sex)
    {
        Kinship k = blood(up, down, sex);
        k.via = via;
        return k;
    }
};

// The name of a kinship in a chart or report language (English, German,
// French, Spanish): "great-grandmother", "second cousin once removed",
// "half-brother", "sister-in-law"; "Urgroßmutter", "Cousine 2. Grades";
// "arrière-grand-mère", "cousin issu de germain"; "bisabuela", "primo
// segundo". Each term has a male, a female and a neutral form (for a
// relative whose sex is unknown).
//
// The relationship chart and the kinship report both name through it, so a
// relative is called the same on either. The words are a table of their own
// ("RelationshipNames_<language>", keys "Relationship_..."): a term for a
// count where the language has one of its own ("_parent_3_f"), else the
// language's pattern for any count ("_parent_n_f", %1 the ordinal of the
// count of greats), and patterns that wrap a term: half relations, in-laws,
// relatives by marriage and step relations. A language without a text takes
// the English one. A pattern that puts the term
// straight after a letter makes a compound, and the term's first letter is
// lower-cased ("Schwieger%1" and "Großvater" give "Schwiegergroßvater").
class RelationshipNamer {
public:
    explicit RelationshipNamer(const QString& localizationIdentifier);

    QString name(const Kinship& kinship) const;

    // The kinship of the last person of a chain of relatives to its first
    // (the relationship chart's path). A chain that is neither blood nor one
    // marriage away is Via::Other ("related by marriage").
    static Kinship kinshipForPath(const RelationshipPath& path);

    // n as an ordinal number in the language: "3rd", "3.", "3e", "3.º".
    QString ordinal(int n, Kinship::Sex sex) const;

private:
    QString text(const QString& key) const;
    // "_<term>_<count>_<sex>", else "_<term>_n_<sex>" with the ordinal of
    // count − greatsFrom put in.
    QString counted(const QString& term, int count, int greatsFrom, Kinship::Sex sex) const;
    QString term(const QString& term, Kinship::Sex sex) const;
    // The pattern's %1 replaced by what.
    static QString wrap(const QString& pattern, const QString& what);
    QString bloodName(int up, int down, bool half, Kinship::Sex sex) const;

    QString language_;
    mutable QHash<QString, QString> texts_;
};
