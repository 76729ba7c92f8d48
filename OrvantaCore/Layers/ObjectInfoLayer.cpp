/*
 * Draws a balloon that lists records and events, with a pointer towards a point of its superlayer.
 * The constructor turns the objects into allRows_ once and fixes the width; layoutRows then picks
 * the rows_ that fit maximumHeight_ and sets bodySize_. placementInRect derives the frame, side
 * and pointer position from that size, presentInfoLayerInSuperlayer stores them and adds the
 * layer, and drawInContext paints the outline and rows_. Set the maximum height before presenting,
 * because changing it later resizes the body but not the frame.
 */
#include "OrvantaCore/Layers/ObjectInfoLayer.h"

#include "OrvantaCore/Model/Event.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/StringDrawing.h"

#include <algorithm>

namespace ObjectInfoLayerFile {

QVariantMap attributes(const QFont& font, const QColor& color)
{
    return {{Platform::AttributeName::Font, font}, {Platform::AttributeName::ForegroundColor, color}};
}

QVariantMap nameAttributes()
{
    return attributes(Platform::Fonts::boldSystemFontOfSize(12), QColor(40, 40, 40));
}
QVariantMap titleAttributes()
{
    return attributes(Platform::Fonts::boldSystemFontOfSize(11), Qt::black);
}
QVariantMap textAttributes()
{
    return attributes(Platform::Fonts::systemFontOfSize(11), QColor(70, 70, 70));
}

// Measures a sample with a capital and a descender, so rows of one style are equally high whatever
// their text.
double lineHeight(const QVariantMap& attributes)
{
    return Platform::StringDrawing::sizeWithAttributes(QStringLiteral("Ag"), attributes).height();
}

// The extra point is slack, so that a text which set the balloon's width is not truncated over a
// rounding difference.
double textWidth(const QString& text, const QVariantMap& attributes)
{
    return text.isEmpty() ? 0 : Platform::StringDrawing::sizeWithAttributes(text, attributes).width() + 1;
}

// The person or family an event belongs to; null for anything else.
BaseObjectRef ownerOf(const BaseObject* object)
{
    if (const auto* event = dynamic_cast<const PersonEvent*>(object)) return event->person();
    if (const auto* event = dynamic_cast<const FamilyEvent*>(object)) return event->family();
    return {};
}

void drawLine(const QString& text, const QRectF& rect, const QVariantMap& attributes)
{
    if (text.isEmpty() || rect.width() <= 0) return;
    const QFont font = attributes.value(Platform::AttributeName::Font).value<QFont>();
    Platform::StringDrawing::drawInRect(
        Platform::StringDrawing::truncatedString(text, font, rect.width(), Platform::LineBreakMode::TruncatingTail), rect,
        attributes);
}

} // namespace ObjectInfoLayerFile

