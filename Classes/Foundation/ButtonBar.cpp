/*
 * Paints a gradient bar, places item views on it and supplies the painting and image making that
 * the bar's buttons share. Adding a view only parents it and appends it to one of four lists;
 * alignViews() then gives the left, right and centre lists their frames from the widths the items
 * claim, and leaves the fourth to the delegate. Layout runs when a populate block ends, after a
 * group is flushed and when the bar's own frame changes, so views added at another time wait for
 * the next such call. Flushing detaches the views and deletes them later unless they were added
 * again.
 */
#include "Classes/Foundation/ButtonBar.h"

#include "Classes/Foundation/CocoaAdditions.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/Window.h"

#include <QMetaMethod>

#include <cmath>

using namespace Platform;

namespace ButtonBarDetail {

// Must equal the normalized signature that moc records: const references are dropped and the view
// type keeps its namespace. A delegate declared with other type spellings is not found, and its
// custom views are then not placed.
const char* const CustomLayoutSignature = "buttonBar(ButtonBar*,QList<Platform::View*>,QRectF)";

// The width a view claims in its group.
qint64 widthOfView(const View* view)
{
    // The protocol is not a base of View, so this is a cross-cast at run time. A view that
    // implements it is asked for its width, and its present frame width is then ignored.
    if (auto* item = dynamic_cast<const ButtonBarViewProtocol*>(view))
        return item->requiredWidth();
    return static_cast<qint64>(view->frame().width());
}

// A new image 4 points larger than mask, drawn by draw(centredRect) with the
// focus on it.
template <typename Draw>
QImage imageAroundMask(const QImage& mask, Draw draw)
{
    // The null result is relied on by ButtonBarButton::setGlows(), which takes it to mean that
    // there is no mask to glow.
    if (mask.isNull())
        return QImage();
    // A 16 x 16 mask gives a 20 x 20 image with the mask 2 points in from each side.
    const QRectF whole(0, 0, mask.width() + 4, mask.height() + 4);
    const QRectF centred = VLDrawing_GeometryHelper::centerRect(QRectF(0, 0, mask.width(), mask.height()), whole);
    ImageFocus focus(whole.size().toSize());
    draw(centred);
    return focus.image();
}

QImage tintedMaskImage(const QImage& mask, qreal fraction, qreal fromWhite, qreal toWhite)
{
    // Shape and opacity come from the mask, colour from the gradient. The mask goes in first with
    // its alpha scaled by fraction; SourceIn then multiplies the gradient by the alpha already
    // there. A solid mask pixel with fraction 0.725 ends as the gradient's colour at alpha 0.725,
    // and a clear one stays clear. Swapping the two steps would lose the tint.
    return imageAroundMask(mask, [&](const QRectF& centred) {
        Images::drawInRect(mask, centred, QRectF(), CompositingOperation::Copy, fraction);
        GraphicsContext::current()->setCompositingOperation(CompositingOperation::SourceIn);
        Gradient(Colors::colorWithCalibratedWhite(fromWhite, 1.0), Colors::colorWithCalibratedWhite(toWhite, 1.0))
            .drawInRect(centred, 90);
    });
}

// The text rectangle across a view of width W. requiredWidth drops the
// fraction of the text width, so a view sized to it is up to a point too
// narrow; the rectangle is widened by that point (centred) so that a text
// that fits its reported width is not truncated.
QRectF textRect(const QString& text, const QFont& font, qreal y, qreal W, qreal h)
{
    const qreal width = VLDrawing_StringDrawingHelper::sizeOfString(text, font).width();
    // A text 40.6 wide reports 40, so in a view of width 40 it gets the range -0.5 to 40.5. A text
    // too wide by a full point or more has not been sized by requiredWidth and keeps the plain
    // width.
    if (width > W && width < W + 1)
        return QRectF(-0.5, y, W + 1, h);
    return QRectF(0, y, W, h);
}

} // namespace ButtonBarDetail

// ---------------------------------------------------------------- Bar

Bar::Bar(const QRectF& frame, QWidget* parent)
    : View(frame, parent), baseColor_(Colors::whiteColor())
{
    // Any window: the bar has none yet when it registers.
    auto& center = NotificationCenter::defaultCenter();
    // Both notifications share one callback because it only asks for a redraw; the state itself is
    // read while drawing.
    const auto changed = [this](const Notification&) { keyWindowChanged(); };
    center.addObserver(this, WindowDidBecomeMainNotification, QVariant(), changed);
    center.addObserver(this, WindowDidResignMainNotification, QVariant(), changed);
}

