/*
 * Turns a mouse button held on one of two pads into steady changes of the engine's rotation and
 * zoom. Pressing starts a repeating timer; each tick measures the pointer, sends the position to
 * the delegate by method name and keeps it for drawing, where it selects the highlights. The
 * controller is that delegate: it tells the pads apart by the sender's pointer and adds the
 * position to the engine's present values. The pads depend on the nib for their delegate and on
 * awakeFromNib for their artwork.
 */
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_Navigation.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane.h"
#include "OrvantaCore/VirtualTree/VirtualTreeController.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/Window.h"

#include <QMetaObject>

#include <algorithm>
#include <numbers>

// --- VirtualTreeDiagramPane_Navigation_BaseTrackingView ------------------------------

VirtualTreeDiagramPane_Navigation_BaseTrackingView::VirtualTreeDiagramPane_Navigation_BaseTrackingView(const QRectF& frame,
                                                                                                       QWidget* parent)
    : Platform::View(frame, parent)
{
}

// The timer's callback captures this pad, so it has to be stopped before the pad goes.
VirtualTreeDiagramPane_Navigation_BaseTrackingView::~VirtualTreeDiagramPane_Navigation_BaseTrackingView() { stopTimer(); }

// The dead zone is subtracted, not just cut out, so the value grows from 0 at the zone's edge
// without a jump. On a pad of 150 × 150 the point (120, 75) lies 45 / 150 = 0.3 right of the
// centre and gives about (0.2, 0); the point (80, 75) is only 0.03 away and gives (0, 0).
QPointF VirtualTreeDiagramPane_Navigation_BaseTrackingView::positionForPoint(const QPointF& point, const QSizeF& size)
{
    // An empty pad has no fractions to measure; this also keeps the divisions below from dividing
    // by zero.
    if (size.width() <= 0 || size.height() <= 0) return QPointF();
    const double d = double(kDeadZone);
    const auto lessDeadZone = [d](double q) { return q >= d ? q - d : (q <= -d ? q + d : 0.0); };
    const double px = (point.x() - 0.5 * size.width()) / size.width();
    const double py = (point.y() - 0.5 * size.height()) / size.height();
    return QPointF(lessDeadZone(px), lessDeadZone(py));
}

double VirtualTreeDiagramPane_Navigation_BaseTrackingView::highlightOpacity(double component)
{
    // Full strength is reached at 0.5: a component of 0.2 gives 0.4, and 0.7 gives 1. Negative
    // components stay negative, which addHighlight relies on to drop the opposite side.
    return std::min(1.0, 2 * component);
}

// The pads call this first and then set their own artwork through setBackgroundImage, which also
// discards the tinted copy.
void VirtualTreeDiagramPane_Navigation_BaseTrackingView::awakeFromNib() { backgroundImage_ = QImage(); }

