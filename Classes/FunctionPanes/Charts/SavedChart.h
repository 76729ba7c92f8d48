#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Base/Ref.h"

#include <QImage>

class DiagramObjectsContainer;
namespace Platform {
class ManagedObject;
}

// A kept chart: the "SavedChart" entity stores a chart's objects container
// in archived form ("diagramObjectsContainerData") with its "title" and a
// PNG thumbnail that fits within 128 by 128 ("thumbnailData").
namespace SavedChartArchiveAndThumbnail {

constexpr int thumbnailSide = 128;

// Stores the container's archive, then the thumbnail of the same container.
void setDataWithDiagramObjectsContainer(Platform::ManagedObject* savedChart, DiagramObjectsContainer* container);
// Makes and stores "thumbnailData": the whole chart scaled proportionally to
// fit within 128 by 128, as PNG.
void setThumbnailDataFromObjectsContainer(Platform::ManagedObject* savedChart, DiagramObjectsContainer* container);
// A new container read from "diagramObjectsContainerData"; null with error
// set when there is none or it cannot be read.
Platform::Ref<DiagramObjectsContainer> objectsContainerFromData(Platform::ManagedObject* savedChart,
                                                                Platform::Error* error = nullptr);
// The thumbnail's image; a null image without data.
QImage thumbnail(Platform::ManagedObject* savedChart);

} // namespace SavedChartArchiveAndThumbnail
