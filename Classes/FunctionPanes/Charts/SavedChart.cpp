/*
 * Keeps a chart on a managed object as archived data plus a small PNG, and reads both back.
 * Storing the archive also renders the picture, so both come from the same container. Reading is
 * split: thumbnail decodes just the picture, while objectsContainerFromData rebuilds the whole
 * container.
 */
#include "Classes/FunctionPanes/Charts/SavedChart.h"

#include "OrvantaCore/Charts/DiagramBitmapRenderer.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/Images.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace SavedChartDetail {

const QString DataKey = QStringLiteral("diagramObjectsContainerData");
const QString ThumbnailKey = QStringLiteral("thumbnailData");

// Rendering at up to twice the thumbnail's size and scaling down smooths
// thin lines; rendering a large chart at full size first would cost its
// whole bitmap for a 128-pixel picture.
constexpr double oversampling = 2.0;

} // namespace SavedChartDetail

namespace SavedChartArchiveAndThumbnail {

void setDataWithDiagramObjectsContainer(Platform::ManagedObject* savedChart, DiagramObjectsContainer* container)
{
    if (!savedChart || !container) return;
    savedChart->setValueForKey(container->data(), SavedChartDetail::DataKey);
    setThumbnailDataFromObjectsContainer(savedChart, container);
}

void setThumbnailDataFromObjectsContainer(Platform::ManagedObject* savedChart, DiagramObjectsContainer* container)
{
    if (!savedChart || !container) return;
    DiagramBitmapRenderer renderer(container);
    const QSize full = renderer.resultImageSize();
    if (full.isEmpty()) return;
    // A very flat chart of 2000 by 5 fits as 128 by 0.32. Its height rounds to 0 and the clamp
    // lifts it to 1, so the target size is never empty.
    const QSizeF fitted =
        VLDrawing_GeometryHelper::proportionallyScaleSize(QSizeF(full), QSizeF(thumbnailSide, thumbnailSide));
    // The long side is exactly the thumbnail's side; the short one at least a pixel.
    const QSize target(std::clamp(int(std::lround(fitted.width())), 1, thumbnailSide),
                       std::clamp(int(std::lround(fitted.height())), 1, thumbnailSide));
    const double fit = std::min(double(thumbnailSide) / full.width(), double(thumbnailSide) / full.height());
    // The factor is only ever lowered. For a chart of 1024 by 512, fit is min(0.125, 0.25) =
    // 0.125, so the factor becomes at most 0.25.
    renderer.scalingFactorForImage = float(std::min(double(renderer.scalingFactorForImage), fit * SavedChartDetail::oversampling));
    const QImage image = renderer.generateImage();
    if (image.isNull()) return;
    const QImage scaled = Platform::Images::scaledImageWithSize(image, QSizeF(target));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Stored only when encoding succeeds. After a failure here or an early return above, a
    // thumbnail stored before stays as it was.
    if (scaled.save(&buffer, "PNG")) savedChart->setValueForKey(png, SavedChartDetail::ThumbnailKey);
}

Platform::Ref<DiagramObjectsContainer> objectsContainerFromData(Platform::ManagedObject* savedChart, Platform::Error* error)
{
    const QByteArray data = savedChart ? savedChart->valueForKey(SavedChartDetail::DataKey).toByteArray() : QByteArray();
    // A null chart and a chart without data both end here, so the caller gets an error with a text
    // it can show.
    if (data.isEmpty()) {
        if (error)
            *error = Platform::Error(DiagramObjectsContainerErrorDomain, DiagramArchiveNotAChartError,
                                     QStringLiteral("The saved chart holds no chart and cannot be opened."));
        return {};
    }
    return DiagramObjectsContainer::containerFromData(data, error);
}

QImage thumbnail(Platform::ManagedObject* savedChart)
{
    if (!savedChart) return {};
    const QByteArray data = savedChart->valueForKey(SavedChartDetail::ThumbnailKey).toByteArray();
    if (data.isEmpty()) return {};
    return QImage::fromData(data, "PNG");
}

} // namespace SavedChartArchiveAndThumbnail
