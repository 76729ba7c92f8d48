#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

// The Ahnentafel: the person's ancestors by their Sosa-Stradonitz numbers
// (the person 1, the father of n 2n, the mother 2n + 1), under a heading per
// generation ("Generation 3: Grandparents"), each with the vital events and
// their places and, at the father (or at the mother when no father is
// known), the parents' marriage. An ancestor reached along several lines
// (cousins who married) is told at the first, lowest number; the later
// numbers name them and refer to it, and the first says which numbers repeat
// it. Graphical style: a table per generation; textual: sentences.
//
// A person marked private or living shows the name only, as the narrative
// tells them; a private family shows no marriage.
//
// Options: "numberOfGenerations" (rows of the pedigree, the person's
// included; 1 to 30, 5 by default) and "useTextualStyle".
class AhnentafelReportGenerator : public BaseReportGenerator {
public:
    explicit AhnentafelReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("AhnentafelReportMaskIcon"); }
    static QString subjectEntityName() { return QStringLiteral("Person"); }

    static constexpr int MaximumGenerations = 30;

    QStringList optionKeys() const override;
    int numberOfGenerations() const;
    void setNumberOfGenerations(int generations);

    // The generation's ancestors in words in the report's language
    // ("Grandparents", "Großeltern"); generation 1 is the person.
    QString generationName(int generation) const;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QString missingSubjectErrorKey() const override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
