/*
 * Turns the chart view into an editor with a selection, edit handles, page sheets and mouse
 * dragging. Presses on objects and handles arrive through the InLayer methods, and presses
 * elsewhere through the WithoutResponderHit methods, which draw a rubber band and select what it
 * touches. Chart objects work in unzoomed coordinates while handles and sheets are placed in
 * zoomed ones, so a change of zoom or content must be followed by updateAllHandlesForNewZoomFactor
 * and updatePages. Selection changes are bracketed by willChangeSelection and didChangeSelection,
 * which nest so that observers get one notice for the outermost pair.
 */
#include "Classes/FunctionPanes/Charts/DiagramEditView.h"

#include "Classes/Foundation/MediaEditingUtilities.h"
#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/GraphicsContext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DiagramEditViewDetail {

// Fitting the chart into the editor: never enlarged past 1, never below 0.02.
constexpr float fitMaximumZoom = 1.0f;
constexpr float fitMinimumZoom = 0.02f;
constexpr double rubberBandInterval = 0.05;

// The object whose layer is layer or holds it, below the view's object layer.
BaseDiagramObject* objectOfLayer(Platform::Layer* layer, Platform::Layer* containerLayer)
{
    // The layer hit may be nested inside an object's layer, so the search climbs until it meets
    // one. Sheets, handles and the ground have no such layer above them and give null, which
    // callers take to mean that no object was hit.
    for (; layer && layer != containerLayer; layer = layer->superlayer())
        if (auto* objectLayer = dynamic_cast<BaseDiagramObjectLayer*>(layer)) return objectLayer->diagramObject();
    return nullptr;
}

// Edges count, so a straight line (a frame of no height) can be caught.
bool overlaps(const QRectF& a, const QRectF& b)
{
    // A line with top and bottom both at 50 overlaps a band from 40 to 60 here, whereas
    // QRectF::intersects answers false for a rectangle without height.
    return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

bool shiftHeld(const Platform::Event& event)
{
    return (event.modifierFlags() & Platform::EventModifierShift) != 0;
}

// Brackets one step of a drag: one redraw, no animation.
class QuietChangeStep {
public:
    // The transaction opens before the container's change bracket and closes after it, so layer
    // changes made by endChanges are still free of animation.
    explicit QuietChangeStep(DiagramObjectsContainer* container) : container_(container)
    {
        Platform::Transaction::begin();
        Platform::Transaction::setDisableActions(true);
        if (container_) container_->beginChanges();
    }
    ~QuietChangeStep()
    {
        if (container_) container_->endChanges();
        Platform::Transaction::commit();
    }
    // A copy would end the same change and commit the same transaction a second time.
    QuietChangeStep(const QuietChangeStep&) = delete;
    QuietChangeStep& operator=(const QuietChangeStep&) = delete;

private:
    // Holds the container until the destructor has called endChanges, even if the step makes
    // others let go of it.
    Platform::Ref<DiagramObjectsContainer> container_;
};

} // namespace DiagramEditViewDetail

// MARK: - DiagramEditViewPageLayer

DiagramEditViewPageLayer::DiagramEditViewPageLayer() : pageNumberTextLayer_(Platform::TextLayer::layer())
{
    setBounds(QRectF(0, 0, 500, 500));
    // updatePages can add a sheet after the objects are in place; at an equal z position the later
    // sheet would cover them.
    setZPosition(-1000);
    setNeedsDisplayOnBoundsChange(false);
    setBackgroundColor(Qt::white);
    setShadowColor(Qt::black);
    setShadowOffset(QSizeF(1.5, -1.5));
    setShadowOpacity(0.5);
    setShadowRadius(2);
    pageNumberTextLayer_->setForegroundColor(QColor::fromRgbF(0, 0, 0, 0.2));
    pageNumberTextLayer_->setFrame(QRectF(10, 10, 100, 30));
    pageNumberTextLayer_->setHidden(true);
    addSublayer(pageNumberTextLayer_.get());
}

