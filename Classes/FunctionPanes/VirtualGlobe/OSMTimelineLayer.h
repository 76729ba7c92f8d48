#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMCoreDataObject.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMResponderLayer.h"

#include <QCalendar>

#include <functional>

class OSMOpenGLView;
class OSMTimelineDiagramLayer;

namespace Platform {
class GraphicsContext;
class TextLayer;
} // namespace Platform

// The globe's timeline: a panel along the view's right edge over the years
// of the dated events, with a blue-to-red scale, a white line per event and
// a pointer at the selected event. Dragging on the scale scrolls through the
// years; the release snaps to the nearest event and selects it in the pane.
// All events in one year (or none dated) collapse and fade the panel out;
// the view then passes it no mouse input.
class OSMTimelineLayer : public Platform::Layer {
public:
    // How a snapped event reaches the pane's person list; the globe view
    // sets it.
    using EventSelectionHandler =
        std::function<void(const OSMCoreDataObjectRef& event, const OSMCoreDataObjectRef& person)>;

    OSMTimelineLayer(int firstEventYear, int lastEventYear, OSMOpenGLView* view);

    OSMOpenGLView* openGLView() const { return view_; }
    OSMTimelineDiagramLayer* diagramLayer() const;
    // The first year of the scale and the year after the last shown event.
    int firstEventYear() const { return firstEventYear_; }
    int lastEventYear() const { return lastEventYear_; }
    bool timelineHidden() const { return timelineHidden_; }
    double border() const { return border_; }
    const QCalendar& currentCalendar() const { return currentCalendar_; }

    void setEventSelectionHandler(EventSelectionHandler handler) { eventSelection_ = std::move(handler); }
    // Asks the pane to select the person's event (nothing without a handler).
    void selectEventObject(const OSMCoreDataObjectRef& event, const OSMCoreDataObjectRef& person) const;

    // The panel's frame for the globe view's bounds, shown or hidden; sets
    // the panel's corners, border and shadow and the diagram's sizes.
    QRectF frameForViewBounds(const QRectF& viewBounds);
    // Takes the pin controller's years.
    void updateLayer();
    // Shows the panel over first...last, or hides it when they are equal.
    void setFirstAndLastEventYear(int first, int last);
    // The date's year with its month as twelfths (see GlobeTimeline),
    // normalised onto the scale when asked.
    float floatYearDateForDate(const QDate& date, bool normalized) const;
    int lastDayInMonthForDate(const QDate& date) const;

    void layoutSublayers() override;

private:
    OSMOpenGLView* view_;
    Platform::Ref<Platform::Layer> diagramLayer_;
    int firstEventYear_;
    int lastEventYear_;
    bool timelineHidden_ = false;
    double border_;
    QCalendar currentCalendar_;
    EventSelectionHandler eventSelection_;
};

// The colour scale: the diagram draws it. Presses and drags move the
// pointer, the release snaps it.
class OSMGradientLayer : public OSMResponderLayer {
public:
    explicit OSMGradientLayer(OSMTimelineDiagramLayer* diagram) : timelineDiagramLayer_(diagram) {}
    OSMTimelineDiagramLayer* timelineDiagramLayer() const { return timelineDiagramLayer_; }
    void selectionDownAtPoint(const QPointF& point) override;
    void selectionDraggedToPoint(const QPointF& point) override;
    void selectionUpAtPoint(const QPointF& point) override;
    void drawInContext(Platform::GraphicsContext& context) override;

private:
    OSMTimelineDiagramLayer* timelineDiagramLayer_;
};

// The pointer: it answers as the scale does, its points taken into the
// diagram's coordinates first.
class OSMPointerLayer : public OSMResponderLayer {
public:
    explicit OSMPointerLayer(OSMTimelineDiagramLayer* diagram) : timelineDiagramLayer_(diagram) {}
    OSMTimelineDiagramLayer* timelineDiagramLayer() const { return timelineDiagramLayer_; }
    void selectionDownAtPoint(const QPointF& point) override;
    void selectionDraggedToPoint(const QPointF& point) override;
    void selectionUpAtPoint(const QPointF& point) override;

private:
    QPointF pointInDiagram(const QPointF& point) const;
    OSMTimelineDiagramLayer* timelineDiagramLayer_;
};

// The panel's content: the first, current and last year texts, the colour
// scale and the pointer.
class OSMTimelineDiagramLayer : public Platform::Layer {
public:
    explicit OSMTimelineDiagramLayer(OSMTimelineLayer* timelineLayer);

    OSMTimelineLayer* timelineLayer() const { return timelineLayer_; }
    Platform::TextLayer* firstYearTextLayer() const;
    Platform::TextLayer* currentYearTextLayer() const;
    Platform::TextLayer* lastYearTextLayer() const;
    OSMGradientLayer* gradientLayer() const;
    OSMPointerLayer* pointerLayer() const;
    double textHeight() const { return textHeight_; }
    double columnWidth() const { return columnWidth_; }
    double pointerLayerHeight() const { return pointerLayerHeight_; }

    void updateSizes();
    void layoutSublayers() override;
    // Labels, scale and pointer after a change of the years or the selection.
    void animateSublayersToNewState();
    // Moves the pointer and the current-year text to p (0...1).
    void updatePointerPosition(double p, bool animated);
    // y in the colour scale's coordinates.
    void dragPointerToPosition(double y);
    void snapPointerToNearestEventForPosition(double y);
    QRectF currentYearTextLayerFrameForPosition(double p) const;
    QRectF pointerLayerFrameForPosition(double p) const;
    // Draws the colour scale with a white line per dated event.
    void drawLayer(Platform::Layer* layer, Platform::GraphicsContext& context) const;

private:
    // The selected event's date, when there is such an event with a date.
    std::optional<QDate> selectedEventDate() const;
    const OSMPersonDicts* personDicts() const;
    void placeFixedSublayers();

    OSMTimelineLayer* timelineLayer_;
    Platform::Ref<Platform::Layer> firstYearText_;
    Platform::Ref<Platform::Layer> currentYearText_;
    Platform::Ref<Platform::Layer> lastYearText_;
    Platform::Ref<Platform::Layer> gradient_;
    Platform::Ref<Platform::Layer> pointer_;
    double textHeight_ = 15;
    double columnWidth_ = 0;
    double pointerLayerHeight_ = 5;
};
