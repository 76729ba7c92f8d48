#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"

#include "OrvantaCore/Charts/BaseDiagramObject.h"
#include "Platform/UI/GraphicsContext.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace BaseDiagramObjectLayerDetail {

// The largest contents image of one object (pixels per side and in all): a
// wide title at a high zoom is drawn a little softer rather than taking
// hundreds of megabytes.
constexpr double kMaximumSide = 8192;
constexpr double kMaximumPixels = 16.0 * 1024 * 1024;

} // namespace BaseDiagramObjectLayerDetail

BaseDiagramObjectLayer::BaseDiagramObjectLayer(BaseDiagramObject* object)
    : object_(object)
{
}

BaseDiagramObjectLayerViewProtocol* BaseDiagramObjectLayer::diagramLayerView() const
{
    return dynamic_cast<BaseDiagramObjectLayerViewProtocol*>(view_.data());
}

void BaseDiagramObjectLayer::setZoomFactor(double zoom)
{
    if (zoom > 0) zoom_ = zoom;
}

QVariant BaseDiagramObjectLayer::defaultActionForKey(const QString& key)
{
    // Geometry follows the zoom at once; appearance (a hover shadow) may fade.
    if (key.startsWith(QLatin1String("bounds")) || key.startsWith(QLatin1String("position"))
        || key == QLatin1String("anchorPoint") || key == QLatin1String("zPosition"))
        return nullAction();
    return Platform::Layer::defaultActionForKey(key);
}

bool BaseDiagramObjectLayer::containsPoint(const QPointF& point) const
{
    if (!Platform::Layer::containsPoint(point)) return false;
    if (!object_ || !(zoom_ > 0)) return true;
    // The layer's space is the object's own space times the zoom (y up).
    const QPointF own = (point - bounds().topLeft()) / zoom_;
    return object_->containsPointInObjectSpace(object_->frame().topLeft() + own);
}

void BaseDiagramObjectLayer::display()
{
    using namespace BaseDiagramObjectLayerDetail;
    Platform::Layer::display();
    if (!object_) return;
    const double scale = contentsScale();
    if (drawnZoom_ == zoom_ && drawnScale_ == scale && !contents().isNull()) return;

    const QSizeF size = object_->frame().size();
    double factor = zoom_ * scale;
    double width = size.width() * factor, height = size.height() * factor;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        setContents(QImage());
        drawnZoom_ = zoom_;
        drawnScale_ = scale;
        return;
    }
    double shrink = std::min({1.0, kMaximumSide / width, kMaximumSide / height});
    shrink = std::min(shrink, std::sqrt(kMaximumPixels / (width * height)));
    factor *= shrink;
    const QSize pixels(std::max(1, int(std::ceil(size.width() * factor))),
                       std::max(1, int(std::ceil(size.height() * factor))));

    Platform::ImageFocus focus(pixels);
    Platform::GraphicsContext& context = focus.context();
    context.painter()->scale(factor, factor);
    context.setBaseTransformToCurrent();
    object_->drawObjectWithMode(DiagramDrawingModeScreen, zoom_, context);
    object_->drawEditOutlineWithMode(DiagramDrawingModeScreen, zoom_, context);
    setContents(focus.image());
    drawnZoom_ = zoom_;
    drawnScale_ = scale;
}

void BaseDiagramObjectLayer::discardContents()
{
    if (!contents().isNull()) setContents(QImage());
    drawnZoom_ = 0;
    drawnScale_ = 0;
}
