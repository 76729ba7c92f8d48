/*
 * Draws a scaled picture in a scroll view with the framed regions of its media relations, and lets
 * the user select, move, resize and delete a region. Regions are stored as fractions of the
 * picture; pictureRect is the link between these and view points, so zooming leaves the model
 * alone. Drawing and hit tests walk observedRelations_, the same list the observers are registered
 * on, which is rebuilt when the medium's relations change. A drag writes each step to the model
 * inside one undo group, opened at the first real change and closed at mouse-up, and a flag keeps
 * the observers from redrawing the whole view meanwhile.
 */
#include "Classes/FunctionPanes/Edit/EditPictureMediaSheetPane_PictureSubView_ImageView.h"

#include "Classes/Foundation/MediaEditingUtilities.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/StringDrawing.h"

#include <QPalette>

#include <algorithm>

namespace EditPictureMediaSheetPane_PictureSubView_ImageViewDetail {

const QString frameDidChangeNotification = QStringLiteral("NSViewFrameDidChangeNotification");
const QString assignmentKey = QStringLiteral("mediaRelationAssignment");
// The region's stored sides: watched too, so that an undone move or resize
// shows at once.
const QStringList assignmentRectKeyPaths = {
    QStringLiteral("mediaRelationAssignment.x"), QStringLiteral("mediaRelationAssignment.y"),
    QStringLiteral("mediaRelationAssignment.width"), QStringLiteral("mediaRelationAssignment.height")};
// The mark for a region that cannot be placed. Callers test for a width above -1, which holds for
// placed regions, as their sides are above 0.
const QRectF notShown(-1, -1, -1, -1);
// These three are view points and do not grow with the zoom. A handle is hit up to 16 to each side
// of its corner, a region up to 10 outside its frame, and a region 32 wide or less gets no label.
constexpr double handleSide = 32.0;
constexpr double hitMargin = 10.0;
constexpr double labelMinimumWidth = 32.0;

} // namespace EditPictureMediaSheetPane_PictureSubView_ImageViewDetail

// ---------------------------------------------------------------- creation

EditPictureMediaSheetPane_PictureSubView_ImageView::EditPictureMediaSheetPane_PictureSubView_ImageView(
    MediaPicture* mediaPicture, Platform::ScrollView* scrollView)
    : View(QRectF()), mediaPicture_(mediaPicture), scrollView_(scrollView)
{
    // Needed for keyDown: a click that selects a region also brings the focus here, so that Delete
    // reaches this view.
    setFocusPolicy(Qt::ClickFocus);
    image_ = mediaPicture_ ? mediaPicture_->picture() : QImage();
    // A first frame in the picture's own size; it stays that way when there is no scroll view.
    setFrame(QRectF(QPointF(0, 0), QSizeF(image_.size())));
    addMediaRelationsObserving();
    observeMediaPicture();

    if (scrollView_) {
        scrollView_->setDocumentView(this);
        // Without these notices a fitted picture would keep its old scale when the pane is
        // resized.
        scrollView_->setPostsFrameChangedNotifications(true);
        Platform::NotificationCenter::defaultCenter().addObserver(
            this, EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::frameDidChangeNotification,
            QVariant::fromValue(static_cast<QObject*>(scrollView_.data())),
            [this](const Platform::Notification&) { scrollViewChanged(); });
        // At least as large as the visible area, so that the picture is centred.
        updateFrameSize();
    }
}

