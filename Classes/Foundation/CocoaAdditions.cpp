/*
 * Thin helpers over the Platform drawing, text and window types, written as free functions that
 * take the object they extend as their first argument. Shorter overloads fill in defaults and pass
 * on to the fullest one, so the real work sits in a single body for string appending and for the
 * bar gradient. Glyph outlines go from Qt's text path through BezierNSLayoutManager into a
 * BezierPath, which is then flipped for y-down drawing. Tint changes travel by notification, with
 * the window as sender, and by a walk over the view tree. Missing windows, views, colours or
 * strings mostly end a call early instead of failing.
 */
#include "Classes/Foundation/CocoaAdditions.h"

#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/AffineTransform.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QMetaMethod>
#include <QPainterPath>
#include <QStringDecoder>

#include <cmath>

using namespace Platform;

namespace CocoaAdditions {
// Measuring is bounded to this height, as the text system's containers are.
constexpr qreal kMeasuringHeightLimit = 100000;
const QString kTruncationMark = QStringLiteral("...");
const QString kLineBreak = QStringLiteral("\n");

// Posting, observing and unobserving all wrap the window here, so the sender has the same variant
// type and pointer in each case and can be matched. A QVariant holding a Window* would not be of
// the same type as one holding a QObject*. The const_cast only serves the variant's pointer type;
// nothing is changed through it here.
QVariant windowSender(const Window* window)
{
    return QVariant::fromValue<QObject*>(const_cast<Window*>(window));
}
} // namespace CocoaAdditions

// ---------------------------------------------------------------- BezierNSLayoutManager

void BezierNSLayoutManager::setTheBezierPath(std::shared_ptr<BezierPath> path)
{
    if (path != theBezierPath_) theBezierPath_ = std::move(path);
}

// Without a path set beforehand this does nothing, so setTheBezierPath() has to come first.
// Repeated calls add to the same path.
void BezierNSLayoutManager::showPackedGlyphs(const QString& glyphs, const QPointF& point, const QFont& font)
{
    if (!theBezierPath_) return;
    // Qt lays glyphs out y-down; the path is y-up like the space it serves.
    QPainterPath outline;
    // The text is laid out with its baseline at (0, 0), and point is added per element below.
    // Moving it here instead would turn the y offset upside down along with the glyphs.
    outline.addText(QPointF(0, 0), font, glyphs);
    BezierPath glyphPath;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        // Subtracting y mirrors the outline about the baseline: with point.y() at 10, a glyph top
        // that Qt puts at -8 lands at 18, above the baseline in y-up space.
        const QPointF p(point.x() + e.x, point.y() - e.y);
        if (e.isMoveTo()) {
            glyphPath.moveToPoint(p);
        } else if (e.isLineTo()) {
            // Qt stores a cubic curve as three elements: the first control point, the second
            // control point and the end. So p is the first control point here, while
            // curveToPoint() wants the end first and the two control points after it. The bounds
            // test keeps the two look-aheads inside the path.
            glyphPath.lineToPoint(p);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < outline.elementCount()) {
            const QPainterPath::Element c2 = outline.elementAt(i + 1);
            const QPainterPath::Element end = outline.elementAt(i + 2);
            glyphPath.curveToPoint(QPointF(point.x() + end.x, point.y() - end.y), p,
                                   QPointF(point.x() + c2.x, point.y() - c2.y));
            // Steps over the second control point and the end, which have been used already; the
            // loop's own increment then reaches the next real element.
            i += 2;
        }
    }
    // The outlines start at point already; a separate move there would only
    // add a stray point to the path's bounds.
    theBezierPath_->appendBezierPath(glyphPath);
}

// ---------------------------------------------------------------- NSColorAdditions