// The number's font size is a tenth of the sheet's height, held between 1 and 50: a height of 300
// gives 30, 792 gives 50, and 8 gives 1. It must be set before layoutPageNumber, which reads it
// back from the text layer.
void DiagramEditViewPageLayer::setFrame(const QRectF& frame)
{
    Platform::Layer::setFrame(frame);
    // Tiny sheets (a far zoomed-out chart) still get a legible-if-small number.
    const int size = std::clamp(int(frame.height() / 10), 1, 50);
    pageNumberTextLayer_->setFontSize(size);
    layoutPageNumber();
}

// Shrinks the text layer's frame to the measured text, rounded up so that fractions of a point do
// not clip it. It has to run again whenever the font size or the string changes, as both setters
// do.
void DiagramEditViewPageLayer::layoutPageNumber()
{
    const double size = pageNumberTextLayer_->fontSize();
    QFont font = pageNumberTextLayer_->font();
    font.setPointSizeF(size);
    const QFontMetricsF metrics(font);
    const QString text = pageNumberTextLayer_->string();
    const QSizeF preferred(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
    pageNumberTextLayer_->setFrame(QRectF(QPointF(size / 6, 0), preferred));
}

// A negative number means that no number is shown; 0 is displayed like any other.
void DiagramEditViewPageLayer::setPageNumber(int number)
{
    if (number < 0) {
        pageNumberTextLayer_->setString(QString());
        pageNumberTextLayer_->setHidden(true);
    } else {
        pageNumberTextLayer_->setString(QString::number(number));
        pageNumberTextLayer_->setHidden(false);
    }
    layoutPageNumber();
}

// The text layer's string is the store for the number. An empty string fails to parse, so after
// setPageNumber(-5) the answer is -1.
int DiagramEditViewPageLayer::pageNumber() const
{
    bool ok = false;
    const int number = pageNumberTextLayer_->string().toInt(&ok);
    return ok ? number : -1;
}

// MARK: - DiagramEditViewRectSelectionLayer

DiagramEditViewRectSelectionLayer::DiagramEditViewRectSelectionLayer()
{
    setNeedsDisplayOnBoundsChange(true);
    setShadowOpacity(0.5);
    // The callback holds a bare pointer to this layer, so the timer must be invalidated before the
    // layer goes. Leaving the layer tree does that, and the destructor covers a layer that was
    // never added. Each tick moves the dashes along by one point.
    redrawTimer_ = Platform::RunLoop::main().scheduleTimer(nullptr, DiagramEditViewDetail::rubberBandInterval, true,
                                                           [this](Platform::Timer&) {
                                                               ++currentPhase_;
                                                               setNeedsDisplay();
                                                           });
}

DiagramEditViewRectSelectionLayer::~DiagramEditViewRectSelectionLayer()
{
    if (redrawTimer_) redrawTimer_->invalidate();
}

bool DiagramEditViewRectSelectionLayer::isTimerRunning() const
{
    return redrawTimer_ && redrawTimer_->isValid();
}

void DiagramEditViewRectSelectionLayer::removeFromSuperlayer()
{
    // Adding a layer detaches it first: only leaving a tree stops the dashes.
    if (superlayer() && redrawTimer_) {
        // The timer is not started again if the layer is added back later. The editor makes a new
        // layer for each rubber band instead.
        redrawTimer_->invalidate();
        redrawTimer_.reset();
    }
    Platform::Layer::removeFromSuperlayer();
}

// Redrawing replaces the layer's contents on each timer tick; the null action keeps each
// replacement from being animated as a fade.
QVariant DiagramEditViewRectSelectionLayer::actionForKey(const QString& key)
{
    if (key == QLatin1String("contents")) return nullAction();
    return Platform::Layer::actionForKey(key);
}

void DiagramEditViewRectSelectionLayer::drawInContext(Platform::GraphicsContext& context)
{
    QPainter* painter = context.painter();
    if (!painter) return;
    constexpr double lineWidth = 4;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QColor::fromRgbF(0, 0, 0, 0.75));
    pen.setWidthF(lineWidth);
    pen.setCapStyle(Qt::FlatCap); // square caps would fill the 3-point gaps
    // Qt measures dashes in line widths: 8 on, 3 off.
    pen.setDashPattern({8 / lineWidth, 3 / lineWidth});
    // The offset counts in line widths too, so a phase of 4 points becomes 1. The pattern is 11
    // points long and looks the same again after 11 ticks.
    pen.setDashOffset(currentPhase_ / lineWidth);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Half of the 4-point line falls outside its path, so an inset of 3 leaves 1 point free and
    // the stroke is not cut off at the layer's edge.
    painter->drawRoundedRect(bounds().adjusted(3, 3, -3, -3), 8, 8);
    painter->restore();
}

