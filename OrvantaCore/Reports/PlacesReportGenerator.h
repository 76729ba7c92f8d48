#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "OrvantaCore/Reports/TreeEventList.h"

// The places of the whole tree as their hierarchy: country, region (the
// place's state), then each place below it (town and county); each with its
// coordinates and the events of the chosen types that happened there (type,
// date, persons) and how many. Places without a country come last, under
// "other places". Graphical: a boxed section per country with a table of
// events per place; textual: headings and a sentence per event.
//
// Options: "enabledEventIdentifiers" (event keys; every type by default),
// "listEvents" (true: each event under its place; false: one table of the
// places with their coordinates and counts), "includePlacesWithoutEvents"
// (false) and "useTextualStyle".
class PlacesReportGenerator : public BaseReportGenerator {
public:
    explicit PlacesReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("PlacesReportMaskIcon"); }

    QStringList optionKeys() const override;
    QStringList enabledEventIdentifiers() const;
    void setEnabledEventIdentifiers(const QStringList& identifiers);
    bool listEvents() const;
    bool includePlacesWithoutEvents() const;

    // One place of the report: where it stands in the hierarchy and its
    // events (in date order with listEvents; without it only counted, their
    // dates left unread).
    struct PlaceGroup {
        Platform::Ref<Place> place;
        QString country;   // empty: other places
        QString region;    // the state; empty: directly in the country
        QString name;      // town and county; empty: the region (or country) itself
        QList<TreeEventList::Entry> events;
    };
    // The places in report order: countries by name (other places last),
    // regions by name (the country's own places first), places by name.
    // Also counts the events of the chosen types without a place.
    QList<PlaceGroup> placeGroups(qsizetype* eventsWithoutPlace = nullptr) const;

    // A whole-tree report needs only a tree.
    bool canGenerate(Platform::Error* error) const override;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    QVariant validatedOptionValue(const QString& key, const QVariant& value) const override;
};