namespace NSColorAdditions {

// An invalid colour stays invalid, so callers can still tell "no colour" from black. A grey is
// spread over three equal channels, so the result is an RGB colour in either case.
QColor ciColor(const QColor& color)
{
    if (!color.isValid()) return QColor();
    if (Colors::isGray(color)) {
        const qreal white = Colors::whiteComponent(color);
        return QColor::fromRgbF(white, white, white, Colors::alphaComponent(color));
    }
    return QColor::fromRgbF(Colors::redComponent(color), Colors::greenComponent(color), Colors::blueComponent(color),
                            Colors::alphaComponent(color));
}

// Unlike ciColor(), a grey is built as a generic grey from its single white component and is not
// spread over three channels; other colours become device RGB. Invalid stays invalid here too.
QColor cgColor(const QColor& color)
{
    if (!color.isValid()) return QColor();
    if (Colors::isGray(color)) return Colors::colorWithGenericGray(Colors::whiteComponent(color), Colors::alphaComponent(color));
    return Colors::colorWithDeviceRed(Colors::redComponent(color), Colors::greenComponent(color),
                                      Colors::blueComponent(color), Colors::alphaComponent(color));
}

} // namespace NSColorAdditions

// ---------------------------------------------------------------- NSMutableAttributedStringAdditions

namespace NSMutableAttributedStringAdditions {

void appendString(MutableAttributedString& receiver, const QString& string, const QVariantMap& attributes,
                  bool lineBreak, qint64 maxCharacters)
{
    if (string.isNull()) return;
    QString text = string;
    // A negative maxCharacters means no limit. The mark comes on top of the limit: "Hello world"
    // with 5 becomes "Hello...", eight characters long, and any non-empty string with 0 becomes
    // just "...".
    if (maxCharacters >= 0 && text.size() > maxCharacters)
        text = text.left(maxCharacters) + CocoaAdditions::kTruncationMark;
    appendString(receiver, text, attributes, lineBreak);
}

void appendString(MutableAttributedString& receiver, const QString& string, const QVariantMap& attributes,
                  bool lineBreak)
{
    // Null and empty differ: an empty string with lineBreak still adds a "\n", a null one adds
    // nothing at all. The break is joined to the text first, so it carries the same attributes.
    if (string.isNull()) return;
    receiver.appendAttributedString(AttributedString(lineBreak ? string + CocoaAdditions::kLineBreak : string,
                                                     attributes));
}

void appendString(MutableAttributedString& receiver, const QString& string, const QVariantMap& attributes)
{
    appendString(receiver, string, attributes, false);
}

// The table is shared because each cell's block keeps a pointer to it. Cells belong together by
// holding the same table, so pass this one pointer to every insertTableCellInTable() call for it.
std::shared_ptr<TextTable> insertNewTableWithColumns(MutableAttributedString&, int columns)
{
    auto table = std::make_shared<TextTable>();
    table->numberOfColumns = columns;
    return table;
}

namespace {
TextTableBlock makeBlock(const std::shared_ptr<TextTable>& table, int column, int row, int columnSpan, int rowSpan,
                         qreal width)
{
    TextTableBlock block;
    block.table = table;
    block.startingRow = row;
    block.rowSpan = rowSpan;
    block.startingColumn = column;
    block.columnSpan = columnSpan;
    block.borderWidth = 0;
    block.padding = 1.0;
    // A width of 0 or less leaves the block's own default in place, so callers pass 0 for a column
    // without a set width.
    if (width > 0) block.width = width;
    return block;
}

// The cell is taken by value, so the line break and attributes added here do not touch the
// caller's text.
void appendCell(MutableAttributedString& receiver, MutableAttributedString cell, const TextTableBlock& block,
                const QVariantMap& attributes)
{
    // The break ends the cell's paragraph and must be added before the attributes, as both ranges
    // below run to cell.length() and have to cover it.
    cell.append(CocoaAdditions::kLineBreak);
    cell.addAttributes(attributes, 0, cell.length());
    ParagraphStyle style;
    style.textBlocks = {block};
    // Set last and over the whole cell, so it replaces a paragraph style that came with the
    // content or in attributes. Set earlier, such a style could take its place, and the text would
    // lose its link to the table block.
    cell.addAttribute(AttributeName::ParagraphStyle, QVariant::fromValue(style), 0, cell.length());
    receiver.appendAttributedString(cell);
}
} // namespace

TextTableBlock insertTableCellInTable(MutableAttributedString& receiver, const std::shared_ptr<TextTable>& table,
                                      int column, int row, int columnSpan, int rowSpan, qreal width,
                                      const QString& content, const QVariantMap& attributes)
{
    const TextTableBlock block = makeBlock(table, column, row, columnSpan, rowSpan, width);
    // Only null content is skipped; an empty string still appends a cell holding just its line
    // break, which keeps an empty cell in the table. The block is returned either way.
    if (!content.isNull()) appendCell(receiver, MutableAttributedString(content), block, attributes);
    return block;
}

TextTableBlock insertTableCellInTable(MutableAttributedString& receiver, const std::shared_ptr<TextTable>& table,
                                      int column, int row, int columnSpan, int rowSpan, qreal width,
                                      const AttributedString& content, const QVariantMap& attributes)
{
    const TextTableBlock block = makeBlock(table, column, row, columnSpan, rowSpan, width);
    appendCell(receiver, MutableAttributedString(content), block, attributes);
    return block;
}

void closeTable(MutableAttributedString&, const std::shared_ptr<TextTable>&) {}

} // namespace NSMutableAttributedStringAdditions

