#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

// The descendancy report: the person's descendants as an indented outline,
// each child under its parent, numbered in the chosen system (generation
// levels, d'Aboville, Henry or modified Henry), with the dates and places of
// birth and death; each partner on a line of their own marked "+", with the
// marriage. Children are counted across all the parent's families, in
// family order.
//
// A descendant reached twice (cousins who married) is told at the first
// number; the later one refers to it, and the couple's children are listed
// once, under the partner reached first. A person marked private or living
// shows the name only, as the narrative tells them; a private family shows
// no marriage.
//
// Options: "numberOfGenerations" (rows of the outline, the person's
// included; 1 to 30, 5 by default), "numberingSystem" (0 generation levels,
// 1 d'Aboville, 2 Henry, 3 modified Henry; d'Aboville by default) and
// "showPartners" (on by default).
class DescendancyReportGenerator : public BaseReportGenerator {
public:
    explicit DescendancyReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("DescendancyReportMaskIcon"); }
    static QString subjectEntityName() { return QStringLiteral("Person"); }
    // An outline in either style.
    static bool supportsTextualStyle() { return false; }

    static constexpr int MaximumGenerations = 30;

    QStringList optionKeys() const override;
    int numberOfGenerations() const;
    void setNumberOfGenerations(int generations);
    int numberingSystem() const;
    void setNumberingSystem(int system);
    bool showPartners() const;
    void setShowPartners(bool show);

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QString missingSubjectErrorKey() const override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