void VirtualTreeDiagramPane_Navigation_BaseTrackingView::stopTimer()
{
    // Resetting only drops this reference; invalidating is what ends the ticks.
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void VirtualTreeDiagramPane_Navigation_BaseTrackingView::timerFired()
{
    auto* window = qobject_cast<Platform::Window*>(QWidget::window());
    // Without a window there is no pointer position to read. The tick is skipped, but the timer
    // goes on.
    if (!window) return;
    // Asking the window for the pointer, instead of waiting for events, lets the pad follow it
    // without a drag handler and count it while it rests.
    const QPointF local = convertPointFromView(window->mouseLocationOutsideOfEventStream(), nullptr);
    const QPointF position = positionForPoint(local, bounds().size());
    // Called by name, so the delegate needs an invokable method with exactly these argument types;
    // renaming it there would break the pad without a compile error.
    if (QObject* delegate = trackingViewDelegate_.data())
        QMetaObject::invokeMethod(delegate, "trackingViewChanged", Q_ARG(QObject*, this), Q_ARG(QVariant, QVariant(position)));
    // Compared before the old position is overwritten on the next line. The order matters:
    // swapped, the pad would never redraw here.
    if (position != lastTrackingPoint_) setNeedsDisplay(true);
    lastTrackingPoint_ = position;
}

void VirtualTreeDiagramPane_Navigation_BaseTrackingView::mouseDown(const Platform::Event&)
{
    // A press that arrives while a timer still runs replaces it, so two timers never drive one pad
    // together.
    stopTimer();
    timer_ = Platform::RunLoop::main().scheduleTimer(this, kTimerInterval, true, [this](Platform::Timer&) { timerFired(); });
}

void VirtualTreeDiagramPane_Navigation_BaseTrackingView::mouseUp(const Platform::Event&)
{
    // Cleared before the redraw is asked for, so the pad is drawn without highlights after the
    // release.
    lastTrackingPoint_ = QPointF();
    stopTimer();
    setNeedsDisplay(true);
}

void VirtualTreeDiagramPane_Navigation_BaseTrackingView::drawRect(const QRectF& dirtyRect)
{
    auto* window = qobject_cast<Platform::Window*>(QWidget::window());
    const QColor tint = NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(window);
    // A grey tint has no hue (Qt answers -1): the artwork stays as drawn.
    const double hue = std::max(0.0, double(tint.hueF()));
    // A pad without artwork still draws its base view and its highlights.
    if (!backgroundImage_.isNull()) {
        // The hue turn is made once per tint, not on every tick's redraw.
        if (tintedImage_.isNull() || tintedHue_ != hue) {
            // Qt gives the hue as a fraction from 0 to 1, while the turn is an angle in radians: a
            // hue of 0.5 becomes half a turn, about 3.14.
            tintedImage_ = NSImageAdditions::imageByApplyingHue(backgroundImage_, float(hue * 2 * std::numbers::pi));
            tintedHue_ = hue;
        }
        const QImage& image = tintedImage_;
        Platform::Shadow shadow;
        shadow.setShadowColor(Qt::black);
        shadow.setShadowBlurRadius(4);
        shadow.setShadowOffset(QSizeF(1, -1));
        Platform::GraphicsContext::saveGraphicsState();
        // The shadow belongs to the background alone. It is cleared and the state restored before
        // the highlights are drawn, or they would cast one too.
        shadow.set();
        Platform::Images::drawInRect(image, contentRect(), QRectF(), Platform::CompositingOperation::SourceOver, 1.0);
        Platform::Shadow::clear();
        Platform::GraphicsContext::restoreGraphicsState();
    }
    Platform::View::drawRect(dirtyRect);
    for (const Highlight& highlight : highlights())
        Platform::Images::drawInRect(Platform::Images::imageNamed(highlight.imageName), highlight.rect, QRectF(),
                                     Platform::CompositingOperation::SourceOver, highlight.opacity);
}

// --- the two pads ---------------------------------------------------------------------

namespace VirtualTreeDiagramPane_NavigationFile {

using Highlight = VirtualTreeDiagramPane_Navigation_BaseTrackingView::Highlight;

// Adds the highlight when its opacity is above 0.
void addHighlight(QList<Highlight>& list, const char* name, const QRectF& rect, double component)
{
    // Callers pass the same component with opposite signs for opposite sides, so at most one of
    // each pair is added and a centred pointer adds none.
    const double opacity = VirtualTreeDiagramPane_Navigation_BaseTrackingView::highlightOpacity(component);
    if (opacity > 0) list.append({QLatin1String(name), rect, opacity});
}

} // namespace VirtualTreeDiagramPane_NavigationFile

void VirtualTreeDiagramPane_Navigation_RotationTrackingView::awakeFromNib()
{
    // The base method empties the background, so it has to run before the image is set.
    VirtualTreeDiagramPane_Navigation_BaseTrackingView::awakeFromNib();
    setBackgroundImage(Platform::Images::imageNamed(QStringLiteral("VirtualTreeDiagramPane_RotationViewBackground")));
}

QList<VirtualTreeDiagramPane_Navigation_BaseTrackingView::Highlight>
VirtualTreeDiagramPane_Navigation_RotationTrackingView::highlights() const
{
    using VirtualTreeDiagramPane_NavigationFile::addHighlight;
    // On the pad of 150 × 150 the content rectangle is (4, 4, 142, 142); with y up, the top image
    // fills (4, 74, 142, 71) and the bottom one (4, 4, 142, 71). The offsets of a point or two
    // shift the images against the plain halves.
    const QRectF r = contentRect();
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QPointF last = lastTrackingPoint();
    QList<Highlight> list;
    // A slanting position lights two sides: (0.2, -0.1) shows the right image at 0.4 and the
    // bottom one at 0.2.
    addHighlight(list, "VirtualTreeDiagramPane_RotationViewTop", QRectF(x, y + h / 2 - 1, w, h / 2), last.y());
    addHighlight(list, "VirtualTreeDiagramPane_RotationViewBottom", QRectF(x, y, w, h / 2), -last.y());
    addHighlight(list, "VirtualTreeDiagramPane_RotationViewRight", QRectF(x + w / 2 - 1, y - 1, w / 2, h), last.x());
    addHighlight(list, "VirtualTreeDiagramPane_RotationViewLeft", QRectF(x + 1, y - 2, w / 2, h), -last.x());
    return list;
}

void VirtualTreeDiagramPane_Navigation_ZoomTrackingView::awakeFromNib()
{
    // The base comes first here too, as it clears the background.
    VirtualTreeDiagramPane_Navigation_BaseTrackingView::awakeFromNib();
    setBackgroundImage(Platform::Images::imageNamed(QStringLiteral("VirtualTreeDiagramPane_ZoomViewBackground")));
}

QList<VirtualTreeDiagramPane_Navigation_BaseTrackingView::Highlight>
VirtualTreeDiagramPane_Navigation_ZoomTrackingView::highlights() const
{
    using VirtualTreeDiagramPane_NavigationFile::addHighlight;
    // The two images overlap in the middle. On the pad of 70 × 150 the top one covers y from 65 to
    // 145 and the bottom one from 10 to 90, but the signs let only one of them show at a time.
    const QRectF r = contentRect();
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QPointF last = lastTrackingPoint();
    QList<Highlight> list;
    addHighlight(list, "VirtualTreeDiagramPane_ZoomViewTop", QRectF(x, y + h / 2 - 10, w, h / 2 + 9), last.y());
    addHighlight(list, "VirtualTreeDiagramPane_ZoomViewBottom", QRectF(x, y + 6, w, h / 2 + 9), -last.y());
    return list;
}

// --- VirtualTreeDiagramPane_Navigation -----------------------------------------------

VirtualTreeDiagramPane_Navigation::VirtualTreeDiagramPane_Navigation(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

VirtualTreeDiagramPane_Navigation::~VirtualTreeDiagramPane_Navigation() = default;

QVariant VirtualTreeDiagramPane_Navigation::classDefaultValueForKey(const QString& key)
{
    // The least and the greatest size share the height of 160, so only the width can vary.
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(250, 160));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(1000, 160));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

void VirtualTreeDiagramPane_Navigation::setRotationTrackingView(QObject* view)
{
    rotationTrackingView_ = qobject_cast<VirtualTreeDiagramPane_Navigation_RotationTrackingView*>(view);
}

void VirtualTreeDiagramPane_Navigation::setZoomTrackingView(QObject* view)
{
    zoomTrackingView_ = qobject_cast<VirtualTreeDiagramPane_Navigation_ZoomTrackingView*>(view);
}

VirtualTreeController* VirtualTreeDiagramPane_Navigation::virtualTreeController() const
{
    // The engine is looked up on each call and not kept, so this controller holds no pointer that
    // could outlive the pane.
    auto* pane = qobject_cast<VirtualTreeDiagramPane*>(functionPane());
    return pane ? pane->virtualTreeController() : nullptr;
}

void VirtualTreeDiagramPane_Navigation::trackingViewChanged(QObject* sender, const QVariant& position)
{
    VirtualTreeController* engine = virtualTreeController();
    // The sender is checked because a null one would match a pad pointer that is itself null.
    if (!engine || !sender) return;
    const QPointF p = position.toPointF();
    if (sender == rotationTrackingView_.data()) {
        // The position acts as a speed, not as an angle: held at 0.2, the pad asks for 0.2 more on
        // each tick, which at one tick per 0.03 seconds is about 6.7 a second.
        engine->setXRot(engine->xRot() + p.x());
        engine->setYRot(engine->yRot() + p.y());
    } else if (sender == zoomTrackingView_.data()) {
        // Above the centre the scale grows, below it shrinks; no limit is applied here.
        engine->setMouseScale(engine->mouseScale() + p.y());
    }
}

void VirtualTreeDiagramPane_Navigation::registerNib()
{
    if (Platform::Nib::hasNib(NibName)) return;
    Platform::Nib::registerNib(NibName, [](Platform::NibContext& nib) {
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 250, 160));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->setAutoresizesSubviews(true);
        nib.addTopLevelObject(content);
        // The pads side by side, centred: they keep their size as the sub-view widens.
        const quint64 centred = Platform::ViewMinXMargin | Platform::ViewMaxXMargin;
        auto* rotation = nib.make<VirtualTreeDiagramPane_Navigation_RotationTrackingView>(QRectF(10, 5, 150, 150));
        rotation->setAutoresizingMask(centred);
        content->addSubview(rotation);
        // The widths add up to the content's 250: a margin of 10, the rotation pad's 150, a gap of
        // 10, this pad's 70 and a margin of 10.
        auto* zoom = nib.make<VirtualTreeDiagramPane_Navigation_ZoomTrackingView>(QRectF(170, 5, 70, 150));
        zoom->setAutoresizingMask(centred);
        content->addSubview(zoom);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("rotationTrackingView"), static_cast<QObject*>(rotation));
        nib.connectOutlet(nib.owner(), QStringLiteral("zoomTrackingView"), static_cast<QObject*>(zoom));
        // Both pads report to the same controller, which is why trackingViewChanged needs the
        // sender.
        nib.connectOutlet(rotation, QStringLiteral("trackingViewDelegate"), nib.owner());
        nib.connectOutlet(zoom, QStringLiteral("trackingViewDelegate"), nib.owner());
    });
}
