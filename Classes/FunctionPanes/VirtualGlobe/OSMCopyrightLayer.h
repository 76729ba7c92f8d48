#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/OSMResponderLayer.h"
#include <QString>
#include <QUrl>

class OSMOpenGLView;
namespace Platform {
class TextLayer;
}

// The attribution's click target: a release on it opens the map's copyright
// page in the web browser. The globe view finds it by its name and hands it
// the mouse before the globe or the timeline sees it.
class OSMCopyrightHitLayer : public OSMResponderLayer {
public:
    static inline const QString kName = QStringLiteral("CopyRightHitLayer");
    // The setting holding the map site's address, and its default.
    static inline const QString kAddressKey = QStringLiteral("VirtualGlobeOpenStreetMapAddress");
    static inline const QString kDefaultAddress = QStringLiteral("https://www.openstreetmap.org");

    OSMCopyrightHitLayer() { setName(kName); }
    static Platform::Ref<OSMCopyrightHitLayer> layer() { return Platform::make<OSMCopyrightHitLayer>(); }

    // The copyright page of the site at address ("/copyright" appended to
    // its path). Only http and https addresses with a host are taken: the
    // address is handed to the desktop, which would open anything else with
    // whatever program it names. Any other address, the empty one included,
    // gives the default site's page (and a log line when it was not empty).
    static QUrl copyrightPageURLForAddress(const QString& address);
    // The page for the address in the settings.
    static QUrl copyrightPageURL();

    void selectionDownAtPoint(const QPointF& point) override;
    void selectionDraggedToPoint(const QPointF& point) override;
    // Opens copyrightPageURL() with the desktop's web browser.
    void selectionUpAtPoint(const QPointF& point) override;
};

// The map's attribution at the bottom left of the globe, at half opacity;
// a click on it opens the copyright page (through its hit layer).
class OSMCopyrightLayer : public Platform::Layer {
public:
    explicit OSMCopyrightLayer(OSMOpenGLView* view);
    ~OSMCopyrightLayer() override;

    OSMOpenGLView* openGLView() const { return view_; }
    Platform::TextLayer* textLayer() const;
    OSMCopyrightHitLayer* hitLayer() const { return hitLayer_.get(); }

    QString copyRightText() const { return copyRightText_; }
    // Shows the text (an empty one hides the attribution) and places the
    // layer for the view's bounds at once.
    void setCopyRightText(const QString& text);

    void updateSizes();
    double border() const { return border_; }

    // Its frame for the view's bounds (in points): as large as the text.
    QRectF frameForViewBounds(const QRectF& viewBounds);
    void layoutSublayers() override;

private:
    OSMOpenGLView* view_;
    Platform::Ref<Platform::TextLayer> textLayer_;
    Platform::Ref<OSMCopyrightHitLayer> hitLayer_;
    QString copyRightText_;
    double border_ = 0;
};