ObjectInfoLayer::ObjectInfoLayer(const QList<Platform::Ref<BaseObject>>& objects)
{
    using namespace ObjectInfoLayerFile;
    // Nulls and repeats are dropped and the first occurrence keeps its place: A, null, B, A
    // becomes A, B. Row indices and the hidden count refer to this reduced list, not to the
    // caller's.
    for (const auto& object : objects)
        if (object && std::none_of(objects_.begin(), objects_.end(), [&](const auto& o) { return o == object; }))
            objects_.append(object);

    const double nameHeight = lineHeight(nameAttributes());
    const double titleHeight = lineHeight(titleAttributes());
    const double textHeight = lineHeight(textAttributes());
    // Starts from the "more" line with the full object count, the highest it could ever show, so
    // the width need not change when layoutRows adds that line later.
    double widest = textWidth(moreText(int(objects_.size())), textAttributes());
    const BaseObject* lastOwner = nullptr;
    for (qsizetype i = 0; i < objects_.size(); ++i) {
        const BaseObject* object = objects_[i].get();
        Row row;
        if (const auto* event = dynamic_cast<const Event*>(object)) {
            const BaseObjectRef owner = ownerOf(event);
            // A name row heads each run of neighbouring events with the same owner. The input is
            // not regrouped: events of A, A, B, A get the name rows A, B, A.
            if (owner && owner.get() != lastOwner) {
                Row name;
                name.kind = Row::Kind::Name;
                name.title = owner->objectDescription();
                name.height = nameHeight;
                widest = std::max(widest, textWidth(name.title, nameAttributes()));
                // allRows_ and objectOfRow_ must grow together, since layoutRows uses positions in
                // one to index the other. The -1 marks a row that stands for no object.
                allRows_.append(name);
                objectOfRow_.append(-1);
            }
            lastOwner = owner.get();
            row.kind = Row::Kind::Event;
            const QString kind = event->localizedEventTypeString();
            row.title = event->date().isEmpty() ? kind : kind + QStringLiteral(", ") + event->date();
            row.subtitle = event->locationString();
            row.iconName = event->icon();
            // The row is at least as high as the icon. drawInContext gives the title its line at
            // the upper edge and leaves the rest to the subtitle.
            row.height = std::max(kIconSize, titleHeight + (row.subtitle.isEmpty() ? 0 : textHeight));
        } else {
            // Ends the current run, so an event after a plain object gets its owner's name again,
            // even if the owner is the same as before.
            lastOwner = nullptr;
            row.kind = Row::Kind::Object;
            row.title = object->objectDescription();
            row.iconName = object->objectIcon();
            row.height = std::max(kIconSize, titleHeight);
        }
        widest = std::max({widest, kIconSize + kIconGap + textWidth(row.title, titleAttributes()),
                           kIconSize + kIconGap + textWidth(row.subtitle, textAttributes())});
        allRows_.append(row);
        objectOfRow_.append(int(i));
    }
    // Texts wider than the maximum are cut with an ellipsis by drawLine.
    width_ = std::clamp(widest + 2 * kPadding, kMinimumWidth, kMaximumWidth);
    setNeedsDisplayOnBoundsChange(true);
    layoutRows();
}

Platform::Ref<ObjectInfoLayer> ObjectInfoLayer::layerWithObjects(const QList<Platform::Ref<BaseObject>>& objects)
{
    return Platform::make<ObjectInfoLayer>(objects);
}

QString ObjectInfoLayer::moreText(int n)
{
    return Platform::format(Platform::localizedString(QStringLiteral("_ObjectInfoLayer_AndNMore"),
                                                      QStringLiteral("CoreObjectInfoLayer"), QStringLiteral("OrvantaCore")),
                            qint64(n));
}

// Zero or a negative height means no limit.
void ObjectInfoLayer::setMaximumHeight(double height)
{
    maximumHeight_ = std::max(0.0, height);
    layoutRows();
}

// Starts again from allRows_ each time, so raising the limit brings hidden rows back.
void ObjectInfoLayer::layoutRows()
{
    const auto heightOf = [](const QList<Row>& rows) {
        double h = 2 * kPadding;
        // Gaps lie only between rows: three rows count two gaps.
        for (qsizetype i = 0; i < rows.size(); ++i) h += rows[i].height + (i > 0 ? kRowGap : 0);
        return h;
    };
    rows_ = allRows_;
    hiddenObjectCount_ = 0;
    if (maximumHeight_ > 0 && heightOf(rows_) > maximumHeight_) {
        Row more;
        more.kind = Row::Kind::More;
        more.height = ObjectInfoLayerFile::lineHeight(ObjectInfoLayerFile::textAttributes());
        // Objects go from the end until the rest and the last line fit; the
        // first object always stays, so the balloon says something.
        qsizetype kept = allRows_.size();
        // This is 1 when the first object is an event headed by a name row, otherwise 0. With no
        // objects it is -1, and the loop below does not run.
        int firstObjectRow = int(objectOfRow_.indexOf(0));
        // Take the rows name A, event 0, event 1, name B, event 2. The first pass drops event 2
        // and then name B, and tries three rows plus the last line. If that is too high, event 1
        // goes as well, leaving name A and event 0. The loop stops there even if the result still
        // exceeds the maximum, so the body can be higher than the limit.
        while (kept > firstObjectRow + 1) {
            --kept;
            // A name row left without its events goes with them.
            while (kept > firstObjectRow + 1 && objectOfRow_[kept - 1] < 0) --kept;
            QList<Row> candidate = allRows_.mid(0, kept);
            candidate.append(more);
            if (heightOf(candidate) <= maximumHeight_) break;
        }
        int shownObjects = 0;
        // Name rows carry -1 and do not count as shown objects.
        for (qsizetype i = 0; i < kept; ++i) shownObjects += objectOfRow_[i] >= 0;
        hiddenObjectCount_ = int(objects_.size()) - shownObjects;
        rows_ = allRows_.mid(0, kept);
        // A single object that is too high hides nothing, so it gets no "more" line.
        if (hiddenObjectCount_ > 0) {
            more.title = moreText(hiddenObjectCount_);
            rows_.append(more);
        }
    }
    bodySize_ = QSizeF(width_, heightOf(rows_));
    setNeedsDisplay();
}