// MARK: - DiagramObjectEditHandleLayer

DiagramObjectEditHandleLayer::DiagramObjectEditHandleLayer(BaseDiagramObject* object) : object_(object)
{
    setBounds(QRectF(0, 0, handleSide, handleSide));
    // bringObjectsToFront raises objects without an upper limit, so handles take the largest float
    // to stay above them.
    setZPosition(std::numeric_limits<float>::max());
    setNeedsDisplay();
}

void DiagramObjectEditHandleLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    MediaEditingUtilities::drawHandleAtPoint(bounds().center());
}

// MARK: - DiagramEditView

DiagramEditView::DiagramEditView(const QRectF& frame, QWidget* parent) : DiagramView(frame, parent)
{
    // Without a focus policy the view would not take the keyboard focus by click or Tab, and key
    // presses would not reach keyDown.
    setFocusPolicy(Qt::StrongFocus);
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    objectsContainerLayer()->setBackgroundColor(QColor::fromRgbF(0.4, 0.4, 0.4));
    Platform::Transaction::commit();
}

DiagramEditView::~DiagramEditView()
{
    // Also stops the layer's timer. The objects below are told directly rather than through
    // removeFromSelectedObjects, so no selection notice goes out from a view that is being
    // destroyed.
    if (selectionRectLayer_) selectionRectLayer_->removeFromSuperlayer();
    // The chart outlives the editor: its objects must not stay marked selected.
    for (const Platform::Ref<BaseDiagramObject>& object : std::as_const(selectedObjects_))
        object->editObjectHasBeenDeselected();
}

QVariant DiagramEditView::valueForKey(const QString& key) const
{
    if (key == SelectedObjectsKey) {
        QVariantList list;
        for (const Platform::Ref<BaseDiagramObject>& object : selectedObjects_) list.append(Platform::toVariant(object));
        return list;
    }
    return KeyValueCoding::valueForKey(key);
}

// Counts nested changes and announces just the outermost one. In setSelectedObjects the depth
// reaches 3 while old objects are removed, yet observers see a single change. Each call needs its
// didChangeSelection on every path; a missed one leaves the depth above 0 and silences later
// notices.
void DiagramEditView::willChangeSelection()
{
    if (selectionNoticeDepth_++ == 0) willChangeValueForKey(SelectedObjectsKey);
}

void DiagramEditView::didChangeSelection()
{
    if (--selectionNoticeDepth_ == 0) didChangeValueForKey(SelectedObjectsKey);
}

// MARK: Selection

QList<BaseDiagramObject*> DiagramEditView::selectedObjectsList() const
{
    QList<BaseDiagramObject*> list;
    list.reserve(selectedObjects_.size());
    for (const Platform::Ref<BaseDiagramObject>& object : selectedObjects_) list.append(object.get());
    return list;
}

bool DiagramEditView::isSelected(BaseDiagramObject* object) const
{
    return object && std::any_of(selectedObjects_.cbegin(), selectedObjects_.cend(),
                                 [object](const Platform::Ref<BaseDiagramObject>& o) { return o.get() == object; });
}

