#pragma once

#include "Platform/UI/Layer.h"

class OSMOpenGLView;

// The globe's timeline over the years of the located events. A globe
// without events has no years to show: the layer stays hidden.
class OSMTimelineLayer : public Platform::Layer {
public:
    OSMTimelineLayer(int firstEventYear, int lastEventYear, OSMOpenGLView* view);

    int firstEventYear() const { return firstEventYear_; }
    int lastEventYear() const { return lastEventYear_; }
    OSMOpenGLView* openGLView() const { return view_; }
    bool timelineHidden() const { return true; }
    // Its frame in the overlay for the view's bounds: a
    // strip of no height along the bottom while it has nothing to show.
    QRectF frameForViewBounds(const QRectF& viewBounds) const;

private:
    int firstEventYear_;
    int lastEventYear_;
    OSMOpenGLView* view_;
};