ObjectInfoLayer::Placement ObjectInfoLayer::placementInRect(const QRectF& rect, const QPointF& position) const
{
    const double w = bodySize_.width();
    const double h = bodySize_.height() + kPointerHeight;
    Placement placement;
    // Above the point when the balloon fits under the rectangle's top, else
    // below it when it fits over the bottom, else on the roomier side, kept
    // inside the rectangle.
    const double roomAbove = rect.bottom() - position.y();
    const double roomBelow = position.y() - rect.top();
    // Take a rectangle from 0 to 100 and h = 60. A point at 70 has 30 above and 70 below, so the
    // balloon goes below, from 10 to 70. A point at 50 has too little room on both sides; the tie
    // goes above, and the next step shifts the frame from 50 down to 40, so the tip ends below the
    // point.
    placement.above = roomAbove >= h || (roomBelow < h && roomAbove >= roomBelow);
    double y = placement.above ? position.y() : position.y() - h;
    // The outer max wins when the balloon is higher than the rectangle: its lower edge stays
    // inside and the excess sticks out at the upper one. In the same way x keeps the left edge
    // inside.
    y = std::max(rect.top(), std::min(y, rect.bottom() - h));
    double x = position.x() - w / 2;
    x = std::max(rect.left(), std::min(x, rect.right() - w));
    placement.frame = QRectF(x, y, w, h);
    const double inset = kCornerRadius + kPointerWidth / 2;
    // The tip is measured from the frame's left edge and kept clear of the rounded corners, so
    // near a side it may not reach the point's x. The w / 2 terms keep the lower bound from
    // exceeding the upper one in a narrow balloon, as std::clamp requires; the tip is then
    // centred.
    placement.tipX = std::clamp(position.x() - x, std::min(inset, w / 2), std::max(w - inset, w / 2));
    return placement;
}

void ObjectInfoLayer::presentInfoLayerInSuperlayer(Platform::Layer* superlayer, const QRectF& rect, const QPointF& position)
{
    if (!superlayer) return;
    const Placement placement = placementInRect(rect, position);
    pointsDown_ = placement.above;
    // The tip is in the layer's own space: on the lower edge when the balloon is above the point,
    // on the upper edge otherwise.
    pointerTip_ = QPointF(placement.tipX, pointsDown_ ? 0 : placement.frame.height());
    Platform::Transaction::begin();
    // The frame is set without animation, so the balloon does not slide in from an earlier place.
    // The transaction is committed before addSublayer, which leaves the fade from actionForKey
    // enabled.
    Platform::Transaction::setDisableActions(true);
    setFrame(placement.frame);
    Platform::Transaction::commit();
    inheritContentScaleFromLayer(superlayer);
    setNeedsDisplay();
    superlayer->addSublayer(this);
}

// Supplies a fade from transparent to opaque when the layer is added; other keys keep the base
// class's action.
QVariant ObjectInfoLayer::actionForKey(const QString& key)
{
    if (key == QLatin1String("onOrderIn")) {
        auto fade = Platform::BasicAnimation::animationWithKeyPath(QStringLiteral("opacity"));
        fade->setFromValue(0.0);
        fade->setToValue(1.0);
        return Platform::toVariant(fade);
    }
    return Platform::Layer::actionForKey(key);
}

