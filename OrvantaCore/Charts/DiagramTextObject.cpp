/*
 * Measures, resizes, draws and archives a block of wrapped chart text. Measuring and drawing both
 * overlay the object's own style on the defaults of its kind and use the same font and horizontal
 * inset, so the height worked out for a width matches what is drawn. Changes to text or alignment
 * pass through setters that announce only real changes, whether they come from code, from a key or
 * from an archive. Changing the text or font does not refit the frame; callers do that with
 * sizeToFitHeight.
 */
#include "OrvantaCore/Charts/DiagramTextObject.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/GraphicsContext.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace DiagramTextObjectDetail {

// Room between the frame and the text.
constexpr qreal kHorizontalInset = 4;
constexpr qreal kVerticalInset = 2;
// Texts longer than this are refused from archives (a caption, not a book).
constexpr qsizetype kMaximumTextLength = 100000;

// The merge is made anew on each call, so an object whose style is empty or holds a few keys still
// gets a full set of values.
QVariantMap effectiveStyle(const BaseDiagramObject& object)
{
    return DiagramStyles::mergedStyle(DiagramStyles::defaultStyleForKind(object.diagramObjectKind()), object.style());
}

QFont font(const QVariantMap& style)
{
    QFont fallback;
    // Reached only when the merged style has no readable "font"; the text kind's own default
    // supplies one.
    fallback.setPixelSize(14);
    return DiagramStyles::fontValue(style, QStringLiteral("font"), fallback);
}

} // namespace DiagramTextObjectDetail

DiagramTextObject::DiagramTextObject()
{
    setFrame(QRectF(0, 0, 100, 100));
}

Platform::Ref<DiagramTextObject> DiagramTextObject::textObject(const QString& text, const QRectF& frame)
{
    // The frame is taken as given, even if the text needs more height.
    Platform::Ref<DiagramTextObject> object = Platform::make<DiagramTextObject>();
    object->setText(text);
    object->setFrame(frame);
    return object;
}

void DiagramTextObject::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    objectPropertiesDidChange();
}

void DiagramTextObject::setAlignment(int alignment)
{
    // Out-of-range values are pulled in before the comparison, so setting 5 on right-aligned text
    // becomes 2 and announces nothing.
    alignment = std::clamp(alignment, 0, 2);
    if (alignment == alignment_) return;
    alignment_ = alignment;
    objectPropertiesDidChange();
}

qreal DiagramTextObject::heightForWidth(qreal width) const
{
    using namespace DiagramTextObjectDetail;
    const QFont f = font(effectiveStyle(*this));
    // A width of 100 leaves 92 for the text. Frames of 9 or narrower measure at 1, which keeps the
    // wrapping width positive.
    const qreal textWidth = std::max<qreal>(1, width - 2 * kHorizontalInset);
    const qreal lineHeight = QFontMetricsF(f).height();
    const qreal textHeight = text_.isEmpty() ? lineHeight
                                             : VLDrawing_StringDrawingHelper::heightOfString(text_, f, textWidth);
    // Empty text still takes one line, so its frame does not collapse. A line height of 27.3 gives
    // 27.3 + 4 = 31.3, rounded up to 32.
    return std::ceil(std::max(textHeight, lineHeight) + 2 * kVerticalInset);
}

void DiagramTextObject::sizeToFitHeight()
{
    const QRectF f = frame();
    // With y up, f.y() is the bottom edge, so the text grows upwards here.
    setFrame(QRectF(f.x(), f.y(), f.width(), heightForWidth(f.width())));
}

void DiagramTextObject::editApplyResizedFrame(const QRectF& frame)
{
    // QRectF's top() is the smaller y, which is the lower edge on the chart. Say the frame spans y
    // 0 to 50 and the text needs 32: dragging the upper edge to 20 gives 0 to 32, and dragging the
    // lower edge to 30 gives 18 to 50. Narrowing from the side moves neither edge, so it also
    // grows downwards.
    QRectF resized = frame;
    const qreal needed = heightForWidth(resized.width());
    if (resized.height() < needed) {
        // The bottom edge (object space, y up) is fixed when the drag moved
        // the top; otherwise the text keeps its top line and grows down.
        if (resized.top() == editStartFrame().top() && resized.bottom() != editStartFrame().bottom())
            resized.setBottom(resized.top() + needed);
        else
            resized.setTop(resized.bottom() - needed);
    }
    setFrame(resized);
}

