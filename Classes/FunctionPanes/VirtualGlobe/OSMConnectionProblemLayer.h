#pragma once

#include "Platform/UI/Layer.h"
#include <QString>

class OSMOpenGLView;

// The notice that map tiles could not be loaded. The tile loading sets it
// when a tile fails and clears it when the connection is back; its picture
// and the hover text come with the globe's overlays.
class OSMConnectionProblemLayer : public Platform::Layer {
public:
    explicit OSMConnectionProblemLayer(OSMOpenGLView* view);

    OSMOpenGLView* openGLView() const { return view_; }
    // Its frame in the overlay for the view's bounds.
    QRectF frameForViewBounds(const QRectF& viewBounds) const;
    bool isDisconnected() const { return disconnected_; }
    void setDisconnected(bool disconnected) { disconnected_ = disconnected; }

private:
    OSMOpenGLView* view_;
    bool disconnected_ = false;
};