// The callbacks hold a plain pointer to the bar, so they have to be gone before it is.
Bar::~Bar()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Without an inactive colour Bar paints the same in both window states, so a redraw would change
// nothing. The notifications that lead here are those for the main window, not the key window.
void Bar::keyWindowChanged()
{
    if (inactiveBaseColor_.isValid())
        setNeedsDisplay(true);
}

bool Bar::windowIsMain() const
{
    // Without a parent, QWidget::window() answers the widget itself. The cast fails for that and
    // for any top-level widget that is not a Window, and the bar counts as not main.
    const auto* window = qobject_cast<const Window*>(QWidget::window());
    return window && window->isMainWindow();
}

// Passes the hook the bar's upper left corner (y grows upwards here) in the content view's
// coordinates, so that an override can anchor a pattern to the window instead of to the bar.
// Without a content view the point stays in the bar's own coordinates.
void Bar::drawRect(const QRectF& dirtyRect)
{
    QPointF phase(0, bounds().height());
    const auto* window = qobject_cast<const Window*>(QWidget::window());
    if (window && window->contentView())
        phase = convertPointToView(phase, window->contentView());
    drawContentWithClipRect(dirtyRect, phase);
}

void Bar::drawContentWithClipRect(const QRectF&, const QPointF&)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context)
        return;
    const QRectF rect = bounds();
    // The rounded clip below would otherwise stay in force for whatever is drawn next on this
    // context.
    GraphicsContext::saveGraphicsState();
    if (bottomCornerRounding_ > 0) {
        // Reaches above the top edge, so only the bottom corners are rounded.
        const qreal r = bottomCornerRounding_;
        // With a height of 30 and a radius of 5 the path is 35 high: its upper corners curve
        // between 30 and 35, outside the bar, and the top edge stays square.
        BezierPath::bezierPathWithRoundedRect(QRectF(0, 0, rect.width(), rect.height() + r), r, r).addClip();
    }
    // The second colour needs both conditions: it is valid and the window is not main.
    if (windowIsMain() || !inactiveBaseColor_.isValid()) {
        NSGradientAdditions::fillRect(rect, baseColor_, 0, hasTopShadow_, drawBlackLineAtTop_, drawBlackLineAtBottom_,
                                      0.2, 0.2);
    } else {
        NSGradientAdditions::fillRect(rect, inactiveBaseColor_, 0, hasTopShadow_, drawBlackLineAtTop_,
                                      drawBlackLineAtBottom_, 0, 0.1);
    }
    // Comes after the fill, which would cover it, and inside the clip, so it follows a rounded
    // corner. It fades from 10% black to nothing over 4 points.
    if (hasLeftShadow_) {
        Gradient(Colors::colorWithCalibratedWhite(0, 0.1), Colors::colorWithCalibratedWhite(0, 0))
            .drawInRect(QRectF(0, 0, 4, rect.height()), 0);
    }
    GraphicsContext::restoreGraphicsState();
}

// ---------------------------------------------------------------- ButtonBar

ButtonBar::ButtonBar(const QRectF& frame, QWidget* parent)
    : Bar(frame, parent)
{
    // Has to be on for the observer below to hear of frame changes. That observer names this bar
    // as the sender, so the frames of other views do not trigger a layout.
    setPostsFrameChangedNotifications(true);
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("NSViewFrameDidChangeNotification"),
                                                    QVariant::fromValue<QObject*>(this),
                                                    [this](const Notification&) { frameChanged(); });
}

// Done here although ~Bar() does it too: frameChanged() reads the view lists, and these are
// already destroyed when ~Bar() runs.
ButtonBar::~ButtonBar()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Gaps count only between views, so an empty list gives 0 and a single view its own width. Widths
// 40 and 60 with the default gap of 16 give 116.
qint64 ButtonBar::widthOfViews(const QList<View*>& views) const
{
    qint64 width = 0;
    for (qsizetype i = 0; i < views.size(); ++i) {
        width = ButtonBarDetail::widthOfView(views[i]) + width;
        if (i + 1 < views.size())
            width += spaceBetweenViews_;
    }
    return width;
}

