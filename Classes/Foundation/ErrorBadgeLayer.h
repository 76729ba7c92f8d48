#pragma once

#include "OrvantaCore/Layers/ContentLayers.h"
#include "Platform/UI/Layer.h"

#include <QColor>
#include <QString>

// A badge of a large warning sign above an error text, popped up centred over
// a layer-based view. The host layer keeps it as a sublayer; whoever wants it
// gone again keeps a reference and removes it from its superlayer.
class ErrorBadgeLayer : public Platform::Layer {
public:
    explicit ErrorBadgeLayer(const QString& errorString, const QColor& textColor = Qt::black);
    static Platform::Ref<ErrorBadgeLayer> initWithErrorString(const QString& errorString)
    {
        return Platform::make<ErrorBadgeLayer>(errorString);
    }
    static Platform::Ref<ErrorBadgeLayer> initWithErrorString(const QString& errorString, const QColor& textColor)
    {
        return Platform::make<ErrorBadgeLayer>(errorString, textColor);
    }

    QString errorString() const { return textLayer_->string(); }
    AdvancedTextLayer* textLayer() const { return textLayer_.get(); }

    // Centres the badge in layer (fitted to it) and pops it up.
    void showInLayer(Platform::Layer* layer);

    static Platform::Ref<ErrorBadgeLayer> showErrorBadgeWithString(const QString& string, Platform::Layer* layer);
    static Platform::Ref<ErrorBadgeLayer> showErrorBadgeWithString(const QString& string, const QColor& textColor,
                                                                   Platform::Layer* layer);

private:
    Platform::Ref<AdvancedTextLayer> textLayer_;
};

// Layer additions used by the badge (until they join the framework's).
namespace ErrorBadgeLayerAdditions {
// Takes source's contents scale and gives it to layer and all layers below it.
void inheritContentScaleFromLayerAndPropagateToSelfSublayers(Platform::Layer* layer, const Platform::Layer* source);
// The smallest rectangle with integer edges that holds rect.
QRectF integralRect(const QRectF& rect);
} // namespace ErrorBadgeLayerAdditions