// ---------------------------------------------------------------- NSAttributedStringAdditions

double NSAttributedStringAdditions::heightWhenDrawingWithWidth(const AttributedString& receiver, qreal width)
{
    return receiver.boundingRectWithSize(QSizeF(width, CocoaAdditions::kMeasuringHeightLimit), UsesLineFragmentOrigin)
        .height();
}

// ---------------------------------------------------------------- NSStringAdditions

namespace NSStringAdditions {

void drawWithEmbossEffectInRect(const QString& receiver, const QRectF& rect, const QFont& font, qreal embossStrength)
{
    QVariantMap black{
        {AttributeName::Font, font},
        {AttributeName::ForegroundColor, Colors::blackColor()},
        {AttributeName::ParagraphStyle, StringDrawing::paragraphStyle(TextAlignment::Center, LineBreakMode::TruncatingTail)},
    };
    // White is a copy of black with only the colour changed, so font, centring and truncation
    // agree and both passes place the glyphs alike.
    QVariantMap white = black;
    white[AttributeName::ForegroundColor] = Colors::colorWithCalibratedWhite(1.0, embossStrength);
    // The highlight has to be drawn first: the black text then covers it except for the one-point
    // edge left by the shift.
    StringDrawing::drawInRect(receiver, rect, white);
    StringDrawing::drawInRect(receiver, rect.translated(0, 1), black);
}

bool conformsWithCharacterSet(const QString& receiver, const std::function<bool(QChar)>& isMember)
{
    // An empty predicate counts as a set without members, so any non-empty string fails, and
    // calling an empty std::function, which would throw, is avoided.
    for (QChar c : receiver)
        if (!isMember || !isMember(c)) return false;
    return true;
}

float heightOfStringWhenDrawingWithWidth(const QString& receiver, qreal width, const QVariantMap& attributes)
{
    return float(StringDrawing::boundingRectWithSize(receiver, QSizeF(width, CocoaAdditions::kMeasuringHeightLimit),
                                                     UsesLineFragmentOrigin, attributes)
                     .height());
}

float widthOfStringWithAttributes(const QString& receiver, const QVariantMap& attributes)
{
    return float(StringDrawing::sizeWithAttributes(receiver, attributes).width() + 1.0);
}

QString stringByReplacingCharactersNotAllowedInURLQueryString(const QString& receiver)
{
    const QByteArray utf8 = receiver.toUtf8();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy result, and the conversion runs when it is assigned to a QString.
    // The type must stay spelled out: with auto, the error check below would run before any
    // decoding, and the temporary byte array would be gone by the time it was read.
    QString decoded = decoder.decode(QByteArray::fromPercentEncoding(utf8));
    if (decoder.hasError()) decoded = receiver; // escapes of no UTF-8 text: keep them as typed
    // Lower-case the hex digits only, not the text itself.
    QString encoded = QString::fromLatin1(decoded.toUtf8().toPercentEncoding());
    // Text after an escape keeps its case. For "%FF", which is not valid UTF-8, the literal text
    // is encoded to "%25FF", and only the "25" is treated as digits. An already escaped "%2F"
    // decodes to "/" and comes out as "%2f", so it is not escaped twice.
    for (qsizetype i = 0; i + 2 < encoded.size(); ++i) {
        if (encoded[i] != u'%') continue;
        encoded[i + 1] = encoded[i + 1].toLower();
        encoded[i + 2] = encoded[i + 2].toLower();
        i += 2;
    }
    return encoded;
}

QString localizedStringFromEventsStringTable(const QString& receiver)
{
    return localizedStringFromTable(receiver, QStringLiteral("EventStrings"));
}

} // namespace NSStringAdditions