// Lays the views out from left to right, each as wide as it claims to be now, so a changed text
// takes effect at the next layout. Starting at 6 with widths 40 and 60 and a gap of 16, the views
// begin at 6 and 62. Heights are kept as they are.
void ButtonBar::alignViews(const QList<View*>& views, qint64 startXPosition)
{
    qint64 x = startXPosition;
    const qreal barHeight = bounds().height();
    for (View* view : views) {
        const qint64 w = ButtonBarDetail::widthOfView(view);
        const qreal h = view->frame().height();
        // A view at least as high as the bar starts at 0. A lower one is centred, which can give a
        // half point (30 and 17 give 6.5), hence the rounding to whole coordinates.
        const qreal y = barHeight > h ? barHeight / 2 - h / 2 : 0;
        view->setFrame(Drawing::integralRect(QRectF(x, y, w, h)));
        x += w + spaceBetweenViews_;
    }
}

// Places the three groups first and calls the delegate last, so the delegate can position the
// custom views around frames that are already final.
void ButtonBar::alignViews()
{
    const qint64 left = widthOfCurrentLeftViews();
    const qint64 right = widthOfCurrentRightViews();
    const qint64 center = widthOfCurrentCenterViews();
    const qreal width = bounds().width();

    alignViews(leftViews_, 6);
    // In a bar 400 wide with groups of 100 (left), 60 (right) and 80 (centre), the right group
    // starts at 334 and the centre group at 200 - 40 + 20 = 180. That leaves 74 points free on
    // both sides of the centre group: 106 to 180 and 260 to 334.
    alignViews(rightViews_, static_cast<qint64>(width - right - 6));
    // Centred between the left and right groups, not on the bar.
    alignViews(centerViews_, static_cast<qint64>(width / 2 - center / 2 - (right - left) / 2));

    // The weak pointer reads null once the delegate is destroyed. A delegate without the method is
    // no error; the custom views just keep their frames.
    if (QObject* delegate = delegate_.data()) {
        const QMetaObject* meta = delegate->metaObject();
        const int index = meta->indexOfMethod(ButtonBarDetail::CustomLayoutSignature);
        if (index >= 0) {
            ButtonBar* self = this;
            // A copy, so the list handed over stays the same even if the delegate adds or flushes
            // views during the call. The direct connection makes that call finish before
            // alignViews() returns.
            const QList<View*> custom = customLayoutedViews_;
            const QRectF rect = bounds();
            meta->method(index).invoke(delegate, Qt::DirectConnection, Q_ARG(ButtonBar*, self),
                                       Q_ARG(QList<Platform::View*>, custom), Q_ARG(QRectF, rect));
        }
    }
}

// The groups' layout sets the frames of the item views, not the bar's own, so it does not bring
// itself back here.
void ButtonBar::frameChanged()
{
    alignViews();
}

void ButtonBar::addView(View* view, bool adjustHeight, int position)
{
    if (!view)
        return;
    // Takes the bar's height at this moment. Layout never changes heights, so a bar that is
    // resized later keeps its items at the old one.
    if (adjustHeight) {
        const QRectF frame = view->frame();
        view->setFrame(QRectF(frame.x(), frame.y(), frame.width(), bounds().height()));
    }
    switch (position) {
    case ButtonBarPositionCenter: centerViews_.append(view); break;
    case ButtonBarPositionLeft: leftViews_.append(view); break;
    // Layout runs from left to right, so prepending makes the first view added the outermost:
    // adding A and then B shows B, A with A at the bar's right end.
    case ButtonBarPositionRight: rightViews_.prepend(view); break;
    case ButtonBarPositionCustom: customLayoutedViews_.append(view); break;
    // With another position the view still becomes a subview below but joins no group, so neither
    // layout nor flushing touches it.
    default: break;
    }
    addSubview(view);
}

// The type of the last argument picks the overload: true means right here, while the integer 1
// means left in the other one.
void ButtonBar::addView(View* view, bool adjustHeight, bool atRightSide)
{
    addView(view, adjustHeight, atRightSide ? int(ButtonBarPositionRight) : int(ButtonBarPositionLeft));
}

// The usual gaps still apply on both sides of a spacer: one of width 10 between two views keeps
// them 16 + 10 + 16 = 42 points apart.
void ButtonBar::addSpacerWithWidth(qint64 width, int position)
{
    addView(new ButtonBarSpacer(width), true, position);
}

