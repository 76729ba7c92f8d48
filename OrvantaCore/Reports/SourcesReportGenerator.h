#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

class Source;
class SourceRelation;

// Every source of the tree, by title, with its bibliographic data (author,
// publication, date and place, agency, abbreviation, reference number), the
// repository that holds it, and each citation of it: the record that cites
// it (linked), the page and the quality of the source as assessed there.
// Graphical style: a boxed section per source with a table of its data and
// one of its citations; textual style: a heading per source, its data as a
// bibliographic paragraph and its citations as a list. Private sources and
// citations are left out; a private person shows the name only.
//
// Options: "showCitations" (true), "showUncitedSources" (true) and
// "useTextualStyle".
class SourcesReportGenerator : public BaseReportGenerator {
public:
    explicit SourcesReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("SourcesReportMaskIcon"); }

    QStringList optionKeys() const override;
    bool showCitations() const;
    bool showUncitedSources() const;

    struct Entry {
        Platform::Ref<Source> source;
        // Its citations that are not private, by record, then page.
        QList<Platform::Ref<SourceRelation>> citations;
    };
    // The sources the report lists, by title, with their citations.
    QList<Entry> entries() const;

    bool canGenerate(Platform::Error* error) const override;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
