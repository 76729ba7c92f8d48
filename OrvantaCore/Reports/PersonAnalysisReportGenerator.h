#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

#include <QDate>
#include <QVariantList>

// Analyses of the persons of the whole tree, one "data mode" at a time:
// lists of the persons that lack something a researcher looks for (a birth
// date, a death date, parents, a partner, sources, pictures, any event),
// and counts of the values a fact takes (last names, first names of men and
// of women, birth and death places, birth decades, ages at death).
//
// A list mode shows a table of the persons (names linked, life dates) in
// name order, or with "onlyShowCountOfObjects" only how many they are. A
// count mode shows a table of the values with how many persons have each,
// most frequent first. Graphical: tables with shaded headers; textual: a
// line a person or value.
//
// Options: "dataMode" (a DataMode; WithoutBirthDate by default),
// "onlyShowCountOfObjects" (list modes only; off), "hidePrivateInfo" (off:
// private and living persons are listed by name only; on: they are left out
// of the lists and of the counts of names); "useTextualStyle". The facts of
// private and living persons (dates, places, ages) are never counted.
//
// The tree is read in a few statements (persons, and only what the mode
// needs of events, families, child links, citations and media links),
// never one a person.
class PersonAnalysisReportGenerator : public BaseReportGenerator {
public:
    explicit PersonAnalysisReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("PersonAnalysisReportMaskIcon"); }

    // Stored in settings: the numbers never change.
    enum DataMode {
        WithoutBirthDate = 0,
        WithoutDeathDate = 1, // born more than OldAgeYears ago, no death date
        WithoutEvents = 2,
        WithoutParents = 3,
        WithoutPartner = 4,
        WithoutSources = 5,
        WithoutPictures = 6,
        LastNames = 7,
        MaleFirstNames = 8,
        FemaleFirstNames = 9,
        BirthPlaces = 10,
        DeathPlaces = 11,
        BirthDecades = 12,
        AgeAtDeath = 13,
    };
    static constexpr int OldAgeYears = 110;

    // The modes in menu order: an int a mode, a null QVariant a separator.
    static QVariantList allDataModes();
    // Whether the mode lists persons (and so can show their number alone).
    static bool canOnlyShowCountOfObjectsForDataMode(int mode);
    // Whether "hidePrivateInfo" changes the mode's report.
    static bool canHidePrivateInfoForDataMode(int mode);
    // The mode's name in the language (the application's when empty); null
    // for an unknown mode.
    static QString titleOfDataMode(int mode, const QString& localizationIdentifier = QString());

    QStringList optionKeys() const override;
    int dataMode() const;
    bool onlyShowCountOfObjects() const;
    bool hidePrivateInfo() const;

    // The day ages and "over 110 years ago" count from; today (UTC) unless set.
    QDate referenceDate() const;
    void setReferenceDate(const QDate& date) { referenceDate_ = date; }

    struct ListedPerson {
        qint64 id = 0;
        QString name;
        QString birthDate; // empty when hidden
        QString deathDate;
        bool hidden = false; // private or living: named only
    };
    struct CountedValue {
        QString value;
        qint64 count = 0;
    };
    struct Analysis {
        bool isList = false;
        QList<ListedPerson> persons;   // list modes, in name order
        QList<CountedValue> values;    // count modes, most frequent first
        qint64 personsInTree = 0;
        qint64 counted = 0;            // count modes: persons with a value
        qint64 leftOut = 0;            // private or living persons left out
    };
    // The analysis of the current mode; false with an error when the tree
    // cannot be read.
    bool analyze(Analysis* analysis, Platform::Error* error) const;

    bool canGenerate(Platform::Error* error) const override;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;

private:
    QDate referenceDate_;
};
