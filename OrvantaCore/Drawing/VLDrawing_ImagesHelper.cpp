/*
 * Forwards image loading, tinting, hue turning and PNG encoding to Platform::Images, and keeps no
 * state of its own. Both writers produce PNG through the same call, but their readers differ: the
 * settings reader leaves the format to Platform::Images, while the document reader accepts PNG
 * alone.
 */
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"

#include "Platform/UI/Images.h"

QImage VLDrawing_ImagesHelper::imageNamed(const QString& name)
{
    return Platform::Images::imageNamed(name);
}

QImage VLDrawing_ImagesHelper::createImageRefFromPlattformImage(const QImage& image)
{
    // QImage is implicitly shared, so this copies no pixels; they are duplicated only when one of
    // the copies is modified.
    return image;
}

QImage VLDrawing_ImagesHelper::platformImageFromCGImage(const QImage& image)
{
    return image;
}

QImage VLDrawing_ImagesHelper::createColorizedImage(const QImage& image, const QColor& color)
{
    return Platform::Images::imageTintedWithColor(image, color);
}

QImage VLDrawing_ImagesHelper::createColorHueAdjustImage(const QImage& image, qreal angle)
{
    return Platform::Images::imageByApplyingHue(image, angle);
}

QByteArray VLDrawing_ImagesHelper::dataForPreferencesFromPlatformImage(const QImage& image)
{
    return Platform::Images::pngRepresentation(image);
}

QImage VLDrawing_ImagesHelper::platformImageFromDataFromPreferences(const QByteArray& data)
{
    return Platform::Images::imageWithData(data);
}

QByteArray VLDrawing_ImagesHelper::pngDataFromPlatformImage(const QImage& image)
{
    return Platform::Images::pngRepresentation(image);
}

QImage VLDrawing_ImagesHelper::platformImageFromPNGData(const QByteArray& data)
{
    if (data.isEmpty()) return {};
    // Only PNG: data of another kind is as unreadable here as damaged data.
    return QImage::fromData(data, "PNG");
}
