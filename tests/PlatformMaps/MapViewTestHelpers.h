#pragma once

// Shared by the map view's and the snapshotter's tests: a delegate that
// records what it hears, a loader with its cache in the test's folder, the
// colours of the grid and of the test server's tiles, and mouse events sent
// straight to a widget.

#include "Platform/Services/Maps/MapView.h"
#include "Platform/Services/Tiles/TileLoader.h"

#include "support/TestSupport.h"
#include "TileServer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace MapViewTesting {

class RecordingDelegate : public Platform::MapViewDelegate {
public:
    // What viewForAnnotation answers; null gives the map's own red pin.
    std::function<Platform::MapAnnotationViewRef(Platform::MapAnnotation*)> makeView;
    QStringList calls;
    QList<Platform::MapAnnotation*> asked;

    Platform::MapAnnotationViewRef viewForAnnotation(Platform::MapView*, Platform::MapAnnotation* annotation) override
    {
        asked.append(annotation);
        calls.append(QStringLiteral("view:") + annotation->title());
        return makeView ? makeView(annotation) : Platform::MapAnnotationViewRef();
    }
    void didSelectAnnotationView(Platform::MapView*, Platform::MapAnnotationView* view) override
    {
        calls.append(QStringLiteral("select:") + view->annotation()->title());
    }
    void didDeselectAnnotationView(Platform::MapView*, Platform::MapAnnotationView* view) override
    {
        calls.append(QStringLiteral("deselect:") + view->annotation()->title());
    }
    void calloutAccessoryControlTapped(Platform::MapView*, Platform::MapAnnotationView* view) override
    {
        calls.append(QStringLiteral("accessory:") + view->annotation()->title());
    }
    void regionDidChange(Platform::MapView*, bool animated) override
    {
        calls.append(animated ? QStringLiteral("region:animated") : QStringLiteral("region"));
    }
    qsizetype count(const QString& call) const { return calls.count(call); }
};

inline Platform::Ref<Platform::MapPointAnnotation> pointAnnotation(const QString& title, double latitude, double longitude,
                                                                   const QString& subtitle = QString())
{
    Platform::Ref<Platform::MapPointAnnotation> annotation(new Platform::MapPointAnnotation);
    annotation->setTitle(title);
    annotation->setSubtitle(subtitle);
    annotation->setCoordinate(Platform::CLLocationCoordinate2DMake(latitude, longitude));
    return annotation;
}

// The empty grid's fill, where a map has no tile to draw.
inline const QColor GridFill(236, 236, 234);

// The colour of the test tile server's tile.
inline QColor tileColour(int z, int x, int y) { return Testing::TileServer::tileImage(z, x, y).pixelColor(10, 10); }

inline std::unique_ptr<Platform::TileLoader> testLoader()
{
    Platform::TileLoader::Configuration configuration;
    configuration.cacheDirectory = Testing::testRoot() + QStringLiteral("/MapTiles");
    return std::make_unique<Platform::TileLoader>(configuration);
}

// Mouse events straight to the widget, at a point in its Qt pixels.
inline void mouse(QWidget* widget, QEvent::Type type, const QPointF& point)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void click(QWidget* widget, const QPointF& point)
{
    mouse(widget, QEvent::MouseButtonPress, point);
    mouse(widget, QEvent::MouseButtonRelease, point);
}

inline void drag(QWidget* widget, const QPointF& from, const QPointF& to, int steps = 4)
{
    mouse(widget, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i) mouse(widget, QEvent::MouseMove, from + (to - from) * (double(i) / steps));
    mouse(widget, QEvent::MouseButtonRelease, to);
}

inline void wheel(QWidget* widget, const QPointF& point, int angle)
{
    QWheelEvent event(point, widget->mapToGlobal(point), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace MapViewTesting
