/*
 * Paints the backdrop of a pane area and follows the tint of its window. setBackgroundMode stores
 * the mode and builds or drops the blob subview; drawRect then picks a gradient, a plain fill or a
 * picture from the stored mode. Window changes arrive through event, which has
 * viewWillMoveToWindow carry the tint registration over to the new window. Tint and setting
 * changes just ask for a redraw, since drawRect works out its colours afresh.
 */
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "OrvantaCore/Layers/BlobsBackgroundView.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Window.h"

#include <QEvent>

#include <algorithm>

using namespace Platform;

namespace PathPaneBackgroundViewDetail {
const QString panesBackgroundColorKey = QStringLiteral("panesBackgroundColor");
} // namespace PathPaneBackgroundViewDetail

PathPaneBackgroundView::PathPaneBackgroundView(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
    commonInit();
}

PathPaneBackgroundView::PathPaneBackgroundView(QObject* parent)
    : View(QRectF(), qobject_cast<QWidget*>(parent))
{
    commonInit();
}

void PathPaneBackgroundView::commonInit()
{
    // Views made in code are observed from the start, as nib-loaded ones are
    // from awakeFromNib; the observation is made only once.
    if (!defaultsToken_) {
        defaultsToken_ = UserDefaults::standardUserDefaults()->addObserver(
            this, PathPaneBackgroundViewDetail::panesBackgroundColorKey, KeyValueObservingOptionNew,
            [this](KeyValueCoding*, const QString&, const KeyValueChange&) { setNeedsDisplay(true); });
    }
}

PathPaneBackgroundView::~PathPaneBackgroundView()
{
    // The tint and the settings callbacks both hold a bare this, so they are withdrawn before the
    // view goes; a later change would otherwise call into a dead object.
    if (observedWindow_)
        NSWindowTintColorAdditions::unregisterForTintColorDidChangeNotificationWithTarget(observedWindow_, this);
    if (defaultsToken_)
        UserDefaults::standardUserDefaults()->removeObserver(defaultsToken_);
    delete blobsBackgroundView_.data();
}

void PathPaneBackgroundView::awakeFromNib()
{
    commonInit();
    shadowMode_ = 1;
}

void PathPaneBackgroundView::setShadowMode(int mode)
{
    shadowMode_ = mode;
    setNeedsDisplay(true);
}

void PathPaneBackgroundView::tintColorDidChange()
{
    setNeedsDisplay(true);
}

Window* PathPaneBackgroundView::tintWindow() const
{
    // QWidget::window() gives the topmost ancestor, or the view itself while it has no parent; the
    // cast turns anything but a Platform window into null.
    return qobject_cast<Window*>(QWidget::window());
}

QColor PathPaneBackgroundView::whiteBlendedWithTint(qreal fraction) const
{
    const QColor tint = NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(tintWindow());
    return Colors::blendedColorWithFraction(Colors::whiteColor(), fraction, tint);
}

bool PathPaneBackgroundView::event(QEvent* event)
{
    const bool handled = View::event(event);
    // Qt tells a view that it moved (with an ancestor) into another window
    // by a parent change or, for views below the moved one, when shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        Window* now = tintWindow();
        if (now != observedWindow_.data())
            viewWillMoveToWindow(now);
    }
    return handled;
}

// Leaves the old window before joining the new one, so the view has at most one registration; null
// leaves it with none.
void PathPaneBackgroundView::viewWillMoveToWindow(Window* newWindow)
{
    if (observedWindow_)
        NSWindowTintColorAdditions::unregisterForTintColorDidChangeNotificationWithTarget(observedWindow_, this);
    observedWindow_ = newWindow;
    if (newWindow) {
        NSWindowTintColorAdditions::registerForTintColorDidChangeNotificationWithSelector(
            newWindow, [this](const Notification&) { tintColorDidChange(); }, this);
    }
}

void PathPaneBackgroundView::setBackgroundMode(int mode)
{
    mode_ = mode;
    // The old blob view goes even when the mode stays 500, so setting 500 again builds fresh blobs
    // from the tint and bounds of that moment.
    if (BlobsBackgroundView* old = blobsBackgroundView_.data()) {
        old->removeFromSuperview();
        delete old;
    }
    blobsBackgroundView_ = nullptr;
    if (mode == 500) {
        const QColor tint = NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(tintWindow());
        // The fraction is the share of the second colour: the blobs are 95 percent white and 5
        // percent tint.
        const QColor blobTint = Colors::blendedColorWithFraction(tint, 0.95, Colors::whiteColor());
        auto* blobs = new BlobsBackgroundView(blobTint, bounds());
        blobs->setOpacityFactor(1.0);
        blobs->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        addSubview(blobs);
        blobsBackgroundView_ = blobs;
        blobs->forceGenerateBlobsIfNoBlobsPresent();
    }
    setNeedsDisplay(true);
}

