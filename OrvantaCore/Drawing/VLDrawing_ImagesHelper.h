#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// The framework's image helpers. Framework images come from the same
// resources as the application's (Platform::Images). The "image refs" of
// the create… operations are plain QImage values: nothing is to be released.
class VLDrawing_ImagesHelper {
public:
    static QImage imageNamed(const QString& name);

    static QImage createImageRefFromPlattformImage(const QImage& image);
    static QImage platformImageFromCGImage(const QImage& image);
    // The colour wherever the image has alpha, keeping the alpha.
    static QImage createColorizedImage(const QImage& image, const QColor& color);
    // Every pixel's hue turned by angle degrees.
    static QImage createColorHueAdjustImage(const QImage& image, qreal angle);

    // An image stored in the settings: PNG data, and the image read back
    // (a null image for data that is not an image).
    static QByteArray dataForPreferencesFromPlatformImage(const QImage& image);
    static QImage platformImageFromDataFromPreferences(const QByteArray& data);

    // Images kept in documents are PNG whatever they were read from: the
    // image as PNG (empty data for a null image), and PNG data read back (a
    // null image for empty, damaged or other data).
    static QByteArray pngDataFromPlatformImage(const QImage& image);
    static QImage platformImageFromPNGData(const QByteArray& data);
};