EditPictureMediaSheetPane_PictureSubView_ImageView::~EditPictureMediaSheetPane_PictureSubView_ImageView()
{
    // A group left open would take later changes into the same undo step.
    endDragUndoGroup();
    // The callbacks capture this, so the registrations have to go before the view does.
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
    removeMediaRelationObserving();
    unobserveMediaPicture();
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::setMediaPicture(MediaPicture* mediaPicture)
{
    // Also called with the same medium when its data has changed. Then only image and frame are
    // renewed, while observers and selection stay.
    if (mediaPicture != mediaPicture_.get()) {
        // Has to run while mediaPicture_ still holds the old medium, because the observers are
        // removed through that member.
        unobserveMediaPicture();
        removeMediaRelationObserving();
        selectedAssignment_ = nullptr;
        mediaPicture_ = mediaPicture;
        addMediaRelationsObserving();
        observeMediaPicture();
    }
    image_ = mediaPicture_ ? mediaPicture_->picture() : QImage();
    // The scale is left as it is, even if the new picture has other sides; fitting again is up to
    // the caller.
    updateFrameSize();
}

// ---------------------------------------------------------------- zoom

void EditPictureMediaSheetPane_PictureSubView_ImageView::setScaling(double scaling)
{
    // Must come before scrollViewChanged, which would otherwise replace the new scale by the
    // fitting one.
    scaleToFit_ = false;
    const double oldScaling = scaling_;
    scaling_ = std::clamp(scaling, minimumScaling, maximumScaling);
    // Gives the frame its new size before the scrolling below, which would otherwise move within
    // the old one.
    scrollViewChanged();
    setNeedsDisplay(true);

    if (!scrollView_) return;
    Platform::ClipView* clip = scrollView_->contentView();
    // Taken from the clamped scale, so at a limit the factor is 1 and the visible part stays where
    // it is.
    const double factor = scaling_ / oldScaling;
    const QRectF b = clip->bounds();
    // Scales the middle of the visible area and scrolls so that it is in the middle again. With x
    // = 100, a width of 400 and a factor of 2, the middle moves from 300 to 600, so the new x is
    // 400.
    clip->scrollToPoint(QPointF((b.x() + b.width() / 2) * factor - b.width() / 2,
                                (b.y() + b.height() / 2) * factor - b.height() / 2));
}

double EditPictureMediaSheetPane_PictureSubView_ImageView::fittingScaling() const
{
    // Needs a scroll view and a picture with sides above 0, or this would divide by zero; both
    // callers test for that. The frame of the whole scroll view is measured, so the result does
    // not depend on whether scroll bars are showing.
    const QSizeF area = scrollView_->frame().size();
    // The smaller ratio lets both sides fit, and 0.95 leaves a margin. An area of 800 x 600 and a
    // picture of 1600 x 800 give 0.95 * min(0.5, 0.75) = 0.475, a picture of 760 x 380.
    const float fit = 0.95f * std::min(float(area.width() / image_.width()), float(area.height() / image_.height()));
    return std::clamp(double(fit), minimumScaling, maximumScaling);
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::scaleToFit()
{
    if (!scrollView_ || image_.isNull()) return;
    setScaling(fittingScaling());
    // Set last, because setScaling clears it. From now on a resized scroll view leads to a new
    // fit.
    scaleToFit_ = true;
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::updateFrameSize()
{
    // Against the clip view rather than the whole scroll view, so that a
    // fitted picture never brings up scroll bars of its own.
    const QSizeF area = scrollView_ ? scrollView_->contentSize() : QSizeF();
    const QSizeF scaled(image_.width() * scaling_, image_.height() * scaling_);
    // Each direction takes the larger of visible area and scaled picture. An area of 800 x 600 and
    // a picture of 1000 x 300 give 1000 x 600: the picture scrolls sideways and has spare room in
    // height. A null image has no sides, so the frame is then the area.
    setFrame(QRectF(0, 0, std::max(area.width(), scaled.width()), std::max(area.height(), scaled.height())));
    setNeedsDisplay(true);
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::scrollViewChanged()
{
    // Writes scaling_ directly, since setScaling would end the fitting and call back into this
    // method.
    if (scaleToFit_ && scrollView_ && !image_.isNull()) scaling_ = fittingScaling();
    updateFrameSize();
}

// ---------------------------------------------------------------- geometry

QRectF EditPictureMediaSheetPane_PictureSubView_ImageView::pictureRect() const
{
    // updateFrameSize keeps the frame at least as large as the scaled picture, so the picture need
    // not shrink to fit. The placing of the regions relies on that, as it scales by the picture's
    // own sides.
    const QSizeF size = frameSize();
    return VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(
        QRectF(0, 0, size.width(), size.height()), QSizeF(image_.width() * scaling_, image_.height() * scaling_));
}

QRectF EditPictureMediaSheetPane_PictureSubView_ImageView::rectForMediaRelatationAssignment(
    const MediaRelationAssignmentPicture* assignment) const
{
    // Without a readable picture there is nothing to place a region on.
    if (!assignment || assignment->isDeleted() || image_.isNull())
        return EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::notShown;
    const QRectF r = assignment->rect();
    // Written as negations so that a side that is not a number counts as not shown too.
    if (!(r.width() > 0) || !(r.height() > 0)) return EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::notShown;
    const QRectF picture = pictureRect();
    const double pw = image_.width() * scaling_;
    const double ph = image_.height() * scaling_;
    // From fractions to view points: for a picture of 600 x 400 at (100, 50), the region (0.25,
    // 0.5, 0.5, 0.25) lands at (250, 250) with a size of 300 x 100.
    return QRectF(picture.x() + r.x() * pw, picture.y() + r.y() * ph, r.width() * pw, r.height() * ph);
}

QRectF EditPictureMediaSheetPane_PictureSubView_ImageView::rectForSector(
    int sector, const MediaRelationAssignmentPicture* assignment) const
{
    const QRectF r = rectForMediaRelatationAssignment(assignment);
    // Used for an unknown sector. In the cases below, top() is QRectF's smaller y, which is the
    // lower edge in this view, where y runs upwards.
    QPointF corner(-1, -1);
    switch (sector) {
    case 0: corner = r.topLeft(); break;                       // origin (lower left, y up)
    case 1: corner = QPointF(r.right(), r.top()); break;       // origin + width
    case 2: corner = QPointF(r.right(), r.bottom()); break;    // origin + width + height
    case 3: corner = QPointF(r.left(), r.bottom()); break;     // origin + height
    default: break;
    }
    const double half = EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::handleSide / 2;
    // A square centred on the corner: around (250, 250) it runs from 234 to 266 in both
    // directions. mouseDown relies on the centre being the corner.
    return QRectF(corner.x() - half, corner.y() - half, EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::handleSide, EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::handleSide);
}

QRectF EditPictureMediaSheetPane_PictureSubView_ImageView::neighbourhoodOfRect(const QRectF& regionRect) const
{
    // Room for the handles at the sides and for the label above.
    return regionRect.adjusted(-10, -30, 10, 30);
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::invalidateSelectedNeighbourhood()
{
    // Marks the place where the region is now. A caller that moves or deselects it therefore has
    // to call this before the change, and again afterwards for the new place.
    if (!selectedAssignment_) return;
    const QRectF r = rectForMediaRelatationAssignment(selectedAssignment_.get());
    if (r.width() > -1) setNeedsDisplayInRect(neighbourhoodOfRect(r));
}

// ---------------------------------------------------------------- drawing

void EditPictureMediaSheetPane_PictureSubView_ImageView::drawRect(const QRectF&)
{
    if (image_.isNull()) return;
    const QRectF picture = pictureRect();
    const QSizeF frame = frameSize();

    // Saved here and restored below so that the picture's shadow does not carry over to the
    // regions.
    Platform::GraphicsContext::saveGraphicsState();
    // A picture that fills the frame in both directions leaves no room for a shadow, so none is
    // set.
    if (frame.width() > picture.width() || frame.height() > picture.height()) {
        Platform::Shadow shadow;
        shadow.setShadowColor(Platform::Colors::colorWithCalibratedWhite(0, 0.25));
        shadow.setShadowBlurRadius(10);
        shadow.setShadowOffset(QSizeF(1.5, -1.5));
        shadow.set();
    }
    Platform::Images::drawInRect(image_, picture, QRectF(), Platform::CompositingOperation::SourceOver, 1.0);
    Platform::GraphicsContext::restoreGraphicsState();

    drawMediaRelationAssignments();
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::drawMediaRelationAssignments()
{
    // Asking for the active group keeps the colour of the selected frame the same when the window
    // loses the focus.
    const QColor selectedColor = palette().color(QPalette::Active, QPalette::Highlight);
    QFont labelFont = Platform::Fonts::boldSystemFontOfSize(10);
    QVariantMap labelAttributes;
    labelAttributes.insert(Platform::AttributeName::Font, labelFont);
    labelAttributes.insert(Platform::AttributeName::ForegroundColor, Platform::Colors::whiteColor());
    labelAttributes.insert(Platform::AttributeName::ParagraphStyle,
                           Platform::StringDrawing::paragraphStyle(Platform::TextAlignment::Center,
                                                                   Platform::LineBreakMode::TruncatingMiddle));

    // The list holds no null relations, as addMediaRelationsObserving passes over them, so they
    // are used here without a test.
    for (const MediaRelationRef& relation : observedRelations_) {
        const Platform::Ref<MediaRelationAssignmentPicture> assignment = relation->mediaRelationAssignment();
        if (!assignment) continue;
        const QRectF r = rectForMediaRelatationAssignment(assignment.get());
        if (!(r.width() > -1 && r.height() > -1)) continue;
        const bool selected = assignment.get() == selectedAssignment_.get();

        // Confines shadow, line width and dashes to the frame; label and handles are drawn without
        // them.
        Platform::GraphicsContext::saveGraphicsState();
        Platform::Shadow shadow;
        shadow.setShadowColor(Platform::Colors::colorWithCalibratedWhite(0, 0.75));
        shadow.setShadowOffset(QSizeF(1, -1));
        shadow.setShadowBlurRadius(3);
        shadow.set();
        Platform::BezierPath outline = Platform::BezierPath::bezierPathWithRoundedRect(r, 10, 10);
        outline.setLineWidth(3);
        outline.setLineDash({4, 4}, 0);
        Platform::Colors::setStroke(selected ? selectedColor : Platform::Colors::whiteColor());
        outline.stroke();
        Platform::GraphicsContext::restoreGraphicsState();

        const BaseObjectRef container = relation->mediaContainer();
        const QString description = container ? container->objectDescription() : QString();
        // A relation without a container leaves a null string and so gets no label.
        if (!description.isNull() && r.width() > EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::labelMinimumWidth) {
            // The label lies beyond the upper edge, from 8 to 22 above it, and so within the 30
            // that neighbourhoodOfRect redraws. A larger distance or height needs more room there
            // too.
            const QRectF labelRect(r.x(), r.y() + r.height() + 8, r.width(), 14);
            Platform::Colors::setFill(Platform::Colors::colorWithCalibratedWhite(0, 0.5));
            Platform::BezierPath::bezierPathWithRoundedRect(labelRect, 5, 5).fill();
            Platform::StringDrawing::drawInRect(description, labelRect.adjusted(4, 0, -4, 0), labelAttributes);
        }

        // These are the four corners that rectForSector tests; both must stay in step, or the
        // visible handles would not answer.
        if (selected) {
            MediaEditingUtilities::drawHandleAtPoint(r.topLeft());
            MediaEditingUtilities::drawHandleAtPoint(QPointF(r.left(), r.bottom()));
            MediaEditingUtilities::drawHandleAtPoint(QPointF(r.right(), r.bottom()));
            MediaEditingUtilities::drawHandleAtPoint(QPointF(r.right(), r.top()));
        }
    }
}

// ---------------------------------------------------------------- events

void EditPictureMediaSheetPane_PictureSubView_ImageView::mouseDown(const Platform::Event& event)
{
    // Closes a group still open from a drag that had no mouse-up, so that the next drag gets an
    // undo step of its own.
    endDragUndoGroup();
    // Has to come before the selection is cleared, or the handles of the old region would stay on
    // the screen.
    invalidateSelectedNeighbourhood();
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    const QRectF picture = pictureRect();

    // Cleared before the search, so a click beside the regions ends the selection.
    selectedAssignment_ = nullptr;
    // The first region in list order that holds the point is taken, and the search stops there.
    for (const MediaRelationRef& relation : observedRelations_) {
        const Platform::Ref<MediaRelationAssignmentPicture> assignment = relation->mediaRelationAssignment();
        if (!assignment) continue;
        const QRectF r = rectForMediaRelatationAssignment(assignment.get());
        if (!(r.width() > -1 && r.height() > -1)) continue;
        const double m = EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::hitMargin;
        // The handles are tested only for points that pass here, so outside the frame a handle
        // answers up to 10 points away, although its square reaches 16.
        if (!r.adjusted(-m, -m, m, m).contains(p)) continue;

        selectedAssignment_ = assignment;
        invalidateSelectedNeighbourhood();
        // The distance from the region's origin to the pointer as a fraction of the picture.
        // mouseDragged takes it off again, so the region does not jump to the pointer. An origin
        // at 250, a click at 280 and a picture 600 wide give 0.05.
        clickDelta_ = QPointF((p.x() - r.x()) / picture.width(), (p.y() - r.y()) / picture.height());
        clickedSector_ = sectorWholeRegion;
        // A corner goes before the region as a whole. On a small region the handles overlap, and
        // the lowest sector then wins.
        for (int sector = 0; sector < 4; ++sector) {
            const QRectF handle = rectForSector(sector, assignment.get());
            if (!handle.contains(p)) continue;
            const QPointF corner = handle.center();
            clickedSector_ = sector;
            // Measured from the corner this time, since for a resize regionRectAfterDrag expects
            // the new place of that corner.
            clickDelta_ = QPointF((p.x() - corner.x()) / picture.width(), (p.y() - corner.y()) / picture.height());
            break;
        }
        break;
    }
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::mouseDragged(const Platform::Event& event)
{
    // The region may have been deleted while the mouse button was down.
    if (!selectedAssignment_ || selectedAssignment_->isDeleted()) return;
    const QRectF picture = pictureRect();
    if (!(picture.width() > 0) || !(picture.height() > 0)) return;
    invalidateSelectedNeighbourhood();

    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    // The place of the grabbed origin or corner as a fraction: with the picture at 100 and 600
    // wide, a pointer at 340 and a delta of 0.05 give 0.4 - 0.05 = 0.35. The result leaves the
    // range from 0 to 1 when the pointer leaves the picture; regionRectAfterDrag sets the limits.
    const QPointF a((p.x() - picture.x()) / picture.width() - clickDelta_.x(),
                    (p.y() - picture.y()) / picture.height() - clickDelta_.y());
    // Each step starts from the rectangle stored last, not from the one at mouse-down.
    const QRectF old = selectedAssignment_->rect();
    const QRectF moved = regionRectAfterDrag(old, clickedSector_, a);
    // A step that changes nothing, as when the region is held at an edge, neither opens an undo
    // group nor writes to the model.
    if (moved != old) {
        beginDragUndoGroup();
        // Set only around setRect, so that the observers skip the full redraw for this change but
        // not for an undo or a change made elsewhere.
        isStoringDraggedRect_ = true;
        selectedAssignment_->setRect(moved);
        isStoringDraggedRect_ = false;
    }
    invalidateSelectedNeighbourhood();
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::mouseUp(const Platform::Event&)
{
    // Without a change during the drag no group is open and this does nothing.
    endDragUndoGroup();
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::keyDown(const Platform::Event& event)
{
    // Backspace is the Delete key of the original keyboards; the forward
    // Delete key of PC keyboards does the same here.
    const quint16 code = event.keyCode();
    if (code != Platform::KeyCodeDelete && code != Platform::KeyCodeForwardDelete) {
        View::keyDown(event);
        return;
    }
    // Without a selection the key is used up here and not handed to the base.
    if (!selectedAssignment_) return;
    // Ends a drag still under way, so that the deletion becomes an undo step of its own.
    endDragUndoGroup();
    // Relation and place are both reached through the selection, so they are used before it is
    // cleared.
    const MediaRelationRef relation = selectedAssignment_->mediaRelation();
    invalidateSelectedNeighbourhood();
    // Cleared before the model changes, so that an observer called by the removal does not find
    // the region still selected.
    selectedAssignment_ = nullptr;
    if (relation) {
        Platform::UndoManager* undo = undoManager();
        if (undo) undo->beginUndoGrouping();
        relation->setHasMediaRelationAssignment(false);
        if (undo) undo->endUndoGrouping();
    }
    setNeedsDisplay(true);
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::keyUp(const Platform::Event& event)
{
    View::keyUp(event);
}

// ---------------------------------------------------------------- dragging

QRectF EditPictureMediaSheetPane_PictureSubView_ImageView::regionRectAfterDrag(const QRectF& rect, int sector,
                                                                               const QPointF& a)
{
    // All values are fractions of the picture. For a dragged side the order is: follow the
    // pointer, cut at the picture's edge, then bring up to the minimum. The minimum comes last and
    // so wins over the edge.
    constexpr double minimum = minimumRegionFraction;
    double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    switch (sector) {
    case 0:
        // The opposite corner stays, so the width gains what x loses; this needs the old x, before
        // it is replaced. With x = 0.2 and w = 0.3, a drag to -0.1 gives w = 0.6; the cut then
        // makes x = 0 and w = 0.5, and the right edge is still at 0.5.
        w += x - a.x();
        h += y - a.y();
        x = a.x();
        y = a.y();
        if (x < 0) { w += x; x = 0; }
        if (y < 0) { h += y; y = 0; }
        // A corner dragged past the opposite one makes the side negative. Moving x back by the
        // missing part keeps the right edge in place at the minimum width.
        if (w < minimum) { x -= minimum - w; w = minimum; }
        if (h < minimum) { y -= minimum - h; h = minimum; }
        break;
    case 1:
        // Here x and the edge at y + h stay, while y and the right edge follow the pointer.
        h += y - a.y();
        y = a.y();
        w = a.x() - x;
        // With x = 0.7, a drag to 1.2 gives a width of 0.5, which is cut to 0.3.
        if (x + w > 1) w = 1 - x;
        if (w < minimum) w = minimum;
        if (y < 0) { h += y; y = 0; }
        if (h < minimum) { y -= minimum - h; h = minimum; }
        break;
    case 2:
        // The origin is the fixed corner, so only the sides change and the minimum needs no shift
        // of x or y.
        w = a.x() - x;
        h = a.y() - y;
        if (y + h > 1) h = 1 - y;
        h = std::max(minimum, h);
        if (x + w > 1) w = 1 - x;
        if (w < minimum) w = minimum;
        break;
    case 3:
        // The mirror of sector 1: y and the right edge stay, while x and the edge at y + h follow
        // the pointer.
        w += x - a.x();
        x = a.x();
        h = a.y() - y;
        if (y + h > 1) h = 1 - y;
        h = std::max(minimum, h);
        if (x < 0) { w += x; x = 0; }
        if (y < 0) { h += y; y = 0; }
        if (w < minimum) { x -= minimum - w; w = minimum; }
        break;
    case sectorWholeRegion:
        // Moving keeps the size, so the origin is held back instead of a side being cut: with w =
        // 0.3, a drag to x = 0.9 ends at 0.7.
        x = a.x();
        y = a.y();
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        if (x + w > 1) x = 1 - w;
        if (y + h > 1) y = 1 - h;
        break;
    // An unknown sector gives the rectangle back unchanged.
    default:
        break;
    }
    return QRectF(x, y, w, h);
}

Platform::UndoManager* EditPictureMediaSheetPane_PictureSubView_ImageView::undoManager() const
{
    // Null without a medium, a context or a manager; changes are then made without a group.
    Platform::ManagedObjectContext* context = mediaPicture_ ? mediaPicture_->managedObjectContext() : nullptr;
    return context ? context->undoManager() : nullptr;
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::beginDragUndoGroup()
{
    // One drag, however many steps, is one undo step.
    if (dragUndoManager_) return;
    // Kept until the drag ends, so that the group is closed on the manager it was opened on, even
    // if the medium has changed in between.
    dragUndoManager_ = undoManager();
    if (dragUndoManager_) dragUndoManager_->beginUndoGrouping();
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::endDragUndoGroup()
{
    if (!dragUndoManager_) return;
    // The member is cleared before the group is closed, so a call that comes back here meanwhile
    // cannot close it a second time.
    Platform::UndoManager* undo = dragUndoManager_;
    dragUndoManager_ = nullptr;
    undo->endUndoGrouping();
}

// ---------------------------------------------------------------- watching the model

void EditPictureMediaSheetPane_PictureSubView_ImageView::addMediaRelationsObserving()
{
    // Starting from an empty list lets this be called again after a change without observing a
    // relation twice.
    removeMediaRelationObserving();
    if (!mediaPicture_) return;
    const auto redraw = [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
        // The region may have been deleted by an undo or in another view; the selection must not
        // hold on to it.
        if (selectedAssignment_ && selectedAssignment_->isDeleted()) selectedAssignment_ = nullptr;
        setNeedsDisplay(true);
    };
    // A drag redraws only the region's neighbourhood itself; other changes
    // of the sides (undo, another view) redraw the whole view.
    const auto redrawUnlessDragging = [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
        if (!isStoringDraggedRect_) setNeedsDisplay(true);
    };
    for (const MediaRelationRef& relation : mediaPicture_->mediaContainerRelations()) {
        if (!relation) continue;
        relation->addObserver(this, EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::assignmentKey,
                              Platform::KeyValueObservingOptionNew, redraw);
        for (const QString& keyPath : EditPictureMediaSheetPane_PictureSubView_ImageViewDetail::assignmentRectKeyPaths)
            relation->addObserver(this, keyPath, Platform::KeyValueObservingOptionNew, redrawUnlessDragging);
        // The list holds on to the relations, so their observers can still be removed after a
        // relation has left the medium.
        observedRelations_.append(relation);
    }
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::removeMediaRelationObserving()
{
    for (const MediaRelationRef& relation : observedRelations_) relation->removeObserver(this);
    observedRelations_.clear();
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::observeMediaPicture()
{
    if (!mediaPicture_) return;
    mediaPicture_->addObserver(this, QStringLiteral("mediaContainerRelations"), Platform::KeyValueObservingOptionNew,
                               [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                   addMediaRelationsObserving();
                                   // Relies on the list having just been rebuilt: a region whose
                                   // relation is gone is not found there and loses the selection.
                                   if (selectedAssignment_ && !isAssignmentWatched(selectedAssignment_.get()))
                                       selectedAssignment_ = nullptr;
                                   setNeedsDisplay(true);
                               });
    // Either key leads to a reload. As the medium stays the same, setMediaPicture leaves the
    // observers alone, so none is removed while it is being called.
    for (const QString& key : {QStringLiteral("pictureData"), QStringLiteral("pictureFileIdentifier")})
        mediaPicture_->addObserver(this, key, Platform::KeyValueObservingOptionNew,
                                   [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                       setMediaPicture(mediaPicture_.get());
                                   });
}

void EditPictureMediaSheetPane_PictureSubView_ImageView::unobserveMediaPicture()
{
    if (mediaPicture_) mediaPicture_->removeObserver(this);
}

bool EditPictureMediaSheetPane_PictureSubView_ImageView::isAssignmentWatched(
    const MediaRelationAssignmentPicture* assignment) const
{
    // Compares identities, not rectangles. A null assignment would match a relation without a
    // region, so the caller tests its selection first.
    for (const MediaRelationRef& relation : observedRelations_)
        if (relation->mediaRelationAssignment().get() == assignment) return true;
    return false;
}

#include "moc_EditPictureMediaSheetPane_PictureSubView_ImageView.cpp"
