#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

// Every person of the tree in one list: name, sex, the dates and places of
// birth and death and the age reached, in the order the options choose, a
// heading over each initial letter (or decade, in date order). Graphical: a
// table a group; textual: a line a person.
//
// Options: "sortOrder" (0 last name, 1 first name, 2 birth date, 3 death
// date; 0 by default), "groupHeadings", "showSex", "showPlaces", "showAge"
// (all on by default); "useTextualStyle". A person marked private, or
// living, shows the name only, and in date order stands with the undated.
//
// The tree is read in three queries (persons, their life events, nothing
// per person) and each row's sort key is made once.
class PersonListReportGenerator : public BaseReportGenerator {
public:
    explicit PersonListReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("PersonListReportMaskIcon"); }

    enum class SortOrder { LastName = 0, FirstName = 1, BirthDate = 2, DeathDate = 3 };

    QStringList optionKeys() const override;
    SortOrder sortOrder() const;
    bool flag(const QString& key) const;

    // A whole-tree report needs only its tree.
    bool canGenerate(Platform::Error* error) const override;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
