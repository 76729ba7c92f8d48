#pragma once

#include "OrvantaCore/Reports/BaseReportGenerator.h"

#include <QSizeF>

namespace Platform {
class TileLoader;
}

// The map report: the events of its base objects (persons, families) on a
// map, numbered in date order and joined by a line, then a table of the
// numbered events with their dates and places. Events whose place has no
// coordinate are listed without a number; events without a place are left
// out. The map is a snapshot of the map tiles; when none can be had in time
// (offline), the pins and the line stand on a plain grid of latitudes and
// longitudes, with a note saying so (docs/report-generators.md).
//
// Options: "enabledEventIdentifiers" (event keys of the catalogue; every
// person and family event by default).
class MapReportGenerator : public BaseReportGenerator {
public:
    explicit MapReportGenerator(Platform::ManagedObjectContext* context);

    static QString reportName();
    static QString reportMaskIcon() { return QStringLiteral("MapReportMaskIcon"); }
    static bool supportsTextualStyle() { return false; }
    static QStringList entityNamesOfSupportedBaseObjects() { return {QStringLiteral("Person"), QStringLiteral("Family")}; }
    // Whether the map report can be offered: our map draws its own tiles, so
    // it always can.
    static bool appleMapKitIsAvailable() { return true; }

    QStringList optionKeys() const override;
    QStringList enabledEventIdentifiers() const;
    void setEnabledEventIdentifiers(const QStringList& identifiers);

    // Where the tiles come from (null: the application's loader).
    Platform::TileLoader* tileLoader() const { return tileLoader_; }
    void setTileLoader(Platform::TileLoader* loader) { tileLoader_ = loader; }
    // The longest the report waits for map tiles, in seconds of real time
    // (10 by default); then it draws without them.
    double mapTileTimeout() const { return mapTileTimeout_; }
    void setMapTileTimeout(double seconds) { mapTileTimeout_ = seconds; }
    // Whether the last report's map was drawn on tiles (false: on the plain grid).
    bool lastMapHadTiles() const { return lastMapHadTiles_; }

    // The map's size in points and its pixels a point.
    static QSizeF mapSize() { return {480, 340}; }
    static constexpr double MapScale = 2;

protected:
    ReportElementList generateElements(Platform::Error* error) override;
    Platform::ManagedObject* subjectObject() const override;
    QString missingSubjectErrorKey() const override;

private:
    Platform::TileLoader* tileLoader_ = nullptr;
    double mapTileTimeout_ = 10;
    bool lastMapHadTiles_ = false;
};
