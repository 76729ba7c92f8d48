/*
 * Shows an image and, when editable, lets the user replace or clear it. Paste, cut, delete and
 * drop all end in takeImageFromUser, which stores the image and then sends the action, whereas
 * setImage alone sends none. Offers are judged cheaply by mayCarryImage, for menu state and for a
 * drag entering the view; the real decoding waits for imageFromPasteboard, which can still come
 * back empty. For drawing, imageRoom takes off the frame, rectForImageSize scales and aligns
 * within what is left, and drawRect clips to it.
 */
#include "Platform/UI/ImageView.h"

#include "Platform/Base/Pasteboard.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ResponderChain.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace Platform {

namespace ImageViewDetail {

constexpr qreal framedInset = 3;

// What an editable view offers to take in a drag: image data of any kind
// (the pasteboard converts it to TIFF) or files.
const QStringList& acceptedTypes()
{
    static const QStringList types{Pasteboard::PNGType, Pasteboard::TIFFType, Pasteboard::FilenamesPboardType};
    return types;
}

// Image data, or a file whose first bytes name an image format (whether it
// decodes is known only when it is read).
bool mayCarryImage(const Pasteboard& pasteboard)
{
    // Data of either type is enough here; it is not decoded.
    if (!pasteboard.availableTypeFromArray({Pasteboard::PNGType, Pasteboard::TIFFType}).isNull()) return true;
    const QVariantList paths = pasteboard.propertyListForType(Pasteboard::FilenamesPboardType).toList();
    return std::any_of(paths.begin(), paths.end(), [](const QVariant& path) {
        // The isFile test comes first so that folders and missing paths are not opened. One
        // matching file is enough, whatever the others are.
        return QFileInfo(path.toString()).isFile() && !QImageReader::imageFormat(path.toString()).isEmpty();
    });
}

// Answers an empty array when encoding fails, which copy checks before it touches the pasteboard.
QByteArray pngData(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return QByteArray();
    return data;
}

} // namespace ImageViewDetail