// The frame is kPointerHeight higher than the body. That strip lies under the body when the
// pointer points down and over it otherwise.
QRectF ObjectInfoLayer::bodyRect() const
{
    return QRectF(0, pointsDown_ ? kPointerHeight : 0, bodySize_.width(), bodySize_.height());
}

void ObjectInfoLayer::drawInContext(Platform::GraphicsContext& context)
{
    using namespace ObjectInfoLayerFile;
    Q_UNUSED(context);
    const QRectF body = bodyRect();
    if (body.isEmpty()) return;
    Platform::GraphicsContext::saveGraphicsState();

    // The body with its pointer as one outline.
    const double r = kCornerRadius;
    const double half = kPointerWidth / 2;
    const double tipX = pointerTip_.x();
    Platform::BezierPath path;
    // The outline runs counterclockwise with y up: along the lower edge to the right, up, back
    // along the upper edge and down. The pointer's corners must follow that direction, so the
    // lower edge visits tipX - half first and the upper edge tipX + half first; swapping them
    // would make the outline cross itself.
    path.moveToPoint(QPointF(body.left() + r, body.top()));
    if (pointsDown_) {
        path.lineToPoint(QPointF(tipX - half, body.top()));
        path.lineToPoint(QPointF(tipX, 0));
        path.lineToPoint(QPointF(tipX + half, body.top()));
    }
    path.appendBezierPathWithArcFromPoint(QPointF(body.right(), body.top()), QPointF(body.right(), body.bottom()), r);
    path.appendBezierPathWithArcFromPoint(QPointF(body.right(), body.bottom()), QPointF(body.left(), body.bottom()), r);
    if (!pointsDown_) {
        path.lineToPoint(QPointF(tipX + half, body.bottom()));
        path.lineToPoint(QPointF(tipX, body.bottom() + kPointerHeight));
        path.lineToPoint(QPointF(tipX - half, body.bottom()));
    }
    path.appendBezierPathWithArcFromPoint(QPointF(body.left(), body.bottom()), QPointF(body.left(), body.top()), r);
    path.appendBezierPathWithArcFromPoint(QPointF(body.left(), body.top()), QPointF(body.right(), body.top()), r);
    path.closePath();
    Platform::Colors::setFill(QColor(255, 255, 255, 238));
    path.fill();
    Platform::Colors::setStroke(QColor(0, 0, 0, 90));
    path.setLineWidth(1);
    path.stroke();

    // The rows from the top (y up: the top is the body's bottom() edge).
    double top = body.bottom() - kPadding;
    const double left = body.left() + kPadding;
    const double textRight = body.right() - kPadding;
    const double titleHeight = lineHeight(titleAttributes());
    for (const Row& row : rows_) {
        // The rectangle starts at the row's lower edge, so rowRect.bottom() is the upper edge, to
        // which icon and title are aligned.
        const QRectF rowRect(left, top - row.height, textRight - left, row.height);
        switch (row.kind) {
        case Row::Kind::Name:
            drawLine(row.title, rowRect, nameAttributes());
            break;
        case Row::Kind::More:
            drawLine(row.title, rowRect, textAttributes());
            break;
        case Row::Kind::Event:
        case Row::Kind::Object: {
            // A missing icon leaves its space blank, so titles stay in one column.
            if (!row.iconName.isEmpty()) {
                const QImage icon = Platform::Images::imageNamed(row.iconName);
                if (!icon.isNull())
                    Platform::Images::drawInRect(icon, QRectF(left, rowRect.bottom() - kIconSize, kIconSize, kIconSize));
            }
            const double textLeft = left + kIconSize + kIconGap;
            drawLine(row.title, QRectF(textLeft, rowRect.bottom() - titleHeight, textRight - textLeft, titleHeight),
                     titleAttributes());
            if (!row.subtitle.isEmpty())
                drawLine(row.subtitle, QRectF(textLeft, rowRect.top(), textRight - textLeft, rowRect.height() - titleHeight),
                         textAttributes());
            break;
        }
        }
        // Uses the same heights and gaps as layoutRows, so the last row ends kPadding above the
        // body's lower edge. A change to one needs the same change in the other.
        top -= row.height + kRowGap;
    }
    Platform::GraphicsContext::restoreGraphicsState();
}
