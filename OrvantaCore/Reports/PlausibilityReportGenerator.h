#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "OrvantaCore/Reports/PlausibilityAnalyzer.h"

// The whole tree checked for data that cannot be right (docs/report-
// generators.md): a death before the birth, a mother of eight, a child born
// two years after the father died. One section for each check that found
// something (in the order of PlausibilityAnalyzer::allAnalyzerClasses()),
// each finding naming the person as a link and saying why, with the dates
// as the tree has them.
//
// Options: "enabledAnalyzerClassNames" (the class names of the checks to
// run; all by default), the limits "minimumParentAge" (13),
// "maximumMotherAge" (55), "maximumFatherAge" (80), "minimumMarriageAge"
// (12), "maximumAge" (110) and "maximumPartnerAgeGap" (25), in years; and
// "useTextualStyle".
//
// Findings about a person marked private or living, or naming one, are not
// shown; the report says how many were left out.
class PlausibilityReportGenerator : public BaseReportGenerator {
public:
    explicit PlausibilityReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("PlausibilityReportMaskIcon"); }

    QStringList optionKeys() const override;
    bool canGenerate(Platform::Error* error) const override;

    // The checks the options enable, in the catalogue's order.
    QList<const PlausibilityAnalyzer*> enabledAnalyzers() const;
    PlausibilityThresholds thresholds() const;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