// Groups hold plain pointers, so a view has to stay alive for as long as it is listed.
void ButtonBar::removeGroupViews(QList<View*>& group)
{
    // The group is emptied before the first view is detached, so code that runs during the removal
    // already finds it empty.
    const QList<View*> views = std::exchange(group, {});
    for (View* view : views) {
        // A view that has since been moved to another parent belongs to that parent and is left
        // alone.
        if (view->superview() != this)
            continue;
        view->removeFromSuperview();
        // The bar owned it; a pane that adds it again in the same pass (a
        // populate block) keeps it, otherwise it goes at the end of the pass.
        QPointer<View> removed(view);
        // The block captures only the weak pointer, not the bar, so it does not matter whether the
        // bar still exists when it runs. A view deleted in the meantime reads as null, and one
        // that was added again has a parent.
        RunLoop::main().callAtEndOfPass(nullptr, QString(), [removed] {
            if (removed && !removed->parentWidget())
                delete removed.data();
        });
    }
}

// Starts from an empty bar. A nested call flushes too and so drops what the outer block has added
// up to then.
void ButtonBar::beginPopulating()
{
    flush();
    ++beginEndBlockCount_;
}

void ButtonBar::endPopulating()
{
    // A call without a matching beginPopulating() does nothing. The count drops only after the
    // layout, so a delegate called from alignViews() still sees the block as open.
    if (beginEndBlockCount_ > 0) {
        alignViews();
        --beginEndBlockCount_;
    }
}

// No layout is needed, since no views are left in the groups.
void ButtonBar::flush()
{
    removeGroupViews(leftViews_);
    removeGroupViews(rightViews_);
    removeGroupViews(centerViews_);
    removeGroupViews(customLayoutedViews_);
    setNeedsDisplay(true);
}

void ButtonBar::flushPosition(int position)
{
    switch (position) {
    case ButtonBarPositionCenter: removeGroupViews(centerViews_); break;
    case ButtonBarPositionLeft: removeGroupViews(leftViews_); break;
    case ButtonBarPositionRight: removeGroupViews(rightViews_); break;
    case ButtonBarPositionCustom: removeGroupViews(customLayoutedViews_); break;
    default: break;
    }
    // The remaining groups have to move: the centre group's place depends on the widths of the
    // other two.
    alignViews();
}

// Spacers are ordinary views in the groups and count as items.
bool ButtonBar::hasItems() const
{
    return !leftViews_.isEmpty() || !rightViews_.isEmpty() || !centerViews_.isEmpty() ||
           !customLayoutedViews_.isEmpty();
}

// ---------------------------------------------------------------- the look of bar buttons

void ButtonBar::drawButtonBorderShadowsInRect(const QRectF& rect, qreal alpha)
{
    if (alpha <= 0)
        return;
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const auto draw = [](const char* name, const QRectF& in, qreal fraction, bool respectFlipped) {
        Drawing::drawImage(Images::imageNamed(QString::fromLatin1(name)), in, QRectF(),
                           CompositingOperation::SourceOver, fraction, respectFlipped);
    };
    // The strips are 5 points thick. The top one lies at y and the bottom one at y + h - 5, so y
    // is taken to grow downwards, unlike in Bar's own drawing.
    draw("PartialLeftShadow50", QRectF(x, y, 5, h), 0.75 * alpha, false);
    draw("PartialTopShadow50", QRectF(x, y, w, 5), alpha, true);
    draw("PartialRightShadow50", QRectF(x + w - 5, y, 5, h), 0.75 * alpha, false);
    draw("PartialBottomShadow50", QRectF(x, y + h - 5, w, 5), 0.75 * alpha, true);
}

void ButtonBar::drawButtonBorderInRect(const QRectF& rect, bool isDown, bool, bool, bool windowIsKey, int)
{
    if (!GraphicsContext::current())
        return;
    GraphicsContext::saveGraphicsState();
    // The point taken off the height leaves room for the shadow, which is offset by one point and
    // not blurred.
    const QRectF shorter(rect.x(), rect.y(), rect.width(), rect.height() - 1);
    if (windowIsKey) {
        Shadow shadow;
        shadow.setShadowOffset(QSizeF(0, -1));
        shadow.setShadowBlurRadius(0);
        shadow.setShadowColor(Colors::colorWithCalibratedWhite(0, 0.175));
        shadow.set();
        // Pressing shows only as a weaker fill, alpha 0.4 instead of 1. The shadow has to be set
        // before the fill to be drawn with it, and restoring the state removes it.
        Colors::set(Colors::colorWithCalibratedWhite(252.0 / 255.0, isDown ? 0.4 : 1.0));
        BezierPath::bezierPathWithRoundedRect(shorter, 3, 3).fill();
    } else {
        Colors::setStroke(Colors::colorWithCalibratedWhite(0, 0.1));
        // A stroke is centred on its path, so the half-point inset keeps a line one point wide
        // inside the rectangle and sharp.
        BezierPath::bezierPathWithRoundedRect(shorter.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3).stroke();
    }
    GraphicsContext::restoreGraphicsState();
}

