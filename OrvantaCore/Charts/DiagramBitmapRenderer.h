#pragma once

#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "Platform/Base/Error.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Renders a chart into a bitmap at a scale (1.0 = 72 dots per inch): the
// container's bounds of all objects grown by 10 points on every side, on
// white. Large charts are written to PNG strip by strip, so memory stays
// bounded by one strip.
class DiagramBitmapRenderer {
public:
    explicit DiagramBitmapRenderer(DiagramObjectsContainer* container);
    ~DiagramBitmapRenderer();

    DiagramObjectsContainer* objectsContainer() const { return container_.get(); }

    float scalingFactorForImage = 1.0f;

    // Pixels for the current scaling factor (rounded up).
    QSize resultImageSize() const;
    // The whole chart as one image (null when it cannot be allocated).
    QImage generateImage() const;
    // The rows [y, y + height) of the image (height clipped to the image).
    QImage generateImageStrip(int y, int height) const;
    // Writes the PNG with dotsPerInch recorded, strip by strip, into a
    // temporary file that replaces path only when everything is written.
    bool writePNG(const QString& path, int dotsPerInch, Platform::Error* error = nullptr) const;

private:
    Platform::Ref<DiagramObjectsContainer> container_;
};
