#include "Platform/UI/Images.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Drawing.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>

namespace Platform::Images {

namespace ImagesFile {

const QSize kDefaultSize(32, 32);

struct Cache {
    QMutex mutex;
    quint64 generation = 0;
    QHash<QString, QImage> images;  // key: path + "@" + size
    QHash<QString, QString> paths;  // name: its file, or empty; asked on every draw of a list cell
    QSet<QString> missing;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

// Checks the resources generation (with the mutex held).
void refresh(Cache& c)
{
    const quint64 generation = AppPaths::resourcesDirectoryGeneration();
    if (generation != c.generation) {
        c.generation = generation;
        c.images.clear();
        c.paths.clear();
    }
}

// The resource file for a name, or empty: the name as given first, then
// without its extension.
QString pathFor(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/')))
        return {};
    const QDir dir(AppPaths::resourcesDirectory() + QStringLiteral("/images"));
    QStringList bases{name};
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        bases.append(name.left(dot));
    for (const QString& base : bases) {
        for (const char* extension : {".svg", ".png"}) {
            const QString path = dir.filePath(base + QLatin1String(extension));
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

QImage render(const QString& path, const QSize& requested)
{
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        QSize size = requested;
        if (size.isEmpty()) {
            size = renderer.defaultSize();
            if (size.isEmpty())
                size = kDefaultSize;
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
        return image;
    }
    QImage image(path);
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!requested.isEmpty() && requested != image.size())
        image = image.scaled(requested, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QSize pixelSize(const QSizeF& size)
{
    return QSize(std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height()))));
}

QImage lookup(const QString& name, const QSize& requested)
{
    Cache& c = cache();
    QMutexLocker lock(&c.mutex);
    refresh(c);
    auto known = c.paths.constFind(name);
    if (known == c.paths.constEnd()) known = c.paths.insert(name, pathFor(name));
    const QString path = known.value();
    QImage image;
    if (!path.isEmpty()) {
        const QString key = path + QLatin1Char('@') + QString::number(requested.width()) + QLatin1Char('x')
                            + QString::number(requested.height());
        auto it = c.images.constFind(key);
        if (it != c.images.constEnd())
            return *it;
        image = render(path, requested);
        if (!image.isNull()) {
            c.images.insert(key, image);
            return image;
        }
    }
    if (!c.missing.contains(name)) {
        c.missing.insert(name);
        lock.unlock();
        log(QStringLiteral("Image not found: ") + name);
    }
    return fallbackImage(requested.isEmpty() ? QSizeF(kDefaultSize) : QSizeF(requested));
}

QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace ImagesFile

QImage imageNamed(const QString& name)
{
    return ImagesFile::lookup(name, QSize());
}

QImage imageNamed(const QString& name, const QSizeF& size)
{
    if (size.isEmpty())
        return imageNamed(name);
    return ImagesFile::lookup(name, ImagesFile::pixelSize(size));
}

bool hasImageNamed(const QString& name)
{
    return !ImagesFile::pathFor(name).isEmpty();
}

QStringList missingImageNames()
{
    ImagesFile::Cache& c = ImagesFile::cache();
    QMutexLocker lock(&c.mutex);
    QStringList names(c.missing.begin(), c.missing.end());
    names.sort();
    return names;
}

void clearCache()
{
    ImagesFile::Cache& c = ImagesFile::cache();
    QMutexLocker lock(&c.mutex);
    c.images.clear();
    c.missing.clear();
}

QImage fallbackImage(const QSizeF& size)
{
    const QSize pixels = ImagesFile::pixelSize(size);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(pixels)).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min(box.width(), box.height()) * 0.2;
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.setBrush(QColor(222, 222, 222));
    painter.drawRoundedRect(box, radius, radius);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(1, int(std::min(box.width(), box.height()) * 0.65)));
    painter.setFont(font);
    painter.setPen(QColor(120, 120, 120));
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
    painter.end();
    return image;
}

QImage scaledImageWithSize(const QImage& image, const QSizeF& size)
{
    const QSize pixels = ImagesFile::pixelSize(size);
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    if (image.isNull())
        return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image);
    painter.end();
    return result;
}

QImage imageTintedWithColor(const QImage& image, const QColor& color)
{
    if (!color.isValid() || image.isNull())
        return image.copy();
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    painter.end();
    return result;
}

QImage imageByApplyingHue(const QImage& image, qreal degrees)
{
    if (degrees == 0 || image.isNull())
        return image.copy();
    QImage result = ImagesFile::argb(image);
    for (int y = 0; y < result.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            QColor c = QColor::fromRgba(line[x]);
            float h, s, v, a;
            c.getHsvF(&h, &s, &v, &a);
            if (h < 0)
                continue;  // grey: no hue to turn
            qreal turned = std::fmod(h * 360.0 + degrees, 360.0);
            if (turned < 0)
                turned += 360.0;
            line[x] = QColor::fromHsvF(float(turned / 360.0), s, v, a).rgba();
        }
    }
    return result.convertToFormat(image.format() == QImage::Format_ARGB32 ? QImage::Format_ARGB32
                                                                         : QImage::Format_ARGB32_Premultiplied);
}

void drawInRect(const QImage& image, const QRectF& rect, const QRectF& fromRect, CompositingOperation operation,
                qreal fraction, bool respectFlipped)
{
    Drawing::drawImage(image, rect, fromRect, operation, fraction, respectFlipped);
}

void drawAtPoint(const QImage& image, const QPointF& point, const QRectF& fromRect, CompositingOperation operation,
                 qreal fraction)
{
    const QSizeF size = fromRect.isEmpty() ? QSizeF(image.size()) : fromRect.size();
    Drawing::drawImage(image, QRectF(point, size), fromRect, operation, fraction, true);
}

void clipToImageMask(const QImage& mask, const QRectF& rect)
{
    Drawing::clipToImageMask(mask, rect);
}

QByteArray pngRepresentation(const QImage& image)
{
    QByteArray data;
    if (image.isNull())
        return data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

QImage imageWithData(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    return QImage::fromData(data);
}

} // namespace Platform::Images