void ButtonBar::drawButtonInRect(const QRectF& rect, const QImage& image, const QImage& invertedImage,
                                 const QString& label, const QFont& labelFont, bool isHighlighted, qreal alpha)
{
    drawButtonInRect(rect, image, invertedImage, label, labelFont, isHighlighted, alpha, QImage(), 0, 0, 0,
                     QPointF(0, 0));
}

void ButtonBar::drawButtonInRect(const QRectF& rect, const QImage& image, const QImage& invertedImage,
                                 const QString& label, const QFont& labelFont, bool isHighlighted, qreal alpha,
                                 const QImage& glowImage, qreal glowStrength, int borderStyle, qreal imageInset,
                                 const QPointF& imageOffset)
{
    if (!GraphicsContext::current())
        return;
    const qreal w = rect.width(), h = rect.height();
    // Only a button without a border gets the dark background, inverted image and white label; a
    // bordered one shows the press through the fill in drawButtonBorderInRect().
    const bool pressedLook = isHighlighted && borderStyle == 0;
    if (pressedLook && w > 0 && h > 0) {
        const QRectF whole(0, 0, w, h);
        const auto black = [](qreal a) { return Colors::colorWithCalibratedWhite(0, a); };
        // Dividing by the size gives edge bands of fixed thickness: at a height of 40 the stops
        // are 0, 0.1, 0.95 and 1, so 4 points at one end and 2 at the other. The size check above
        // also prevents a division by zero.
        Gradient({black(0.3), black(0.25), black(0.15), black(0.2)}, {0, 4 / h, 1 - 2 / h, 1}).drawInRect(whole, -90);
        Gradient({black(0.15), black(0), black(0.05), black(0.15)}, {0, 3 / w, 1 - 3 / w, 1}).drawInRect(whole, 0);
    }

    // Without an inverted image the normal one is shown on the dark background.
    const QImage& shown = (pressedLook && !invertedImage.isNull()) ? invertedImage : image;
    const bool hasImage = !shown.isNull();
    if (hasImage) {
        QRectF area = rect;
        // At a height of 60 the image gets 2 to 40 and the label 40 to 54. The test is for null,
        // so an empty but non-null label still takes up its strip.
        if (!label.isNull())
            area = QRectF(area.x(), area.y() + 2, area.width(), area.height() - 22);
        area = area.adjusted(imageInset, imageInset, -imageInset, -imageInset);
        QRectF fitted = VLDrawing_GeometryHelper::fittedRectInBounds(area, QSizeF(shown.size()));
        // Shifted after the fitting, so the offset moves the image without changing its size.
        fitted.translate(imageOffset);
        Drawing::drawImage(shown, Drawing::integralRect(fitted), QRectF(), CompositingOperation::SourceOver, alpha,
                           true);
        // The glow is left out whenever the button is down, with or without a border, and fades
        // along with the image through alpha.
        if (!glowImage.isNull() && glowStrength != 0 && !isHighlighted)
            Drawing::drawImage(glowImage, fitted, QRectF(), CompositingOperation::SourceOver, glowStrength * alpha,
                               true);
    }

    if (!label.isNull()) {
        // Without an image the label, 14 high, is centred, hence the 7.
        const qreal y = hasImage ? rect.y() + rect.height() - 20 : rect.y() + rect.height() / 2 - 7;
        const QRectF labelRect(rect.x(), y, rect.width(), 14);
        if (pressedLook)
            VLDrawing_StringDrawingHelper::drawWhiteEmbossedString(label, labelRect, labelFont, 1, 0, 0, 0.8 * alpha);
        else
            VLDrawing_StringDrawingHelper::drawBlackEmbossedString(label, labelRect, labelFont, 1, 0, 0, 0.9 * alpha);
    }
}

// Near-black at 72.5% opacity, for the normal state.
QImage ButtonBar::buttonImageWithMaskImage(const QImage& mask)
{
    return ButtonBarDetail::tintedMaskImage(mask, 0.725, 0.0, 0.1);
}

