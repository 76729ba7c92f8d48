#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "OrvantaCore/Reports/TreeEventList.h"

// The events of the chosen types of the whole tree in the order of their
// dates: each with its date, type, the person (or the family's partners),
// its place and the age of each at the event. Grouped by decade (or by type
// with that order); undated events last, under a heading of their own.
// Graphical: a boxed section per group with a table; textual: headings and
// a sentence per event.
//
// Options: "enabledEventIdentifiers" (event keys; every type by default),
// "fromYear" and "toYear" (a period of years, both ends included; 0 leaves
// that end open; a period leaves undated events out), "includeUndatedEvents"
// (true), "sortOrder" (SortOrder, 0 by default) and "useTextualStyle".
class EventsReportGenerator : public BaseReportGenerator {
public:
    explicit EventsReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("EventsReportMaskIcon"); }

    enum class SortOrder {
        DateAscending = 0,   // oldest first, by decade
        DateDescending = 1,  // newest first, by decade
        TypeThenDate = 2,    // by event type (natural order), each oldest first
    };

    QStringList optionKeys() const override;
    QStringList enabledEventIdentifiers() const;
    void setEnabledEventIdentifiers(const QStringList& identifiers);
    int fromYear() const;
    int toYear() const;
    bool includeUndatedEvents() const;
    SortOrder sortOrder() const;

    // The events the report lists, in its order.
    QList<TreeEventList::Entry> events() const;

    // A whole-tree report needs only a tree.
    bool canGenerate(Platform::Error* error) const override;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
