#pragma once

#include "Platform/Base/Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

namespace Platform {
class ManagedObjectContext;
}

// The days a date text of the tree allows, as Julian day numbers, both ends
// included. A plain day is one day; a month or a year alone every day of it;
// "ABT", "CA", "EST", "CAL" widen the date by aboutMarginYears on each side;
// "BEF x" is open to the past and "AFT x" to the future (x itself excluded
// from neither: "before 1850" may mean a day of 1850 as typed); "BET x AND y"
// and "FROM x TO y" run from the first day of x to the last of y; "FROM x"
// and "TO y" are open on the other side. A text that is no date allows any
// day (valid false), so nothing is ever concluded from it.
//
// The checks conclude a fault only when every pair of days the two texts
// allow makes it one: an imprecise date never gives a false finding, it
// only hides a fault it cannot prove.
struct PlausibleDate {
    static constexpr qint64 kOpenPast = std::numeric_limits<qint64>::min() / 4;
    static constexpr qint64 kOpenFuture = std::numeric_limits<qint64>::max() / 4;
    static constexpr int aboutMarginYears = 2;

    bool valid = false;
    qint64 earliest = kOpenPast;
    qint64 latest = kOpenFuture;

    static PlausibleDate of(const QString& dateText);
    // The day years whole years after (before, negative) day, for an open
    // end the end itself.
    static qint64 addYears(qint64 day, int years);
    static qint64 addMonths(qint64 day, int months);
    // Whole years from day from to day to (negative when to comes first).
    static int wholeYears(qint64 from, qint64 to);

    bool isOpenPast() const { return earliest <= kOpenPast; }
    bool isOpenFuture() const { return latest >= kOpenFuture; }
    // Every day of this lies before every day of other.
    bool certainlyBefore(const PlausibleDate& other) const
    {
        return valid && other.valid && !isOpenFuture() && !other.isOpenPast() && latest < other.earliest;
    }
};

// Limits of the checks (the report's options of the same names).
struct PlausibilityThresholds {
    int minimumParentAge = 13;
    int maximumMotherAge = 55;
    int maximumFatherAge = 80;
    int minimumMarriageAge = 12;
    int maximumAge = 110;
    int maximumPartnerAgeGap = 25;
    // Children of one mother born closer together than this are implausible,
    // unless born on the same or the next day (twins, a birth over midnight).
    static constexpr int minimumSiblingSpacingDays = 270;
    // A child may be born this long after the father died.
    static constexpr int posthumousBirthMonths = 10;
};

// The tree as the checks read it: every person, family, child link and
// dated event, read in a few statements instead of object by object.
// Private events and private families are left out; private persons are
// kept (the report decides what it shows).
class PlausibilityTree {
public:
    struct Event {
        qint64 type = 0;
        QString date;
        PlausibleDate span;
    };
    struct Person {
        qint64 id = 0;
        bool female = false;
        bool isPrivate = false;
        bool hasDeathEvent = false;
        qint64 cachedBirthDay = 0; // Julian day of the stored birth date, 0 for none
        QString name; // as stored ("cached_fullName")
        QString sortingName;
        std::vector<Event> events; // dated person events, in the order of their IDs
        // The first event of each life type, -1 for none.
        int birth = -1, christening = -1, death = -1, burial = -1;
    };
    struct Family {
        qint64 id = 0;
        int man = -1;    // index into persons
        int woman = -1;
        int marriage = -1; // index into marriages
        std::vector<int> children; // biological children, indices into persons
    };

    std::vector<Person> persons;
    std::vector<Family> families;
    std::vector<Event> marriages; // one dated marriage event a family

    // Reads the tree of the context (its saved rows when nothing is unsaved,
    // else its objects). False with an error when the store fails.
    static bool read(Platform::ManagedObjectContext& context, PlausibilityTree* tree, Platform::Error* error);
    // The person events types a life is told by.
    static qint64 birthType();
    static qint64 christeningType();
    static qint64 baptismType();
    static qint64 deathType();
    static qint64 burialType();
};

// One implausible datum: the person it is about, the report text that says
// why (reasonKey, %1... filled with the pieces), and a second person the
// reason names, if any.
struct PlausibilityFinding {
    struct Piece {
        enum class Kind { Date, Number, Text, OtherPerson };
        Kind kind = Kind::Date;
        QString value; // a date text of the tree, a number, a text key; empty for OtherPerson
    };
    int person = -1;      // index into PlausibilityTree::persons
    int otherPerson = -1; // index, or -1
    QString reasonKey;
    QList<Piece> pieces;
};

// One check of the plausibility report. Analysers are class objects: one
// instance of each, named by className (what the report's option
// "enabledAnalyzerClassNames" lists), in the order of allAnalyzerClasses().
class PlausibilityAnalyzer {
public:
    virtual ~PlausibilityAnalyzer() = default;
    virtual QString className() const = 0;
    // The report text key of the check's name; displayName reads it in a
    // language (the application's when empty).
    virtual QString displayNameKey() const = 0;
    QString displayName(const QString& localizationIdentifier = QString()) const;
    virtual void analyze(const PlausibilityTree& tree, const PlausibilityThresholds& limits,
                         QList<PlausibilityFinding>& findings) const = 0;

    // Every check, in the order the options list them and the report shows them.
    static const QList<const PlausibilityAnalyzer*>& allAnalyzerClasses();
    static const PlausibilityAnalyzer* analyzerClassNamed(const QString& className);
    static QStringList allAnalyzerClassNames();
};

// Death or burial before the birth.
class DeathBeforeBirthPlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("DeathBeforeBirthPlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_DeathBeforeBirth"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};

// A christening or baptism before the birth.
class ChristeningBeforeBirthPlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("ChristeningBeforeBirthPlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_ChristeningBeforeBirth"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};

// An event after the death, except those that follow a death by nature
// (burial, cremation, probate, the ordinances done for the dead) and the
// birth (DeathBeforeBirthPlausibilityAnalyzer's finding).
class EventAfterDeathPlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("EventAfterDeathPlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_EventAfterDeath"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};

// A parent younger than minimumParentAge, a mother older than
// maximumMotherAge or a father older than maximumFatherAge at a child's birth.
class ParentAgePlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("ParentAgePlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_ParentAge"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};

// A child born after its mother died, or more than posthumousBirthMonths
// after its father died.
class BirthAfterParentDeathPlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("BirthAfterParentDeathPlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_BirthAfterParentDeath"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};

// A marriage before a partner was minimumMarriageAge, or after a partner died.
class MarriageAgePlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("MarriageAgePlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_MarriageAge"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};

// A life longer than maximumAge years (death, else burial, after the birth).
class HighAgePlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("HighAgePlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_HighAge"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};

// Children of one family born less than minimumSiblingSpacingDays apart,
// twins excepted.
class SiblingSpacingPlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("SiblingSpacingPlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_SiblingSpacing"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};

// Partners born more than maximumPartnerAgeGap years apart.
class PartnerAgeGapPlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("PartnerAgeGapPlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_PartnerAgeGap"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};

// The husband of a family recorded as a woman, or the wife as a man.
class ParentSexPlausibilityAnalyzer final : public PlausibilityAnalyzer {
public:
    QString className() const override { return QStringLiteral("ParentSexPlausibilityAnalyzer"); }
    QString displayNameKey() const override { return QStringLiteral("_PlausibilityReport_Check_ParentSex"); }
    void analyze(const PlausibilityTree&, const PlausibilityThresholds&, QList<PlausibilityFinding>&) const override;
};
