#pragma once

#include "Platform/UI/Layer.h"
#include <QString>

class OSMOpenGLView;

// The notice that the map tiles cannot be loaded. An empty globe loads
// nothing, so it has no problem to show: the layer is hidden.
class OSMConnectionProblemLayer : public Platform::Layer {
public:
    explicit OSMConnectionProblemLayer(OSMOpenGLView* view);

    OSMOpenGLView* openGLView() const { return view_; }
    // Its frame in the overlay for the view's bounds.
    QRectF frameForViewBounds(const QRectF& viewBounds) const;

private:
    OSMOpenGLView* view_;
};
