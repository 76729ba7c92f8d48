#pragma once

#include "OrvantaCore/Layers/BaseCALayerNSView.h"

class CALayerBar;

// The layer that paints a CALayerBar; it points back to the bar that owns it.
class CALayerBarBackground : public Platform::Layer {
public:
    explicit CALayerBarBackground(CALayerBar* layerBar);
    static Platform::Ref<CALayerBarBackground> initWithLayerBar(CALayerBar* layerBar)
    {
        return Platform::make<CALayerBarBackground>(layerBar);
    }

    CALayerBar* layerBar() const { return layerBar_; }
    void drawInContext(Platform::GraphicsContext& context) override;

private:
    friend class CALayerBar;
    CALayerBar* layerBar_; // not owned: the bar owns this layer
};

// A layer-drawn bar background: a gradient by style (0 none, 1 dark, 2 grey;
// any other value paints only the edge lines) with optional edge lines.
class CALayerBar : public BaseCALayerNSView {
    Q_OBJECT

public:
    explicit CALayerBar(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~CALayerBar() override;

    CALayerBarBackground* backgroundLayer() const { return backgroundLayer_.get(); }

    qint64 style() const { return style_; }
    void setStyle(qint64 style);
    bool hasBlackLineBelow() const { return hasBlackLineBelow_; }
    void setHasBlackLineBelow(bool on);
    bool hasBlackLineAtRight() const { return hasBlackLineAtRight_; }
    void setHasBlackLineAtRight(bool on);
    // Plain property: does not redraw the bar.
    bool hasTopShadow() const { return hasTopShadow_; }
    void setHasTopShadow(bool on) { hasTopShadow_ = on; }

private:
    Platform::Ref<CALayerBarBackground> backgroundLayer_;
    qint64 style_ = 1;
    bool hasBlackLineBelow_ = false;
    bool hasBlackLineAtRight_ = false;
    bool hasTopShadow_ = false;
};

