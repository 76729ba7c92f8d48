#pragma once

#include "Platform/UI/Layer.h"

#include <QList>

// A column of layers of fixed width, stacked from the top down with a border
// round the column and a gap between neighbours; it takes the height its
// layers need. Callers add rows and spaces between beginAddingLayers and
// endAddingLayers, which lays the column out once. Every row is stretched to
// the inner width and keeps its own height. Whole points throughout.
class LayerOrderingLayer : public Platform::Layer {
public:
    explicit LayerOrderingLayer(double width = 0);
    static Platform::Ref<LayerOrderingLayer> layerWithWidth(double width)
    {
        return Platform::make<LayerOrderingLayer>(width);
    }

    const QList<Platform::Ref<Platform::Layer>>& layers() const { return layers_; }
    void addLayer(Platform::Layer* layer);
    // An empty row of that height.
    void addSpace(double height);
    void beginAddingLayers() {}
    void endAddingLayers();

    int borderSpacing() const { return borderSpacing_; }
    void setBorderSpacing(int spacing) { borderSpacing_ = spacing; }
    int interLayerSpacing() const { return interLayerSpacing_; }
    void setInterLayerSpacing(int spacing) { interLayerSpacing_ = spacing; }

private:
    QList<Platform::Ref<Platform::Layer>> layers_;
    int borderSpacing_ = 2;
    int interLayerSpacing_ = 8;
};