// Near-white at full opacity, to stand out on the dark pressed background.
QImage ButtonBar::invertedButtonImageWithMaskImage(const QImage& mask)
{
    return ButtonBarDetail::tintedMaskImage(mask, 1.0, 1.0, 0.9);
}

// Has the size of the image made by buttonImageWithMaskImage() from the same mask, so drawing both
// in the same fitted rectangle puts the glow exactly over it.
QImage ButtonBar::glowButtonImageWithMaskImage(const QImage& mask)
{
    return ButtonBarDetail::imageAroundMask(mask, [&](const QRectF& centred) {
        {
            const QImage bitmap = VLDrawing_ImagesHelper::createImageRefFromPlattformImage(mask);
            Drawing::clipToImageMask(bitmap, centred);
        }
        Gradient(Colors::colorWithCalibratedRed(0.4, 0.5, 0.8, 1.0), Colors::colorWithCalibratedRed(0.6, 0.7, 1.0, 1.0))
            .drawInRect(centred, 90);
    });
}

// ---------------------------------------------------------------- item views

ButtonBarSpacer::ButtonBarSpacer(qint64 spacing, QWidget* parent)
    : View(QRectF(0, 0, spacing, 1), parent), spacing_(spacing)
{
}

// The frame starts empty. Layout supplies the width but keeps the height, so the view should be
// added with adjustHeight on to have any height to draw in.
ButtonBarText::ButtonBarText(QWidget* parent)
    : View(QRectF(), parent), text_(QStringLiteral("NO TEXT SET")), font_(Fonts::systemFontOfSize(12))
{
}

// A width of 40.6 is reported as 40; textRect() makes up for the lost fraction when drawing.
qint64 ButtonBarText::requiredWidth() const
{
    return static_cast<qint64>(VLDrawing_StringDrawingHelper::sizeOfString(text_, font_).width());
}

void ButtonBarText::drawRect(const QRectF&)
{
    const QSizeF size = VLDrawing_StringDrawingHelper::sizeOfString(text_, font_);
    const qreal W = bounds().width(), H = bounds().height();
    const QRectF rect = ButtonBarDetail::textRect(text_, font_, H / 2 - size.height() / 2, W, size.height());
    VLDrawing_StringDrawingHelper::drawBlackEmbossedString(text_, rect, font_, 1, 5, embossStrength_, opacity_, 0);
}

ButtonBarTextWithSubtitle::ButtonBarTextWithSubtitle(QWidget* parent)
    : View(QRectF(), parent),
      text_(QStringLiteral("NO TEXT SET")),
      font_(Fonts::systemFontOfSize(12)),
      subtitle_(QStringLiteral("NO SUBTITLE SET")),
      subtitleFont_(Fonts::systemFontOfSize(9))
{
}

qint64 ButtonBarTextWithSubtitle::requiredWidth() const
{
    // Each width loses its fraction separately, so the one-point allowance in textRect() holds for
    // both lines.
    const auto textWidth = static_cast<qint64>(VLDrawing_StringDrawingHelper::sizeOfString(text_, font_).width());
    const auto subtitleWidth =
        static_cast<qint64>(VLDrawing_StringDrawingHelper::sizeOfString(subtitle_, subtitleFont_).width());
    return std::max(textWidth, subtitleWidth);
}

void ButtonBarTextWithSubtitle::drawRect(const QRectF&)
{
    // With H = 40, th = 16 and sh = 12 the text starts at y = 18 and the subtitle at y = 11; y
    // grows upwards, so the text is the upper one. The two line boxes overlap by 5 points, which
    // keeps the lines close together.
    const qreal th = VLDrawing_StringDrawingHelper::sizeOfString(text_, font_).height();
    const qreal sh = VLDrawing_StringDrawingHelper::sizeOfString(subtitle_, subtitleFont_).height();
    const qreal W = bounds().width(), H = bounds().height();
    if (!text_.isNull())
        VLDrawing_StringDrawingHelper::drawBlackEmbossedString(
            text_, ButtonBarDetail::textRect(text_, font_, H / 2 - th / 2 + sh / 2, W, th), font_, 1, 5,
            embossStrength_, opacity_, 0);
    if (!subtitle_.isNull())
        VLDrawing_StringDrawingHelper::drawBlackEmbossedString(
            subtitle_, ButtonBarDetail::textRect(subtitle_, subtitleFont_, H / 2 + sh / 2 - th + 1, W, sh),
            subtitleFont_, 1, 5, embossStrength_, opacity_, 0);
}

#include "moc_ButtonBar.cpp"