// ---------------------------------------------------------------- NSImageAdditions

namespace NSImageAdditions {

QImage scaledImageWithSize(const QImage& receiver, const QSizeF& size)
{
    return Images::scaledImageWithSize(receiver, size);
}

// The tinting works on the helper's own image form, so the receiver is converted, colourised and
// converted back. The receiver itself is left as it was.
QImage imageTintedWithColor(const QImage& receiver, const QColor& color)
{
    if (!color.isValid()) return receiver.copy();
    const QImage ref = VLDrawing_ImagesHelper::createImageRefFromPlattformImage(receiver);
    const QImage colorized = VLDrawing_ImagesHelper::createColorizedImage(ref, color);
    return VLDrawing_ImagesHelper::platformImageFromCGImage(colorized);
}

QImage imageByApplyingHue(const QImage& receiver, float hue)
{
    if (hue == 0.0f) return receiver.copy();
    const QImage ref = VLDrawing_ImagesHelper::createImageRefFromPlattformImage(receiver);
    const QImage adjusted = VLDrawing_ImagesHelper::createColorHueAdjustImage(ref, hue);
    return VLDrawing_ImagesHelper::platformImageFromCGImage(adjusted);
}

} // namespace NSImageAdditions

// ---------------------------------------------------------------- NSBezierPathAdditions

namespace NSBezierPathAdditions {

BezierPath bezierPathForString(const QString& string, const QFont& font)
{
    BezierNSLayoutManager manager;
    manager.setTheBezierPath(std::make_shared<BezierPath>());
    manager.showPackedGlyphs(string, QPointF(0, 0), font);
    BezierPath path = *manager.theBezierPath();
    // Text without outlines, such as spaces, has no bounds to align to and is returned as it is.
    if (path.isEmpty()) return path;
    const QRectF bounds = path.bounds();
    AffineTransform transform;
    // As in AppKit, the step added last applies to the points first, so y is negated and then
    // moved: y becomes round(bottom) - y. With y bounds from -3 to 9, the top at 9 goes to 0 and
    // the descender at -3 to 12. Swapping the two calls would also mirror the offset. Offsets are
    // rounded to whole points, so the corner can miss the origin by up to half a point.
    transform.translateXBy(std::round(-bounds.left()), std::round(bounds.bottom()));
    transform.scaleXBy(1, -1);
    path.transformUsingAffineTransform(transform);
    return path;
}

void fillPath(const BezierPath& path, const QColor& fromColor, const QColor& toColor, bool horizontal)
{
    Gradient(fromColor, toColor).drawInBezierPath(path, horizontal ? 0 : 90);
}

void fillPath(const BezierPath& path, const QColor& fromColor, const QColor& toColor)
{
    fillPath(path, fromColor, toColor, false);
}

} // namespace NSBezierPathAdditions

// ---------------------------------------------------------------- NSGradientAdditions

