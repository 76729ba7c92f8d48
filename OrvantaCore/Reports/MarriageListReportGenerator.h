#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

// Every family of the tree in one list: the partners, the date and place of
// the marriage, of a divorce, and the number of children, in the order the
// options choose, a heading over each initial letter (or decade, in date
// order). Graphical: a table a group; textual: a line a family.
//
// Options: "sortOrder" (0 the man's last name, 1 the woman's last name, 2
// the marriage date; 0 by default; a family without that partner is sorted
// by the other's), "groupHeadings", "showPlaces", "showChildren" (all on by
// default); "useTextualStyle". A family marked private, or with a partner
// who is private or living, shows its partners' names only, and in date
// order stands with the undated.
//
// The tree is read in a few queries (families, their events, child
// relations), never one a family.
class MarriageListReportGenerator : public BaseReportGenerator {
public:
    explicit MarriageListReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("MarriageListReportMaskIcon"); }

    enum class SortOrder { ManLastName = 0, WomanLastName = 1, MarriageDate = 2 };

    QStringList optionKeys() const override;
    SortOrder sortOrder() const;
    bool flag(const QString& key) const;

    // A whole-tree report needs only its tree.
    bool canGenerate(Platform::Error* error) const override;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
