/*
 * Lays out, places and paints a pop-up bubble whose arrow tip sits on a target point. The content
 * layer, buttons, colour mode and arrow edge are stored first. Opening then turns the content's
 * size and the edge into bounds, content frame and anchor point, and adds the bubble to the host.
 * Painting reads the same edge and bounds, so layout and outline must reserve the same strip for
 * the arrow. Coordinates are y-up throughout, so a QRectF's top() is the lower side.
 */
#include "Classes/FunctionPanes/Charts/BubbleLayer.h"

#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/TextLayer.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace BubbleLayerDetail {

// A rectangle lies wholly inside another when their union is the other.
bool liesInside(const QRectF& rect, const QRectF& outer) { return rect.united(outer) == outer; }

// Arcs in a y-up space: angles counted anticlockwise from the x axis as
// drawn with y up, which Qt's y-down arcs see mirrored.
void arcTo(QPainterPath& path, const QPointF& centre, double radius, double fromDegrees, double toDegrees)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Both angles are negated for the mirrored y axis. For 180 to 90 Qt gets start -180 and sweep
    // +90, ending at -90, which is centre y + radius: the upper point in y-up space.
    path.arcTo(box, -fromDegrees, -(toDegrees - fromDegrees));
}

} // namespace BubbleLayerDetail

BubbleLayer::BubbleLayer()
{
    setShadowColor(QColor::fromRgbF(0, 0, 0, 0.6));
    setShadowOpacity(1.0);
    setShadowRadius(12);
    // With y up, the negative height drops the shadow downwards.
    setShadowOffset(QSizeF(2, -2));
    setZPosition(1000);
}

BubbleLayer::~BubbleLayer() = default;

void BubbleLayer::setContentLayer(Platform::Layer* layer)
{
    if (contentLayer_.get() == layer) return;
    // The old layer must leave the bubble before the reference to it is replaced. Passing null
    // just empties the bubble.
    if (contentLayer_) contentLayer_->removeFromSuperlayer();
    contentLayer_ = layer;
    if (layer) addSublayer(layer);
}

void BubbleLayer::setMessageString(const Platform::AttributedString& string)
{
    const QRectF measured =
        string.boundingRectWithSize(QSizeF(messageWidth, messageMaxHeight), Platform::UsesLineFragmentOrigin);
    Platform::Ref<Platform::TextLayer> text = Platform::make<Platform::TextLayer>();
    text->setAttributedString(string);
    text->setWrapped(true);
    // The text is measured at the same width it wraps to, so the line breaks agree. Rounding up
    // keeps a fractional last line visible: 37.2 becomes 38.
    text->setBounds(QRectF(0, 0, messageWidth, std::min(messageMaxHeight, std::ceil(measured.height()))));
    setContentLayer(text.get());
}

std::optional<Platform::AttributedString> BubbleLayer::messageString() const
{
    if (auto* text = dynamic_cast<Platform::TextLayer*>(contentLayer_.get())) return text->attributedString();
    return std::nullopt;
}

void BubbleLayer::setColorMode(int mode)
{
    colorMode_ = mode;
    setNeedsDisplay();
}

// This repaints but does not lay out again: size, content frame and anchor are worked out only in
// openAtPointInRect. Set the edge before opening; a constrained opening replaces it.
void BubbleLayer::setEdgeForArrow(unsigned edge)
{
    edgeForArrow_ = edge;
    setNeedsDisplay();
}

void BubbleLayer::addButtonLayer(Platform::Layer* button)
{
    if (!button) return;
    button->setZPosition(1001);
    // The button is only stored here and joins the layer tree at the next opening, which also
    // gives it its frame.
    buttons_.append(Platform::Ref<Platform::Layer>(button));
}

void BubbleLayer::openAtPoint(const QPointF& point, Platform::Layer* host)
{
    openAtPointInRect(QRectF(point, QSizeF(0, 0)), host, QRectF());
}