// Null and already selected objects are ignored, so an object does not get a second set of
// handles.
void DiagramEditView::addToSelectedObjects(BaseDiagramObject* object)
{
    if (!object || isSelected(object)) return;
    willChangeSelection();
    selectedObjects_.append(Platform::Ref<BaseDiagramObject>(object));
    object->editObjectHasBeenSelected();
    addHandlesForDiagramObject(object);
    didChangeSelection();
}

void DiagramEditView::removeFromSelectedObjects(BaseDiagramObject* object)
{
    if (!isSelected(object)) return;
    // The selection may hold the last reference, for instance when the chart has just dropped the
    // object. This one keeps it alive until its handles are gone and the notice is sent.
    const Platform::Ref<BaseDiagramObject> keep(object);
    willChangeSelection();
    object->editObjectHasBeenDeselected();
    selectedObjects_.removeIf([object](const Platform::Ref<BaseDiagramObject>& o) { return o.get() == object; });
    removeHandlesForDiagramObject(object);
    didChangeSelection();
}

// The loop ends because each pass removes the object it passes on. Going through
// removeFromSelectedObjects one by one also takes away handles and selected marks.
void DiagramEditView::flushSelectedObjects()
{
    if (selectedObjects_.isEmpty()) return;
    willChangeSelection();
    while (!selectedObjects_.isEmpty()) removeFromSelectedObjects(selectedObjects_.last().get());
    didChangeSelection();
}

// The list holds bare pointers and the flush gives up the selection's own references, so something
// else, normally the chart, must keep the objects alive during the call.
void DiagramEditView::setSelectedObjects(const QList<BaseDiagramObject*>& objects)
{
    willChangeSelection();
    // Callers clear first; a leftover selection is let go properly so no
    // handle or selected mark outlives it.
    flushSelectedObjects();
    for (BaseDiagramObject* object : objects) addToSelectedObjects(object);
    didChangeSelection();
}

// Without a chart this simply leaves the selection empty. The outer bracket joins the clearing and
// the new selection into one notice.
void DiagramEditView::selectAll(QObject* sender)
{
    Q_UNUSED(sender);
    willChangeSelection();
    flushSelectedObjects();
    if (DiagramObjectsContainer* container = objectsContainer()) {
        QList<BaseDiagramObject*> all;
        for (const Platform::Ref<BaseDiagramObject>& object : container->objects()) all.append(object.get());
        setSelectedObjects(all);
    }
    didChangeSelection();
}

// MARK: Editing

void DiagramEditView::deleteDiagramObjects(const QList<BaseDiagramObject*>& objects)
{
    DiagramObjectsContainer* container = objectsContainer();
    if (!container) return;
    // The container reports each removal back, which shrinks the selection
    // the caller may have passed in: work from a copy that keeps them alive.
    QList<Platform::Ref<BaseDiagramObject>> copy;
    for (BaseDiagramObject* object : objects) copy.append(Platform::Ref<BaseDiagramObject>(object));
    for (const Platform::Ref<BaseDiagramObject>& object : std::as_const(copy)) container->removeDiagramObject(object.get());
}

void DiagramEditView::deleteSelection(QObject* sender)
{
    Q_UNUSED(sender);
    deleteDiagramObjects(selectedObjectsList());
}

// Moves the given objects above all others by one common shift, which keeps their order among
// themselves. If they are all the chart has, there is nothing to pass and nothing changes.
void DiagramEditView::bringObjectsToFront(const QList<BaseDiagramObject*>& objects)
{
    DiagramObjectsContainer* container = objectsContainer();
    if (!container || objects.isEmpty()) return;
    bool othersExist = false;
    double top = -10000;
    for (const Platform::Ref<BaseDiagramObject>& object : container->objects()) {
        if (objects.contains(object.get())) continue;
        // The first other object replaces the starting value outright, so charts lying wholly
        // below -10000 work too.
        top = othersExist ? std::max(top, object->zPosition()) : object->zPosition();
        othersExist = true;
    }
    if (!othersExist) return;
    double low = objects.first()->zPosition();
    for (BaseDiagramObject* object : objects) low = std::min(low, object->zPosition());
    // With others at 1 and 5 and the given objects at 2 and 3, the shift is 5 - 2 + 1 = 4 and they
    // land at 6 and 7. Objects already far in front can get a negative shift, which closes the gap
    // to 1.
    const double shift = top - low + 1;
    container->beginChanges();
    for (BaseDiagramObject* object : objects) object->setZPosition(object->zPosition() + shift);
    container->endChanges();
}

