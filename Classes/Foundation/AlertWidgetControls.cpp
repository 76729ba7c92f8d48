/*
 * Draws and tracks two small controls by hand: a push button with title, image and several bezel
 * styles, and a field that shows a string. Their setters store a value and ask for a redraw but
 * leave the frame as it is, so a button's owner calls sizeToFit() after setting title, font and
 * image. Sizing and drawing share one image measurement. A left press starts tracking, moves
 * switch the highlight, and a release inside sends the action to the target.
 */
#include "Classes/Foundation/AlertWidgetControls.h"

#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/StringDrawing.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Platform;

namespace AlertWidgetControlsCpp {

// Horizontal padding between the bezel and its title, per side.
constexpr double titlePadding = 8;
// Gap between an image and the title beside it.
constexpr double imageGap = 4;

// Natural height of a bezel style, used when a button has no height of its own; the help button
// takes it for both sides. Styles not listed get 21.
double bezelHeight(int style)
{
    switch (style) {
    case BezelButton::BezelStyleHelpButton: return 21;
    case BezelButton::BezelStyleRoundRect: return 18;
    case BezelButton::BezelStyleTexturedSquare: return 24;
    default: return 21;
    }
}

} // namespace AlertWidgetControlsCpp

using namespace AlertWidgetControlsCpp;

// --- BezelButton -----------------------------------------------------------

BezelButton::BezelButton(const QRectF& frame, QWidget* parent)
    : View(frame, parent), font_(Fonts::systemFontOfSize(0))
{
    // Without mouse tracking Qt delivers moves only while a mouse button is held, which is all the
    // highlight needs.
    setMouseTracking(false);
}

void BezelButton::setTitle(const QString& title)
{
    title_ = title;
    setNeedsDisplay(true);
}

void BezelButton::setImage(const QImage& image)
{
    image_ = image;
    setNeedsDisplay(true);
}

void BezelButton::setImagePosition(int position)
{
    imagePosition_ = position;
    setNeedsDisplay(true);
}

void BezelButton::setBezelStyle(int style)
{
    bezelStyle_ = style;
    setNeedsDisplay(true);
}

void BezelButton::setFont(const QFont& font)
{
    font_ = font;
    setNeedsDisplay(true);
}

void BezelButton::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    setNeedsDisplay(true);
}

// Size the image takes in a button of the given height. The limit is a square of the height less
// 6, at most 16: a height of 20 allows 14, so a 32 × 16 image becomes 14 × 7. The proportional
// case shrinks but does not enlarge, and unscaled images ignore the limit. Without an image the
// result counts as empty, which the callers test.
QSizeF BezelButton::imageSizeFor(double height) const
{
    if (image_.isNull() || imagePosition_ == NoImage) return QSizeF();
    const double side = std::max(0.0, std::min(height - 6, 16.0));
    QSizeF size = image_.size();
    if (imageScaling_ == ImageScaleNone) return size;
    if (imageScaling_ == ImageScaleAxesIndependently) return QSizeF(side, side);
    if (size.width() > side || size.height() > side) size.scale(QSizeF(side, side), Qt::KeepAspectRatio);
    return size;
}

QSizeF BezelButton::fittingSize() const
{
    const double height = frameSize().height() > 0 ? frameSize().height() : bezelHeight(bezelStyle_);
    if (bezelStyle_ == BezelStyleHelpButton) return QSizeF(bezelHeight(bezelStyle_), bezelHeight(bezelStyle_));
    double width = 2 * titlePadding;
    if (imagePosition_ != ImageOnly) width += QFontMetricsF(font_).horizontalAdvance(title_);
    const QSizeF imageSize = imageSizeFor(height);
    // A title 40.3 wide beside a 14-point image needs 16 + 40.3 + 14 + 4 = 74.3, rounded up to 75
    // below so that the title is not cut short.
    if (!imageSize.isEmpty()) width += imageSize.width() + (imagePosition_ == ImageOnly ? 0 : imageGap);
    return QSizeF(std::ceil(width), height);
}

