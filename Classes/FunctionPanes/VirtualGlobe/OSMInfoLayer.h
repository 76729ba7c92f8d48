#pragma once

#include "Platform/UI/Layer.h"
#include <QString>

class OSMOpenGLView;

// The globe's information text (the map area, the state of loading, that no
// persons are shown). Without text it is hidden.
class OSMInfoLayer : public Platform::Layer {
public:
    explicit OSMInfoLayer(OSMOpenGLView* view);

    OSMOpenGLView* openGLView() const { return view_; }
    const QString& infoText() const { return infoText_; }
    // Keeps the text; an empty one hides the overlay.
    void setInfoText(const QString& text);
    // Its frame in the overlay for the view's bounds.
    QRectF frameForViewBounds(const QRectF& viewBounds) const;

private:
    OSMOpenGLView* view_;
    QString infoText_;
};
