#pragma once

#include "Platform/UI/Layer.h"
#include <QString>

class OSMOpenGLView;

// The attribution of the map tiles, at the bottom right of the overlay. Until
// it draws, it keeps its text and takes no room.
class OSMCopyrightLayer : public Platform::Layer {
public:
    explicit OSMCopyrightLayer(OSMOpenGLView* view);

    OSMOpenGLView* openGLView() const { return view_; }
    // Its frame in the overlay for the view's bounds.
    QRectF frameForViewBounds(const QRectF& viewBounds) const;
    QString copyRightText() const { return copyRightText_; }
    void setCopyRightText(const QString& text) { copyRightText_ = text; }

private:
    OSMOpenGLView* view_;
    QString copyRightText_;
};
