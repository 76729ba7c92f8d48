#pragma once

// Shared by the report tests: string tables of their own, and pages drawn
// into images to find where ink landed.

#include "Platform/Base/AppPaths.h"
#include "Platform/UI/GraphicsContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRect>
#include <QVariantMap>

#include <functional>

namespace ReportDrawingSupport {

// String tables written for the test (bundle -> table -> key -> text); the
// normal resources come back when it ends.
class ScopedStringTables {
public:
    explicit ScopedStringTables(const QMap<QString, QMap<QString, QVariantMap>>& bundles)
        : saved_(Platform::AppPaths::resourcesDirectoryForTesting())
    {
        const QString root = Testing::testRoot() + QStringLiteral("/resources");
        for (auto bundle = bundles.cbegin(); bundle != bundles.cend(); ++bundle) {
            const QString folder = root + QStringLiteral("/strings/") + bundle.key();
            QDir().mkpath(folder);
            for (auto table = bundle->cbegin(); table != bundle->cend(); ++table) {
                QFile file(folder + QLatin1Char('/') + table.key() + QStringLiteral(".json"));
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QJsonDocument(QJsonObject::fromVariantMap(table.value())).toJson());
            }
        }
        Platform::AppPaths::setResourcesDirectoryForTesting(root);
    }
    ~ScopedStringTables() { Platform::AppPaths::setResourcesDirectoryForTesting(saved_); }
    ScopedStringTables(const ScopedStringTables&) = delete;
    ScopedStringTables& operator=(const ScopedStringTables&) = delete;

private:
    QString saved_;
};

// A page of pageSize points drawn by draw on a transparent image at
// pixelsPerPoint, on a flipped (page space) or unflipped context.
inline QImage drawPage(const QSizeF& pageSize, const std::function<void()>& draw, double pixelsPerPoint = 2,
                       bool flipped = true)
{
    QImage image(qRound(pageSize.width() * pixelsPerPoint), qRound(pageSize.height() * pixelsPerPoint),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    {
        Platform::GraphicsContext context(&painter, flipped, pageSize.height());
        draw();
    }
    painter.end();
    return image;
}

// The bounds, in points, of the pixels with ink (alpha above threshold)
// inside area (points; empty: the whole page). Empty when there are none.
inline QRectF inkBounds(const QImage& image, double pixelsPerPoint = 2, const QRectF& area = {}, int threshold = 8)
{
    QRect pixels = image.rect();
    if (!area.isEmpty()) {
        const QRectF scaled(area.topLeft() * pixelsPerPoint, area.size() * pixelsPerPoint);
        pixels = scaled.toAlignedRect().intersected(image.rect());
    }
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (qAlpha(line[x]) <= threshold) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRectF(left / pixelsPerPoint, top / pixelsPerPoint, (right - left + 1) / pixelsPerPoint,
                  (bottom - top + 1) / pixelsPerPoint);
}

inline bool hasInk(const QImage& image, const QRectF& area, double pixelsPerPoint = 2)
{
    return !inkBounds(image, pixelsPerPoint, area).isEmpty();
}

// The highest alpha of any pixel.
inline int maximumAlpha(const QImage& image)
{
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) best = std::max(best, qAlpha(line[x]));
    }
    return best;
}

} // namespace ReportDrawingSupport
