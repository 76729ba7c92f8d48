#pragma once

#include "OrvantaCore/Charts/DiagramPersonObject.h"

#include <QPainterPath>
#include <QPointF>
#include <QStringList>

// A person of a fan chart: an annular sector (a ring segment between two
// radii and two angles around the fan's centre), filled by generation or by
// gender, with the person's text lines inside. The frame is the sector's
// bounding box; the centre is kept relative to it, so moving the frame moves
// the sector. Angles are in degrees, counter-clockwise from the positive x
// axis (y up); the sector runs from startAngle to endAngle.
//
// Text reads along the arc where the sector is wider than deep (the inner
// rings) and along the radius where it is deeper than wide (the outer ones),
// turned so that it is never upside down, and shrunk to fit.
//
// It is a person box in every other respect (person, name, gender, number),
// so panes treat it as one.
class FanDiagramPersonObject : public DiagramPersonObject {
public:
    FanDiagramPersonObject();
    static Platform::Ref<FanDiagramPersonObject> fanPersonObject() { return Platform::make<FanDiagramPersonObject>(); }

    static QString kind() { return QStringLiteral("fanDiagramPersonObject"); }
    QString diagramObjectKind() const override { return kind(); }
    // A sector is placed by the fan's geometry (centre, radii, angles), which
    // a rectangle's handles cannot express: it moves, but has no handles.
    int editHandlesCount() const override { return 0; }
    QVariantMap styleDefaults() const override { return defaultStyle(); }
    QString classForInspectorView() const override { return QStringLiteral("DiagramEditViewInspectorFanPersonObjectView"); }
    // Selected sectors of a fan overlap in their frames: each outlines its sector.
    QPainterPath editOutlinePath() const override { return sectorPath(); }

protected:
    bool fitsHeightToLinesWhenEdited() const override { return false; }

public:
    // The style keys of the kind and their defaults.
    static QVariantMap defaultStyle();

    enum ColorMode { ColorByGeneration = 0, ColorByGender = 1 };

    // Places the sector (centre in object space) and sets the frame to its
    // bounding box. innerRadius 0 makes a pie slice (or a disc).
    void setSector(const QPointF& center, qreal innerRadius, qreal outerRadius, qreal startAngle, qreal endAngle);
    QPointF center() const; // in object space
    qreal innerRadius() const { return innerRadius_; }
    qreal outerRadius() const { return outerRadius_; }
    qreal startAngle() const { return startAngle_; }
    qreal endAngle() const { return endAngle_; }

    // 0 for the person at the centre; picks the fill colour by generation.
    int generation() const { return generation_; }
    void setGeneration(int generation);
    int colorMode() const { return colorMode_; }
    void setColorMode(int mode);
    // The texts drawn, top line first (given names, last name, years).
    QStringList textLines() const { return textLines_; }
    void setTextLines(const QStringList& lines);

    // A sector for an unknown parent of someone shown: no person and no text,
    // drawn faintly in "emptyFillColor" so the fan keeps its shape; it takes
    // no clicks.
    bool isPlaceholder() const { return personIdentifier().isEmpty() && textLines_.isEmpty(); }

    // The sector's outline in the object's own space.
    QPainterPath sectorPath() const;
    // Whether a point of object space lies on the sector (not merely its frame).
    bool containsPointInObjectSpace(const QPointF& point) const override;
    // How the text stands: along the radius or along the arc, and its turn in
    // degrees counter-clockwise (always within -90...90, so never upside down).
    bool textIsRadial() const;
    qreal textRotation() const;

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;

    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

private:
    QPointF localCenter_;
    qreal innerRadius_ = 0;
    qreal outerRadius_ = 1;
    qreal startAngle_ = 0;
    qreal endAngle_ = 360;
    int generation_ = 0;
    int colorMode_ = ColorByGeneration;
    QStringList textLines_;
};