// The mirror image of bringObjectsToFront: the highest given object ends up 1 below the lowest
// other one.
void DiagramEditView::sendObjectsToBack(const QList<BaseDiagramObject*>& objects)
{
    DiagramObjectsContainer* container = objectsContainer();
    if (!container || objects.isEmpty()) return;
    bool othersExist = false;
    double bottom = 10000;
    for (const Platform::Ref<BaseDiagramObject>& object : container->objects()) {
        if (objects.contains(object.get())) continue;
        bottom = othersExist ? std::min(bottom, object->zPosition()) : object->zPosition();
        othersExist = true;
    }
    if (!othersExist) return;
    double high = objects.first()->zPosition();
    for (BaseDiagramObject* object : objects) high = std::max(high, object->zPosition());
    // With others at 1 and 5 and the given objects at 3 and 4, the shift is 1 - 4 - 1 = -4 and
    // they land at -1 and 0.
    const double shift = bottom - high - 1;
    container->beginChanges();
    for (BaseDiagramObject* object : objects) object->setZPosition(object->zPosition() + shift);
    container->endChanges();
}

void DiagramEditView::changeFont(QObject* sender)
{
    Q_UNUSED(sender);
    // Changes no font itself. The notification carries this view as its object, so listeners can
    // tell which editor it concerns.
    Platform::NotificationCenter::defaultCenter().postNotificationName(
        FontDidChangeNotification, QVariant::fromValue(static_cast<QObject*>(this)));
}

void DiagramEditView::keyDown(const Platform::Event& event)
{
    // The view acts on no key itself. If the delegate does not implement
    // DiagramEditViewDelegateProtocol, or there is none, the event is dropped.
    if (auto* delegate = dynamic_cast<DiagramEditViewDelegateProtocol*>(this->delegate()))
        delegate->handleKeyDownEvent(event);
}

// MARK: Handles and pages

void DiagramEditView::addHandlesForDiagramObject(BaseDiagramObject* object)
{
    if (!object) return;
    const int count = object->editHandlesCount();
    for (int i = 0; i < count; ++i) {
        // A disabled handle gets no layer, but the others keep the object's own numbering: with
        // index 1 of three disabled, the layers carry 0 and 2.
        if (!object->editIsHandleAtIndexEnabled(i)) continue;
        Platform::Ref<DiagramObjectEditHandleLayer> handle = Platform::make<DiagramObjectEditHandleLayer>(object);
        handle->setIndex(i);
        handle->inheritContentScaleFromLayer(hostLayer());
        // Placed before it joins the tree so it does not fly in from the origin.
        setHandlePositionForHandle(handle.get());
        objectsContainerLayer()->addSublayer(handle.get());
        handleLayers_.append(handle);
    }
}

void DiagramEditView::setHandlePositionForHandle(DiagramObjectEditHandleLayer* handle)
{
    if (!handle || !handle->diagramObject()) return;
    const double zoom = zoomFactor();
    handle->setUsedZoomFactor(zoom);
    // The object answers in chart coordinates, so (100, 50) at a zoom of 0.5 becomes (50, 25).
    // Just the position is scaled; the handle keeps its size on screen.
    handle->setPosition(handle->diagramObject()->editPositionOfHandleAtIndex(handle->index()) * zoom);
}

void DiagramEditView::removeHandlesForDiagramObject(BaseDiagramObject* object)
{
    // Runs backwards because an object can have several handles and removeAt shifts the entries
    // behind the removed one.
    for (qsizetype i = handleLayers_.size() - 1; i >= 0; --i) {
        if (handleLayers_.at(i)->diagramObject() != object) continue;
        handleLayers_.at(i)->removeFromSuperlayer();
        handleLayers_.removeAt(i);
    }
}