void DiagramTextObject::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    using namespace DiagramTextObjectDetail;
    Q_UNUSED(mode);
    Q_UNUSED(zoomFactor);
    Q_UNUSED(context);
    if (text_.isEmpty()) return;
    const QVariantMap style = effectiveStyle(*this);
    const QRectF own(QPointF(0, 0), frame().size());
    const QRectF textRect = own.adjusted(kHorizontalInset, kVerticalInset, -kHorizontalInset, -kVerticalInset);
    // A frame no wider than 8 or no higher than 4 has no room inside the insets. Leaving before
    // the state is saved keeps save and restore paired.
    if (textRect.width() <= 0 || textRect.height() <= 0) return;
    Platform::GraphicsContext::saveGraphicsState();
    // Text too tall for the frame is cut at the frame's edge, within whatever clip was already
    // set; the restore below lifts this clip again.
    if (QPainter* painter = context.painter()) painter->setClipRect(own, Qt::IntersectClip);
    VLDrawing_StringDrawingHelper::drawString(text_, textRect, font(style),
                                              DiagramStyles::colorValue(style, QStringLiteral("textColor"), Qt::black),
                                              alignment_, 0);
    Platform::GraphicsContext::restoreGraphicsState();
}

QVariantMap DiagramTextObject::archiveProperties() const
{
    return QVariantMap{{QStringLiteral("text"), text_}, {QStringLiteral("alignment"), alignment_}};
}

bool DiagramTextObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    // Lets each check report and return false in one step, with error allowed to be null.
    const auto fail = [error](const QString& reason) {
        if (error) *error = DiagramArchive::damagedError(reason);
        return false;
    };
    const QVariant text = properties.value(QStringLiteral("text"));
    if (text.typeId() != QMetaType::QString) return fail(QStringLiteral("the text is not a string"));
    if (text.toString().size() > DiagramTextObjectDetail::kMaximumTextLength)
        return fail(QStringLiteral("the text is longer than %1 characters").arg(DiagramTextObjectDetail::kMaximumTextLength));
    // Archives without an alignment load centred. One that is present must be whole and in range:
    // 2.0 passes, while 1.5 and 3 are refused, not clamped.
    int alignment = 1;
    if (properties.contains(QStringLiteral("alignment"))) {
        const QVariant value = properties.value(QStringLiteral("alignment"));
        double number = 0;
        if (!DiagramArchive::finiteNumber(value, &number) || number != std::floor(number) || number < 0 || number > 2)
            return fail(QStringLiteral("the alignment is not 0, 1 or 2"));
        alignment = int(number);
    }
    // Nothing is set until all checks have passed, so a refused archive leaves the text and
    // alignment unchanged.
    setText(text.toString());
    setAlignment(alignment);
    return true;
}

QVariant DiagramTextObject::valueForUndefinedKey(const QString& key) const
{
    if (key == QLatin1String("text")) return text_;
    if (key == QLatin1String("alignment")) return alignment_;
    // Gives the font in effect, which may come from the defaults, as a QFont and not as its string
    // form.
    if (key == QLatin1String("font"))
        return DiagramTextObjectDetail::font(DiagramTextObjectDetail::effectiveStyle(*this));
    return BaseDiagramObject::valueForUndefinedKey(key);
}

void DiagramTextObject::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    if (key == QLatin1String("text")) {
        setText(value.toString());
        return;
    }
    if (key == QLatin1String("alignment")) {
        setAlignment(value.toInt());
        return;
    }
    if (key == QLatin1String("font")) {
        // A font from the font panel, or its "Family,size" form.
        QString form;
        if (value.typeId() == QMetaType::QFont) form = DiagramStyles::fontString(value.value<QFont>());
        else if (value.typeId() == QMetaType::QString) form = value.toString();
        else return;
        // The local variable hides the method of the same name, hence this->. Only the object's
        // own values are copied and stored, without the defaults; a string that is no readable
        // font is stored too, but the merge then keeps the default font.
        QVariantMap style = this->style();
        style.insert(QStringLiteral("font"), form);
        setStyle(style);
        return;
    }
    BaseDiagramObject::setValueForUndefinedKey(value, key);
}
