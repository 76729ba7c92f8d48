/*
 * Collects rows and then stacks them in one pass, the first added at the top. A new column has no
 * height, and its rows are not placed until endAddingLayers() runs.
 */
#include "Classes/FunctionPanes/Charts/LayerOrderingLayer.h"

#include <cmath>

LayerOrderingLayer::LayerOrderingLayer(double width)
{
    setBounds(QRectF(0, 0, width, 0));
}

void LayerOrderingLayer::addLayer(Platform::Layer* layer)
{
    if (!layer) return;
    layers_.append(Platform::Ref<Platform::Layer>(layer));
    addSublayer(layer);
}

void LayerOrderingLayer::addSpace(double height)
{
    Platform::Ref<Platform::Layer> space = Platform::Layer::layer();
    space->setBounds(QRectF(0, 0, bounds().width(), height));
    addLayer(space.get());
}

void LayerOrderingLayer::endAddingLayers()
{
    // Whole points at every step, so rows never sit between pixels.
    qint64 contentHeight = 0;
    for (qsizetype i = 0; i < layers_.size(); ++i) {
        contentHeight = qint64(std::trunc(double(contentHeight) + layers_[i]->bounds().height()));
        if (i > 0) contentHeight += interLayerSpacing_;
    }
    const double width = bounds().width();
    setBounds(QRectF(0, 0, width, double(contentHeight + 2 * borderSpacing_)));
    // y is the top edge of the next row, counted from the bottom. Rows of 20 and 30 with border 2
    // and gap 8 make a column 62 high, with the rows at 40 and 2.
    double y = double(contentHeight + borderSpacing_);
    for (const Platform::Ref<Platform::Layer>& layer : std::as_const(layers_)) {
        const double height = layer->bounds().height();
        layer->setFrame(QRectF(borderSpacing_, y - height, width - 2 * borderSpacing_, height));
        y = std::trunc(y - (height + interLayerSpacing_));
    }
}
