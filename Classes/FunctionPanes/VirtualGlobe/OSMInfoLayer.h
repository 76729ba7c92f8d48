#pragma once

#include "Platform/UI/Layer.h"
#include <QString>

class OSMOpenGLView;

// The globe's information text (the map area, the state of loading). An empty
// globe has nothing to tell: no text, no size.
class OSMInfoLayer : public Platform::Layer {
public:
    explicit OSMInfoLayer(OSMOpenGLView* view);

    OSMOpenGLView* openGLView() const { return view_; }
    // Its frame in the overlay for the view's bounds.
    QRectF frameForViewBounds(const QRectF& viewBounds) const;

private:
    OSMOpenGLView* view_;
};