void DiagramEditView::updateAllHandlesForNewZoomFactor()
{
    for (const Platform::Ref<DiagramObjectEditHandleLayer>& handle : std::as_const(handleLayers_))
        setHandlePositionForHandle(handle.get());
}

// Brings the sheet layers in line with the pages the chart needs: existing layers are reused,
// missing ones added and surplus ones taken off the end. Without a chart the count is 0 and all
// sheets go.
void DiagramEditView::updatePages()
{
    DiagramObjectsContainer* container = objectsContainer();
    const int count = container ? container->requiredPagesCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (i >= pagesLayer_.size()) {
            Platform::Ref<DiagramEditViewPageLayer> page = DiagramEditViewPageLayer::pageLayer();
            objectsContainerLayer()->addSublayer(page.get());
            pagesLayer_.append(page);
        }
        DiagramEditViewPageLayer* page = pagesLayer_.at(i).get();
        // Numbers start at 1 and appear from two pages up; a single sheet gets -1 and stays
        // unnumbered.
        page->setPageNumber(count >= 2 ? i + 1 : -1);
        const QRectF frame = VLDrawing_GeometryHelper::scaleRect(container->rectOfPageAtIndex(i), zoomFactor());
        // Setting the frame also resizes the font and measures the number again, so an unchanged
        // sheet is left alone.
        if (page->frame() != frame) page->setFrame(frame);
    }
    while (pagesLayer_.size() > count) {
        pagesLayer_.last()->removeFromSuperlayer();
        pagesLayer_.removeLast();
    }
}

// MARK: Chart view overrides

void DiagramEditView::setObjectsContainer(DiagramObjectsContainer* container)
{
    // Setting the same chart again must not cost the user the selection or the current zoom.
    if (container == objectsContainer()) return;
    willChangeSelection();
    // The selection belongs to the chart being left.
    flushSelectedObjects();
    DiagramView::setObjectsContainer(container);
    didChangeSelection();
    setZoomFactorToFitWithMaxZoomFactor(DiagramEditViewDetail::fitMaximumZoom, DiagramEditViewDetail::fitMinimumZoom, 0);
}

// The base class goes first because handles and sheets are placed from zoomFactor(). One
// transaction covers all three steps, so chart, handles and sheets either animate together or jump
// together.
void DiagramEditView::setZoomFactor(float zoom, bool animated)
{
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(!animated);
    DiagramView::setZoomFactor(zoom, animated);
    updateAllHandlesForNewZoomFactor();
    updatePages();
    Platform::Transaction::commit();
}

// The margin leaves room to scroll past the sheets. Without a chart the result is just the margin
// around the origin.
QRectF DiagramEditView::smallestScrollAreaRect() const
{
    const QRectF pages = objectsContainer() ? objectsContainer()->boundsForAllPages() : QRectF();
    return pages.adjusted(-scrollAreaMargin, -scrollAreaMargin, scrollAreaMargin, scrollAreaMargin);
}

void DiagramEditView::objectsPropertiesDidChange(DiagramObjectsContainer* container)
{
    DiagramView::objectsPropertiesDidChange(container);
    updateAllHandlesForNewZoomFactor();
    updatePages();
}

// An unselected object passes through removeFromSelectedObjects without effect. Handles and sheets
// are still refreshed, since the remaining objects may need fewer pages.
void DiagramEditView::objectHasBeenDeleted(BaseDiagramObject* object)
{
    removeFromSelectedObjects(object);
    updateAllHandlesForNewZoomFactor();
    updatePages();
    updateContainerTransformAnimated(true);
}

void DiagramEditView::printInfoDidChange()
{
    updatePages();
    setZoomFactorToFitWithMaxZoomFactor(DiagramEditViewDetail::fitMaximumZoom, DiagramEditViewDetail::fitMinimumZoom, 0);
}

// MARK: Mouse

