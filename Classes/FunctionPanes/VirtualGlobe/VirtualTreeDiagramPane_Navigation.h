#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Platform/UI/View.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>

class VirtualTreeController;

namespace Platform {
class Timer;
}

// A pad that works like a joystick. While the mouse button is held on it, a
// timer reads the pointer every 0.03 seconds; each tick the pointer's offset
// from the pad's centre, as a fraction of the pad's width and height (y up),
// less a dead zone of 0.1 around the centre, goes to the delegate's
// trackingViewChanged(pad, position), also when it is (0, 0). Holding the
// pointer still thus turns at a steady rate; beyond the pad's edge the
// position keeps growing. The pad redraws only when the position changed.
// Releasing the button stops the timer and clears the position.
//
// The background takes the window's tint as a turn of its hue; the pads
// light the highlight of the side the position points to.
class VirtualTreeDiagramPane_Navigation_BaseTrackingView : public Platform::View {
    Q_OBJECT
public:
    static constexpr double kTimerInterval = 0.03;
    // Single precision, as the pads have always measured it.
    static constexpr float kDeadZone = 0.1f;

    // One highlight image drawn whole into rect at opacity (above 0).
    struct Highlight {
        QString imageName;
        QRectF rect;
        double opacity = 0;
    };

    explicit VirtualTreeDiagramPane_Navigation_BaseTrackingView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~VirtualTreeDiagramPane_Navigation_BaseTrackingView() override;

    // The position of a point of a pad of that size: the offset from the
    // centre as fractions of the size, less the dead zone.
    static QPointF positionForPoint(const QPointF& point, const QSizeF& size);
    // 2 × component, at most 1.
    static double highlightOpacity(double component);

    QRectF contentRect() const { return bounds().adjusted(4, 4, -4, -4); }
    Q_INVOKABLE virtual void awakeFromNib();

    QImage backgroundImage() const { return backgroundImage_; }
    QObject* trackingViewDelegate() const { return trackingViewDelegate_.data(); }
    Q_INVOKABLE void setTrackingViewDelegate(QObject* delegate) { trackingViewDelegate_ = delegate; }
    QPointF lastTrackingPoint() const { return lastTrackingPoint_; }
    Platform::Timer* timer() const { return timer_.get(); }

    // The highlights the pad draws for lastTrackingPoint; none in the base.
    virtual QList<Highlight> highlights() const { return {}; }

    void timerFired();
    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    // The tinted background, then the pad's highlights.
    void drawRect(const QRectF& dirtyRect) override;

protected:
    void setBackgroundImage(const QImage& image)
    {
        backgroundImage_ = image;
        tintedImage_ = QImage();
    }

private:
    void stopTimer();

    QImage backgroundImage_;
    QImage tintedImage_; // backgroundImage_ turned to tintedHue_
    double tintedHue_ = -1;
    QPointer<QObject> trackingViewDelegate_;
    QPointF lastTrackingPoint_;
    std::shared_ptr<Platform::Timer> timer_;
};

// The rotation pad: x turns about one axis (xRot), y about the other (yRot).
class VirtualTreeDiagramPane_Navigation_RotationTrackingView : public VirtualTreeDiagramPane_Navigation_BaseTrackingView {
    Q_OBJECT
public:
    using VirtualTreeDiagramPane_Navigation_BaseTrackingView::VirtualTreeDiagramPane_Navigation_BaseTrackingView;
    void awakeFromNib() override;
    QList<Highlight> highlights() const override;
};

// The zoom pad: y zooms (mouseScale); x is ignored.
class VirtualTreeDiagramPane_Navigation_ZoomTrackingView : public VirtualTreeDiagramPane_Navigation_BaseTrackingView {
    Q_OBJECT
public:
    using VirtualTreeDiagramPane_Navigation_BaseTrackingView::VirtualTreeDiagramPane_Navigation_BaseTrackingView;
    void awakeFromNib() override;
    QList<Highlight> highlights() const override;
};

// The navigation sub-view of the three-dimensional tree pane: the rotation
// and zoom pads side by side, adding their positions to the pane engine's
// camera on every tick. 160 points high, 250 to 1000 wide; no header.
class VirtualTreeDiagramPane_Navigation : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    static inline const QString SubViewName = QStringLiteral("VirtualTreeDiagramPane_Navigation");
    static inline const QString NibName = QStringLiteral("VirtualTreeDiagramPane_Navigation.nib");

    explicit VirtualTreeDiagramPane_Navigation(QObject* parent = nullptr);
    ~VirtualTreeDiagramPane_Navigation() override;

    static QVariant classDefaultValueForKey(const QString& key);
    static QString subViewDisplayNameForClass() { return QString(); }
    QString nibName() const override { return NibName; }
    bool showHeaderTab() const override { return false; }
    qint64 backgroundMode() const override { return 21; }

    VirtualTreeDiagramPane_Navigation_RotationTrackingView* rotationTrackingView() const { return rotationTrackingView_.data(); }
    Q_INVOKABLE void setRotationTrackingView(QObject* view);
    VirtualTreeDiagramPane_Navigation_ZoomTrackingView* zoomTrackingView() const { return zoomTrackingView_.data(); }
    Q_INVOKABLE void setZoomTrackingView(QObject* view);

    // The hosting tree pane's engine; null outside one.
    VirtualTreeController* virtualTreeController() const;
    // A pad's tick: the rotation pad adds x to xRot and y to yRot, the zoom
    // pad y to mouseScale; any other sender changes nothing.
    Q_INVOKABLE void trackingViewChanged(QObject* sender, const QVariant& position);

    static void registerNib();

private:
    QPointer<VirtualTreeDiagramPane_Navigation_RotationTrackingView> rotationTrackingView_;
    QPointer<VirtualTreeDiagramPane_Navigation_ZoomTrackingView> zoomTrackingView_;
};
