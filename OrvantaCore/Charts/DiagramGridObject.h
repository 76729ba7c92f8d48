#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include <optional>

// The grid of years behind the timeline: a margin for the persons' names
// ("leftSpaceForLabels", points), then one column per year from firstYear up
// to (not including) lastYear, pointsPerYear wide, shaded by decades, with the
// decade labels in a header along the top edge.
//
// Year Y fills [leftSpaceForLabels + (Y - firstYear) * pointsPerYear, + one
// year) of the frame's width; a point belongs to the year whose column it
// lies in, so clicks and drawing agree.
class DiagramGridObject : public BaseDiagramObject {
public:
    DiagramGridObject();
    static Platform::Ref<DiagramGridObject> gridObject() { return Platform::make<DiagramGridObject>(); }

    static QString kind() { return QStringLiteral("diagramGridObject"); }
    QString diagramObjectKind() const override { return kind(); }
    // The grid's years are laid out for the lives on it: it moves (with
    // them, when all is selected) but is not resized.
    int editHandlesCount() const override { return 0; }
    QVariantMap styleDefaults() const override { return defaultStyle(); }
    QString classForInspectorView() const override { return QStringLiteral("DiagramEditViewInspectorGridObjectView"); }
    static QVariantMap defaultStyle();
    static constexpr qreal headerHeight = 26;

    int firstYear() const { return firstYear_; }
    int lastYear() const { return lastYear_; }
    // lastYear is raised to firstYear + 1 when it is not later.
    void setYears(int firstYear, int lastYear);
    qreal pointsPerYear() const { return pointsPerYear_; }
    void setPointsPerYear(qreal points);
    qreal leftSpaceForLabels() const { return leftSpaceForLabels_; }
    void setLeftSpaceForLabels(qreal space);
    // The year drawn so far on the chart (a line marks it), 0 for none.
    int currentYear() const { return currentYear_; }
    void setCurrentYear(int year);

    // The x of a year's left edge (a fraction of a year goes in between),
    // in the frame's own space.
    qreal xForYear(double year) const;
    // The year whose column holds x (frame's own space); none in the name
    // margin or past the last year.
    std::optional<int> yearAtX(qreal x) const;
    // The width the years need plus the margin.
    qreal requiredWidth() const;

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;

    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

private:
    int firstYear_ = 1900;
    int lastYear_ = 2000;
    qreal pointsPerYear_ = 8;
    qreal leftSpaceForLabels_ = 160;
    int currentYear_ = 0;
};