ImageView::ImageView(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

void ImageView::setEditable(bool editable)
{
    // Setting the same value again does nothing, so the drag types are not registered twice and a
    // focus policy set by the caller in between survives.
    if (editable_ == editable) return;
    editable_ = editable;
    if (editable) {
        registerForDraggedTypes(ImageViewDetail::acceptedTypes());
        setFocusPolicy(Qt::StrongFocus);
    } else {
        unregisterDraggedTypes();
        setFocusPolicy(Qt::NoFocus);
    }
}

bool ImageView::sendAction()
{
    if (action_.isEmpty()) return false;
    // A target destroyed in the meantime reads as null through the QPointer, so the action then
    // goes out as if no target had been set.
    return ResponderChain::sendAction(action_, target_.data(), this);
}

// The image is stored first, so a receiver that asks the sender for image() gets the new one. The
// change stands even when nobody takes the action.
void ImageView::takeImageFromUser(const QImage& image)
{
    setImage(image);
    sendAction();
}

QImage ImageView::imageFromPasteboard(const Pasteboard& pasteboard)
{
    // Image data first: a picture dragged from a browser carries its address too.
    for (const QString& type : {Pasteboard::PNGType, Pasteboard::TIFFType}) {
        const QByteArray data = pasteboard.dataForType(type);
        // An absent type, or data that fails to decode below, moves on to the next type and
        // finally to the files.
        if (data.isEmpty()) continue;
        const QImage image = QImage::fromData(data);
        if (!image.isNull()) return image;
    }
    const QVariantList paths = pasteboard.propertyListForType(Pasteboard::FilenamesPboardType).toList();
    for (const QVariant& path : paths) {
        const QString file = path.toString();
        if (!QFileInfo(file).isFile()) continue;
        // A file that does not decode is skipped, so with a text file and then a PNG the PNG is
        // answered.
        const QImage image(file);
        if (!image.isNull()) return image;
    }
    return QImage();
}

// --- Edit commands --------------------------------------------------------------

void ImageView::copy(QObject* /*sender*/)
{
    if (image_.isNull()) return;
    // Encoding comes before clearContents, so a failure leaves what the pasteboard held before.
    const QByteArray png = ImageViewDetail::pngData(image_);
    if (png.isEmpty()) return;
    Pasteboard& pasteboard = Pasteboard::generalPasteboard();
    pasteboard.clearContents();
    pasteboard.setData(png, Pasteboard::PNGType);
}

void ImageView::cut(QObject* sender)
{
    if (!editable_ || image_.isNull()) return;
    // Has to precede the clearing, as copy reads image_.
    copy(sender);
    takeImageFromUser(QImage());
}

void ImageView::paste(QObject* /*sender*/)
{
    if (!editable_) return;
    const QImage image = imageFromPasteboard(Pasteboard::generalPasteboard());
    // Without this test a pasteboard holding no picture would clear the view, since a null image
    // is how cut and delete_ empty it.
    if (image.isNull()) return;
    takeImageFromUser(image);
}

void ImageView::delete_(QObject* /*sender*/)
{
    // With nothing to clear, no action is sent.
    if (!editable_ || image_.isNull()) return;
    takeImageFromUser(QImage());
}

// Repeats the conditions the commands check themselves, so an enabled item matches what they
// accept. Paste may still be enabled for a file that later fails to decode.
bool ImageView::validateMenuItem(MenuItem* item)
{
    if (!item) return false;
    const QString action = item->action();
    if (action == QLatin1String("copy:")) return !image_.isNull();
    if (action == QLatin1String("cut:") || action == QLatin1String("delete_:")) return editable_ && !image_.isNull();
    if (action == QLatin1String("paste:"))
        return editable_ && ImageViewDetail::mayCarryImage(Pasteboard::generalPasteboard());
    // Actions not named above are left enabled.
    return true;
}

// --- Keys and focus -----------------------------------------------------------------

void ImageView::keyDown(const Event& event)
{
    const bool deleteKey = event.keyCode() == KeyCodeDelete || event.keyCode() == KeyCodeForwardDelete;
    // Flags other than these four are masked out, so they do not stop a plain Delete from working.
    const quint64 modifiers = event.modifierFlags()
        & (EventModifierCommand | EventModifierControl | EventModifierOption | EventModifierShift);
    if (deleteKey && modifiers == 0 && editable_) {
        // The key counts as handled even when the view is already empty, and is not passed on to
        // View.
        delete_(this);
        return;
    }
    View::keyDown(event);
}

void ImageView::mouseDown(const Event& event)
{
    // An editable view becomes the first responder, as a click on a field does.
    if (editable_ && QWidget::isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    View::mouseDown(event);
}

// --- Drops --------------------------------------------------------------------------

DragOperation ImageView::draggingEntered(DraggingInfo& info)
{
    // Kept for draggingUpdated, which is called repeatedly while the drag moves and would
    // otherwise inspect the pasteboard's files each time.
    dropOperation_ = editable_ && ImageViewDetail::mayCarryImage(info.draggingPasteboard()) ? DragOperationCopy
                                                                                           : DragOperationNone;
    return dropOperation_;
}

DragOperation ImageView::draggingUpdated(DraggingInfo& /*info*/)
{
    // editable_ is tested again because it may be switched off during the drag, after the answer
    // was stored.
    return editable_ ? dropOperation_ : DragOperationNone;
}

bool ImageView::performDragOperation(DraggingInfo& info)
{
    if (!editable_) return false;
    const QImage image = imageFromPasteboard(info.draggingPasteboard());
    // The offer made on entering was a guess from the type or the first bytes; here the picture
    // has to decode, or the drop is refused.
    if (image.isNull()) return false;
    takeImageFromUser(image);
    return true;
}

void ImageView::setImage(const QImage& image)
{
    image_ = image;
    setNeedsDisplay(true);
}

void ImageView::setImageScaling(ImageScaling scaling)
{
    scaling_ = scaling;
    setNeedsDisplay(true);
}

void ImageView::setImageAlignment(ImageAlignment alignment)
{
    alignment_ = alignment;
    setNeedsDisplay(true);
}

void ImageView::setImageFrameStyle(ImageFrameStyle style)
{
    frameStyle_ = style;
    setNeedsDisplay(true);
}

QRectF ImageView::rectForImageSize(const QSizeF& imageSize, const QRectF& room, ImageScaling scaling,
                                   ImageAlignment alignment, bool flipped)
{
    // True when either side is zero or less, so the proportional scaling below never divides by a
    // zero side.
    if (imageSize.isEmpty()) return QRectF();
    QSizeF size = imageSize;
    switch (scaling) {
    // The image fills the room exactly, which leaves alignment nothing to decide.
    case ImageScaling::AxesIndependently: return room;
    case ImageScaling::None: break;
    case ImageScaling::ProportionallyDown:
        // Shrinks when either side is too long: 200 x 100 in a 100 x 100 room becomes 100 x 50,
        // while 50 x 50 stays. A room with a negative side counts as zero there, giving an empty
        // size.
        if (size.width() > room.width() || size.height() > room.height())
            size = imageSize.scaled(room.size().expandedTo(QSizeF(0, 0)), Qt::KeepAspectRatio);
        break;
    case ImageScaling::ProportionallyUpOrDown:
        // Also enlarges: 50 x 25 in a 100 x 100 room becomes 100 x 50.
        size = imageSize.scaled(room.size().expandedTo(QSizeF(0, 0)), Qt::KeepAspectRatio);
        break;
    }

    // At most one flag per axis is set; an axis with none is centred.
    bool left = false, right = false, top = false, bottom = false;
    switch (alignment) {
    case ImageAlignment::Center: break;
    case ImageAlignment::Top: top = true; break;
    case ImageAlignment::TopLeft: top = left = true; break;
    case ImageAlignment::TopRight: top = right = true; break;
    case ImageAlignment::Left: left = true; break;
    case ImageAlignment::Bottom: bottom = true; break;
    case ImageAlignment::BottomLeft: bottom = left = true; break;
    case ImageAlignment::BottomRight: bottom = right = true; break;
    case ImageAlignment::Right: right = true; break;
    }
    // For a room from 0 to 100 and a width of 40, x is 0, 60 or 30. A centred image of width 300
    // starts at -100 and overflows equally on both sides.
    const qreal x = left ? room.left() : right ? room.right() - size.width() : room.center().x() - size.width() / 2;
    // The visual top is min y in a flipped space and max y in an unflipped one.
    const qreal minY = room.top();
    const qreal maxY = room.bottom() - size.height();
    // With a room from 0 to 100 and a height of 40, Top gives 0 in a flipped space and 60 in an
    // unflipped one.
    qreal y = room.center().y() - size.height() / 2;
    if (top) y = flipped ? minY : maxY;
    else if (bottom) y = flipped ? maxY : minY;
    return QRectF(QPointF(x, y), size);
}

QRectF ImageView::imageRoom() const
{
    if (frameStyle_ == ImageFrameStyle::None) return bounds();
    using ImageViewDetail::framedInset;
    // In a view narrower or lower than twice the inset this has a negative side.
    return bounds().adjusted(framedInset, framedInset, -framedInset, -framedInset);
}

QRectF ImageView::imageRect() const
{
    if (image_.isNull()) return QRectF();
    return rectForImageSize(QSizeF(image_.size()), imageRoom(), scaling_, alignment_, isFlipped());
}

void ImageView::drawRect(const QRectF& /*dirtyRect*/)
{
    // The frame is drawn even when there is no image.
    if (frameStyle_ != ImageFrameStyle::None) {
        Colors::setStroke(Colors::colorWithCalibratedWhite(0.7));
        // Half a point inward, a line one point wide lies wholly inside the bounds instead of
        // being cut in half by their edge.
        BezierPath::bezierPathWithRect(bounds().adjusted(0.5, 0.5, -0.5, -0.5)).stroke();
    }
    const QRectF rect = imageRect();
    // Leaves before the graphics state is saved, so save and restore stay paired.
    if (rect.isEmpty()) return;
    GraphicsContext::saveGraphicsState();
    // Clips to the room rather than the bounds, so an overflowing image does not cover the frame.
    // The restore below lifts the clip again.
    Drawing::rectClip(imageRoom());
    Images::drawInRect(image_, rect);
    GraphicsContext::restoreGraphicsState();
}

} // namespace Platform

#include "moc_ImageView.cpp"