void BubbleLayer::openAtPointInRect(const QRectF& targetRect, Platform::Layer* host, const QRectF& constraint)
{
    if (!host) return;
    setContentsScale(host->contentsScale());
    for (const Platform::Ref<Platform::Layer>& sub : sublayers()) sub->setContentsScale(host->contentsScale());

    const bool constrained = constraint.width() != 0 && constraint.height() != 0;
    QRectF target = targetRect;
    if (constrained) target = target.intersected(constraint);
    const QPointF point = target.center();

    const QSizeF content = contentLayer_ ? contentLayer_->bounds().size() : QSizeF(0, 0);
    if (constrained) {
        // The 40 is two margins plus the arrow, added in both directions although the arrow
        // lengthens only one. The test is therefore 20 points stricter across the arrow: content
        // of 100 x 50 is tested as 140 x 90, while the bubble opened above measures 120 x 90.
        const double w = content.width() + 40;
        const double h = content.height() + 40;
        struct Placement {
            QRectF rect;
            unsigned edge;
        };
        // The order is the preference, as the first fit wins. With a 140 x 90 box, point (100,
        // 180) and constraint (0, 0, 300, 200), the box above would reach y 270 and fails; the one
        // below spans y 90 to 180 and gives edge 3.
        const Placement placements[] = {
            {QRectF(point.x() - w / 2, point.y(), w, h), 1},
            {QRectF(point.x() - w / 2, point.y() - h, w, h), 3},
            {QRectF(point.x(), point.y() - h / 2, w, h), 0},
            {QRectF(point.x() - w, point.y() - h / 2, w, h), 2},
        };
        unsigned edge = 1;
        for (const Placement& placement : placements)
            if (BubbleLayerDetail::liesInside(placement.rect, constraint)) {
                edge = placement.edge;
                break;
            }
        edgeForArrow_ = edge;
    }

    const double w = std::round(content.width());
    const double h = std::round(content.height());
    QSizeF size;
    QPointF contentOrigin;
    QPointF anchor;
    // The arrow's strip is added on its own side, and the content moves only when that side is
    // left or bottom, where the origin lies. Content of 100 x 50 with edge 1 gives size 120 x 90,
    // content origin (10, 30) and anchor (0.5, 0), the arrow's tip.
    switch (edgeForArrow_) {
    case 0:
        size = QSizeF(w + 2 * margin + arrowSize, h + 2 * margin);
        contentOrigin = QPointF(margin + arrowSize, margin);
        anchor = QPointF(0, 0.5);
        break;
    case 2:
        size = QSizeF(w + 2 * margin + arrowSize, h + 2 * margin);
        contentOrigin = QPointF(margin, margin);
        anchor = QPointF(1, 0.5);
        break;
    case 3:
        size = QSizeF(w + 2 * margin, h + 2 * margin + arrowSize);
        contentOrigin = QPointF(margin, margin);
        anchor = QPointF(0.5, 1);
        break;
    default:
        size = QSizeF(w + 2 * margin, h + 2 * margin + arrowSize);
        contentOrigin = QPointF(margin, margin + arrowSize);
        anchor = QPointF(0.5, 0);
        break;
    }
    setBounds(QRectF(QPointF(0, 0), size));
    if (contentLayer_) contentLayer_->setFrame(QRectF(contentOrigin, QSizeF(w, h)));
    setAnchorPoint(anchor);
    setNeedsDisplay();

    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        Platform::Layer* button = buttons_[i].get();
        button->removeFromSuperlayer();
        // Buttons stack downwards from the top right corner. In a 120 x 90 bubble the first sits
        // at (92, 62) and the second at (92, 38).
        button->setFrame(QRectF(size.width() - (buttonSide + 4), size.height() - buttonSide * double(i + 1) - 4,
                                buttonSide, buttonSide));
        addSublayer(button);
    }

    // The position places the anchor point, so the tip lands on the target's centre, rounded to
    // whole points.
    setPosition(QPointF(std::roundf(float(point.x())), std::roundf(float(point.y()))));
    host->addSublayer(this);
}

void BubbleLayer::close() { removeFromSuperlayer(); }

QVariant BubbleLayer::actionForKey(const QString& key)
{
    if (key == OrderInKey) return Platform::toVariant(BaseCALayerNSView::popUpAnimation());
    return Platform::Layer::nullAction();
}

QRectF BubbleLayer::bodyRectForRect(const QRectF& rect) const
{
    switch (edgeForArrow_) {
    case 0: return rect.adjusted(arrowSize, 0, 0, 0);
    case 1: return rect.adjusted(0, arrowSize, 0, 0);
    case 2: return rect.adjusted(0, 0, -arrowSize, 0);
    case 3: return rect.adjusted(0, 0, 0, -arrowSize);
    default: return rect;
    }
}