namespace NSGradientAdditions {

void fillRect(const QRectF& rect, const QColor& baseColor, qreal reflectionStrength, bool topShadow, bool topLine,
              bool bottomLine)
{
    fillRect(rect, baseColor, reflectionStrength, topShadow, topLine, bottomLine, 0.3, 0.25);
}

void fillRect(const QRectF& rect, const QColor& baseColor, qreal reflectionStrength, bool topShadow, bool topLine,
              bool bottomLine, qreal startColorWhiteBlendingStrength, qreal endColorBlackBlendingStrength)
{
    // Asks the current context which way y runs. Without a context the answer is false, which does
    // not matter as fillRectInSpace() then returns at once.
    GraphicsContext* context = GraphicsContext::current();
    fillRectInSpace(context && context->isFlipped(), rect, baseColor, reflectionStrength, topShadow, topLine, bottomLine,
                    startColorWhiteBlendingStrength, endColorBlackBlendingStrength);
}

void fillRectInSpace(bool flipped, const QRectF& rect, const QColor& baseColor, qreal reflectionStrength, bool topShadow,
                     bool topLine, bool bottomLine, qreal startColorWhiteBlendingStrength,
                     qreal endColorBlackBlendingStrength)
{
    if (!GraphicsContext::current()) return;
    // The sign follows the direction of y so that the gradient's start colour is at the visual top
    // in both spaces.
    const qreal angle = flipped ? 90 : -90;
    // AppKit's rectangles: y is min y, height runs up in an unflipped space.
    const qreal x = rect.x(), y = rect.y(), width = rect.width(), height = rect.height();

    if (baseColor.isValid()) {
        const QColor start =
            Colors::blendedColorWithFraction(baseColor, startColorWhiteBlendingStrength, Colors::whiteColor());
        const QColor end = Colors::blendedColorWithFraction(baseColor, endColorBlackBlendingStrength, Colors::blackColor());
        Gradient gradient;
        // The shadow is a start colour darkened by 20 percent that fades out over the top 4
        // points: for a height of 40 the middle stop is at 0.1. The height test prevents a
        // division by zero.
        if (topShadow && height > 0) {
            gradient = Gradient({Colors::blendedColorWithFraction(start, 0.2, Colors::blackColor()), start, end},
                                {0.0, 4.0 / height, 1.0});
        } else {
            gradient = Gradient(start, end);
        }
        gradient.drawInRect(rect, angle);

        // The gloss lies over the upper half only and gets stronger downwards, ending sharply at
        // the middle: strength 0.5 runs from alpha 0.05 at the top to 0.5. It must follow the base
        // fill, which would otherwise cover it.
        if (reflectionStrength > 0) {
            const Gradient reflection(Colors::colorWithCalibratedWhite(1.0, 0.1 * reflectionStrength),
                                      Colors::colorWithCalibratedWhite(1.0, reflectionStrength));
            const QRectF top = flipped ? QRectF(x, y, width, height / 2) : QRectF(x, y + height / 2, width, height / 2);
            reflection.drawInRect(top, angle);
        }
    }

    // The lines do not depend on baseColor, so an invalid colour with topLine set draws just the
    // line. They come last so that the fill does not hide them.
    if (topLine || bottomLine) {
        Colors::setStroke(Colors::colorWithCalibratedWhite(0.0, 0.3));
        // Half a point inwards puts a one-point line wholly inside the rectangle: with y 0 and
        // height 20, unflipped, the bottom line is centred on 0.5 and the top line on 19.5.
        const qreal bottomY = flipped ? y + height - 0.5 : y + 0.5;
        const qreal topY = flipped ? y + 0.5 : y + height - 0.5;
        if (bottomLine) BezierPath::strokeLineFromPoint(QPointF(x, bottomY), QPointF(x + width, bottomY));
        if (topLine) BezierPath::strokeLineFromPoint(QPointF(x, topY), QPointF(x + width, topY));
    }
}

} // namespace NSGradientAdditions

