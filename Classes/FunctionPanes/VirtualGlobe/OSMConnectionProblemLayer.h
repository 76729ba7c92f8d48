#pragma once

#include "Platform/UI/Layer.h"
#include <QString>

class ImageLayer;
class OSMOpenGLView;
namespace Platform {
class TextLayer;
}

// The notice that map tiles could not be loaded: an icon in the globe's
// top-left corner, shown once a tile download failed, that unfolds its
// one-line explanation while the mouse is over it.
class OSMConnectionProblemLayer : public Platform::Layer {
public:
    explicit OSMConnectionProblemLayer(OSMOpenGLView* view);
    ~OSMConnectionProblemLayer() override;

    OSMOpenGLView* openGLView() const { return view_; }
    ImageLayer* iconLayer() const;
    Platform::TextLayer* infoTextLayer() const;

    bool isDisconnected() const { return disconnected_; }
    // Shows (true) or hides the notice and has the view place its overlays.
    void setDisconnected(bool disconnected);

    // Whether the explanation is unfolded beside the icon (at first it is).
    bool showInfoText() const { return showInfoText_; }
    // The view's hover test calls it on every drawn frame: true exactly
    // while the pointer is inside the notice's frame. A change unfolds or
    // folds the explanation, animated; the same value does nothing.
    void setShowInfoText(bool show);

    // The measures of the notice's parts (the text's on one line).
    void updateSizes();
    double border() const { return border_; }
    double iconSize() const { return iconSize_; }
    double textWidth() const { return textWidth_; }
    double textHeight() const { return textHeight_; }

    // Its frame for the view's bounds (in points), folded or unfolded.
    QRectF frameForViewBounds(const QRectF& viewBounds);
    void layoutSublayers() override;
    // Places the icon and the text for the current bounds and folding, with
    // the running transaction's animation.
    void updateSublayerLayout();

private:
    OSMOpenGLView* view_;
    Platform::Ref<Platform::Layer> iconLayer_;
    Platform::Ref<Platform::TextLayer> infoTextLayer_;
    bool disconnected_ = false;
    bool showInfoText_ = true;
    double border_ = 0;
    double iconSize_ = 0;
    double textWidth_ = 0;
    double textHeight_ = 0;
};