QPainterPath BubbleLayer::bubblePathWithRect(const QRectF& rect, double radius, double arrow) const
{
    using BubbleLayerDetail::arcTo;
    // In y-up space: top() of a QRectF is the smallest y, here the bottom side.
    const QRectF body = bodyRectForRect(rect);
    // Limiting the radius keeps opposite corner arcs from overlapping: a body 12 points high gets
    // a radius of 6.
    const double r = std::min({radius, body.width() / 2, body.height() / 2});
    const double minX = body.left(), maxX = body.right(), minY = body.top(), maxY = body.bottom();
    const double midX = body.center().x(), midY = body.center().y();

    QPainterPath path;
    path.moveTo(minX, minY + r);
    if (edgeForArrow_ == 0) {
        path.lineTo(minX, midY - arrow);
        path.lineTo(minX - arrow, midY);
        path.lineTo(minX, midY + arrow);
    }
    path.lineTo(minX, maxY - r);
    arcTo(path, QPointF(minX + r, maxY - r), r, 180, 90);
    if (edgeForArrow_ == 3) {
        path.lineTo(midX - arrow, maxY);
        path.lineTo(midX, maxY + arrow);
        path.lineTo(midX + arrow, maxY);
    }
    path.lineTo(maxX - r, maxY);
    arcTo(path, QPointF(maxX - r, maxY - r), r, 90, 0);
    if (edgeForArrow_ == 2) {
        path.lineTo(maxX, midY + arrow);
        path.lineTo(maxX + arrow, midY);
        path.lineTo(maxX, midY - arrow);
    }
    path.lineTo(maxX, minY + r);
    arcTo(path, QPointF(maxX - r, minY + r), r, 0, -90);
    // The arrow is drawn outside the body. For bounds of 120 x 90 the body starts at y 20, and the
    // triangle runs (80, 20), (60, 0), (40, 20), its tip touching the bounds.
    if (edgeForArrow_ == 1) {
        path.lineTo(midX + arrow, minY);
        path.lineTo(midX, minY - arrow);
        path.lineTo(midX - arrow, minY);
    }
    path.lineTo(minX + r, minY);
    arcTo(path, QPointF(minX + r, minY + r), r, -90, -180);
    path.closeSubpath();
    return path;
}

void BubbleLayer::drawInContext(Platform::GraphicsContext& context)
{
    QPainter* painter = context.painter();
    const QRectF rect = bounds();
    // The empty check also protects the divisions by height below. An unknown colour mode paints
    // nothing.
    if (!painter || rect.isEmpty() || (colorMode_ != 0 && colorMode_ != 1)) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    const QPainterPath path = bubblePathWithRect(rect, cornerRadius, arrowSize);
    const double height = rect.height();
    // Several stops lie a fixed distance from an edge, so their fractions depend on the height: at
    // 90 points, 28 / 90 is about 0.31.
    const double locations[] = {1.0, 1.0 - 16.0 / height, 28.0 / height, 24.0 / height, 0.01};
    const double lightWhites[] = {1.0, 1.0, 1.0, 0.975, 0.95};
    const double lightAlphas[] = {1.0, 0.975, 0.95, 0.95, 0.95};
    const double darkWhites[] = {0.3, 0.1, 0, 0, 0};
    // Bottom to top: location 0 at the bottom of the bounds.
    QLinearGradient gradient(QPointF(0, rect.top()), QPointF(0, rect.bottom()));
    for (int i = 0; i < 5; ++i) {
        const double white = colorMode_ == 1 ? lightWhites[i] : darkWhites[i];
        const double alpha = colorMode_ == 1 ? lightAlphas[i] : 0.7;
        // In a low bubble a fraction can pass 1, such as 28 / 20 = 1.4, and Qt ignores stops
        // outside 0 to 1, hence the clamp.
        gradient.setColorAt(std::clamp(locations[i], 0.0, 1.0), QColor::fromRgbF(white, white, white, alpha));
    }
    painter->fillPath(path, gradient);

    if (colorMode_ == 0) {
        // A light rim 2 points inside the body.
        const QRectF body = bodyRectForRect(rect);
        // The scale factors below would be zero or negative for a body of 4 points or less.
        if (body.width() > 4 && body.height() > 4) {
            // QTransform applies the last call first: centre to origin, scale, move back. A body
            // 120 wide is scaled by 116 / 120, which moves each side in by 2.
            QTransform shrink;
            shrink.translate(body.center().x(), body.center().y());
            shrink.scale((body.width() - 4) / body.width(), (body.height() - 4) / body.height());
            shrink.translate(-body.center().x(), -body.center().y());
            // Source mode replaces the fill under the rim instead of blending with it, so the rim
            // stays half-transparent white. The restore below ends this mode.
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->strokePath(shrink.map(path), QPen(QColor::fromRgbF(1, 1, 1, 0.5), 2));
        }
    }
    painter->restore();
}
