#pragma once

#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include <QList>
#include <QPointF>

// A connecting line: a polyline through points of the chart's object space
// (orthogonal elbows between boxes), drawn in the "diagramLineObject" style.
// Its frame is the points' bounding box grown by half the line width.
// Lines take no clicks in chart panes.
class DiagramLineObject : public BaseDiagramObject {
public:
    DiagramLineObject();
    static Platform::Ref<DiagramLineObject> lineObject() { return Platform::make<DiagramLineObject>(); }
    static Platform::Ref<DiagramLineObject> lineFromPoint(const QPointF& from, const QPointF& to);
    static Platform::Ref<DiagramLineObject> lineThroughPoints(const QList<QPointF>& points);

    QString diagramObjectKind() const override { return QStringLiteral("diagramLineObject"); }

    // In object space; moving the object moves them.
    QList<QPointF> points() const;
    void setPoints(const QList<QPointF>& points);

    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override;

    QVariantMap archiveProperties() const override;
    bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error) override;

    // One handle per point (the ends and every elbow); dragging one moves
    // that point alone, and the frame follows the points. A move moves them all.
    int editHandlesCount() const override;
    QPointF editPositionOfHandleAtIndex(int index) const override;
    void editBeginDragginHandleAtIndex(int index, const QPointF& point) override;
    void editHandleDraggedWithIndex(int index, const QPointF& from, const QPointF& to) override;
    QString classForInspectorView() const override { return QStringLiteral("DiagramEditViewInspectorLineObjectView"); }

protected:
    void styleDidChange() override;

private:
    void updateFrame();
    // The points when a handle drag began.
    QList<QPointF> editStartPoints_;
    // Relative to the frame's origin, so moving the frame moves the line.
    QList<QPointF> localPoints_;
};
