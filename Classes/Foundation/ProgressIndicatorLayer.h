#pragma once

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Layer.h"

#include <QColor>
#include <QMutex>

#include <memory>

// A spinner of twelve rays whose bright end moves clockwise one ray every 0.1
// seconds, for as long as the layer lives. The tick timer runs on the main run
// loop (default mode) and does not keep the layer alive.
class ProgressIndicatorLayer : public Platform::Layer {
public:
    static constexpr int kRayCount = 12;
    static constexpr double kTickInterval = 0.1;

    ProgressIndicatorLayer();
    ~ProgressIndicatorLayer() override;

    static Platform::Ref<ProgressIndicatorLayer> layer() { return Platform::make<ProgressIndicatorLayer>(); }

    void timerFired();
    void drawInContext(Platform::GraphicsContext& context) override;

    QColor color() const;
    void setColor(const QColor& color);

    int currentHighlightedRay() const { return currentHighlightedRay_; }
    Platform::Timer* tickTimer() const { return tickTimer_.get(); }

private:
    mutable QMutex colorMutex_;
    QColor color_{Qt::white};
    int currentHighlightedRay_ = kRayCount - 1;
    std::shared_ptr<Platform::Timer> tickTimer_;
};