bool DiagramEditView::mouseEnteredInLayer(Platform::Layer* layer)
{
    BaseDiagramObject* object = DiagramEditViewDetail::objectOfLayer(layer, objectsContainerLayer());
    if (!object) return false;
    object->editMouseEntered();
    return true;
}

bool DiagramEditView::mouseExitedInLayer(Platform::Layer* layer)
{
    BaseDiagramObject* object = DiagramEditViewDetail::objectOfLayer(layer, objectsContainerLayer());
    if (!object) return false;
    object->editMouseExited();
    return true;
}

bool DiagramEditView::mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    // Handles must be tested before objects: objectOfLayer finds nothing for a handle layer, and
    // the press would count as one on empty ground.
    if (auto* handle = dynamic_cast<DiagramObjectEditHandleLayer*>(layer)) {
        if (!handle->diagramObject()) return true;
        mouseDownPoint_ = point / zoomFactor();
        setCurrentViewIsLocked(true);
        handle->diagramObject()->editBeginDragginHandleAtIndex(handle->index(), mouseDownPoint_);
        return true;
    }
    BaseDiagramObject* object = DiagramEditViewDetail::objectOfLayer(layer, objectsContainerLayer());
    // Presses on the sheets or the grey ground start a rubber band instead.
    if (!object) return false;
    // Kept in chart coordinates for the whole drag: a press at (100, 40) with a zoom of 0.5 is
    // stored as (200, 80).
    mouseDownPoint_ = point / zoomFactor();
    const bool shift = DiagramEditViewDetail::shiftHeld(event);
    const bool selected = isSelected(object);
    // A plain press on an unselected object replaces the selection, and Shift adds or removes the
    // object. A plain press on a selected object changes nothing, so that a group can be dragged
    // by any of its members.
    if (!selected && !shift) {
        willChangeSelection();
        flushSelectedObjects();
        addToSelectedObjects(object);
        didChangeSelection();
    } else if (selected && shift) {
        removeFromSelectedObjects(object);
    } else {
        addToSelectedObjects(object);
    }
    if (!beginDraggingCalled_) {
        setCurrentViewIsLocked(true);
        beginDraggingCalled_ = true;
        // Dragging begins with the press, before the mouse has moved. The loop runs over a copy of
        // the list, so an object that changes the selection in response does not disturb it.
        for (const Platform::Ref<BaseDiagramObject>& o : QList(selectedObjects_)) o->editBeginDraggingAtPoint(mouseDownPoint_);
    }
    return true;
}

bool DiagramEditView::mouseDraggedInLayer(const Platform::Event& event, Platform::Layer* layer, const QPointF& point,
                                          const QPointF& delta)
{
    Q_UNUSED(event);
    Q_UNUSED(delta);
    // Objects get the press point and the current point rather than the last small step, so
    // rounding does not build up over a long drag.
    const QPointF to = point / zoomFactor();
    if (auto* handle = dynamic_cast<DiagramObjectEditHandleLayer*>(layer)) {
        if (BaseDiagramObject* object = handle->diagramObject()) {
            const DiagramEditViewDetail::QuietChangeStep step(objectsContainer());
            object->editHandleDraggedWithIndex(handle->index(), mouseDownPoint_, to);
        }
        return true;
    }
    if (!DiagramEditViewDetail::objectOfLayer(layer, objectsContainerLayer())) return false;
    // The whole selection moves, whichever of the objects is under the mouse.
    const DiagramEditViewDetail::QuietChangeStep step(objectsContainer());
    for (const Platform::Ref<BaseDiagramObject>& object : QList(selectedObjects_))
        object->editObjectDraggedFromPoint(mouseDownPoint_, to);
    return true;
}

// Unlocks the view and clears the flag before the objects are told, so the next press can begin a
// new drag.
void DiagramEditView::tellSelectedObjectsEndDragging()
{
    setCurrentViewIsLocked(false);
    beginDraggingCalled_ = false;
    for (const Platform::Ref<BaseDiagramObject>& object : QList(selectedObjects_)) object->editEndDragging();
}