void PathPaneBackgroundView::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    // The whole bounds are painted whatever part is dirty, because the gradients and the corner
    // picture are laid out against the full size.
    const QRectF rect = bounds();
    switch (mode_) {
    case 0:
    case 14:
        drawEditSheetViewBackgroundInRect(
            rect, NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(tintWindow()));
        break;
    case 10:
        Colors::set(Colors::whiteColor());
        BezierPath::fillRect(rect);
        break;
    case 11:
        Gradient({Colors::whiteColor(), Colors::whiteColor(), whiteBlendedWithTint(0.04)}).drawInRect(rect, 270);
        break;
    case 12:
        drawWithImage(QStringLiteral("pathPaneBackgroundViewWebSite"));
        break;
    case 13:
        drawWithImage(QStringLiteral("pathPaneBackgroundViewExportGEDCOM"));
        break;
    case 500:
        Gradient({whiteBlendedWithTint(0.125), whiteBlendedWithTint(0.02), whiteBlendedWithTint(0.25)})
            .drawInRect(rect, 270);
        break;
    default:
        break;
    }
}

// Fills the area, then puts the picture at its natural size in the lower right corner. The view is
// flipped, so y grows downwards: in a 600 by 400 view, a 200 by 150 picture starts at 400, 250.
void PathPaneBackgroundView::drawWithImage(const QString& imageName)
{
    const QSizeF size = frame().size();
    NSBezierPathAdditions::fillPath(BezierPath::bezierPathWithRect(QRectF(QPointF(0, 0), size)),
                                    whiteBlendedWithTint(0.05), Colors::whiteColor());
    const QImage image = Images::imageNamed(imageName);
    const QSizeF imageSize = image.deviceIndependentSize();
    const QRectF rect = bounds();
    Images::drawInRect(image,
                       QRectF(rect.width() - imageSize.width(), rect.height() - imageSize.height(),
                              imageSize.width(), imageSize.height()),
                       QRectF(), CompositingOperation::SourceOver, 1.0, true);
}

QList<QColor> PathPaneBackgroundView::editSheetViewBackgroundColors(const QColor& tintColor)
{
    QColor color = Colors::blendedColorWithFraction(tintColor, 0.9, Colors::whiteColor());
    if (!color.isValid())
        color = Colors::grayColor();
    // For a pure blue tint the blend is (0.9, 0.9, 1.0), with saturation 0.1 and brightness 1.0.
    // The two colours then get saturations 0.075 and 0.05, and the first one's brightness of 1.5
    // is cut to 1.0.
    const qreal hue = Colors::hueComponent(color);
    const qreal saturation = Colors::saturationComponent(color);
    const qreal brightness = Colors::brightnessComponent(color);
    const qreal alpha = Colors::alphaComponent(color);
    return {Colors::colorWithCalibratedHue(hue, saturation * 0.75, std::min<qreal>(1.0, brightness * 1.5), alpha),
            Colors::colorWithCalibratedHue(hue, saturation * 0.5, std::min<qreal>(1.0, brightness), alpha)};
}

void PathPaneBackgroundView::drawEditSheetViewBackgroundInRect(const QRectF& rect, const QColor& tintColor)
{
    GraphicsContext::saveGraphicsState();
    const QList<QColor> colors = editSheetViewBackgroundColors(tintColor);
    Gradient(colors.first(), colors.last()).drawInRect(rect, 90);
    GraphicsContext::restoreGraphicsState();
}

void PathPaneBackgroundView::drawStandardPaneShadowInRect(const QRectF& rect, float alpha, bool onlyTopShadow)
{
    // The negated test turns away NaN as well, which a test for alpha <= 0 would let through.
    if (!(alpha > 0))
        return;
    const qreal w = rect.width();
    const qreal h = rect.height();
    const auto draw = [](const char* name, const QRectF& into, qreal opacity, bool respectFlipped) {
        Images::drawInRect(Images::imageNamed(QString::fromLatin1(name)), into, QRectF(),
                           CompositingOperation::SourceOver, opacity, respectFlipped);
    };
    if (!onlyTopShadow)
        draw("PartialLeftShadow20", QRectF(0, 0, 5, h), 0.1 * alpha, true);
    // Drawn in both cases. In a flipped context y 0 is the upper edge, so this picture, though
    // named for the bottom, gives the shadow that onlyTopShadow asks for.
    draw("PartialBottomShadow20", QRectF(0, 0, w, 5), 0.1 * alpha, false);
    if (!onlyTopShadow) {
        // The strips are 5 units thick and lie inside the area: a width of 600 puts this one at x
        // 595.
        draw("PartialRightShadow20", QRectF(w - 5, 0, 5, h), 0.05 * alpha, false);
        draw("PartialTopShadow20", QRectF(0, h - 5, w, 5), 0.075 * alpha, false);
    }
}

#include "moc_PathPaneBackgroundView.cpp"