// ---------------------------------------------------------------- NSViewAdditions

QImage NSViewAdditions::imageWithSubviews(View* view)
{
    return view ? view->cacheDisplayInRect(view->bounds()) : QImage();
}

// ---------------------------------------------------------------- NSWindowTintColorAdditions

namespace NSWindowTintColorAdditions {

Window* findSheetParentWindow(const Window* receiver)
{
    // Windows here always know their sheet parent.
    return receiver ? receiver->sheetParent() : nullptr;
}

void postTintColorDidChangeNotificationAndRedisplayContentViewAndSubViews(Window* receiver)
{
    if (!receiver) return;
    // Observers are notified before the views are marked for display. A window without a content
    // view is fine, as the walk below stops at null.
    NotificationCenter::defaultCenter().postNotificationName(windowTintColorDidChangeNotificationName,
                                                             CocoaAdditions::windowSender(receiver));
    redisplayViewAndSubviewsForChangedTintColor(receiver->contentView());
}

void redisplayViewAndSubviewsForChangedTintColor(View* view)
{
    if (!view) return;
    view->setNeedsDisplay(true);
    for (View* subview : view->subviews()) redisplayViewAndSubviewsForChangedTintColor(subview);
}

void registerForTintColorDidChangeNotificationWithSelector(Window* receiver, TintHandler selector, QObject* target)
{
    // An empty handler is turned away here, so it can't be registered and then fail when the
    // notification arrives. The window is used as the sender filter, so a target that follows
    // several windows registers once for each.
    if (!receiver || !target || !selector) return;
    NotificationCenter::defaultCenter().addObserver(target, windowTintColorDidChangeNotificationName,
                                                    CocoaAdditions::windowSender(receiver), std::move(selector));
}

void unregisterForTintColorDidChangeNotificationWithTarget(Window* receiver, QObject* target)
{
    if (!receiver || !target) return;
    // Names the window as well as the target, so registrations of the same target for other
    // windows are not the ones asked to go.
    NotificationCenter::defaultCenter().removeObserver(target, windowTintColorDidChangeNotificationName,
                                                       CocoaAdditions::windowSender(receiver));
}

QColor fallbackDefaultTintColor()
{
    // Single-precision components widened, as the colour was always made.
    return Colors::colorWithCalibratedRed(double(0.1f), double(0.2f), double(0.3f), 1.0);
}

QColor tintColorIfAvailableOrNull(const Window* receiver)
{
    return receiver ? receiver->effectiveTintColor() : QColor();
}

// Both a null window and a window without a tint give an invalid colour from the lookup, and both
// end at the fallback.
QColor tintColorIfAvailableOrDefaultColor(const Window* receiver)
{
    const QColor tint = tintColorIfAvailableOrNull(receiver);
    return tint.isValid() ? tint : fallbackDefaultTintColor();
}

} // namespace NSWindowTintColorAdditions

// ---------------------------------------------------------------- NSWindowVisualCenterAdditions

qint64 NSWindowVisualCenterAdditions::visualXCenterOfWindowContent(const QWidget* receiver)
{
    if (!receiver) return 0;
    const QMetaObject* meta = receiver->metaObject();
    // The lookup goes by signature through the meta-object, base classes included, so a window
    // class can supply its own centre without this code knowing the type.
    const int index = meta->indexOfMethod("visualXCenterOfWindowContent()");
    if (index >= 0) {
        qint64 result = 0;
        // The direct connection runs the method before invoke() returns, so result is filled in
        // when it is read. If the call fails, for instance because the return type is not qint64,
        // control goes on to the frame-based value.
        if (meta->method(index).invoke(const_cast<QWidget*>(receiver), Qt::DirectConnection, Q_RETURN_ARG(qint64, result)))
            return result;
    }
    // Integer division drops the half: a frame 801 wide gives 400. The result is an offset from
    // the frame's left edge, not a screen position.
    return qint64(receiver->frameGeometry().width() / 2);
}
