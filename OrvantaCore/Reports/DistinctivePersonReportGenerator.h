#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

#include <QList>

class Person;
class Family;

// The records of the tree: who lived longest and shortest, the longest
// marriage, who had the most children, the youngest and oldest parents and
// who married most often, a few entries a record with their figures.
// Graphical: a boxed section with a table a record; textual: a heading and
// a line an entry.
//
// Options: "entriesPerRecord" (1 to 20, 5 by default); "useTextualStyle".
// Private and living persons, and private families or those with such a
// partner, take no part in the records: their dates are not to be shown,
// and a record of them would show them all the same.
//
// The tree is read in a few queries (persons, families, child relations),
// never one a person.
class DistinctivePersonReportGenerator : public BaseReportGenerator {
public:
    explicit DistinctivePersonReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("DistinctiveReportMaskIcon"); }

    enum class Record { OldestAtDeath, YoungestAtDeath, LongestMarriage, MostChildren, YoungestParents, OldestParents, MostMarriages };

    // An entry of a record: the person (or the family's partners), the
    // figure (years or a count) and, for parents, the child.
    struct Entry {
        Platform::Ref<Person> person;
        Platform::Ref<Family> family;
        Platform::Ref<Person> child;
        double figure = 0;
    };
    struct RecordEntries {
        Record record;
        QList<Entry> entries;
    };

    QStringList optionKeys() const override;
    int entriesPerRecord() const;
    // Each record with its best entries, in the report's order (records
    // without entries included).
    QList<RecordEntries> records() const;

    // A whole-tree report needs only its tree.
    bool canGenerate(Platform::Error* error) const override;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
