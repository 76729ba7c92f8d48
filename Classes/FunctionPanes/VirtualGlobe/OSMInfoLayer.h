#pragma once

#include "Platform/UI/Layer.h"
#include <QString>

class ImageLayer;
class OSMOpenGLView;
namespace Platform {
class TextLayer;
}

// The box in the middle of the globe telling the user that no persons are
// shown: a large warning sign above a wrapped text. Without text it is
// invisible.
class OSMInfoLayer : public Platform::Layer {
public:
    explicit OSMInfoLayer(OSMOpenGLView* view);
    ~OSMInfoLayer() override;

    OSMOpenGLView* openGLView() const { return view_; }
    Platform::TextLayer* infoTextLayer() const;
    ImageLayer* iconLayer() const;

    const QString& infoText() const { return infoText_; }
    // Shows the text (an empty one hides the box) and places the box for the
    // view's bounds at once.
    void setInfoText(const QString& text);

    // The measures of the box's parts.
    void updateSizes();
    double border() const { return border_; }
    double iconSize() const { return iconSize_; }
    double textWidth() const { return textWidth_; }
    double textHeight() const { return textHeight_; }

    // Its frame for the view's bounds (in points): measures the text.
    QRectF frameForViewBounds(const QRectF& viewBounds);
    void layoutSublayers() override;

private:
    OSMOpenGLView* view_;
    Platform::Ref<Platform::TextLayer> infoTextLayer_;
    Platform::Ref<Platform::Layer> iconLayer_;
    QString infoText_;
    double border_ = 0;
    double iconSize_ = 0;
    double textWidth_ = 0;
    double textHeight_ = 0;
};