bool DiagramEditView::mouseUpInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                     bool mouseDraggedAfterDown)
{
    Q_UNUSED(event);
    Q_UNUSED(inside);
    Q_UNUSED(mouseDraggedAfterDown);
    // A handle drag does not set beginDraggingCalled_, so it has to be unlocked and ended on its
    // own path.
    if (auto* handle = dynamic_cast<DiagramObjectEditHandleLayer*>(layer)) {
        setCurrentViewIsLocked(false);
        if (BaseDiagramObject* object = handle->diagramObject()) object->editEndDraggingHandle();
    } else if (DiagramEditViewDetail::objectOfLayer(layer, objectsContainerLayer()) && beginDraggingCalled_) {
        tellSelectedObjectsEndDragging();
    }
    updateContainerTransformAnimated(true);
    return true;
}

bool DiagramEditView::mouseDoubleClickInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                              bool mouseDraggedAfterDown)
{
    // A second click ends its press as the first did: no pane click.
    return mouseUpInLayer(event, layer, inside, mouseDraggedAfterDown);
}

bool DiagramEditView::mouseDownWithoutResponderHit(const Platform::Event& event)
{
    // Stays in view coordinates, unlike mouseDownPoint_, because the rubber band lies in the host
    // layer and does not scale with the chart.
    selectionRectStartPoint_ = convertPointFromView(event.locationInWindow(), nullptr);
    // A drag begun on an object and never released (the release went
    // elsewhere) ends here rather than moving objects on the next press.
    if (beginDraggingCalled_) tellSelectedObjectsEndDragging();
    beginDraggingCalled_ = false;
    return true;
}

bool DiagramEditView::mouseDraggedWithoutResponderHit(const Platform::Event& event, const QPointF& delta)
{
    Q_UNUSED(delta);
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    Platform::Transaction::begin();
    Platform::Transaction::setDisableActions(true);
    // The band is made on the first movement, not on the press, so a plain click on empty ground
    // leaves none and merely clears the selection on release.
    if (!selectionRectLayer_) {
        selectionRectLayer_ = DiagramEditViewRectSelectionLayer::selectionLayer();
        selectionRectLayer_->inheritContentScaleFromLayer(hostLayer());
        hostLayer()->addSublayer(selectionRectLayer_.get());
    }
    const QPointF& start = selectionRectStartPoint_;
    // The mouse may move in any direction: from (50, 80) to (20, 100) gives an origin of (20, 80)
    // and a size of 30 by 20, not a negative width.
    selectionRectLayer_->setFrame(QRectF(std::min(start.x(), point.x()), std::min(start.y(), point.y()),
                                         std::abs(point.x() - start.x()), std::abs(point.y() - start.y())));
    Platform::Transaction::commit();
    return true;
}

bool DiagramEditView::mouseUpWithoutResponderHit(const Platform::Event& event)
{
    willChangeSelection();
    // With Shift held, the objects caught are added to the selection already there.
    if (!DiagramEditViewDetail::shiftHeld(event)) flushSelectedObjects();
    if (selectionRectLayer_) {
        const QRectF band = selectionRectLayer_->frame();
        if (DiagramObjectsContainer* container = objectsContainer()) {
            for (const Platform::Ref<BaseDiagramObject>& object : QList(container->objects())) {
                BaseDiagramObjectLayer* layer = object->layerForZoomFactor(0);
                // A layer outside any tree has no place on screen to compare with the band.
                if (!layer->superlayer()) continue;
                // Brings the object's bounds into the host layer's coordinates, where the band's
                // frame is measured.
                const QRectF frame = hostLayer()->convertRectFromLayer(layer->bounds(), layer);
                if (DiagramEditViewDetail::overlaps(frame, band)) addToSelectedObjects(object.get());
            }
        }
        // Dropping the layer stops its dashes, and the next drag starts with a new one.
        selectionRectLayer_->removeFromSuperlayer();
        selectionRectLayer_ = nullptr;
    }
    didChangeSelection();
    return true;
}

#include "moc_DiagramEditView.cpp"