void BezelButton::sizeToFit()
{
    setFrameSize(fittingSize());
}

bool BezelButton::performClick()
{
    // Without a target or an action nothing is sent and the answer is false. The button passes
    // itself along, so the receiver can read its tag.
    if (!target_ || action_.isEmpty()) return false;
    return Menu::sendAction(action_, target_.data(), this);
}

void BezelButton::drawHelpBezel(QPainter* painter, const QRectF& rect) const
{
    const double side = std::min(rect.width(), rect.height()) - 1;
    const QRectF circle(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    QLinearGradient fill(circle.topLeft(), circle.bottomLeft());
    fill.setColorAt(0, highlighted_ ? QColor(200, 200, 200) : QColor(255, 255, 255));
    fill.setColorAt(1, highlighted_ ? QColor(175, 175, 175) : QColor(232, 232, 232));
    painter->setPen(QPen(QColor(150, 150, 150), 1));
    painter->setBrush(fill);
    painter->drawEllipse(circle);
    // The mark grows with the circle: for a 21-point button the rect passed in is 20 wide, the
    // circle 19 and the font round(19 × 0.62) = 12 points.
    QFont mark = Fonts::boldSystemFontOfSize(std::round(side * 0.62));
    painter->setFont(mark);
    painter->setPen(QColor(70, 70, 70));
    painter->drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
}

void BezelButton::drawRect(const QRectF& dirtyRect)
{
    (void)dirtyRect;
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    QPainter* painter = context->painter();
    // Pen, brush, font and render hints change below, so both ways out from here restore the
    // painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Half a point of inset puts the one-point outline on pixel centres and keeps its outer half
    // inside the bounds.
    const QRectF rect = bounds().adjusted(0.5, 0.5, -0.5, -0.5);

    if (bezelStyle_ == BezelStyleHelpButton) {
        drawHelpBezel(painter, rect);
        painter->restore();
        return;
    }

    // The bezel: a pill for round-rect buttons, a lightly rounded square otherwise.
    const double radius = bezelStyle_ == BezelStyleRoundRect ? rect.height() / 2
                          : bezelStyle_ == BezelStyleTexturedSquare ? 3 : 4;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    if (highlighted_) {
        fill.setColorAt(0, QColor(196, 206, 222));
        fill.setColorAt(1, QColor(172, 186, 208));
    } else if (bezelStyle_ == BezelStyleTexturedSquare) {
        fill.setColorAt(0, QColor(252, 252, 252));
        fill.setColorAt(1, QColor(236, 236, 236));
    } else {
        fill.setColorAt(0, QColor(255, 255, 255));
        fill.setColorAt(1, QColor(242, 242, 242));
    }
    painter->fillPath(path, fill);
    painter->setPen(QPen(QColor(176, 176, 176), 1));
    painter->drawPath(path);

    // Image and title, laid out as one run placed by the alignment.
    const QSizeF imageSize = imageSizeFor(rect.height());
    // The image was measured from the inset rect, so in a 20-point button a scaled image gets at
    // most 13 points where fittingSize() allowed 14.
    const bool showsTitle = imagePosition_ != ImageOnly && !title_.isEmpty();
    const double textWidth = showsTitle ? QFontMetricsF(font_).horizontalAdvance(title_) : 0;
    double runWidth = textWidth;
    if (!imageSize.isEmpty()) runWidth += imageSize.width() + (showsTitle ? imageGap : 0);
    const QRectF inner = bounds().adjusted(titlePadding, 0, -titlePadding, 0);
    double x = inner.left();
    // In a 100-point button the inner area runs from 8 to 92. A run of 40 starts at 8 + (84 - 40)
    // / 2 = 30 when centred and at 52 when right-aligned. The lower bound of 0 makes a centred run
    // that is too long start at the left edge, so that its title is cut at the end.
    if (alignment_ & Qt::AlignHCenter) x = inner.left() + std::max(0.0, (inner.width() - runWidth) / 2);
    else if (alignment_ & Qt::AlignRight) x = inner.right() - runWidth;
    // The image goes to the left of the title whenever both are shown, whatever the stored
    // position.
    if (!imageSize.isEmpty()) {
        const QRectF imageRect(x, bounds().center().y() - imageSize.height() / 2, imageSize.width(),
                               imageSize.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(imageRect, image_);
        x += imageSize.width() + imageGap;
    }
    if (showsTitle) {
        painter->setFont(font_);
        painter->setPen(isEnabled() ? QColor(30, 30, 30) : QColor(150, 150, 150));
        const QRectF textRect(x, 0, std::max(0.0, inner.right() - x), bounds().height());
        // The extra half point keeps a title that just fits from being elided over a rounding
        // difference.
        const QString shown = QFontMetricsF(font_).elidedText(title_, Qt::ElideRight, textRect.width() + 0.5);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    painter->restore();
}

void BezelButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        View::mousePressEvent(event);
        return;
    }
    // Marks that this button took the press; without the mark, moves and releases go to the base.
    tracking_ = true;
    highlighted_ = true;
    setNeedsDisplay(true);
    event->accept();
}

void BezelButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracking_) {
        View::mouseMoveEvent(event);
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    // Leaving the button drops the highlight but keeps tracking, so coming back lights it again. A
    // redraw is requested only on a change.
    if (inside != highlighted_) {
        highlighted_ = inside;
        setNeedsDisplay(true);
    }
    event->accept();
}

void BezelButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!tracking_) {
        View::mouseReleaseEvent(event);
        return;
    }
    tracking_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    highlighted_ = false;
    setNeedsDisplay(true);
    event->accept();
    // The action is sent last, with tracking and highlight already reset, so nothing here touches
    // the button after the receiver has run. A release outside cancels the click.
    if (inside) performClick();
}

// --- StaticTextField -------------------------------------------------------

StaticTextField::StaticTextField(const QRectF& frame, QWidget* parent)
    : View(frame, parent), font_(Fonts::systemFontOfSize(0))
{
}

void StaticTextField::setStringValue(const QString& value)
{
    stringValue_ = value;
    setNeedsDisplay(true);
}

void StaticTextField::setFont(const QFont& font)
{
    font_ = font;
    setNeedsDisplay(true);
}

void StaticTextField::setTextColor(const QColor& color)
{
    textColor_ = color;
    setNeedsDisplay(true);
}

void StaticTextField::setWraps(bool on)
{
    wraps_ = on;
    setNeedsDisplay(true);
}

void StaticTextField::setBordered(bool on)
{
    bordered_ = on;
    setNeedsDisplay(true);
}

void StaticTextField::setDrawsBackground(bool on)
{
    drawsBackground_ = on;
    setNeedsDisplay(true);
}

void StaticTextField::drawRect(const QRectF& dirtyRect)
{
    (void)dirtyRect;
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    QPainter* painter = context->painter();
    // The background goes first so that border and text lie on top of it. An empty string still
    // gets background and border.
    if (drawsBackground_) painter->fillRect(bounds(), QColor(255, 255, 255));
    if (bordered_) {
        painter->save();
        painter->setPen(QPen(QColor(170, 170, 170), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
    if (stringValue_.isEmpty()) return;
    ParagraphStyle style;
    // Without wrapping, a text too long for the width is truncated at its end.
    style.lineBreakMode = wraps_ ? LineBreakMode::WordWrapping : LineBreakMode::TruncatingTail;
    QVariantMap attributes{{AttributeName::Font, QVariant::fromValue(font_)},
                           {AttributeName::ForegroundColor, QVariant::fromValue(textColor_)},
                           {AttributeName::ParagraphStyle, QVariant::fromValue(style)}};
    // The text gets the whole bounds without padding, which is why the alert can measure its
    // message with the plain width of its content view.
    StringDrawing::drawInRect(stringValue_, bounds(), attributes);
}

#include "moc_AlertWidgetControls.cpp"
